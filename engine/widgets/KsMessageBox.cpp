/*
 * Builds the message box in its constructor from plain scene items laid out by anchors. The panel
 * is centred in the overlay, the title and button bars are pinned to its top and bottom, the
 * content area fills the space between them, and the shadow border is anchored to the panel with
 * negative margins. A click on the overlay runs a one-second animation of the "flash" property
 * from 1 to 30; even values show the border and odd values hide it. A button click ends the box.
 * The builders must run in the order shown, because buildContent anchors to both bars and the
 * button loop needs all three buttons.
 */
#include "widgets/KsMessageBox.h"

#include <memory>

#include "animation/KsPropertyAnimation.h"
#include "core/KsDeferredWorkService.h"
#include "core/KsGuardedPtr.h"
#include "core/KsPropertyAccessor.h"
#include "core/PropertyRegistry.h"
#include "paint/KsRegion.h"
#include "scene/KsAnchors.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsItemEventHandler.h"
#include "scene/KsMouseEvents.h"
#include "scene/KsRowPositioner.h"
#include "scene/KsWidgetEvents.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "widgets/KsGraphicsMarginsPixmapItem.h"
#include "widgets/KsGraphicsPixmapItem.h"
#include "widgets/KsGraphicsSimpleTextItem.h"
#include "widgets/KsPushButton.h"

namespace {

// The panel's size; the rounded clip region is built from these constants and does not follow a
// resized panel.
constexpr double kPanelWidth = 320;
constexpr double kPanelHeight = 180;
constexpr int kPanelCorner = 6;
constexpr double kTitleBarHeight = 38;
constexpr double kButtonBarHeight = 40;
constexpr double kButtonMargin = 20;
// kShadowReach is how far the border extends beyond the panel on each side; kShadowImageMargin is
// the nine-grid margin of the shadow image.
constexpr double kShadowReach = 5;
constexpr int kShadowImageMargin = 12;

KsRttiObject* CreateBox() { return new KsMessageBox(); }

KsAnchorLine Line(KsGraphicsItem* item, int kind) { return KsAnchorLine(item, kind); }

}  // namespace

const ClassRecord* KsMessageBox::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsMessageBox", ksTypeId("MBOX"), &CreateBox,
                                                     KsWidgetItem::staticClassRecord(), sizeof(KsMessageBox));
  return record;
}

KsMessageBox::KsMessageBox(KsGraphicsItem* parent) : KsWidgetItem(parent) {
  hide();
  setZValue(10);
  setCaptionArea(ParentDecides);
  // With a parent the overlay is anchored to fill it; without one, nothing here sizes it.
  if (parent != nullptr) anchors()->setFill(parent);
  // A click delivered to the overlay's own handler starts the flash; the cast holds because the
  // handler belongs to this box.
  eventHandler()->connect(KsMouseClickedEvent::staticClassRecord(),
                          [](KsGraphicsItem* item, KsEvent*) { static_cast<KsMessageBox*>(item)->startFlash(); });

  m_panel = new KsWidgetItem(this);
  m_panel->resize(kPanelWidth, kPanelHeight);
  m_panel->anchors()->setCenterIn(this);
  // A clip region the size of the panel, with kPanelCorner passed for both corner values;
  // ClipsChildrenToShape makes the panel's children obey it too.
  const KsRegion rounded(KsRect(0, 0, static_cast<int>(kPanelWidth), static_cast<int>(kPanelHeight)), kPanelCorner,
                         kPanelCorner);
  m_panel->setClipRegion(&rounded);
  m_panel->setFlag(ClipsChildrenToShape);

  m_background = new KsGraphicsMarginsPixmapItem(m_panel);
  m_background->anchors()->setFill(m_panel);

  // Content comes last because it anchors between the two bars these calls create.
  buildTitleBar();
  buildButtonBar();
  buildContent(m_titleBar, m_buttonBar);

  // The shadow lies above the panel: its middle, which the theme leaves grey, is not drawn.
  m_border = new KsGraphicsMarginsPixmapItem(this);
  m_border->setObjectName(KsString(u"border"));
  m_border->setZValue(1);
  KsAnchors* border = m_border->anchors();
  // With -5 on every side the border is 330 x 190 around the 320 x 180 panel.
  border->setLeftMargin(-kShadowReach);
  border->setTopMargin(-kShadowReach);
  border->setRightMargin(-kShadowReach);
  border->setBottomMargin(-kShadowReach);
  border->setFill(m_panel);
  // The 12-pixel corners of the shadow image stay unscaled while the border stretches.
  m_border->setMargins(KsMargins(kShadowImageMargin, kShadowImageMargin, kShadowImageMargin, kShadowImageMargin));
  m_border->setPixmap(KsString(u"ksgui:shadow.png"));
  m_border->setDrawCentre(false);

  // Each button passes itself as the clicked item, so onButtonClicked can tell which one was
  // pressed.
  for (KsPushButton* each : {m_closeButton, m_okButton, m_cancelButton}) {
    each->eventHandler()->connect(KsMouseClickedEvent::staticClassRecord(),
                                  [this](KsGraphicsItem* clicked, KsEvent*) { onButtonClicked(clicked); });
  }
}

