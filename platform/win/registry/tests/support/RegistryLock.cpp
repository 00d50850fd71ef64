#include "support/RegistryLock.h"

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "registry/RegistryStore.h"

namespace registry_testing {

namespace {

// Takes the write lock and keeps it until the process is ended.
int HoldLock(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
  sqlite3_busy_timeout(db, 10000);
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
  std::printf("locked\n");
  std::fflush(stdout);
  while (true) pause();
}

}  // namespace

RegistryLock::RegistryLock()
    : m_holder([path = winport::RegistryStore::databasePath()] { return HoldLock(path); }) {
  if (!m_holder.waitForLine("locked", std::chrono::seconds(30))) throw std::runtime_error("the registry was not locked");
}

// The kernel lets the locks of an ended process go.
RegistryLock::~RegistryLock() {
  m_holder.kill();
  m_holder.wait(std::chrono::seconds(30));
}

}  // namespace registry_testing
