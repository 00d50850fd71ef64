#include "kernel/KernelObject.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/ErrorCodes.h"
#include "base/LastError.h"

namespace winport {
namespace {

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> objects;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // outlives every static destructor that may close handles
  return *table;
}

}  // namespace

DWORD KernelObject::wait(DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

HANDLE RegisterHandle(KernelObject* object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  const HANDLE handle = object;
  table.objects.emplace(handle, std::shared_ptr<KernelObject>(object));
  return handle;
}

std::shared_ptr<KernelObject> ObjectFromHandle(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  const auto found = table.objects.find(handle);
  if (found == table.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return found->second;
}

}  // namespace winport

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<winport::KernelObject> closing;
  {
    winport::HandleTable& table = winport::Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto found = table.objects.find(handle);
    if (found == table.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    closing = std::move(found->second);
    table.objects.erase(found);
  }
  return TRUE;  // the object is destroyed outside the lock
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  const std::shared_ptr<winport::KernelObject> object = winport::ObjectFromHandle(handle);
  if (object == nullptr) return WAIT_FAILED;
  return object->wait(milliseconds);
}
