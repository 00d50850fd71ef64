/*
 * Maps a key event to a virtual key, a scan code and an extended flag, and gives the plain
 * character a key types. Under X one table of key codes is searched by key code. Qt keys are first
 * turned into a virtual key, and that virtual key then borrows the scan code of its first table
 * row. CharacterOfKey is the fallback TranslateMessage uses when a key message has no text from
 * Qt.
 */
#include "user/KeyCodes.h"

#include <Qt>

#include "user/Input.h"

namespace winport {

namespace {

struct X11Key {
  unsigned keycode;
  int virtualKey;
  int scanCode;  // 0: the key code minus 8, as for the main block
  bool extended;
};

// The X server's evdev key codes of a PC keyboard.
constexpr X11Key kX11Keys[] = {
    {9, VK_ESCAPE, 0, false},   {10, '1', 0, false},       {11, '2', 0, false},        {12, '3', 0, false},
    {13, '4', 0, false},        {14, '5', 0, false},       {15, '6', 0, false},        {16, '7', 0, false},
    {17, '8', 0, false},        {18, '9', 0, false},       {19, '0', 0, false},        {20, 0xBD, 0, false},
    {21, 0xBB, 0, false},       {22, VK_BACK, 0, false},   {23, VK_TAB, 0, false},     {24, 'Q', 0, false},
    {25, 'W', 0, false},        {26, 'E', 0, false},       {27, 'R', 0, false},        {28, 'T', 0, false},
    {29, 'Y', 0, false},        {30, 'U', 0, false},       {31, 'I', 0, false},        {32, 'O', 0, false},
    {33, 'P', 0, false},        {34, 0xDB, 0, false},      {35, 0xDD, 0, false},       {36, VK_RETURN, 0, false},
    {37, VK_CONTROL, 0, false}, {38, 'A', 0, false},       {39, 'S', 0, false},        {40, 'D', 0, false},
    {41, 'F', 0, false},        {42, 'G', 0, false},       {43, 'H', 0, false},        {44, 'J', 0, false},
    {45, 'K', 0, false},        {46, 'L', 0, false},       {47, 0xBA, 0, false},       {48, 0xDE, 0, false},
    {49, 0xC0, 0, false},       {50, VK_SHIFT, 0, false},  {51, 0xDC, 0, false},       {52, 'Z', 0, false},
    {53, 'X', 0, false},        {54, 'C', 0, false},       {55, 'V', 0, false},        {56, 'B', 0, false},
    {57, 'N', 0, false},        {58, 'M', 0, false},       {59, 0xBC, 0, false},       {60, 0xBE, 0, false},
    {61, 0xBF, 0, false},       {62, VK_SHIFT, 0x36, false}, {63, 0x6A, 0, false},     {64, VK_MENU, 0, false},
    {65, VK_SPACE, 0, false},   {66, VK_CAPITAL, 0, false}, {67, VK_F1, 0, false},     {68, VK_F1 + 1, 0, false},
    {69, VK_F1 + 2, 0, false},  {70, VK_F1 + 3, 0, false}, {71, VK_F1 + 4, 0, false},  {72, VK_F1 + 5, 0, false},
    {73, VK_F1 + 6, 0, false},  {74, VK_F1 + 7, 0, false}, {75, VK_F1 + 8, 0, false},  {76, VK_F10, 0, false},
    {77, 0x90, 0, false},       {78, 0x91, 0, false},      {79, 0x67, 0, false},       {80, 0x68, 0, false},
    {81, 0x69, 0, false},       {82, 0x6D, 0, false},      {83, 0x64, 0, false},       {84, 0x65, 0, false},
    {85, 0x66, 0, false},       {86, 0x6B, 0, false},      {87, 0x61, 0, false},       {88, 0x62, 0, false},
    {89, 0x63, 0, false},       {90, 0x60, 0, false},      {91, 0x6E, 0, false},       {95, VK_F1 + 10, 0, false},
    {96, VK_F12, 0, false},     {104, VK_RETURN, 0x1C, true}, {105, VK_CONTROL, 0x1D, true},
    {106, 0x6F, 0x35, true},    {107, 0x2C, 0x37, true},   {108, VK_MENU, 0x38, true}, {110, VK_HOME, 0x47, true},
    {111, VK_UP, 0x48, true},   {112, VK_PRIOR, 0x49, true}, {113, VK_LEFT, 0x4B, true}, {114, VK_RIGHT, 0x4D, true},
    {115, VK_END, 0x4F, true},  {116, VK_DOWN, 0x50, true}, {117, VK_NEXT, 0x51, true}, {118, VK_INSERT, 0x52, true},
    {119, VK_DELETE, 0x53, true}, {127, VK_PAUSE, 0x45, false}, {133, 0x5B, 0x5B, true}, {134, 0x5C, 0x5C, true},
    {135, 0x5D, 0x5D, true},
};

// Example: keycode 38 has scan code 0, so it gets 38 - 8 = 30. A row with its own scan code, such
// as keycode 62 with 0x36, keeps that code.
KeyCode FromEntry(const X11Key& key) {
  return KeyCode {key.virtualKey, key.scanCode != 0 ? key.scanCode : static_cast<int>(key.keycode) - 8, key.extended};
}

// The first (main block) key with this virtual key, for the scan code of an event without one.
KeyCode FromVirtualKey(int virtualKey) {
  // Searched in table order, so a virtual key on two rows takes the first. VK_RETURN gives keycode
  // 36's row (scan code 28, not extended), never the extended one. A virtual key missing from the
  // table keeps its value with scan code 0.
  for (const X11Key& key : kX11Keys) {
    if (key.virtualKey == virtualKey) return FromEntry(key);
  }
  return KeyCode {virtualKey, 0, false};
}

int VirtualKeyOfQtKey(int qtKey) {
  // These three ranges rely on Qt numbering A to Z, 0 to 9 and F1 to F12 consecutively; for
  // example, Qt::Key_F5 gives VK_F1 + 4.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VK_F1 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    // The keypad Enter maps to VK_RETURN as well, so through FromVirtualKey it gets the main
    // Return key's scan code.
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Space: return VK_SPACE;
    // 0 marks a Qt key with no mapping, and KeyFromQt turns it into an empty KeyCode.
    default: return 0;
  }
}

}  // namespace

// Linear search; a key code missing from the table gives virtual key 0, the unknown key.
KeyCode KeyFromX11(unsigned keycode) {
  for (const X11Key& key : kX11Keys) {
    if (key.keycode == keycode) return FromEntry(key);
  }
  return KeyCode {};
}

KeyCode KeyFromQt(int qtKey) {
  const int virtualKey = VirtualKeyOfQtKey(qtKey);
  return virtualKey == 0 ? KeyCode {} : FromVirtualKey(virtualKey);
}

char16_t CharacterOfKey(int virtualKey, bool shift, bool capsLock) {
  if (virtualKey >= 'A' && virtualKey <= 'Z') {
    // Uppercase when exactly one of Shift and Caps Lock holds, so Shift with Caps Lock on types
    // 'a'.
    return static_cast<char16_t>(shift != capsLock ? virtualKey : virtualKey - 'A' + 'a');
  }
  // A shifted digit returns 0, as does every key the switch below does not list.
  if (virtualKey >= '0' && virtualKey <= '9' && !shift) return static_cast<char16_t>(virtualKey);
  switch (virtualKey) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_BACK: return u'\b';
    case VK_TAB: return u'\t';
    case VK_ESCAPE: return 0x1B;
    default: return 0;
  }
}

}  // namespace winport
