/*
 * Runs an application window whose layout id and style word sit in a data object allocated at
 * construction. Creation and modal runs use the stored layout id, and a null or empty id falls
 * back to the default layout. The title, head, body and icon calls each work on a tagged view in
 * the layout. The style word sets which title-bar views are visible and, once the native window
 * exists, which window styles are on, with each bit looked up in a table.
 */
#include "PanekitAppWnd.h"

#include "PanekitAppWndData.h"
#include "PanekitMessageBox.h"
#include "WideFormat.h"
#include "user/Window.h"

namespace {

constexpr char16_t kDefaultLayout[] = u"wtl_window";

std::u16string LayoutOrDefault(const WCHAR* layoutId) {
  return layoutId != nullptr && layoutId[0] != 0 ? std::u16string(layoutId) : std::u16string(kDefaultLayout);
}

// The title-bar view each bit of the style word shows, and the window styles that go with it.
struct StyleBit {
  DWORD bit;
  const char16_t* view;
  DWORD windowStyle;
  DWORD windowExStyle;
};

// A zero windowStyle or windowExStyle means the bit touches no window style; the system-menu bit
// has no view and only switches window styles.
constexpr StyleBit kStyleBits[] = {
    {kWtlStyleIcon, u"wtlIcon", 0, 0},
    {kWtlStyleTitle, u"wtlTitle", 0, 0},
    {kWtlStyleClose, u"wtlBtnClose", 0, 0},
    {kWtlStyleFeedback, u"wtlBtnFeedback", 0, 0},
    {kWtlStyleMinimize, u"hallBtnMinimize", WS_MINIMIZEBOX, 0},
    {kWtlStyleMaximize, u"hallBtnMaximize", WS_MAXIMIZEBOX, 0},
    {kWtlStyleRefresh, u"wtlBtnRefresh", 0, 0},
    {kWtlStyleSystemMenu, nullptr, WS_SYSMENU, WS_EX_APPWINDOW},
};

// Switches window style bits, writing the style only when it changes.
void SwitchStyle(HWND window, int index, DWORD bits, bool on) {
  if (bits == 0) return;
  const LONG_PTR old = GetWindowLongPtrW(window, index);
  const LONG_PTR now = on ? (old | static_cast<LONG_PTR>(bits)) : (old & ~static_cast<LONG_PTR>(bits));
  if (now != old) SetWindowLongPtrW(window, index, now);
}

}  // namespace

PanekitAppWnd::PanekitAppWnd() : PanekitAppWnd(nullptr) {}

PanekitAppWnd::PanekitAppWnd(const WCHAR* layoutId)
    : m_data(new PanekitAppWndData(this, LayoutOrDefault(layoutId))), m_reserved(nullptr) {}

PanekitAppWnd::~PanekitAppWnd() { delete m_data; }

void PanekitAppWnd::setVPDUIXmlId(const WCHAR* layoutId) {
  // The new id applies from the next creation or modal run; null stores an empty string.
  if (m_data != nullptr) m_data->layoutId = layoutId != nullptr ? layoutId : u"";
}

BOOL PanekitAppWnd::createWindow(HWND parent, const _VP_RECT& rect, DWORD style, DWORD exStyle) {
  if (m_data == nullptr) return FALSE;
  // Exactly one of child or popup is added: child when the caller asked for it, popup otherwise.
  const DWORD kind = (style & WS_CHILD) != 0 ? WS_CHILD : WS_POPUP;
  return VPDUIWindow::createWindow(m_data->layoutId.c_str(), parent, rect, style | kind | WS_CLIPSIBLINGS, exStyle) !=
         nullptr;
}

int PanekitAppWnd::doModal(HWND owner, const _VP_RECT& rect) {
  return VPDUIWindow::doModal(m_data != nullptr ? m_data->layoutId.c_str() : u"", owner, rect);
}

BOOL PanekitAppWnd::setTitle(const WCHAR* text) {
  // The native window text is set even when the layout has no title view, in which case FALSE is
  // still returned.
  if (isValid()) SetWindowTextW(getHWND(), text);
  const vp::dui::VPDUIView title = findViewByTag(u"wtlTitle");
  if (!title.isValid()) return FALSE;
  title.setText(text);
  findViewByTag(u"wtlHead").updateView();
  return TRUE;
}

const WCHAR* PanekitAppWnd::getTitle() { return findViewByTag(u"wtlTitle").getText(); }

int PanekitAppWnd::getHeadHeight() {
  const vp::dui::VPDUIView head = findViewByTag(u"wtlHead");
  if (!head.isValid()) return 0;
  int height = -1;
  head.getViewRegion(nullptr, nullptr, nullptr, &height);
  // If the region read leaves height at -1, no measured height came back, so the height attribute
  // from the layout is used instead.
  return height != -1 ? height : head.getAttribHeight();
}

BOOL PanekitAppWnd::setWndBody(const WCHAR* layoutId) {
  const vp::dui::ViewStub body = findViewByTag(u"wtlBody").toViewStub();
  // The body stub inflates only once, so a missing stub or one already inflated gives FALSE with
  // no layout pass.
  if (!body.isValid() || body.isInflate()) return FALSE;
  const bool inflated = body.inflateView(layoutId);
  // The layout and redraw run even when inflation failed.
  doWindowCommand(vp::dui::kWindowCommandLayout);
  body.updateView();
  return inflated ? TRUE : FALSE;
}

void PanekitAppWnd::modifyWtlStyle(DWORD remove, DWORD add) {
  if (m_data == nullptr) return;
  // For example, style 6 with remove 4 and add 1 gives (6 & ~4) | 1 = 3. An unchanged word returns
  // early, with nothing redrawn.
  const DWORD style = (m_data->style & ~remove) | add;
  if (style == m_data->style) return;
  m_data->style = style;
  const HWND window = getHWND();
  // Views follow the style whether or not the window exists, but window styles change only while
  // the native window is valid.
  const bool windowStylesApply = isValid() && IsWindow(window);
  for (const StyleBit& bit : kStyleBits) {
    const bool on = (style & bit.bit) != 0;
    if (bit.view != nullptr) setItemVisible(bit.view, on);
    if (windowStylesApply) {
      SwitchStyle(window, GWL_STYLE, bit.windowStyle, on);
      SwitchStyle(window, GWL_EXSTYLE, bit.windowExStyle, on);
    }
  }
  findViewByTag(u"wtlHead").updateView();
}

bool PanekitAppWnd::checkWtlStyle(DWORD mask) { return m_data != nullptr && (m_data->style & mask) != 0; }

void PanekitAppWnd::setWtlIcon(const WCHAR* skin, unsigned width, int subImage) {
  const vp::dui::VPDUIView icon = findViewByTag(u"wtlIcon");
  icon.setAttribute(u"skinSrc", skin);
  // The width is written with a fixed 35 beside it, so width 20 gives "20, 35". A width of 0 or a
  // subImage of -1 leaves that attribute unchanged.
  if (width != 0) icon.setAttribute(u"fixSize", FormatWide("%d, 35", static_cast<int>(width)).c_str());
  if (subImage != -1) icon.setAttribute(u"subImageSrc", FormatWide("%d", subImage).c_str());
}

int PanekitAppWnd::msgBox(const WCHAR* text, const WCHAR* title, int type) {
  // The box runs modally on this window's manager, and its result is returned.
  return PanekitMessageBox::VPMessageBox(getHWND(), text, title, type, getVPDUIMgr());
}
