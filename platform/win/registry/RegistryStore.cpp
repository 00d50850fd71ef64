#include "registry/RegistryStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "base/ErrorCodes.h"

namespace winport {
namespace {

thread_local std::uint32_t t_lastError = 0;
thread_local RegistryStore::Deadline t_deadline;

// The Win32 code that stands for an SQLite result that is a failure.
std::uint32_t ErrorOf(int result) {
  switch (result & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_LOCK_VIOLATION;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_CANTOPEN: return ERROR_CANTOPEN;
    default: return ERROR_REGISTRY_IO_FAILED;
  }
}

// Notes the failure for lastError(); returns false for the caller's result.
bool Failed(int result) {
  t_lastError = ErrorOf(result);
  return false;
}

// What this thread's call may wait for a lock, in milliseconds.
int BusyWaitMs(int usual) {
  if (!t_deadline) return usual;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*t_deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, usual));
}

constexpr int kBusyTimeoutMs = 10000;
// Two processes creating the database at once can meet a lock that SQLite reports at once instead of
// waiting for it (switching to WAL); opening is then tried again a bounded number of times.
constexpr int kOpenAttempts = 50;
constexpr auto kOpenRetryDelay = std::chrono::milliseconds(20);

const char* const kSchema =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS keys(fold TEXT PRIMARY KEY, path TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS vals(key_fold TEXT NOT NULL, name_fold TEXT NOT NULL, name TEXT NOT NULL,"
    " type INTEGER NOT NULL, data BLOB, PRIMARY KEY(key_fold, name_fold));";

// A statement with its texts bound as ?1, ?2, ...; finalised when it goes out of scope.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql, const std::vector<std::string>& texts) {
    if (const int result = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); result != SQLITE_OK) {
      Failed(result);
      m_statement = nullptr;
      return;
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
      sqlite3_bind_text(m_statement, static_cast<int>(i + 1), texts[i].c_str(), static_cast<int>(texts[i].size()),
                        SQLITE_TRANSIENT);
    }
  }
  ~Statement() { sqlite3_finalize(m_statement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return m_statement; }
  // A failure (neither a row nor the end) is noted for lastError().
  int step() {
    if (m_statement == nullptr) return SQLITE_ERROR;
    const int result = sqlite3_step(m_statement);
    if (result != SQLITE_ROW && result != SQLITE_DONE) Failed(result);
    return result;
  }

 private:
  sqlite3_stmt* m_statement { nullptr };
};

// Every key above `path`, from the top: "A\B\C" gives "A\B" and "A".
std::vector<std::string> Ancestors(const std::string& path) {
  std::vector<std::string> result;
  for (std::size_t pos = path.rfind('\\'); pos != std::string::npos && pos > 0; pos = path.rfind('\\', pos - 1)) {
    result.push_back(path.substr(0, pos));
  }
  return result;
}

// Keys whose fold lies in [prefix + "\", prefix + "]") are the subkeys: ']' follows '\' in ASCII.
std::string SubkeyUpperBound(const std::string& fold) { return fold + "]"; }

// Runs a statement without results (BEGIN, COMMIT), noting a failure.
bool Exec(sqlite3* db, const char* sql) {
  const int result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  return result == SQLITE_OK || Failed(result);
}

}  // namespace

std::string FoldName(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

RegistryStore& RegistryStore::instance() {
  static RegistryStore store;
  return store;
}

// A connection cannot be used across fork: in a forked child (which runs this at exit) another thread of
// the parent may have held the connection's mutex at the fork, and closing would wait for it for ever.
RegistryStore::~RegistryStore() {
  if (m_openPid == getpid()) sqlite3_close(m_db);
}

std::string RegistryStore::databasePath() {
  if (const char* path = std::getenv("WINPORT_REGISTRY"); path != nullptr && *path != 0) return path;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != 0) {
    return std::string(config) + "/winport/registry.sqlite";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) {
    return std::string(home) + "/.config/winport/registry.sqlite";
  }
  return {};
}

sqlite3* RegistryStore::connection() {
  const std::string path = databasePath();
  if (path.empty()) {
    Failed(SQLITE_CANTOPEN);
    return nullptr;
  }
  if (m_db == nullptr || path != m_openPath) {
    sqlite3_close(m_db);
    m_db = nullptr;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    int result = SQLITE_OK;
    for (int attempt = 0; attempt < kOpenAttempts && m_db == nullptr; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(kOpenRetryDelay);
      m_db = open(path, &result);
      // Only a lock met while the database is set up passes, within this thread's wait; a corrupt or
      // unopenable database stays so.
      const bool locked = (result & 0xFF) == SQLITE_BUSY || (result & 0xFF) == SQLITE_LOCKED;
      if (m_db == nullptr && (!locked || BusyWaitMs(kBusyTimeoutMs) == 0)) break;
    }
    m_openPath = m_db ? path : std::string();
    m_openPid = getpid();
    if (m_db == nullptr) {
      Failed(result);
      return nullptr;
    }
  }
  // The wait for another process's lock is set for each call: this thread's deadline may be near.
  sqlite3_busy_timeout(m_db, BusyWaitMs(kBusyTimeoutMs));
  return m_db;
}

