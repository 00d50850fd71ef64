/*
 * Translates a window's Win32 mouse, wheel, key, character and focus messages into Qt events sent
 * straight to a QWebPage, with modifiers read from the live keyboard state. Keys are split in two:
 * keys that type nothing go out on their key-down message with a Qt key and any editing text. Keys
 * that type a character wait for WM_CHAR, unless Ctrl is held, in which case WM_CHAR would bring
 * none. Deliver returns false only for messages it does not handle.
 */
#include "PageInput.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "user/Input.h"
#include "user/Placement.h"

namespace webcontrol {

namespace {

Qt::KeyboardModifiers CurrentModifiers() {
  Qt::KeyboardModifiers modifiers;
  // The high bit of GetKeyState means the key is down as of the message being handled.
  if ((GetKeyState(VK_SHIFT) & 0x8000) != 0) modifiers |= Qt::ShiftModifier;
  if ((GetKeyState(VK_CONTROL) & 0x8000) != 0) modifiers |= Qt::ControlModifier;
  if ((GetKeyState(VK_MENU) & 0x8000) != 0) modifiers |= Qt::AltModifier;
  return modifiers;
}

Qt::MouseButtons ButtonsOf(WPARAM keys) {
  Qt::MouseButtons buttons;
  if ((keys & MK_LBUTTON) != 0) buttons |= Qt::LeftButton;
  if ((keys & MK_RBUTTON) != 0) buttons |= Qt::RightButton;
  if ((keys & MK_MBUTTON) != 0) buttons |= Qt::MiddleButton;
  return buttons;
}

QPointF PointOf(LPARAM lParam) { return QPointF(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); }

// The Qt key of a virtual key that types no character of its own (its WM_CHAR, if any, is not
// passed on); 0 for the keys whose characters come as WM_CHAR.
int CommandKey(WPARAM virtualKey) {
  switch (virtualKey) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    default: break;
  }
  // F1 through F12 map in order: VK_F5 gives Qt::Key_F1 plus 4, that is Qt::Key_F5.
  if (virtualKey >= VK_F1 && virtualKey <= VK_F12) return Qt::Key_F1 + static_cast<int>(virtualKey - VK_F1);
  return 0;
}

// The text a command key carries for the page's editing.
QString CommandText(int key) {
  switch (key) {
    case Qt::Key_Backspace: return QStringLiteral("\b");
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Return: return QStringLiteral("\r");
    default: return QString();
  }
}

// Letters and digits keep their key with Ctrl held: the page's shortcuts (Ctrl+A) see them.
int CharacterKey(WPARAM virtualKey) {
  if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
    return static_cast<int>(virtualKey);
  }
  return Qt::Key_unknown;
}

void SendMouse(QWebPage& page, QEvent::Type type, LPARAM lParam, Qt::MouseButton button, WPARAM keys) {
  QMouseEvent event(type, PointOf(lParam), button, ButtonsOf(keys), CurrentModifiers());
  page.event(&event);
}

void SendKey(QWebPage& page, QEvent::Type type, int key, const QString& text) {
  QKeyEvent event(type, key, CurrentModifiers(), text);
  page.event(&event);
}

}  // namespace

bool PageInput::Deliver(QWebPage& page, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE: SendMouse(page, QEvent::MouseMove, lParam, Qt::NoButton, wParam); return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      // A press moves keyboard focus to the window if it lacks it, before the page sees the press.
      if (GetFocus() != window) SetFocus(window);
      const Qt::MouseButton button = message == WM_LBUTTONDOWN   ? Qt::LeftButton
                                     : message == WM_RBUTTONDOWN ? Qt::RightButton
                                                                 : Qt::MiddleButton;
      SendMouse(page, QEvent::MouseButtonPress, lParam, button, wParam);
      return true;
    }
    case WM_LBUTTONDBLCLK: SendMouse(page, QEvent::MouseButtonDblClick, lParam, Qt::LeftButton, wParam); return true;
    case WM_LBUTTONUP: SendMouse(page, QEvent::MouseButtonRelease, lParam, Qt::LeftButton, wParam); return true;
    case WM_RBUTTONUP: SendMouse(page, QEvent::MouseButtonRelease, lParam, Qt::RightButton, wParam); return true;
    case WM_MBUTTONUP: SendMouse(page, QEvent::MouseButtonRelease, lParam, Qt::MiddleButton, wParam); return true;
    case WM_MOUSEWHEEL: {
      POINT point {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // on the screen
      // Wheel messages carry screen coordinates, unlike the other mouse messages, so the position
      // is converted for the event's local point while the original stays as the global one.
      ScreenToClient(window, &point);
      const QPoint local(point.x, point.y);
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // The delta goes in as a vertical angle, with no pixel delta, no scroll phase and no
      // inversion; the button flags are the low word of wParam.
      QWheelEvent event(QPointF(local), QPointF(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), QPoint(),
                        QPoint(0, delta), ButtonsOf(LOWORD(wParam)), CurrentModifiers(), Qt::NoScrollPhase, false);
      page.event(&event);
      return true;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      const int command = CommandKey(wParam);
      // A command key keeps its Qt key; other keys get a letter or digit key, or Qt::Key_unknown.
      // Example: Ctrl+A down gives command 0, key 'A' and typed false, so a KeyPress for A goes
      // out with no text.
      const int key = command != 0 ? command : CharacterKey(wParam);
      // A key that types a character is pressed when its WM_CHAR comes; with Ctrl it types none.
      const bool typed = command == 0 && (CurrentModifiers() & Qt::ControlModifier) == 0;
      if (down && typed) return true;
      // Releases go out for every key, typed ones included, and carry no text; only a press of
      // Backspace, Tab or Return carries text.
      SendKey(page, down ? QEvent::KeyPress : QEvent::KeyRelease, key, down ? CommandText(command) : QString());
      return true;
    }
    case WM_CHAR: {
      const char16_t character = static_cast<char16_t>(wParam);
      // Skipping these avoids a second press of Backspace, Tab or Return, which their key-down
      // message already sent.
      if (character < 0x20) return true;  // control characters came with their key
      const QString text(QChar(static_cast<ushort>(character)));
      // The key is the upper-cased character, so 'a' gives the key code of 'A' with the text "a";
      // no release is sent from here.
      SendKey(page, QEvent::KeyPress, text.toUpper().at(0).unicode(), text);
      return true;
    }
    case WM_SETFOCUS: {
      QFocusEvent event(QEvent::FocusIn, Qt::OtherFocusReason);
      page.event(&event);
      return true;
    }
    case WM_KILLFOCUS: {
      QFocusEvent event(QEvent::FocusOut, Qt::OtherFocusReason);
      page.event(&event);
      return true;
    }
    default: return false;
  }
}

}  // namespace webcontrol
