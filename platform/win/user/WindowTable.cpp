/*
 * Keeps the process-wide registry of window classes and window records behind one mutex, with the
 * stacking order of top-level windows beside them. Classes are keyed by their name folded to ASCII
 * lower case, and can also be found by atom. Window handles are counted up from m_nextHandle in
 * steps of kHandleStep rather than taken from addresses. Readers get a shared_ptr or a copied
 * record, and update runs its callback inside the non-recursive lock, so that callback must not
 * call back into the table. Methods named Locked assume m_lock is already held.
 */
#include "user/WindowTable.h"

#include <algorithm>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "user/ThreadQueue.h"

namespace winport {

namespace {

constexpr std::uintptr_t kHandleStep = 4;
constexpr std::uintptr_t kLargestAtom = 0xFFFF;

// Only A to Z are folded, so names that differ only in non-ASCII case stay distinct keys.
std::u16string FoldCase(const char16_t* name) {
  std::u16string folded(name);
  for (char16_t& c : folded) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return folded;
}

// A value at or below kLargestAtom is an atom carried in the pointer, not a string, and must not
// be dereferenced.
bool IsAtom(LPCWSTR className) { return reinterpret_cast<std::uintptr_t>(className) <= kLargestAtom; }

}  // namespace

WindowTable& WindowTable::instance() {
  // Never destroyed: windows may still be looked up by threads that outlive static destruction.
  static WindowTable* table = new WindowTable();
  return *table;
}

ATOM WindowTable::registerClass(const WNDCLASSEXW& windowClass) {
  // An atom is refused as a name here because the stored name must be a real string to fold and
  // keep.
  if (windowClass.lpszClassName == nullptr || IsAtom(windowClass.lpszClassName) || windowClass.lpfnWndProc == nullptr ||
      windowClass.cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  const std::u16string key = FoldCase(windowClass.lpszClassName);
  // Names are compared after folding, so registering one that differs only in ASCII case fails.
  if (m_classes.count(key) != 0) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto record = std::make_shared<WindowClass>();
  record->atom = m_nextAtom++;
  record->name = windowClass.lpszClassName;
  record->style = windowClass.style;
  record->proc = windowClass.lpfnWndProc;
  record->windowExtraBytes = windowClass.cbWndExtra;
  record->instance = windowClass.hInstance;
  record->background = windowClass.hbrBackground;
  record->cursor = windowClass.hCursor;
  m_classes.emplace(key, record);
  return record->atom;
}

std::shared_ptr<const WindowClass> WindowTable::findClassLocked(LPCWSTR className) const {
  if (className == nullptr) return nullptr;
  if (IsAtom(className)) {
    const ATOM atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(className));
    // The map is keyed by name, so finding a class by atom scans every class.
    for (const auto& entry : m_classes) {
      if (entry.second->atom == atom) return entry.second;
    }
    return nullptr;
  }
  const auto found = m_classes.find(FoldCase(className));
  return found == m_classes.end() ? nullptr : found->second;
}

std::shared_ptr<const WindowClass> WindowTable::findClass(LPCWSTR className) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return findClassLocked(className);
}

bool WindowTable::unregisterClass(LPCWSTR className) {
  std::lock_guard<std::mutex> lock(m_lock);
  const std::shared_ptr<const WindowClass> record = findClassLocked(className);
  if (record == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return false;
  }
  // A class still used by a live window cannot be removed; records are compared by shared_ptr
  // identity.
  for (const auto& window : m_windows) {
    if (window.second->windowClass == record) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return false;
    }
  }
  // Erases by the stored name, which works even when the caller passed an atom.
  m_classes.erase(FoldCase(record->name.c_str()));
  return true;
}

HWND WindowTable::add(const std::shared_ptr<WindowData>& data) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Handles only grow by kHandleStep, so the handle of a removed window fails lookup instead of
  // naming a newer window.
  data->handle = reinterpret_cast<HWND>(m_nextHandle);
  m_nextHandle += kHandleStep;
  m_windows.emplace(data->handle, data);
  // The record is added first because topOfGroupLocked reads its exStyle from m_windows. A
  // top-most window goes to index 0; any other goes just below the last top-most one.
  if ((data->style & WS_CHILD) == 0) m_zOrder.insert(m_zOrder.begin() + topOfGroupLocked(data->handle), data->handle);
  // The parent's list is only extended when the parent is known; the link in the record stays
  // either way.
  if (data->parent != nullptr) {
    const auto found = m_windows.find(data->parent);
    if (found != m_windows.end()) found->second->children.push_back(data->handle);
  }
  return data->handle;
}

void WindowTable::remove(HWND window) {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto found = m_windows.find(window);
  if (found == m_windows.end()) return;
  const HWND parent = found->second->parent;
  m_windows.erase(found);
  m_zOrder.erase(std::remove(m_zOrder.begin(), m_zOrder.end(), window), m_zOrder.end());
  // The parent was read before the erase, since found is invalid afterwards; an unknown parent is
  // skipped.
  const auto parentEntry = m_windows.find(parent);
  if (parentEntry != m_windows.end()) {
    std::vector<HWND>& siblings = parentEntry->second->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  }
}

std::shared_ptr<WindowData> WindowTable::find(HWND window) const {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto found = m_windows.find(window);
  return found == m_windows.end() ? nullptr : found->second;
}