const ClassRecord* KsMessageBox::classRecord() const { return staticClassRecord(); }

void KsMessageBox::buildTitleBar() {
  m_titleBar = new KsGraphicsItem(m_panel);
  m_titleBar->setHeight(kTitleBarHeight);
  KsAnchors* bar = m_titleBar->anchors();
  bar->setLeft(Line(m_panel, KsAnchorLine::Left));
  bar->setTop(Line(m_panel, KsAnchorLine::Top));
  bar->setRight(Line(m_panel, KsAnchorLine::Right));

  m_titleIcon = new KsGraphicsPixmapItem(m_titleBar);
  m_titleIcon->anchors()->setLeftMargin(8);
  m_titleIcon->anchors()->setLeft(Line(m_titleBar, KsAnchorLine::Left));
  m_titleIcon->anchors()->setVerticalCenter(Line(m_titleBar, KsAnchorLine::VerticalCenter));

  m_titleText = new KsGraphicsSimpleTextItem(m_titleBar);
  m_titleText->anchors()->setLeft(Line(m_titleIcon, KsAnchorLine::Right));
  m_titleText->anchors()->setVerticalCenter(Line(m_titleBar, KsAnchorLine::VerticalCenter));

  m_closeButton = new KsPushButton(m_titleBar);
  m_closeButton->setObjectName(KsString(u"closed"));
  m_closeButton->setImage(KsString(u"ksgui:close_normal.png"));
  m_closeButton->setStateImage(KsGraphicsFrameItem::Hover, KsString(u"ksgui:close_hover.png"));
  m_closeButton->setStateImage(KsGraphicsFrameItem::Pressed, KsString(u"ksgui:close_down.png"));
  m_closeButton->anchors()->setTop(Line(m_titleBar, KsAnchorLine::Top));
  m_closeButton->anchors()->setRight(Line(m_titleBar, KsAnchorLine::Right));
}

void KsMessageBox::buildButtonBar() {
  m_buttonBar = new KsGraphicsItem(m_panel);
  m_buttonBar->setHeight(kButtonBarHeight);
  KsAnchors* bar = m_buttonBar->anchors();
  bar->setLeft(Line(m_panel, KsAnchorLine::Left));
  bar->setBottom(Line(m_panel, KsAnchorLine::Bottom));
  bar->setRight(Line(m_panel, KsAnchorLine::Right));

  // The spelling is the box's own.
  m_cancelButton = new KsPushButton(m_buttonBar);
  m_cancelButton->setObjectName(KsString(u"cancle"));
  m_cancelButton->clearIcon();
  m_cancelButton->setText(KsString(u"Cancle"));
  m_cancelButton->anchors()->setRightMargin(kButtonMargin);
  m_cancelButton->anchors()->setRight(Line(m_buttonBar, KsAnchorLine::Right));
  m_cancelButton->anchors()->setVerticalCenter(Line(m_buttonBar, KsAnchorLine::VerticalCenter));

  m_okButton = new KsPushButton(m_buttonBar);
  m_okButton->setObjectName(KsString(u"ok"));
  m_okButton->clearIcon();
  m_okButton->setText(KsString(u"OK"));
  m_okButton->anchors()->setRightMargin(kButtonMargin);
  m_okButton->anchors()->setRight(Line(m_cancelButton, KsAnchorLine::Left));
  m_okButton->anchors()->setVerticalCenter(Line(m_buttonBar, KsAnchorLine::VerticalCenter));
}

