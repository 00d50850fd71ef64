/*
 * Drives a skinned message box from a Windows-style type word. On WM_INITDIALOG it uses the type's
 * bits to pick, from tables, the button panel, the Enter and Escape results and the icon, then
 * sets the title, icon and text. The text is split over two labels when it is longer than one
 * line, and the line is shorter when an icon is shown. Enter, Escape, the close button and the
 * panel's buttons each end the box through the owning PanekitMessageBox with the result the tables
 * give, and endUnanswered ends it from outside.
 */
#include "PanekitMessageBoxData.h"

#include "PanekitMessageBox.h"
#include "user/Input.h"

namespace {

// Line lengths in UTF-16 units: a shown icon leaves room for fewer.
constexpr int kIconLineLength = 17;
constexpr int kPlainLineLength = 21;
constexpr unsigned kCloseButtonId = 20120002;
// The button row is searched with type & kButtonMask, so a type of 0x4001 matches no row and the
// plain panel is used.
constexpr int kButtonMask = 0xF00F;
constexpr int kIconMask = 0xF0;

// Windows message-box results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;
constexpr int IDHELP = 12;

// One row per button set: the panel to show, the result of Enter, the result of Escape and of the
// close button, and whether those two may end the box.
struct ButtonSet {
  int maskedType;
  unsigned panelId;
  int enterResult;
  int escapeResult;
  bool escapeAllowed;
};

constexpr ButtonSet kButtonSets[] = {
    {0x0, 20121009, IDOK, IDOK, true},                // MB_OK
    {0x1, 20121011, IDOK, IDCANCEL, true},            // MB_OKCANCEL
    {0x2, 20121023, IDABORT, IDABORT, false},         // MB_ABORTRETRYIGNORE
    {0x3, 20121027, IDYES, IDCANCEL, true},           // MB_YESNOCANCEL
    {0x4, 20121014, IDYES, IDYES, false},             // MB_YESNO
    {0x5, 20121017, IDRETRY, IDCANCEL, true},         // MB_RETRYCANCEL
    {0x6, 20121031, IDCANCEL, IDCANCEL, true},        // MB_CANCELTRYCONTINUE
    {0x4000, 20121020, IDOK, IDOK, true},             // MB_HELP alone
};
// Shown when the type matches no row.
constexpr unsigned kPlainPanelId = 20121009;

struct ButtonResult {
  unsigned viewId;
  int result;
};

// Maps each button view inside the panels to the result it ends the box with; it is searched
// linearly on every click.
constexpr ButtonResult kButtonResults[] = {
    {20121010, IDOK},     {20121012, IDOK},    {20121013, IDCANCEL}, {20121015, IDYES},   {20121016, IDNO},
    {20121018, IDRETRY},  {20121019, IDCANCEL}, {20121021, IDOK},    {20121022, IDHELP},  {20121024, IDABORT},
    {20121025, IDRETRY},  {20121026, IDIGNORE}, {20121028, IDYES},   {20121029, IDNO},    {20121030, IDCANCEL},
    {20121032, IDCANCEL}, {20121033, IDTRYAGAIN}, {20121034, IDCONTINUE},
};

// The skin for the type's icon bits, or null when they select none, which leaves image as it was.
const char16_t* IconOf(int type) {
  switch (type & kIconMask) {
    case 0x10: return u"vp_ico_error";
    case 0x20: return u"vp_ico_question";
    case 0x30: return u"vp_ico_tip";
    case 0x40: return u"vp_ico_ok";
    default: return nullptr;
  }
}

// UTF-16 high surrogate range: the first unit of a pair.
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

PanekitMessageBoxData::PanekitMessageBoxData(PanekitMessageBox* box)
    : PanekitAppWndData(box, u"wtl_messagebox"), box(box) {}

// Only the default message map is handled; FALSE lets other maps see the message.
BOOL PanekitMessageBoxData::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& answer,
                                                 DWORD messageMapId) {
  if (messageMapId != 0) return FALSE;
  if (message == WM_INITDIALOG) {
    prepare();
    answer = 1;
    return TRUE;
  }
  // Every key press is marked handled, including keys that do nothing.
  if (message == WM_KEYDOWN) {
    // Enter replaces result with the panel's Enter result before ending; Escape ends with result
    // as applyType or the header left it.
    if (wParam == VK_RETURN) {
      result = enterResult;
      box->endDialog(result);
    } else if (wParam == VK_ESCAPE && escapeAllowed) {
      box->endDialog(result);
    }
    answer = 0;
    return TRUE;
  }
  return FALSE;
}

