#pragma once
// Builds widgets from widget XML that the resource loader answers by name. The root element is
// "window" or "dialog" (a new frame window) or "widget" (children built into a given widget); every
// other element names a registered widget type (DuiTypeRegister) and is made as a child of the
// element around it. Attributes: name, x, y, width, height, layout (VBox, HBox, Anchor), text,
// image (a resource name), visible (true or false); a "widget" root takes layout only. The whole
// document is checked first: bad XML, an unknown type or attribute, or a bad value builds nothing.

#include <QString>

class DuiFrameWindow;
class DuiWidget;
class QWidget;

class DuiXmlUI {
 public:
  // A window or dialog with that parent (which may be null); null when nothing was built.
  static DuiFrameWindow* createFromFile(const QString& xml, QWidget* parent);
  // The children of a "widget" document, built into parent; false when nothing was built.
  static bool createFromFile(const QString& xml, DuiWidget* parent);
  // The same in place of parent's child items, which are deleted only once the document has passed
  // its checks: false, and parent as it was, when it does not build.
  static bool replaceChildren(const QString& xml, DuiWidget* parent);
};
