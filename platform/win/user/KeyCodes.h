#pragma once
// Virtual-key codes and scan codes of the keys Qt reports. Under X the X key code decides (Qt's own
// key differs between press and release for shifted keys); offscreen, where events carry no native
// code, Qt's key is the fallback. Internal to the window system.

namespace winport {

struct KeyCode {
  int virtualKey = 0;  // 0: unknown key
  int scanCode = 0;
  bool extended = false;
};

KeyCode KeyFromX11(unsigned keycode);
KeyCode KeyFromQt(int qtKey);
// The characters an unshifted or shifted key types when no input method said (letters, digits,
// space, return, backspace, tab, escape); empty for other keys.
char16_t CharacterOfKey(int virtualKey, bool shift, bool capsLock);

}  // namespace winport