void KsMessageBox::buildContent(KsGraphicsItem* titleBar, KsGraphicsItem* buttonBar) {
  auto* area = new KsGraphicsItem(m_panel);
  KsAnchors* anchors = area->anchors();
  anchors->setLeft(Line(m_panel, KsAnchorLine::Left));
  anchors->setRight(Line(m_panel, KsAnchorLine::Right));
  anchors->setTop(Line(titleBar, KsAnchorLine::Bottom));
  anchors->setBottom(Line(buttonBar, KsAnchorLine::Top));

  m_contentRow = new KsRowPositioner(area);
  m_contentRow->setSpacing(5);
  m_contentRow->anchors()->setCenterIn(area);
  m_contentIcon = new KsGraphicsPixmapItem(m_contentRow);
  m_contentIcon->anchors()->setVerticalCenter(Line(m_contentRow, KsAnchorLine::VerticalCenter));
  m_contentText = new KsGraphicsSimpleTextItem(m_contentRow);
  m_contentText->anchors()->setVerticalCenter(Line(m_contentRow, KsAnchorLine::VerticalCenter));
}

void KsMessageBox::registerProperties() {
  // The flag is set only once the registry exists, so an earlier call tries again next time; the
  // base class registers its properties on every call.
  static bool registered = false;
  if (!registered) {
    if (PropertyRegistry* registry = PropertyRegistry::instance()) {
      registered = true;
      registry->registerProperty(KsString(u"flash"), std::make_unique<KsIntPropertyAccessor<KsMessageBox>>(
                                                         &KsMessageBox::setFlash, &KsMessageBox::flash));
    }
  }
  KsWidgetItem::registerProperties();
}

KsPushButton* KsMessageBox::button(int type) const {
  switch (type) {
    case OkButton:
      return m_okButton;
    case CancelButton:
      return m_cancelButton;
    case CloseButton:
      return m_closeButton;
    default:
      return nullptr;
  }
}

void KsMessageBox::setFlash(int value) {
  m_flash = value;
  // m_border exists from construction on. Value 1 hides it and 2 shows it, so stepping from 1 to
  // 30 makes it blink.
  m_border->setVisible(value % 2 == 0);
}

void KsMessageBox::onButtonClicked(KsGraphicsItem* button) {
  // Hidden before the event is sent. The guard detects a handler that deleted the box during
  // sendEvent, and deleteLater is then skipped.
  hide();
  const KsGuardedPtr alive(this);
  KsMessageBoxEvent event(button);
  // Without a scene no event is sent, but the box is still hidden and deleted later.
  if (KsGraphicsScene* owner = scene()) owner->sendEvent(this, &event);
  if (alive) deleteLater(this);
}

void KsMessageBox::startFlash() {
  // Any running animation on the box blocks a new flash, so repeated clicks do not stack
  // animations.
  if (!animations().empty()) return;
  auto* flash = new KsPropertyAnimation();
  flash->setTargetItem(this);
  flash->setPropertyName(KsString(u"flash"));
  flash->setStartValue(KsVariant(1));
  flash->setEndValue(KsVariant(kFlashSteps));
  flash->setDuration(kFlashMs);
  // The animation frees itself when stopped; the last value, 30, is even, so the border ends
  // visible.
  flash->start(KsAbstractAnimation::DeleteWhenStopped);
}
