/*
 * Builds user interfaces from widget XML loaded through the resource loader. loadChecked loads a
 * document, checks the root element's name and then, through check, every attribute and child
 * type, so a bad document is refused before any widget is made. The QWidget overload of
 * createFromFile makes a frame window or dialog from a <window> or <dialog> root and fills its
 * root widget. The DuiWidget overloads add a <widget> document's children to an existing widget,
 * and replaceChildren first deletes its current children. buildChildren creates each child by type
 * name, applies its attributes and recurses.
 */
#include "uiforge/DuiXmlUI.h"

#include "ksbase/KsLog.h"
#include "uiforge/DuiDialog.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiResourceLoader.h"
#include "uiforge/DuiTypeRegister.h"
#include "uiforge/DuiWidget.h"
#include "uiforge/KSXmlDocument.h"

namespace {

const QString kWindow = QStringLiteral("window");
const QString kDialog = QStringLiteral("dialog");
const QString kWidget = QStringLiteral("widget");

void logFailure(const QString& text) { ksbase::log(1, "Dui", __FILE__, __LINE__, text); }

// Accepts only a whole integer once surrounding spaces are trimmed. out may be null when the value
// is only checked, and it is left unchanged on failure.
bool readInt(const QString& text, int* out) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (ok && out) *out = value;
  return ok;
}

// Only the exact words true and false count; for example, "1" or "True" is refused.
bool readBool(const QString& text, bool* out) {
  const QString t = text.trimmed();
  if (t != QLatin1String("true") && t != QLatin1String("false")) return false;
  if (out) *out = t == QLatin1String("true");
  return true;
}

// These are the attribute names a document may use. name, text and image take any value; any other
// name refuses the document.
bool isValidAttribute(const QString& name, const QString& value) {
  if (name == QLatin1String("name") || name == QLatin1String("text") || name == QLatin1String("image")) return true;
  if (name == QLatin1String("x") || name == QLatin1String("y") || name == QLatin1String("width") ||
      name == QLatin1String("height")) {
    return readInt(value, nullptr);
  }
  if (name == QLatin1String("layout")) return DuiWidget::layoutTypeOf(value) != DuiWidget::NoLayout;
  if (name == QLatin1String("visible")) return readBool(value, nullptr);
  return false;
}

// Everything that could refuse the document, before anything is made.
bool check(const KSXmlElement& element, bool isWidgetRoot, QString* why) {
  for (const auto& [name, value] : element.attributes) {
    // A <widget> root may carry only layout, because layout is the only attribute applied from it.
    if ((isWidgetRoot && name != QLatin1String("layout")) || !isValidAttribute(name, value)) {
      *why = QStringLiteral("bad attribute %1=\"%2\" of <%3>").arg(name, value, element.name);
      return false;
    }
  }
  // Child elements are checked recursively as ordinary elements, and their names must be
  // registered widget types.
  for (const KSXmlElement& child : element.children) {
    if (!DuiTypeRegister::isRegistered(child.name)) {
      *why = QStringLiteral("unknown widget type <%1>").arg(child.name);
      return false;
    }
    if (!check(child, false, why)) return false;
  }
  return true;
}

void setTextProperty(QObject* object, const char* property, const QString& value) {
  // Checking the meta-object first means a text or image attribute on a widget without that
  // property is logged and skipped, rather than stored as a dynamic property.
  if (object->metaObject()->indexOfProperty(property) < 0) {
    logFailure(QStringLiteral("%1 has no %2; ignored").arg(QString::fromLatin1(object->metaObject()->className()),
                                                            QString::fromLatin1(property)));
    return;
  }
  object->setProperty(property, value);
}

// The position and size an element gives, the rest taken from the current ones.
void readGeometry(const KSXmlElement& element, QPointF* position, QSizeF* size) {
  int value = 0;
  // An absent or malformed attribute leaves that coordinate as it was; value is reused across the
  // four reads.
  if (readInt(element.attribute(QStringLiteral("x")), &value)) position->setX(value);
  if (readInt(element.attribute(QStringLiteral("y")), &value)) position->setY(value);
  if (readInt(element.attribute(QStringLiteral("width")), &value)) size->setWidth(value);
  if (readInt(element.attribute(QStringLiteral("height")), &value)) size->setHeight(value);
}

void applyWidgetAttributes(DuiWidget* widget, const KSXmlElement& element) {
  if (element.hasAttribute(QStringLiteral("name"))) widget->setObjectName(element.attribute(QStringLiteral("name")));
  if (element.hasAttribute(QStringLiteral("layout"))) {
    widget->setLayout(DuiWidget::layoutTypeOf(element.attribute(QStringLiteral("layout"))));
  }
  // Starting from the current position and size means that, for example, width="80" alone keeps
  // the current height.
  QPointF position = widget->pos();
  QSizeF size = widget->size();
  readGeometry(element, &position, &size);
  widget->setPos(position);
  widget->resize(size);
  if (element.hasAttribute(QStringLiteral("text"))) setTextProperty(widget, "text", element.attribute(QStringLiteral("text")));
  if (element.hasAttribute(QStringLiteral("image"))) setTextProperty(widget, "image", element.attribute(QStringLiteral("image")));
  bool visible = true;
  // Visibility changes only when visible is present and reads as true or false.
  if (readBool(element.attribute(QStringLiteral("visible")), &visible)) widget->setVisible(visible);
}