// Returns 0 when the click was taken, and -1 so that other events and views go to the caller.
int PanekitMessageBoxData::onEvent(vp::dui::VPDUIView, VPEventContainerArgs* args, vp::dui::VPDUIFrame*) {
  if (args->eventType != vp::dui::kEventKindView || args->eventCode != vp::dui::kEventClick) return -1;
  if (args->viewId == kCloseButtonId) {
    // Handled either way: a box whose Escape is ignored must not close through its window.
    if (escapeAllowed) box->endDialog(result);
    return 0;
  }
  for (const ButtonResult& button : kButtonResults) {
    if (button.viewId == args->viewId) {
      result = button.result;
      box->endDialog(result);
      return 0;
    }
  }
  // A click on a view that is in neither table is not handled.
  return -1;
}

// A box whose Escape is ignored ends with 0, not a result of its own; the others end with their
// Escape result, e.g. IDCANCEL for row 0x1.
void PanekitMessageBoxData::endUnanswered() {
  if (!escapeAllowed) result = 0;
  box->endDialog(result);
}

void PanekitMessageBoxData::prepare() {
  box->setTitle(title.c_str());
  box->setWtlIcon(titleIcon.c_str(), 0, -1);
  // applyType runs first because it may fill image from the type's icon bits, and the check below
  // reads image.
  applyType();
  const vp::dui::VPDUIView icon = box->findViewByTag(u"wtlAlertIcon");
  // Without an icon, the text lines get 21 units instead of 17.
  std::size_t lineLength = kIconLineLength;
  if (image.empty()) {
    icon.setVisible(false);
    lineLength = kPlainLineLength;
  } else {
    icon.setAttribute(u"skin", image.c_str());
  }
  showText(lineLength);
  box->rootView().updateView();
}

void PanekitMessageBoxData::applyType() {
  unsigned panelId = kPlainPanelId;
  // There is no break, but the masked types are distinct, so at most one row matches; with none,
  // the header's defaults stay. E.g. type 0x24 masks to 0x4: panel 20121014, Enter gives IDYES,
  // Escape is ignored.
  for (const ButtonSet& set : kButtonSets) {
    if (set.maskedType != (type & kButtonMask)) continue;
    panelId = set.panelId;
    enterResult = set.enterResult;
    result = set.escapeResult;
    escapeAllowed = set.escapeAllowed;
  }
  panel = box->findViewByID(panelId);
  panel.setVisible(true);
  // Type 0x24 also has icon bits 0x20, giving vp_ico_question; a type without icon bits keeps any
  // image set before.
  if (const char16_t* icon = IconOf(type)) image = icon;
}

// Text that fits goes whole into the first label; longer text puts its first lineLength units in
// the first label and all the rest, of any length, in the second.
void PanekitMessageBoxData::showText(std::size_t lineLength) {
  const vp::dui::VPDUIView first = box->findViewByTag(u"wtlAlertMsg1");
  if (!first.isValid()) return;
  if (text.size() <= lineLength) {
    first.setText(text.c_str());
    return;
  }
  // A surrogate pair is never cut: the line ends one unit earlier.
  const std::size_t cut = IsHighSurrogate(text[lineLength - 1]) ? lineLength - 1 : lineLength;
  const vp::dui::VPDUIView second = box->findViewByTag(u"wtlAlertMsg2");
  if (!second.isValid()) return;
  first.setAttribute(u"fixSize", u"-0,20");
  second.setVisible(true);
  first.setText(text.substr(0, cut).c_str());
  second.setText(text.substr(cut).c_str());
}
