#pragma once
// The SQLite database behind the registry calls. One connection per process, reopened when the
// configured location changes; every call runs under one lock, and SQLite's own locking with a busy
// time-out keeps two processes that write at once from losing each other's changes.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace winport {

struct RegistryValue {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

class RegistryStore {
 public:
  static RegistryStore& instance();

  // Paths are full key paths in UTF-8 with backslashes, such as "HKEY_CURRENT_USER\Software\kestrin".
  // Each call returns false (or nothing) when the database cannot be opened or written.
  bool keyExists(const std::string& path);
  // Creates the key and every missing key above it; `created` tells whether the key itself is new.
  bool createKey(const std::string& path, bool* created);
  bool hasSubkeys(const std::string& path);
  bool deleteKey(const std::string& path);
  std::optional<RegistryValue> value(const std::string& path, const std::string& name);
  bool setValue(const std::string& path, const std::string& name, const RegistryValue& value);
  // Returns false when the value does not exist.
  bool deleteValue(const std::string& path, const std::string& name);

  static std::string databasePath();

  // Why the last call on this thread failed, as a Win32 code: ERROR_LOCK_VIOLATION (another process
  // holds the database locked past the wait), ERROR_ACCESS_DENIED (read-only), ERROR_REGISTRY_CORRUPT,
  // ERROR_CANTOPEN (no database can be opened there), ERROR_REGISTRY_IO_FAILED (other I/O errors);
  // 0 when it did not fail for the database's sake (a missing key or value).
  static std::uint32_t lastError();

  // Calls on this thread wait for another process's lock until `deadline` at the most (each call
  // otherwise waits up to 10 s); nullopt restores that. Returns the deadline it replaces.
  using Deadline = std::optional<std::chrono::steady_clock::time_point>;
  static Deadline setWaitDeadline(Deadline deadline);

 private:
  RegistryStore() = default;
  ~RegistryStore();
  sqlite3* connection();  // opens or reopens for the current location; null on failure
  static sqlite3* open(const std::string& path, int* result);
  bool execute(const char* sql, const std::vector<std::string>& texts, const void* blob = nullptr,
               int blobSize = 0, std::int64_t number = 0);

  std::recursive_mutex m_lock;
  sqlite3* m_db { nullptr };
  std::string m_openPath;
  pid_t m_openPid { 0 };  // the process that opened m_db
};

// Folds ASCII letters to upper case, the form under which names are compared.
std::string FoldName(const std::string& name);

}  // namespace winport