std::optional<WindowData> WindowTable::snapshot(HWND window) const {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto found = m_windows.find(window);
  if (found == m_windows.end()) return std::nullopt;
  // Copies the whole record, including its children vector and the shared surface pointer, so
  // later changes to the table do not alter what the caller holds.
  return *found->second;
}

bool WindowTable::update(HWND window, const std::function<void(WindowData&)>& change) {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto found = m_windows.find(window);
  if (found == m_windows.end()) return false;
  change(*found->second);
  return true;
}

bool WindowTable::isTopmostLocked(HWND window) const {
  const auto found = m_windows.find(window);
  return found != m_windows.end() && (found->second->exStyle & WS_EX_TOPMOST) != 0;
}

std::size_t WindowTable::topOfGroupLocked(HWND window) const {
  if (isTopmostLocked(window)) return 0;
  std::size_t position = 0;
  while (position < m_zOrder.size() && isTopmostLocked(m_zOrder[position])) ++position;
  return position;
}

std::size_t WindowTable::bottomOfGroupLocked(HWND window) const {
  if (!isTopmostLocked(window)) return m_zOrder.size();
  std::size_t position = 0;
  while (position < m_zOrder.size() && isTopmostLocked(m_zOrder[position])) ++position;
  return position;
}

void WindowTable::raise(HWND window) {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto found = std::find(m_zOrder.begin(), m_zOrder.end(), window);
  // Child windows are never in the stacking order, so raising or lowering one does nothing.
  if (found == m_zOrder.end()) return;
  m_zOrder.erase(found);
  // The window was erased first, so the index is taken in the shortened order; e.g. raising B in
  // [T1, A, B] gives [T1, A], then index 1, then [T1, B, A].
  m_zOrder.insert(m_zOrder.begin() + topOfGroupLocked(window), window);
}

void WindowTable::lower(HWND window) {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto found = std::find(m_zOrder.begin(), m_zOrder.end(), window);
  if (found == m_zOrder.end()) return;
  m_zOrder.erase(found);
  // Erasing first matters here: otherwise a top-most window would count itself in the run. E.g.
  // lowering T1 in [T1, T2, A] leaves [T2, A], the run length is 1, and the result is [T2, T1, A].
  m_zOrder.insert(m_zOrder.begin() + bottomOfGroupLocked(window), window);
}

std::vector<HWND> WindowTable::topLevelsInZOrder() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_zOrder;
}

WNDPROC WindowTable::procOf(HWND window) const {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto found = m_windows.find(window);
  return found == m_windows.end() ? nullptr : found->second->proc;
}

std::vector<HWND> WindowTable::childrenOf(HWND window) const {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto found = m_windows.find(window);
  return found == m_windows.end() ? std::vector<HWND>() : found->second->children;
}

LONG_PTR* WindowTable::field(WindowData& data, int index) {
  // The procedure and instance pointers are read and written through LONG_PTR slots, which needs
  // them to be the same size.
  static_assert(sizeof(WNDPROC) == sizeof(LONG_PTR), "procedures fit a long value");
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR*>(&data.proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR*>(&data.instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR*>(&data.parent);
    case GWLP_ID: return &data.id;
    case GWL_STYLE: return &data.style;
    case GWL_EXSTYLE: return &data.exStyle;
    case GWLP_USERDATA: return &data.userData;
    default: break;
  }
  // Extra bytes are addressed by byte offset; a slot must lie wholly inside them.
  if (index < 0 || index % static_cast<int>(sizeof(LONG_PTR)) != 0) return nullptr;
  // With an 8-byte LONG_PTR and 16 extra bytes, index 8 maps to slot 1, index 12 fails the
  // alignment test, and index 16 fails the bounds test.
  const std::size_t slot = static_cast<std::size_t>(index) / sizeof(LONG_PTR);
  if (static_cast<std::size_t>(index) + sizeof(LONG_PTR) > static_cast<std::size_t>(data.windowClass->windowExtraBytes)) {
    return nullptr;
  }
  return &data.extra[slot];
}

bool WindowTable::getLong(HWND window, int index, LONG_PTR* value) const {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto found = m_windows.find(window);
  if (found == m_windows.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  // On any failure *value is left untouched and the last error says why.
  LONG_PTR* slot = field(*found->second, index);
  if (slot == nullptr) {
    SetLastError(ERROR_INVALID_INDEX);
    return false;
  }
  *value = *slot;
  return true;
}

bool WindowTable::setLong(HWND window, int index, LONG_PTR value, LONG_PTR* previous) {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto found = m_windows.find(window);
  if (found == m_windows.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  // The parent link is the table's structure; it is not changed through the long values here.
  LONG_PTR* slot = index == GWLP_HWNDPARENT ? nullptr : field(*found->second, index);
  if (slot == nullptr) {
    SetLastError(ERROR_INVALID_INDEX);
    return false;
  }
  *previous = *slot;
  *slot = value;
  return true;
}

std::optional<WindowData> OwnWindow(HWND window) {
  std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  if (!data) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  } else if (data->threadId != CurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    data.reset();
  }
  return data;
}

LRESULT CallWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC proc = WindowTable::instance().procOf(window);
  // The procedure is fetched under the lock but called outside it, so it can use the table itself
  // without deadlocking.
  return proc == nullptr ? 0 : proc(window, message, wParam, lParam);
}

}  // namespace winport
