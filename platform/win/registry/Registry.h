#pragma once
// The registry calls the system makes, with their Win32 signatures and result codes, kept in one
// SQLite database per user. HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE both live in it.
//
// Location: $WINPORT_REGISTRY when set, else $XDG_CONFIG_HOME/winport/registry.sqlite, else
// $HOME/.config/winport/registry.sqlite. The variable is read on every call, so a test that points it
// elsewhere is served from the new database at once.
//
// Key and value names compare without regard to the letter case of ASCII letters, as on Windows.

#include <chrono>
#include <optional>

#include "base/WinTypes.h"

using REGSAM = DWORD;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000000)));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000001)));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000002)));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Results: ERROR_SUCCESS; ERROR_FILE_NOT_FOUND for a missing key or value; ERROR_INVALID_HANDLE for a
// key that is not open; ERROR_MORE_DATA when the caller's buffer is too small (the size needed is
// written back); ERROR_ACCESS_DENIED for deleting a key that still has subkeys or for writing through a
// key opened without write access; ERROR_INVALID_PARAMETER for missing arguments. When the database
// itself fails: ERROR_LOCK_VIOLATION (another process holds it locked past the wait, 10 s or a
// RegistryWaitLimit), ERROR_ACCESS_DENIED (read-only), ERROR_REGISTRY_CORRUPT, ERROR_CANTOPEN (none can
// be opened there, a folder in its place) or ERROR_REGISTRY_IO_FAILED.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                     void* securityAttributes, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Deletes a key that has no subkeys, with its values.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);

namespace winport {

// Makes this process's registry state now (the database is opened by the first call that needs it).
// Its clean-up at process exit, which closes the database, then runs after every exit handler
// registered after this call, a static object constructed later among them, so that such an object's
// destructor (or a thread it joins) may still make registry calls.
void SetUpRegistry();

// While it lives, registry calls on the thread that made it wait for another process's lock only
// until `limit` has passed since it was made (instead of up to 10 s each), then fail with
// ERROR_LOCK_VIOLATION: for a caller that must end in bounded time. Nested limits keep the nearer end.
class RegistryWaitLimit {
 public:
  explicit RegistryWaitLimit(std::chrono::milliseconds limit);
  ~RegistryWaitLimit();
  RegistryWaitLimit(const RegistryWaitLimit&) = delete;
  RegistryWaitLimit& operator=(const RegistryWaitLimit&) = delete;

 private:
  std::optional<std::chrono::steady_clock::time_point> m_previous;
};

}  // namespace winport
