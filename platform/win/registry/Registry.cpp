#include "registry/Registry.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/ErrorCodes.h"
#include "kernel/TextConversion.h"
#include "registry/RegistryStore.h"

using winport::RegistryStore;
using winport::RegistryValue;

namespace {

// An open key: its full path and whether it was opened for writing.
struct OpenKey {
  std::string path;
  bool writable;
};

// Handles are the addresses of OpenKey records kept here, so a closed or made-up handle is refused
// instead of being followed.
class KeyTable {
 public:
  HKEY add(std::string path, bool writable) {
    auto key = std::make_unique<OpenKey>(OpenKey { std::move(path), writable });
    HKEY handle = reinterpret_cast<HKEY>(key.get());
    std::lock_guard<std::mutex> guard(m_lock);
    m_keys.emplace(handle, std::move(key));
    return handle;
  }

  bool remove(HKEY handle) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_keys.erase(handle) > 0;
  }

  // The key's path and access, or false for an unknown handle. Root keys are always open.
  bool find(HKEY handle, OpenKey* result) {
    if (const char* root = RootName(handle)) {
      *result = OpenKey { root, true };
      return true;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_keys.find(handle);
    if (it == m_keys.end()) return false;
    *result = *it->second;
    return true;
  }

  static const char* RootName(HKEY handle) {
    if (handle == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (handle == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    if (handle == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    return nullptr;
  }

 private:
  std::mutex m_lock;
  std::unordered_map<HKEY, std::unique_ptr<OpenKey>> m_keys;
};

KeyTable& Keys() {
  static KeyTable* table = new KeyTable;  // lives to the very end: keys may be closed by exit handlers
  return *table;
}

// The full path of `subKey` below `base`; empty components (doubled or outer backslashes) are dropped.
std::string ChildPath(const std::string& base, LPCWSTR subKey) {
  std::string result = base;
  if (subKey == nullptr) return result;
  const std::string relative = winport::Utf16ToUtf8(subKey);
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('\\', start);
    if (end == std::string::npos) end = relative.size();
    if (end > start) result += "\\" + relative.substr(start, end - start);
    start = end + 1;
  }
  return result;
}

std::string ValueName(LPCWSTR name) { return name == nullptr ? std::string() : winport::Utf16ToUtf8(name); }

bool WantsWrite(REGSAM access) { return (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0; }

// The result of a store call that failed: why the database failed, else `usual` (a missing key or
// value, a refused write).
LONG Failure(LONG usual) {
  const std::uint32_t error = RegistryStore::lastError();
  return error != 0 ? static_cast<LONG>(error) : usual;
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey parent;
  if (!Keys().find(key, &parent)) return ERROR_INVALID_HANDLE;
  const std::string path = ChildPath(parent.path, subKey);
  const bool isRoot = path == parent.path && KeyTable::RootName(key) != nullptr;
  if (!isRoot && !RegistryStore::instance().keyExists(path)) return Failure(ERROR_FILE_NOT_FOUND);
  *result = Keys().add(path, WantsWrite(access));
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, void*, HKEY* result,
                     DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey parent;
  if (!Keys().find(key, &parent)) return ERROR_INVALID_HANDLE;
  bool created = false;
  if (!RegistryStore::instance().createKey(ChildPath(parent.path, subKey), &created)) return Failure(ERROR_ACCESS_DENIED);
  *result = Keys().add(ChildPath(parent.path, subKey), WantsWrite(access));
  if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (KeyTable::RootName(key) != nullptr) return ERROR_SUCCESS;
  return Keys().remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
  OpenKey open;
  if (!Keys().find(key, &open)) return ERROR_INVALID_HANDLE;
  const std::optional<RegistryValue> value = RegistryStore::instance().value(open.path, ValueName(valueName));
  if (!value) return Failure(ERROR_FILE_NOT_FOUND);
  if (type != nullptr) *type = value->type;
  if (dataSize == nullptr) return ERROR_SUCCESS;
  const auto needed = static_cast<DWORD>(value->data.size());
  if (data != nullptr && *dataSize < needed) {
    *dataSize = needed;
    return ERROR_MORE_DATA;
  }
  if (data != nullptr && needed > 0) std::memcpy(data, value->data.data(), needed);
  *dataSize = needed;
  return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  if (data == nullptr && dataSize > 0) return ERROR_INVALID_PARAMETER;
  OpenKey open;
  if (!Keys().find(key, &open)) return ERROR_INVALID_HANDLE;
  if (!open.writable) return ERROR_ACCESS_DENIED;
  RegistryValue value;
  value.type = type;
  if (dataSize > 0) value.data.assign(data, data + dataSize);
  // A value lives in a key that exists: setting one on a root key makes the root's row.
  RegistryStore& store = RegistryStore::instance();
  if (!store.createKey(open.path, nullptr) || !store.setValue(open.path, ValueName(valueName), value)) {
    return Failure(ERROR_ACCESS_DENIED);
  }
  return ERROR_SUCCESS;
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  OpenKey open;
  if (!Keys().find(key, &open)) return ERROR_INVALID_HANDLE;
  if (!open.writable) return ERROR_ACCESS_DENIED;
  return RegistryStore::instance().deleteValue(open.path, ValueName(valueName)) ? ERROR_SUCCESS
                                                                                : Failure(ERROR_FILE_NOT_FOUND);
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  if (subKey == nullptr || *subKey == 0) return ERROR_INVALID_PARAMETER;  // a root or an open key itself
  OpenKey parent;
  if (!Keys().find(key, &parent)) return ERROR_INVALID_HANDLE;
  const std::string path = ChildPath(parent.path, subKey);
  RegistryStore& store = RegistryStore::instance();
  if (!store.keyExists(path)) return Failure(ERROR_FILE_NOT_FOUND);
  if (store.hasSubkeys(path)) return ERROR_ACCESS_DENIED;
  if (RegistryStore::lastError() != 0) return Failure(ERROR_ACCESS_DENIED);
  return store.deleteKey(path) ? ERROR_SUCCESS : Failure(ERROR_ACCESS_DENIED);
}

namespace winport {

void SetUpRegistry() { RegistryStore::instance(); }

RegistryWaitLimit::RegistryWaitLimit(std::chrono::milliseconds limit)
    : m_previous(RegistryStore::setWaitDeadline(std::chrono::steady_clock::now() + limit)) {
  // A nearer deadline already set for this thread stays.
  if (m_previous && *m_previous < std::chrono::steady_clock::now() + limit) RegistryStore::setWaitDeadline(m_previous);
}

RegistryWaitLimit::~RegistryWaitLimit() { RegistryStore::setWaitDeadline(m_previous); }

}  // namespace winport
