/*
 * PanekitMenuItem is a handle on one item record owned by a PanekitRichMenuImpl, and
 * PanekitRichMenu forwards to the impl it owns. A handle with no record, as a failed add gives,
 * ignores setters and returns 0 or an empty view. Copies share the same record.
 */
#include "PanekitRichMenu.h"

#include "PanekitRichMenuImpl.h"

namespace {

constexpr char16_t kItemLayout[] = u"wtl_menu_item";

}  // namespace

PanekitMenuItem::PanekitMenuItem() : m_record(nullptr) {}

// Copies the pointer only: the record stays the menu's, so a handle lasts only until the menu
// clears its items or is deleted.
PanekitMenuItem& PanekitMenuItem::operator=(const PanekitMenuItem& other) {
  m_record = other.m_record;
  return *this;
}

bool PanekitMenuItem::isValid() const { return m_record != nullptr; }

void PanekitMenuItem::setClick(const PanekitMenuClick& click) {
  if (m_record != nullptr) m_record->click = click;
}

// The skin is drawn centered; subImage -1 leaves the sub-image unset.
void PanekitMenuItem::setIconSkin(const WCHAR* skin, int subImage) {
  if (m_record == nullptr) return;
  const vp::dui::ImageView icon = m_record->view.findViewByTag(u"wtlMenuIcon").toImage();
  if (!icon.isValid()) return;
  icon.setSrcDrawable(skin);
  icon.setScaleType(u"center");
  if (subImage != -1) icon.setSubImageSrc(subImage);
}

void PanekitMenuItem::setText(const WCHAR* text) {
  if (m_record != nullptr) m_record->view.findViewByTag(u"wtlMenuText").setText(text);
}

DWORD PanekitMenuItem::getExtraData() const { return m_record != nullptr ? m_record->extraData : 0; }

void PanekitMenuItem::setExtraData(DWORD data) {
  if (m_record != nullptr) m_record->extraData = data;
}

vp::dui::VPDUIView PanekitMenuItem::toViewStub() const {
  return m_record != nullptr ? m_record->view : vp::dui::VPDUIView();
}

PanekitRichMenu::PanekitRichMenu() : m_impl(new PanekitRichMenuImpl()) {}

// Uses release rather than delete: a menu busy in a host call is deleted when that call returns.
PanekitRichMenu::~PanekitRichMenu() { m_impl->release(); }

bool PanekitRichMenu::isValid() { return m_impl->isValid(); }

HWND PanekitRichMenu::getHWND() { return m_impl->getHWND(); }

bool PanekitRichMenu::initWindow(unsigned manager, IVPDUIFrameEvent* sink, ATL::CMessageMap* map) {
  return m_impl->initWindow(manager, sink, map);
}

int PanekitRichMenu::createMenu(const WCHAR* layoutId, HWND owner) { return m_impl->createMenu(layoutId, owner); }

// Uses the default item layout; a failed add gives an invalid item, whose setText does nothing.
PanekitMenuItem PanekitRichMenu::appendMenu(const WCHAR* text) {
  PanekitMenuItem item = m_impl->addItem(kItemLayout);
  item.setText(text);
  return item;
}

PanekitMenuItem PanekitRichMenu::appendMenu(const WCHAR* text, const PanekitMenuClick& click) {
  PanekitMenuItem item = appendMenu(text);
  item.setClick(click);
  return item;
}

// No text is set, so the custom layout's views keep their own content.
PanekitMenuItem PanekitRichMenu::appendCustomMenu(const WCHAR* layoutId) { return m_impl->addItem(layoutId); }

void PanekitRichMenu::popupMenu(int x, int y, PopupWay way) { m_impl->popupMenu(x, y, way); }

void PanekitRichMenu::hideMenu() { m_impl->hideMenu(); }

void PanekitRichMenu::clearMenus() { m_impl->clearMenus(); }

void PanekitRichMenu::destroyMenu() { m_impl->destroyWindow(); }