sqlite3* RegistryStore::open(const std::string& path, int* result) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  *result = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (*result != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, BusyWaitMs(kBusyTimeoutMs));
  *result = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
  if (*result != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

std::uint32_t RegistryStore::lastError() { return t_lastError; }

RegistryStore::Deadline RegistryStore::setWaitDeadline(Deadline deadline) {
  const Deadline previous = t_deadline;
  t_deadline = deadline;
  return previous;
}

bool RegistryStore::execute(const char* sql, const std::vector<std::string>& texts, const void* blob, int blobSize,
                            std::int64_t number) {
  sqlite3* db = connection();
  if (db == nullptr) return false;
  Statement statement(db, sql, texts);
  if (statement.get() == nullptr) return false;
  const int next = static_cast<int>(texts.size()) + 1;
  if (sqlite3_bind_parameter_count(statement.get()) >= next) {
    sqlite3_bind_int64(statement.get(), next, number);
    sqlite3_bind_blob(statement.get(), next + 1, blob, blobSize, SQLITE_TRANSIENT);
  }
  return statement.step() == SQLITE_DONE;
}

bool RegistryStore::keyExists(const std::string& path) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  t_lastError = 0;
  sqlite3* db = connection();
  if (db == nullptr) return false;
  Statement statement(db, "SELECT 1 FROM keys WHERE fold = ?1", {FoldName(path)});
  return statement.step() == SQLITE_ROW;
}

bool RegistryStore::createKey(const std::string& path, bool* created) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  t_lastError = 0;
  sqlite3* db = connection();
  if (db == nullptr) return false;
  // IMMEDIATE takes the write lock up front, so the existence test and the inserts see one state.
  if (!Exec(db, "BEGIN IMMEDIATE")) return false;
  const bool existed = keyExists(path);
  bool ok = true;
  std::vector<std::string> chain = Ancestors(path);
  chain.insert(chain.begin(), path);
  for (const std::string& key : chain) {
    ok = ok && execute("INSERT OR IGNORE INTO keys(fold, path) VALUES(?1, ?2)", {FoldName(key), key});
  }
  if (!ok || !Exec(db, "COMMIT")) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  if (created != nullptr) *created = !existed;
  return true;
}

bool RegistryStore::hasSubkeys(const std::string& path) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  t_lastError = 0;
  sqlite3* db = connection();
  if (db == nullptr) return false;
  const std::string fold = FoldName(path);
  Statement statement(db, "SELECT 1 FROM keys WHERE fold > ?1 AND fold < ?2 LIMIT 1",
                      {fold + "\\", SubkeyUpperBound(fold)});
  return statement.step() == SQLITE_ROW;
}

bool RegistryStore::deleteKey(const std::string& path) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  t_lastError = 0;
  sqlite3* db = connection();
  if (db == nullptr) return false;
  if (!Exec(db, "BEGIN IMMEDIATE")) return false;
  const std::string fold = FoldName(path);
  const bool ok = !hasSubkeys(path) && execute("DELETE FROM vals WHERE key_fold = ?1", {fold}) &&
                  execute("DELETE FROM keys WHERE fold = ?1", {fold});
  if (!ok || !Exec(db, "COMMIT")) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

std::optional<RegistryValue> RegistryStore::value(const std::string& path, const std::string& name) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  t_lastError = 0;
  sqlite3* db = connection();
  if (db == nullptr) return std::nullopt;
  Statement statement(db, "SELECT type, data FROM vals WHERE key_fold = ?1 AND name_fold = ?2",
                      {FoldName(path), FoldName(name)});
  if (statement.step() != SQLITE_ROW) return std::nullopt;
  RegistryValue result;
  result.type = static_cast<std::uint32_t>(sqlite3_column_int64(statement.get(), 0));
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement.get(), 1));
  result.data.assign(bytes, bytes + sqlite3_column_bytes(statement.get(), 1));
  return result;
}

bool RegistryStore::setValue(const std::string& path, const std::string& name, const RegistryValue& value) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  t_lastError = 0;
  return execute("INSERT OR REPLACE INTO vals(key_fold, name_fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5)",
                 {FoldName(path), FoldName(name), name}, value.data.data(), static_cast<int>(value.data.size()),
                 value.type);
}

bool RegistryStore::deleteValue(const std::string& path, const std::string& name) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  t_lastError = 0;
  sqlite3* db = connection();
  if (db == nullptr) return false;
  if (!execute("DELETE FROM vals WHERE key_fold = ?1 AND name_fold = ?2", {FoldName(path), FoldName(name)})) {
    return false;
  }
  return sqlite3_changes(db) > 0;
}

}  // namespace winport
