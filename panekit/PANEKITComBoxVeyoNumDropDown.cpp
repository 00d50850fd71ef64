/*
 * Gives the account-number list its own item layout and handles the events of its list view. A
 * draw-state event shows an item's delete button while the item is hovered or selected. An item
 * click goes first to the click callback, then to the delete button, and otherwise to the plain
 * click handling. Events from other views, and other event kinds, go to the base.
 */
#include "PANEKITComBoxVeyoNumDropDown.h"

#include <strings.h>

#include "kernel/TextConversion.h"

namespace {

constexpr char16_t kItemLayout[] = u"wtl_combox_dropdown_crosstitem";

bool SameWithoutCase(const WCHAR* text, const char* ascii) {
  // Compares case-insensitively after converting to UTF-8; a null text never matches.
  return text != nullptr && strcasecmp(winport::Utf16ToUtf8(text).c_str(), ascii) == 0;
}

}  // namespace

unsigned PANEKITComBoxVeyoNumDropDown::addItem(const WCHAR* text, int position, const WCHAR* sortText) {
  return addItemFrom(kItemLayout, text, position, sortText);
}

int PANEKITComBoxVeyoNumDropDown::onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args,
                                          vp::dui::VPDUIFrame* frame) {
  using namespace vp::dui;
  if (!SameWithoutCase(args->viewTag, "wtlListView") || !hasList()) {
    return PANEKITComBoxDropDown::onEvent(view, args, frame);
  }
  const Hold hold(this);
  if (args->eventType == kEventKindDrawState) {
    const bool lit = args->itemState == kDrawStateHover || args->itemState == kDrawStateSelected;
    view.findViewByTag(u"wtlDelItem").setVisible(lit);
    return 0;
  }
  if (args->eventType != kEventKindItemClick) return PANEKITComBoxDropDown::onEvent(view, args, frame);
  if (!m_click.isEmpty() && m_click(view, args, this)) return 0;
  if (SameWithoutCase(args->clickTag, "wtlDelItem")) {
    // The clicked row index is turned into its item handle for deleting; the list then redraws and
    // hides.
    deleteItem(getItemByIndex(args->itemIndex));
    m_list.updateView();
    show(false);
    return 0;
  }
  return onItemClick(*args);
}
