/*
 * A skinned popup window that serves as a combo box's drop-down list. create builds the window
 * from a layout, and on WM_INITDIALOG the list view is found by tag and this object becomes the
 * list's comparer. Items are added, found and deleted by their view handles; m_texts keeps each
 * item's text by handle. When setSink turns the text index on, m_index, an ordered index that
 * allows equal keys, maps sort texts to handles, sets each new item's position and answers the
 * list's comparisons. Selections, clicks, Enter/Escape and focus loss reach the sink through
 * notify, and the object deletes itself when its reference count reaches zero.
 */
#include "PANEKITComBoxDropDown.h"

#include <strings.h>

#include <algorithm>
#include <iterator>

#include "PanekitHandledFlag.h"
#include "kernel/TextConversion.h"
#include "user/User.h"

namespace {

constexpr char16_t kWindowLayout[] = u"wtl_combox_dropdown_wnd";
constexpr char16_t kItemLayout[] = u"wtl_combox_dropdown_listitem";
constexpr char16_t kListTag[] = u"wtlListView";
constexpr char16_t kItemTextTag[] = u"wtlListItemText";
// Added to the summed item heights in dropAt.
constexpr int kBorders = 2;  // the window's line round the list

// Compares after converting to UTF-8 with strcasecmp, so only ASCII letters fold case; a null text
// never matches.
bool SameWithoutCase(const WCHAR* text, const char* ascii) {
  return text != nullptr && strcasecmp(winport::Utf16ToUtf8(text).c_str(), ascii) == 0;
}

// A text shorter than start never matches, and an empty start matches every text.
bool StartsWith(const std::u16string& text, const std::u16string& start) {
  return text.compare(0, start.size(), start) == 0;
}

}  // namespace

PANEKITComBoxDropDown::PANEKITComBoxDropDown(HWND owner) : m_owner(owner) {}

PANEKITComBoxDropDown::~PANEKITComBoxDropDown() = default;

