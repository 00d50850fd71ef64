#pragma once
// The base of every interactive widget: an item with a background frame item (its state images
// follow hover, press and focus), a widget event handler, and a caption mode that tells the
// window's hit test whether pressing on it drags the window. Receivers connect to a widget's
// events through eventSignals(). Lives on the user-interface thread.
//
//   button->eventSignals()->connect(KsMouseClickedEvent::staticClassRecord(), this, &Window::onClicked);

#include "scene/KsGraphicsItem.h"

class KsEventSignalDispatch;
class KsGraphicsFrameItem;

class KsWidgetItem : public KsGraphicsItem {
 public:
  // How a press on the widget counts for the window: mode 0 keeps it in the client area, mode 1
  // makes it part of the caption (the window is dragged), any other mode asks the parent item.
  enum CaptionMode { ClientArea = 0, CaptionArea = 1, ParentDecides = 2 };

  static const ClassRecord* staticClassRecord();

  explicit KsWidgetItem(KsGraphicsItem* parent = nullptr);
  const ClassRecord* classRecord() const override;

  // The event signals of the widget's handler, made on first use; null when the handler is not a
  // widget handler.
  virtual KsEventSignalDispatch* eventSignals();

  int captionMode() const { return m_captionMode; }
  void setCaptionArea(int mode) { m_captionMode = mode; }
  // A child of the widget; a frame window keeps it in its content layer instead.
  KsGraphicsFrameItem* background() const { return m_background; }

 private:
  int m_captionMode = ClientArea;
  KsGraphicsFrameItem* m_background;
};

KS_REGISTER_CLASS(KsWidgetItem)