void buildChildren(DuiWidget* parent, const KSXmlElement& element) {
  for (const KSXmlElement& childElement : element.children) {
    // The parent item is given at creation, so the parent's itemChange sees the new child and
    // arranges it.
    DuiWidget* child = DuiTypeRegister::create(childElement.name, parent);
    // This skip is reached only for a type whose registration went away after the check.
    if (child == nullptr) continue;  // checked before; only a type unregistered meanwhile
    child->setParent(parent);
    applyWidgetAttributes(child, childElement);
    // Depth first: each child's own children are built before its next sibling.
    buildChildren(child, childElement);
  }
}

bool loadChecked(const QString& xml, const QStringList& roots, KSXmlElement* root) {
  KSXmlDocument document;
  if (!getResourceLoader()->loadXml(xml, document)) {
    logFailure(QStringLiteral("cannot load widget xml ") + xml);
    return false;
  }
  *root = document.rootElement();
  // For example, a <widget> document handed to the window overload is refused here.
  if (!roots.contains(root->name)) {
    logFailure(QStringLiteral("widget xml %1 has the root <%2>, not <%3>").arg(xml, root->name, roots.join(QStringLiteral("> or <"))));
    return false;
  }
  QString why;
  // Only a <widget> root is limited to the layout attribute.
  if (!check(*root, root->name == kWidget, &why)) {
    logFailure(QStringLiteral("widget xml %1: %2").arg(xml, why));
    return false;
  }
  return true;
}

}  // namespace

DuiFrameWindow* DuiXmlUI::createFromFile(const QString& xml, QWidget* parent) {
  KSXmlElement root;
  if (!loadChecked(xml, {kWindow, kDialog}, &root)) return nullptr;
  // A <dialog> root makes a DuiDialog; a <window> root makes a plain frame window.
  DuiFrameWindow* window = root.name == kDialog ? new DuiDialog(parent) : new DuiFrameWindow(parent);
  DuiWidget* content = window->rootWidget();
  if (root.hasAttribute(QStringLiteral("name"))) window->setObjectName(root.attribute(QStringLiteral("name")));
  if (root.hasAttribute(QStringLiteral("text"))) window->setWindowTitle(root.attribute(QStringLiteral("text")));
  if (root.hasAttribute(QStringLiteral("layout"))) content->setLayout(DuiWidget::layoutTypeOf(root.attribute(QStringLiteral("layout"))));
  // The window's current position and size stay where the document gives no value.
  QPointF position = window->pos();
  QSizeF size = window->size();
  readGeometry(root, &position, &size);
  window->move(position.toPoint());
  window->resize(size.toSize());
  // The root widget is given the document's size at the origin before its children are built.
  content->setGeometry(QRectF(QPointF(0, 0), size));
  if (root.hasAttribute(QStringLiteral("image"))) logFailure(QStringLiteral("a window has no image; ignored"));
  buildChildren(content, root);
  // Unlike a child widget, a window is left hidden unless visible="true" is given.
  bool visible = false;
  if (readBool(root.attribute(QStringLiteral("visible")), &visible)) window->setVisible(visible);
  // A window made with a parent is owned by that parent under Qt's parent-child rules; otherwise
  // the caller owns it.
  return window;
}

namespace {

enum class ChildItems { Kept, Replaced };

bool buildWidgetDocument(const QString& xml, DuiWidget* parent, ChildItems childItems) {
  // A null parent fails without loading the document.
  if (parent == nullptr) return false;
  KSXmlElement root;
  if (!loadChecked(xml, {kWidget}, &root)) return false;
  // Old child items are deleted only after the new document has passed its checks, so a refused
  // document leaves them in place.
  if (childItems == ChildItems::Replaced) qDeleteAll(parent->childItems());
  // A root without a layout attribute keeps the parent's current layout type.
  if (root.hasAttribute(QStringLiteral("layout"))) parent->setLayout(DuiWidget::layoutTypeOf(root.attribute(QStringLiteral("layout"))));
  buildChildren(parent, root);
  return true;
}

}  // namespace

bool DuiXmlUI::createFromFile(const QString& xml, DuiWidget* parent) {
  // The existing children stay, and the document's widgets are added after them.
  return buildWidgetDocument(xml, parent, ChildItems::Kept);
}

// Returns false with the children untouched when parent is null or the document is refused.
bool DuiXmlUI::replaceChildren(const QString& xml, DuiWidget* parent) {
  return buildWidgetDocument(xml, parent, ChildItems::Replaced);
}