// initWindow must run before createWindow. The window starts with an empty rectangle and gets its
// place and size only in dropAt.
bool PANEKITComBoxDropDown::create(unsigned manager) {
  initWindow(manager);
  createWindow(kWindowLayout, m_owner, _VP_RECT(), WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  return isWindow();
}

// The requested interface id is not checked; every query hands out the drop-down interface and
// adds a reference.
HRESULT PANEKITComBoxDropDown::QueryInterface(REFIID, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = static_cast<IVPCombBoxDropDown*>(this);
  AddRef();
  return S_OK;
}

ULONG PANEKITComBoxDropDown::AddRef() { return m_count.increment(); }

// After delete this no member may be touched, which is why the count is read into a local first
// and that local is returned.
ULONG PANEKITComBoxDropDown::Release() {
  const ULONG left = m_count.decrement();
  // The skinned window goes with the object, without calling it again.
  if (left == 0) delete this;
  return left;
}

bool PANEKITComBoxDropDown::isWindow() { return ::IsWindow(m_hWnd) != FALSE; }

void PANEKITComBoxDropDown::destroy(int) { destroyWindow(); }

// (x, y) are client coordinates of the owner, or of the active window when the owner is gone; if
// neither is a window, the point is used unconverted.
void PANEKITComBoxDropDown::dropAt(int x, int y, int width) {
  if (!isWindow()) return;
  const HWND owner = ::IsWindow(m_owner) ? m_owner : GetActiveWindow();
  POINT point {x, y};
  if (::IsWindow(owner)) ClientToScreen(owner, &point);
  int height = 0;
  if (hasList()) {
    // Updated first so that the item regions measured below match the current content.
    m_list.updateView();
    int items = 0;
    for (vp::dui::VPDUIView item = m_list.firstChildView(); item.isValid(); item = m_list.nextChildView(item)) {
      int itemHeight = 0;
      if (item.isVisible() && item.getViewRegion(nullptr, nullptr, nullptr, &itemHeight) && itemHeight > 0) {
        items += itemHeight;
      }
    }
    // Example: three visible items of 20 give 2 + 60 = 62; with m_heightLimit 50 the height
    // becomes 50. A negative sum also falls back to the limit. Without a list the height stays 0.
    height = kBorders + items;
    if (height > m_heightLimit || items < 0) height = m_heightLimit;
  }
  int top = point.y;
  // Past the screen's bottom, the list opens above the anchor view. Example: y 1000, screen 1080,
  // height 120, anchor 24 gives top 856; a negative top puts it back below.
  if (point.y + height > GetSystemMetrics(SM_CYSCREEN)) {
    int anchorHeight = 0;
    const vp::dui::VPDUIView anchor = vpdui_view_handle(m_anchor);
    if (!anchor.isValid() || !anchor.getViewRegion(nullptr, nullptr, nullptr, &anchorHeight)) anchorHeight = 0;
    top = point.y - anchorHeight - height;
    if (top < 0) top = point.y;
  }
  MoveWindow(m_hWnd, point.x, top, width, height, FALSE);
}

void PANEKITComBoxDropDown::show(bool shown) {
  if (isWindow()) ::ShowWindow(m_hWnd, shown ? SW_SHOWNORMAL : SW_HIDE);
}

bool PANEKITComBoxDropDown::isVisible() { return IsWindowVisible(m_hWnd) != FALSE; }

void PANEKITComBoxDropDown::setFocus(bool focus) {
  if (focus && isWindow()) SetFocus(m_hWnd);
}

void PANEKITComBoxDropDown::selectItem(unsigned item) {
  if (!hasList()) return;
  const Hold hold(this);
  const vp::dui::VPDUIView view = vpdui_view_handle(item);
  // Only an item the list accepts as the selection is reported; the sink gets its text after a
  // redraw without relayout.
  if (!view.isValid() || !m_list.setCurSelItem(view.getViewID(), true)) return;
  m_list.updateView(false);
  notify(textOf(item).c_str(), kDropDownSelected);
}

unsigned PANEKITComBoxDropDown::getSelectedItem() { return hasList() ? m_list.getItem(0, 1, true).getHandle() : 0; }

// Kept data is cleared even without a list, and the id counter restarts, so the next item gets
// kFirstItemId + 1.
void PANEKITComBoxDropDown::clear() {
  if (hasList()) m_list.delChildren();
  m_index.clear();
  m_texts.clear();
  m_lastId = kFirstItemId;
}

int PANEKITComBoxDropDown::count() { return hasList() ? m_list.countChildren() : 0; }

bool PANEKITComBoxDropDown::deleteItem(unsigned item) {
  const Hold hold(this);
  bool deleted = false;
  const vp::dui::VPDUIView view = vpdui_view_handle(item);
  if (hasList() && view.getViewType() == vp::dui::kViewTypeListItem) {
    // If the item being deleted is the current selection, the sink is told first, with null text,
    // that the selection is gone.
    if (m_sink != nullptr && m_list.getItem(0, 1, true) == view) notify(nullptr, kDropDownSelected);
    deleted = m_list.delItem(view.getViewID());
  }
  // Index and text entries are dropped even when the view is no list item; the result reports only
  // the list deletion.
  if (textIndexOn()) {
    const TextIndex::iterator entry = indexEntryOf(item);
    if (entry != m_index.end()) m_index.erase(entry);
  }
  m_texts.erase(item);
  return deleted;
}

unsigned PANEKITComBoxDropDown::addItem(const WCHAR* text, int position, const WCHAR* sortText) {
  return addItemFrom(kItemLayout, text, position, sortText);
}

// With the text index on, an item needs a non-empty sort text or 0 comes back and nothing is
// added.
unsigned PANEKITComBoxDropDown::addItemFrom(const WCHAR* layoutId, const WCHAR* text, int position,
                                            const WCHAR* sortText) {
  if (!hasList()) return 0;
  TextIndex::iterator entry = m_index.end();
  if (textIndexOn()) {
    if (sortText == nullptr || sortText[0] == 0) return 0;
    // Inserted with handle 0 before the item exists; its place in index order replaces the
    // caller's position. Example: with "b" and "d" indexed, "c" goes to position 1, and a second
    // "b" lands after the first.
    entry = m_index.emplace(sortText, 0);
    position = static_cast<int>(std::distance(m_index.begin(), entry));
  }
  const unsigned id = ++m_lastId;
  const vp::dui::VPDUIView view = m_list.addItem(layoutId, id, position);
  if (view.isValid()) {
    const std::u16string itemText = text != nullptr ? text : u"";
    view.findViewByTag(kItemTextTag).setText(itemText.c_str());
    m_texts[view.getHandle()] = itemText;
  }
  if (entry != m_index.end()) {
    if (view.isValid()) {
      entry->second = view.getHandle();
    } else {
      // A failed list insert must not leave an entry pointing at handle 0.
      m_index.erase(entry);
    }
  }
  return view.getHandle();
}

// Counts every exact match of the sort text. With items given, it writes at most capacity handles
// and returns how many it wrote; with items null it returns the full count, so a caller can size
// the buffer first. Example: three matches with capacity 2 write and return 2; null items return
// 3.
int PANEKITComBoxDropDown::findItemsBySortText(const WCHAR* text, unsigned* items, int capacity) {
  if (!textIndexOn() || text == nullptr || text[0] == 0) return 0;
  const auto range = m_index.equal_range(text);
  int found = 0;
  for (auto entry = range.first; entry != range.second; ++entry) {
    if (items != nullptr) {
      if (found >= capacity) break;
      items[found] = entry->second;
    }
    ++found;
  }
  return found;
}

unsigned PANEKITComBoxDropDown::getItemByIndex(int index) {
  return hasList() ? m_list.findChildByIndex(index).getHandle() : 0;
}

// The pointer stays valid only while the entry is in the index.
const WCHAR* PANEKITComBoxDropDown::getItemSortText(unsigned item) {
  const TextIndex::iterator entry = indexEntryOf(item);
  return entry != m_index.end() ? entry->first.c_str() : nullptr;
}

// Walks the children in list order; -1 when there is no list or the item is absent.
int PANEKITComBoxDropDown::indexOf(unsigned item) {
  if (!hasList()) return -1;
  int index = 0;
  for (vp::dui::VPDUIView child = m_list.firstChildView(); child.isValid(); child = m_list.nextChildView(child)) {
    if (child.getHandle() == item) return index;
    ++index;
  }
  return -1;
}

// Searches the kept texts, not the list, so the first match follows the container's order. With
// exact false, a prefix match suffices; empty text gives 0.
unsigned PANEKITComBoxDropDown::findItemByText(const WCHAR* text, bool exact) {
  if (text == nullptr || text[0] == 0) return 0;
  const std::u16string wanted(text);
  for (const auto& entry : m_texts) {
    if (exact ? entry.second == wanted : StartsWith(entry.second, wanted)) return entry.first;
  }
  return 0;
}

unsigned PANEKITComBoxDropDown::getTopItem() {
  if (!hasList()) return 0;
  return m_list.findViewByID(m_list.getTopView().getViewID()).getHandle();
}

bool PANEKITComBoxDropDown::setTopItem(unsigned item) {
  return hasList() && m_list.setTopView(vpdui_view_handle(item));
}

void PANEKITComBoxDropDown::update(bool relayout) {
  if (hasList()) m_list.updateView(relayout);
}

// Turning the index on deletes every item and its kept data but keeps m_lastId counting. Turning
// it off keeps both items and index entries.
bool PANEKITComBoxDropDown::setSink(IVPCombBoxDropDownSink* sink, unsigned anchorView, bool textIndex) {
  m_sink = sink;
  m_anchor = anchorView;
  m_flags = textIndex ? (m_flags | kTextIndexOn) : (m_flags & ~kTextIndexOn);
  if (textIndex && hasList()) {
    // The items go, and with them everything kept about them.
    m_list.delChildren();
    m_index.clear();
    m_texts.clear();
  }
  return true;
}

void PANEKITComBoxDropDown::setClickCallback(const PanekitDropDownClick& click) { m_click = click; }

// Prefers the kept text, then the item's text view, then an empty string.
std::u16string PANEKITComBoxDropDown::textOf(unsigned item) const {
  const auto found = m_texts.find(item);
  if (found != m_texts.end()) return found->second;
  const WCHAR* text = vpdui_view_handle(item).findViewByTag(kItemTextTag).getText();
  return text != nullptr ? text : u"";
}

// A linear scan, since the index is keyed by sort text rather than handle.
PANEKITComBoxDropDown::TextIndex::iterator PANEKITComBoxDropDown::indexEntryOf(unsigned item) {
  return std::find_if(m_index.begin(), m_index.end(), [item](const auto& entry) { return entry.second == item; });
}

void PANEKITComBoxDropDown::notify(const WCHAR* text, int reason) {
  if (m_sink != nullptr) m_sink->onDropDownNotify(text, reason);
}

void PANEKITComBoxDropDown::notifyShown(bool shown) {
  if (m_sink != nullptr) m_sink->onDropDownShow(shown);
}

void PANEKITComBoxDropDown::beforeHidingOnClick(unsigned) {}

// The order is fixed: selection with text, then closed-by-choice, then the hook, then hiding.
// Clicks on views that are not list items are ignored.
int PANEKITComBoxDropDown::onItemClick(const VPEventContainerArgs& args) {
  const vp::dui::VPDUIView item = m_list.findViewByID(args.itemId);
  if (item.getViewType() != vp::dui::kViewTypeListItem) return 0;
  const unsigned handle = item.getHandle();
  notify(textOf(handle).c_str(), kDropDownSelected);
  notify(nullptr, kDropDownClosedByChoice);
  beforeHidingOnClick(handle);
  show(false);
  return 0;
}

// Ranks items by their place in index order; an item without an entry ranks after all entries.
// Example: with index a→5, b→9, comparing 9 with 5 gives 1 < 0, false. With the index off, every
// comparison is false.
bool PANEKITComBoxDropDown::compListItem(vp::dui::VPDUIView first, vp::dui::VPDUIView second, DWORD_PTR, DWORD_PTR) {
  if (!textIndexOn() || !first.isValid()) return false;
  if (!second.isValid()) return true;
  // An item without an entry comes after every entry.
  std::size_t firstRank = m_index.size();
  std::size_t secondRank = m_index.size();
  std::size_t rank = 0;
  for (const auto& entry : m_index) {
    if (entry.second == first.getHandle() && firstRank == m_index.size()) firstRank = rank;
    if (entry.second == second.getHandle() && secondRank == m_index.size()) secondRank = rank;
    ++rank;
  }
  return firstRank < secondRank;
}

BOOL PANEKITComBoxDropDown::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result,
                                                 DWORD messageMapId) {
  if (messageMapId != 0) return FALSE;
  const Hold hold(this);
  const PanekitHandledFlag handled(m_handled);
  switch (message) {
    case WM_SHOWWINDOW:
      notifyShown(wParam != 0);
      break;
    case WM_ACTIVATE:
    case WM_KILLFOCUS:
    case WM_ACTIVATEAPP: {
      // Focus counts as lost on WM_ACTIVATE with WA_INACTIVE, on any WM_KILLFOCUS, and on
      // WM_ACTIVATEAPP with wParam 0. Only a visible list reports closing.
      const bool lost = (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) || message == WM_KILLFOCUS ||
                        (message == WM_ACTIVATEAPP && wParam == 0);
      if (lost && isVisible()) {
        notify(nullptr, kDropDownClosedByFocus);
        show(false);
      }
      break;
    }
    case WM_KEYDOWN:
      // Enter and Escape both report closed-by-choice without reporting any selection; m_handled
      // is cleared for every key, these two included.
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        notify(nullptr, kDropDownClosedByChoice);
        show(false);
      }
      m_handled = FALSE;
      break;
    case WM_INITDIALOG:
      // The list is looked up only here. kListFound records whether the tag matched, and
      // setCompare is called either way.
      m_list = findViewByTag(kListTag).toList();
      m_flags = m_list.isValid() ? (m_flags | kListFound) : (m_flags & ~kListFound);
      m_list.setCompare(this);
      break;
    default:
      m_handled = FALSE;
      break;
  }
  return handled.answer(result);
}

int PANEKITComBoxDropDown::onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) {
  const Hold hold(this);
  // Only item clicks from the list view, with its tag compared without case, go to onItemClick;
  // every other event goes to the base class.
  if (args->eventType == vp::dui::kEventKindItemClick && SameWithoutCase(args->viewTag, "wtlListView") && hasList()) {
    return onItemClick(*args);
  }
  return PanekitWindowExT::onEvent(view, args, frame);
}
