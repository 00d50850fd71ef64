#pragma once
// An in-window modal box: a transparent overlay that covers its parent item, with a 320 x 180
// panel centred in it holding a title bar (icon, title, close button), a content row (icon and
// text) and OK and Cancel buttons. A click outside the panel makes the panel's shadow flash; a
// click on any of the three buttons hides the box, sends it a KsMessageBoxEvent naming the button
// (compare it with button()) and deletes the box later. Made hidden: the program fills the texts
// and shows it. Lives on the user-interface thread.

#include "window/KsWidgetItem.h"

class KsGraphicsMarginsPixmapItem;
class KsGraphicsPixmapItem;
class KsGraphicsSimpleTextItem;
class KsPushButton;
class KsRowPositioner;

class KsMessageBox : public KsWidgetItem {
 public:
  enum ButtonType { OkButton = 0, CancelButton = 1, CloseButton = 2 };
  static constexpr int kFlashMs = 1000;
  static constexpr int kFlashSteps = 30;

  static const ClassRecord* staticClassRecord();

  explicit KsMessageBox(KsGraphicsItem* parent = nullptr);
  const ClassRecord* classRecord() const override;
  // Registers the class property "flash" once per process.
  void registerProperties() override;

  // Null for another type.
  KsPushButton* button(int type) const;
  KsGraphicsSimpleTextItem* contentTextItem() const { return m_contentText; }
  KsGraphicsPixmapItem* contentIconItem() const { return m_contentIcon; }
  KsGraphicsSimpleTextItem* titleTextItem() const { return m_titleText; }
  KsGraphicsPixmapItem* titleIconItem() const { return m_titleIcon; }
  KsGraphicsMarginsPixmapItem* backgroundItem() const { return m_background; }
  KsWidgetItem* panel() const { return m_panel; }
  KsGraphicsMarginsPixmapItem* border() const { return m_border; }

  // The border shows exactly while the value is even.
  void setFlash(int value);
  int flash() const { return m_flash; }

 private:
  void buildTitleBar();
  void buildButtonBar();
  void buildContent(KsGraphicsItem* titleBar, KsGraphicsItem* buttonBar);
  void onButtonClicked(KsGraphicsItem* button);
  void startFlash();

  KsGraphicsMarginsPixmapItem* m_background = nullptr;
  KsWidgetItem* m_panel = nullptr;
  KsGraphicsMarginsPixmapItem* m_border = nullptr;
  KsGraphicsItem* m_titleBar = nullptr;
  KsGraphicsItem* m_buttonBar = nullptr;
  KsGraphicsPixmapItem* m_titleIcon = nullptr;
  KsGraphicsSimpleTextItem* m_titleText = nullptr;
  KsRowPositioner* m_contentRow = nullptr;
  KsGraphicsPixmapItem* m_contentIcon = nullptr;
  KsGraphicsSimpleTextItem* m_contentText = nullptr;
  KsPushButton* m_closeButton = nullptr;
  KsPushButton* m_okButton = nullptr;
  KsPushButton* m_cancelButton = nullptr;
  int m_flash = 0;
};

KS_REGISTER_CLASS(KsMessageBox)
