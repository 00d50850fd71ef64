/*
 * Groups the list's items under header items while the text index is on. headerOf looks up the
 * header for the first character of a sort text in the shared index, dropping dead entries as it
 * goes, and makes one through the base addItem when asked. addItem makes the header before its
 * item, and deleteItem hides a header whose group is left empty. Selecting, showing, hiding on a
 * click and typing a character each scroll the matching header to the top. With the text index
 * off, every override passes straight to the plain list.
 */
#include "PANEKITComBoxTagDropDown.h"

#include <cctype>
#include <iterator>

#include "PanekitHandledFlag.h"
#include "user/User.h"

namespace {

// Extra data that marks a view as a header; IsHeader tests for exactly this value.
constexpr DWORD_PTR kHeaderMark = 1;
constexpr char16_t kHeaderColour[] = u"#F0F0F8";

}  // namespace

bool PANEKITComBoxTagDropDown::IsHeader(const vp::dui::VPDUIView& view) {
  return view.isValid() && view.getExtraData() == kHeaderMark;
}

vp::dui::VPDUIView PANEKITComBoxTagDropDown::headerOf(const std::u16string& text, bool make) {
  if (text.empty()) return vp::dui::VPDUIView();
  const std::u16string key = text.substr(0, 1);
  // A one-character key matches only entries whose whole sort text is that character: the header,
  // plus any item sorted by that character alone, so each entry is tested with IsHeader.
  auto range = m_index.equal_range(key);
  for (auto entry = range.first; entry != range.second;) {
    const vp::dui::VPDUIView view = vpdui_view_handle(entry->second);
    if (!view.isValid()) {
      // Entries whose views no longer exist are erased during the walk so the index drops stale
      // handles; erase hands back the next entry, which is why the loop does not advance here.
      entry = m_index.erase(entry);
      continue;
    }
    if (IsHeader(view)) return view;
    ++entry;
  }
  if (!make) return vp::dui::VPDUIView();
  // The header goes in through the base addItem with the key as both its text and its sort text,
  // so it lands in the index ahead of the longer keys; for example, sort text "apple" gets header
  // "a".
  const vp::dui::VPDUIView header = vpdui_view_handle(PANEKITComBoxDropDown::addItem(key.c_str(), -1, key.c_str()));
  if (!header.isValid()) return header;
  header.setExtraData(kHeaderMark);
  header.setAttribute(u"onlyDraw", 1L);
  header.setAttribute(u"bgColor", kHeaderColour);
  return header;
}

unsigned PANEKITComBoxTagDropDown::addItem(const WCHAR* text, int position, const WCHAR* sortText) {
  if (!textIndexOn()) return PANEKITComBoxDropDown::addItem(text, position, sortText);
  // The header is found or made before the item is added. A null or empty sort text gives an
  // invalid header, and the item is then added without one.
  const vp::dui::VPDUIView header = headerOf(sortText != nullptr ? sortText : u"", true);
  const unsigned item = PANEKITComBoxDropDown::addItem(text, position, sortText);
  // A header hidden when its group emptied is shown again once an item rejoins the group; if the
  // item failed to add, the header is left as it was.
  if (item != 0 && header.isValid() && !header.isVisible()) header.setVisible(true);
  return item;
}

bool PANEKITComBoxTagDropDown::deleteItem(unsigned item) {
  if (!textIndexOn()) return PANEKITComBoxDropDown::deleteItem(item);
  m_texts.erase(item);
  const TextIndex::iterator entry = indexEntryOf(item);
  if (entry != m_index.end()) {
    const auto after = std::next(entry);
    // The entry before the item is its header only when the item leads its group. If the end of
    // the index or the next header follows, this was the group's only item, so the header is
    // hidden rather than deleted. For example, with a, apple, b, deleting apple hides a.
    if (entry != m_index.begin()) {
      const vp::dui::VPDUIView before = vpdui_view_handle(std::prev(entry)->second);
      const bool groupEnds = after == m_index.end() || IsHeader(vpdui_view_handle(after->second));
      if (IsHeader(before) && groupEnds) before.setVisible(false);
    }
    m_index.erase(entry);
  }
  const vp::dui::VPDUIView view = vpdui_view_handle(item);
  // Only list-item views are removed from the list view; any other handle gives false.
  return view.getViewType() == vp::dui::kViewTypeListItem && m_list.delItem(view.getViewID());
}

void PANEKITComBoxTagDropDown::selectItem(unsigned item) {
  // Keeps the list alive through the base selection and the scroll that follows it.
  const Hold hold(this);
  PANEKITComBoxDropDown::selectItem(item);
  if (textIndexOn()) scrollToHeaderOf(item);
}

void PANEKITComBoxTagDropDown::scrollToHeaderOf(unsigned item) {
  const WCHAR* sortText = getItemSortText(item);
  // The header is only looked up, never made, so an item without a header leaves the top row where
  // it is.
  const vp::dui::VPDUIView header = headerOf(sortText != nullptr ? sortText : u"", false);
  if (header.isValid()) m_list.setTopView(header);
}

void PANEKITComBoxTagDropDown::beforeHidingOnClick(unsigned item) {
  if (textIndexOn()) scrollToHeaderOf(item);
}

BOOL PANEKITComBoxTagDropDown::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                    LRESULT& result, DWORD messageMapId) {
  // Only the default map's show and character messages, with the text index on, are handled here;
  // everything else goes to the plain list.
  if (messageMapId != 0 || !textIndexOn() || (message != WM_SHOWWINDOW && message != WM_CHAR)) {
    return PANEKITComBoxDropDown::ProcessWindowMessage(window, message, wParam, lParam, result, messageMapId);
  }
  const Hold hold(this);
  const PanekitHandledFlag handled(m_ownHandled);
  if (message == WM_SHOWWINDOW) {
    notifyShown(wParam != 0);
    // On showing, the selected item's header is scrolled to the top.
    if (wParam != 0 && hasList()) scrollToHeaderOf(getSelectedItem());
  } else {
    // Type-ahead: letters and digits of ASCII, typed once (no key repeat).
    const unsigned character = LOWORD(wParam);
    // LOWORD(lParam) is the repeat count, so only a single keystroke counts. For example, typing
    // "B" looks for header "B" and falls back to "b" when there is none.
    if (character < 128 && std::isalnum(static_cast<int>(character)) != 0 && LOWORD(lParam) == 1) {
      const std::u16string typed(1, static_cast<char16_t>(character));
      vp::dui::VPDUIView header = headerOf(typed, false);
      if (!header.isValid() && std::isalpha(static_cast<int>(character)) != 0) {
        const int other = std::isupper(static_cast<int>(character)) != 0 ? std::tolower(static_cast<int>(character))
                                                                          : std::toupper(static_cast<int>(character));
        header = headerOf(std::u16string(1, static_cast<char16_t>(other)), false);
      }
      if (header.isValid()) m_list.setTopView(header);
    }
  }
  return handled.answer(result);
}
