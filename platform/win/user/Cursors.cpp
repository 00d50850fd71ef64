/*
 * Loads system cursors by numeric id and shows them as Qt shapes. Each handle is computed from a
 * table index rather than allocated, so loading the same id always gives the same handle, and
 * CursorShapeOf can turn a handle back into its shape. SetCursor first calls the test hook under
 * its lock, then atomically swaps the process-wide current cursor. It then pushes the matching
 * shape, or a blank one for null, to every presenter.
 */
#include "user/Cursors.h"

#include <atomic>
#include <mutex>

#include <Qt>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "user/DefaultHandlers.h"
#include "user/WindowPresenter.h"

namespace {

struct SystemCursor {
  WORD id;
  Qt::CursorShape shape;
};

// The order of this table fixes the handles: IDC_IBEAM, at index 1, gets 0x7F000000 + 1 * 4 =
// 0x7F000004.
constexpr SystemCursor kSystemCursors[] = {
    {IDC_ARROW, Qt::ArrowCursor},       {IDC_IBEAM, Qt::IBeamCursor},       {IDC_WAIT, Qt::WaitCursor},
    {IDC_CROSS, Qt::CrossCursor},       {IDC_UPARROW, Qt::UpArrowCursor},   {IDC_SIZENWSE, Qt::SizeFDiagCursor},
    {IDC_SIZENESW, Qt::SizeBDiagCursor}, {IDC_SIZEWE, Qt::SizeHorCursor},   {IDC_SIZENS, Qt::SizeVerCursor},
    {IDC_SIZEALL, Qt::SizeAllCursor},   {IDC_NO, Qt::ForbiddenCursor},      {IDC_HAND, Qt::PointingHandCursor},
    {IDC_APPSTARTING, Qt::BusyCursor},  {IDC_HELP, Qt::WhatsThisCursor},
};
constexpr std::size_t kCursorCount = sizeof kSystemCursors / sizeof kSystemCursors[0];

// Cursor handles are ids: this base plus four per table entry.
constexpr std::uintptr_t kCursorHandleBase = 0x7F000000;
constexpr std::uintptr_t kHandleStep = 4;

// A single current cursor for the whole process, read and swapped atomically from any thread.
std::atomic<HCURSOR> g_current {nullptr};

// The lock and the hook are allocated once and never freed, so no exit-time destructor ever runs
// on them.
std::mutex& HookLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

std::function<void(HCURSOR)>& Hook() {
  static auto* hook = new std::function<void(HCURSOR)>();
  return *hook;
}

HCURSOR HandleOf(std::size_t index) { return reinterpret_cast<HCURSOR>(kCursorHandleBase + index * kHandleStep); }

// The table index of a handle, or kCursorCount.
std::size_t IndexOf(HCURSOR cursor) {
  const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(cursor);
  // Rejects values below the base or off the four-step grid. For example, 0x7F000006 is off the
  // grid and maps to kCursorCount. 0x7F000040 would be index 16, which the min below clamps to 14,
  // that is kCursorCount.
  if (value < kCursorHandleBase || (value - kCursorHandleBase) % kHandleStep != 0) return kCursorCount;
  return std::min<std::size_t>((value - kCursorHandleBase) / kHandleStep, kCursorCount);
}

HCURSOR FindSystemCursor(HINSTANCE module, LPCWSTR name) {
  // Only a null module with an integer name is looked up; a string name or any module falls
  // through to the error.
  if (module == nullptr && IS_INTRESOURCE(name)) {
    const WORD id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    for (std::size_t i = 0; i < kCursorCount; ++i) {
      if (kSystemCursors[i].id == id) return HandleOf(i);
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

}  // namespace

namespace winport {

int CursorShapeOf(HCURSOR cursor) {
  const std::size_t index = IndexOf(cursor);
  return index < kCursorCount ? kSystemCursors[index].shape : Qt::ArrowCursor;
}

void SetCursorHookForTesting(std::function<void(HCURSOR)> hook) {
  std::lock_guard<std::mutex> lock(HookLock());
  Hook() = std::move(hook);
}

}  // namespace winport

HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int, int, UINT) {
  if (type != IMAGE_CURSOR) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return FindSystemCursor(module, name);
}

HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name) { return FindSystemCursor(module, name); }

HCURSOR SetCursor(HCURSOR cursor) {
  {
    std::lock_guard<std::mutex> lock(HookLock());
    // The hook sees every call, null included, before the current cursor changes.
    if (Hook()) Hook()(cursor);
  }
  const HCURSOR previous = g_current.exchange(cursor);
  // Null hides the cursor; a handle that is not in the table shows as the arrow, through
  // CursorShapeOf.
  const Qt::CursorShape shape =
      cursor == nullptr ? Qt::BlankCursor : static_cast<Qt::CursorShape>(winport::CursorShapeOf(cursor));
  winport::WindowPresenter::setCursorShapeForAll(shape);
  return previous;
}

HCURSOR GetCursor() { return g_current.load(); }
