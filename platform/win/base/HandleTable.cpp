/*
 * Keeps all of the layer's handles in one process-wide map from id to shared object, guarded by a
 * spinning mutex. Insert gives out the next id, Lookup shares the object and leaves it in the map,
 * and Remove takes it out. CloseHandle therefore calls Close only after the table lock is
 * released. A wait that looked the object up first holds its own reference, so the object outlives
 * a close that happens during the wait.
 */
#include "base/HandleTable.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "base/SpinningMutex.h"

namespace winport {

// An object of the base kind cannot be waited for. Kinds that can be waited for override this.
DWORD KernelObject::wait(DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

namespace {

struct Table {
  SpinningMutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
  // Starts at 4 and grows by 4 with each handle, so the first handles are 4, 8 and 12. An id is
  // never given out twice.
  std::uintptr_t next_id = 4;
};

Table& TheTable() {
  // Never destroyed: handles may still be closed while the process exits.
  static Table* table = new Table;
  return *table;
}

std::uintptr_t IdOf(HANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

HANDLE HandleTable::Insert(std::shared_ptr<KernelObject> object) {
  Table& table = TheTable();
  std::lock_guard<SpinningMutex> hold(table.mutex);
  // Multiples of four, as Windows hands out, and never 0 or INVALID_HANDLE_VALUE.
  std::uintptr_t id = table.next_id;
  table.next_id += 4;
  table.objects.emplace(id, std::move(object));
  return reinterpret_cast<HANDLE>(id);
}

std::shared_ptr<KernelObject> HandleTable::Lookup(HANDLE handle) {
  Table& table = TheTable();
  std::lock_guard<SpinningMutex> hold(table.mutex);
  auto it = table.objects.find(IdOf(handle));
  // A null result covers both an unknown handle and one that is already closed.
  return it == table.objects.end() ? nullptr : it->second;
}

std::shared_ptr<KernelObject> HandleTable::Remove(HANDLE handle) {
  Table& table = TheTable();
  std::lock_guard<SpinningMutex> hold(table.mutex);
  auto it = table.objects.find(IdOf(handle));
  if (it == table.objects.end()) return nullptr;
  std::shared_ptr<KernelObject> object = std::move(it->second);
  table.objects.erase(it);
  return object;
}

}  // namespace winport

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<winport::KernelObject> object = winport::HandleTable::Remove(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Close runs after Remove has released the table lock.
  object->Close();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  const std::shared_ptr<winport::KernelObject> object = winport::HandleTable::Lookup(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // The wait runs on the reference taken by Lookup, so a CloseHandle from another thread during
  // the wait does not free the object.
  return object->wait(milliseconds);
}
