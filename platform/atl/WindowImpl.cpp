/*
 * Keeps a process-wide table that binds windows to message-map objects and a set of the class
 * names already registered, both under one mutex. CWindowImpl's WindowProc calls Bind at
 * WM_NCCREATE, Find on each message and Unbind at WM_NCDESTROY. A dying object calls UnbindObject.
 */
#include "atl/WindowImpl.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "base/ErrorCodes.h"
#include "base/LastError.h"

namespace ATL {
namespace thunks {

namespace {

std::mutex g_lock;

std::map<HWND, CMessageMap*>& Bindings() {
  static auto* bindings = new std::map<HWND, CMessageMap*>();  // never destroyed: windows may outlive statics
  return *bindings;
}

std::set<std::u16string>& RegisteredClasses() {
  static auto* classes = new std::set<std::u16string>();
  return *classes;
}

}  // namespace

bool RegisterClassOnce(const CWndClassInfo& info, WNDPROC procedure) {
  std::lock_guard<std::mutex> hold(g_lock);
  // A name already in the set succeeds without registering again.
  if (RegisteredClasses().count(info.className) != 0) return true;
  WNDCLASSEXW windowClass {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = info.style;
  windowClass.lpfnWndProc = procedure;
  // A null instance selects the system cursor named by the id.
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(info.cursorId));
  windowClass.hbrBackground = info.background;
  windowClass.lpszClassName = info.className;
  // A class that already exists under this name counts as success and is recorded, even though its
  // procedure may be another one.
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  RegisteredClasses().insert(info.className);
  return true;
}

void Bind(HWND window, CMessageMap* object) {
  std::lock_guard<std::mutex> hold(g_lock);
  // Overwrites any earlier binding of the window.
  Bindings()[window] = object;
}

CMessageMap* Find(HWND window) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto found = Bindings().find(window);
  return found != Bindings().end() ? found->second : nullptr;
}

void Unbind(HWND window) {
  std::lock_guard<std::mutex> hold(g_lock);
  Bindings().erase(window);
}

void UnbindObject(const CMessageMap* object) {
  std::lock_guard<std::mutex> hold(g_lock);
  for (auto binding = Bindings().begin(); binding != Bindings().end();) {
    // erase returns the next iterator, so every binding to the object goes in one pass.
    binding = binding->second == object ? Bindings().erase(binding) : std::next(binding);
  }
}

}  // namespace thunks
}  // namespace ATL
