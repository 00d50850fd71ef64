#include "registry/RegistryStore.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

namespace winport {
namespace {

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
    if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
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
  int step() { return m_statement ? sqlite3_step(m_statement) : SQLITE_ERROR; }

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

RegistryStore::~RegistryStore() { sqlite3_close(m_db); }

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
  if (path.empty()) return nullptr;
  if (m_db != nullptr && path == m_openPath) return m_db;
  sqlite3_close(m_db);
  m_db = nullptr;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  for (int attempt = 0; attempt < kOpenAttempts && m_db == nullptr; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kOpenRetryDelay);
    m_db = open(path);
  }
  m_openPath = m_db ? path : std::string();
  return m_db;
}

sqlite3* RegistryStore::open(const std::string& path) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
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
  sqlite3* db = connection();
  if (db == nullptr) return false;
  Statement statement(db, "SELECT 1 FROM keys WHERE fold = ?1", {FoldName(path)});
  return statement.step() == SQLITE_ROW;
}

bool RegistryStore::createKey(const std::string& path, bool* created) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  sqlite3* db = connection();
  if (db == nullptr) return false;
  // IMMEDIATE takes the write lock up front, so the existence test and the inserts see one state.
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  const bool existed = keyExists(path);
  bool ok = true;
  std::vector<std::string> chain = Ancestors(path);
  chain.insert(chain.begin(), path);
  for (const std::string& key : chain) {
    ok = ok && execute("INSERT OR IGNORE INTO keys(fold, path) VALUES(?1, ?2)", {FoldName(key), key});
  }
  if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  if (created != nullptr) *created = !existed;
  return true;
}

bool RegistryStore::hasSubkeys(const std::string& path) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  sqlite3* db = connection();
  if (db == nullptr) return false;
  const std::string fold = FoldName(path);
  Statement statement(db, "SELECT 1 FROM keys WHERE fold > ?1 AND fold < ?2 LIMIT 1",
                      {fold + "\\", SubkeyUpperBound(fold)});
  return statement.step() == SQLITE_ROW;
}

bool RegistryStore::deleteKey(const std::string& path) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  sqlite3* db = connection();
  if (db == nullptr) return false;
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  const std::string fold = FoldName(path);
  const bool ok = !hasSubkeys(path) && execute("DELETE FROM vals WHERE key_fold = ?1", {fold}) &&
                  execute("DELETE FROM keys WHERE fold = ?1", {fold});
  if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

std::optional<RegistryValue> RegistryStore::value(const std::string& path, const std::string& name) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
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
  return execute("INSERT OR REPLACE INTO vals(key_fold, name_fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5)",
                 {FoldName(path), FoldName(name), name}, value.data.data(), static_cast<int>(value.data.size()),
                 value.type);
}

bool RegistryStore::deleteValue(const std::string& path, const std::string& name) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  sqlite3* db = connection();
  if (db == nullptr) return false;
  if (!execute("DELETE FROM vals WHERE key_fold = ?1 AND name_fold = ?2", {FoldName(path), FoldName(name)})) {
    return false;
  }
  return sqlite3_changes(db) > 0;
}

}  // namespace winport
