#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ErrorCodes.h"
#include "registry/Registry.h"
#include "registry/RegistryStore.h"
#include "support/RegistryLock.h"
#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  HKEY create(HKEY root, const char16_t* path, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition), ERROR_SUCCESS);
    return key;
  }

  static void setText(HKEY key, const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * 2)),
              ERROR_SUCCESS);
  }

  static std::u16string text(HKEY key, const char16_t* name) {
    char16_t buffer[128] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
      return u"<missing>";
    }
    return buffer;
  }

  ks_testing::TempHome m_home;
};

TEST_F(RegistryTest, KeysAndValuesIgnoreLetterCaseAndPersist) {
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\Kestrin\\Veyo");
  setText(key, u"Version", u"6.1 版本");
  RegCloseKey(key);

  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\kestrin\\VEYO", 0, KEY_READ, &again), ERROR_SUCCESS);
  EXPECT_EQ(text(again, u"version"), u"6.1 版本");
  RegCloseKey(again);

  HKEY other = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Kestrin\\Veyo", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(other, nullptr);
}

TEST_F(RegistryTest, CreateReportsWhetherTheKeyIsNew) {
  DWORD disposition = 0;
  RegCloseKey(create(HKEY_CURRENT_USER, u"Software\\A\\B", &disposition));
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(create(HKEY_CURRENT_USER, u"software\\a\\b", &disposition));
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(create(HKEY_CURRENT_USER, u"Software\\A", &disposition));  // made on the way to B
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
}

TEST_F(RegistryTest, QueryFollowsTheSizeRules) {
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\Sizes");
  setText(key, nullptr, u"abcdef");  // the default value

  DWORD size = 0;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 14u);

  char16_t small[3] = {};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 14u);

  const DWORD number = 42;
  ASSERT_EQ(RegSetValueExW(key, u"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
  DWORD read = 0;
  size = sizeof read;
  ASSERT_EQ(RegQueryValueExW(key, u"N", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(read, 42u);
  EXPECT_EQ(RegQueryValueExW(key, u"absent", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeletingAKeyWithSubkeysFailsAndKeepsIt) {
  RegCloseKey(create(HKEY_CURRENT_USER, u"Software\\kestrin\\veyo\\child"));
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\kestrin\\veyo"), ERROR_ACCESS_DENIED);

  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\kestrin\\veyo\\child", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);

  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\kestrin\\veyo\\child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\kestrin\\veyo"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\kestrin\\veyo"), ERROR_FILE_NOT_FOUND);
  // A sibling whose name starts like the deleted key is not a subkey of it.
  RegCloseKey(create(HKEY_CURRENT_USER, u"Software\\kestrin\\veyo6"));
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\kestrin"), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, DeletedKeyTakesItsValuesAlong) {
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\Gone");
  setText(key, u"v", u"1");
  RegCloseKey(key);
  ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Gone"), ERROR_SUCCESS);
  key = create(HKEY_CURRENT_USER, u"Software\\Gone");
  EXPECT_EQ(text(key, u"v"), u"<missing>");
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteValueAndAccessRights) {
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  setText(key, u"Veyo", u"/opt/veyo/Veyo.exe");
  RegCloseKey(key);

  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_READ,
                          &readOnly),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(readOnly, u"Veyo"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExW(readOnly, u"x", 0, REG_SZ, nullptr, 0), ERROR_ACCESS_DENIED);
  RegCloseKey(readOnly);

  HKEY writable = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_ALL_ACCESS,
                          &writable),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(writable, u"veyo"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(writable, u"veyo"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(writable);
}

TEST_F(RegistryTest, ClosedAndUnknownHandlesAreRefused) {
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\Handles");
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  HKEY result = nullptr;
  EXPECT_EQ(RegOpenKeyExW(key, u"x", 0, KEY_READ, &result), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, EachLocationIsItsOwnDatabase) {
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\Here");
  RegCloseKey(key);
  m_home.setEnv("WINPORT_REGISTRY", (m_home.path() / "other.sqlite").string());
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Here", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// Two processes that write at once must both keep every value they wrote.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kValuesPerProcess = 25;
  const std::string tool = (ks_testing::BinDir() / "regtool").string();
  const std::string script = "for i in $(seq 1 " + std::to_string(kValuesPerProcess) + "); do '" + tool +
                             "' set 'HKCU\\Software\\Shared' \"$0_$i\" sz \"$i\" || exit 1; done";
  const std::string both = "(sh -c \"$S\" a & sh -c \"$S\" b & wait)";
  setenv("S", script.c_str(), 1);
  ASSERT_EQ(std::system(both.c_str()), 0);
  unsetenv("S");

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
  int found = 0;
  for (const char* prefix : {"a", "b"}) {
    for (int i = 1; i <= kValuesPerProcess; ++i) {
      const std::string name = std::string(prefix) + "_" + std::to_string(i);
      const std::u16string wide(name.begin(), name.end());
      DWORD size = 0;
      if (RegQueryValueExW(key, wide.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) ++found;
    }
  }
  RegCloseKey(key);
  EXPECT_EQ(found, 2 * kValuesPerProcess);
}

// In a fresh process (the probe): set up first, the registry's clean-up at exit waits for an exit
// handler registered after the set-up, though the registry is first used after that handler too.
// (A handler that comes after the clean-up uses the closed store, which AddressSanitizer reports.)
TEST_F(RegistryTest, SetUpRegistryOutlivesExitHandlersRegisteredAfterIt) {
  ks_testing::ChildProcess probe((ks_testing::BinDir() / "registry_exit_probe").string(), {"setup"});
  EXPECT_EQ(probe.readToEnd(std::chrono::seconds(60)), "in main [kept]\nat exit [kept]\n");
  EXPECT_EQ(probe.exitCode(std::chrono::seconds(60)), 0);
}

// What a database answers: opening an existing key, making a new one, and the error it keeps.
struct Answers {
  LONG open = 0;
  LONG create = 0;
  std::uint32_t lastError = 0;
};

Answers AskTheDatabase() {
  Answers answers;
  HKEY key = nullptr;
  answers.open = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\There", 0, KEY_READ, &key);
  if (answers.open == ERROR_SUCCESS) RegCloseKey(key);
  answers.create =
      RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (answers.create == ERROR_SUCCESS) RegCloseKey(key);
  answers.lastError = winport::RegistryStore::lastError();
  return answers;
}

// Mode bits do not stop root: for root the folder is made read-only by a read-only bind mount in a
// mount namespace of its own, and a child that sees only that asks the database.
Answers AskTheDatabaseOnAReadOnlyMount(const std::filesystem::path& folder) {
  const std::string where = folder.string();
  ks_testing::ChildProcess::Options options;
  // Runs between fork and the body: system calls only.
  options.beforeStart = [&] {
    return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(where.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, where.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  };
  ks_testing::ChildProcess child(
      [] {
        const Answers answers = AskTheDatabase();
        std::printf("%d %d %u\n", static_cast<int>(answers.open), static_cast<int>(answers.create),
                    static_cast<unsigned>(answers.lastError));
        std::fflush(stdout);
        return 0;
      },
      options);
  Answers answers;
  const std::optional<std::string> line = child.readLine(std::chrono::seconds(60));
  EXPECT_TRUE(line.has_value()) << "the child gave no answers";
  std::istringstream(line.value_or("")) >> answers.open >> answers.create >> answers.lastError;
  EXPECT_EQ(child.exitCode(std::chrono::seconds(60)), 0);
  return answers;
}

// A database that fails says why, rather than passing for a missing key or a refused write.
TEST_F(RegistryTest, ADatabaseThatFailsSaysWhy) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    bool readOnly;
    LONG open;    // opening an existing key
    LONG create;  // making a new one
  };
  const Case cases[] = {
      {"corrupt",
       [](const std::filesystem::path& file) { std::ofstream(file, std::ios::binary) << std::string(8192, '\x5a'); },
       false, ERROR_REGISTRY_CORRUPT, ERROR_REGISTRY_CORRUPT},
      {"a folder", [](const std::filesystem::path& file) { std::filesystem::create_directories(file); }, false,
       ERROR_CANTOPEN, ERROR_CANTOPEN},
      {"read-only",
       [](const std::filesystem::path& file) {
         HKEY key = nullptr;
         RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\There", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
         RegCloseKey(key);
         // A database of its own opened afresh, read-only by its mode bits for any user but root.
         std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
         std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_write,
                                      std::filesystem::perm_options::remove);
       },
       true, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::filesystem::path folder = m_home.path() / ("db" + std::to_string(++number));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "registry.sqlite";
    m_home.setEnv("WINPORT_REGISTRY", file.string());
    c.make(file);
    // Another spelling of the same file: the process's connection is opened afresh.
    m_home.setEnv("WINPORT_REGISTRY", (folder / "." / "registry.sqlite").string());
    const Answers answers =
        c.readOnly && geteuid() == 0 ? AskTheDatabaseOnAReadOnlyMount(folder) : AskTheDatabase();
    EXPECT_EQ(answers.open, c.open) << c.what;
    EXPECT_EQ(answers.create, c.create) << c.what;
    EXPECT_EQ(answers.lastError, static_cast<std::uint32_t>(c.create)) << c.what;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  }
}

// A write lock that another process holds is waited for within this thread's limit, then refused
// with its own code; reading goes on meanwhile, and writing again once the lock has gone.
TEST_F(RegistryTest, ALockHeldByAnotherProcessIsWaitedForWithinTheLimit) {
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\Locked");
  setText(key, u"name", u"value");
  RegCloseKey(key);
  constexpr std::chrono::milliseconds kLimit{300};
  {
    registry_testing::RegistryLock lock;
    const winport::RegistryWaitLimit limit(kLimit);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Locked", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(text(key, u"name"), u"value");
    EXPECT_EQ(RegDeleteValueW(key, u"name"), ERROR_LOCK_VIOLATION);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Locked"), ERROR_LOCK_VIOLATION);
    EXPECT_GE(std::chrono::steady_clock::now() - start, kLimit);
  }
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Locked", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"name"), ERROR_SUCCESS);
  RegCloseKey(key);
}

// AddressSanitizer's leak check sees in a forked child no stack of the parent's other threads, and so
// takes what they point to for leaks; a child names such a stack for it to search.
extern "C" void __lsan_register_root_region(const void* begin, std::size_t size) __attribute__((weak));

// Whether the thread `tid` of this process is asleep in the kernel, as SQLite's wait for a lock is.
bool Sleeping(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  file >> number;
  return number == SYS_nanosleep || number == SYS_clock_nanosleep;
}

// A child forked while another thread of the parent is inside a registry call (waiting for another
// process's lock) can still exit: its clean-up at exit leaves the parent's connection alone.
TEST_F(RegistryTest, AChildForkedDuringACallEndsAtExit) {
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\Forked");
  RegCloseKey(key);
  std::optional<registry_testing::RegistryLock> lock(std::in_place);
  std::atomic<pid_t> writer { 0 };
  LONG deleted = -1;
  void* stack = nullptr;
  std::size_t stackSize = 0;
  std::thread thread([&] {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstack(&attributes, &stack, &stackSize);
      pthread_attr_destroy(&attributes);
    }
    writer = static_cast<pid_t>(syscall(SYS_gettid));
    deleted = RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Forked");
  });
  const bool waiting = ks_testing::WaitUntil([&] { return writer != 0 && Sleeping(writer); });
  std::optional<int> code;
  if (waiting) {
    ks_testing::ChildProcess child([&]() -> int {
      if (__lsan_register_root_region != nullptr && stack != nullptr) __lsan_register_root_region(stack, stackSize);
      std::exit(0);
    });
    code = child.exitCode(std::chrono::seconds(30));
  }
  lock.reset();
  thread.join();
  ASSERT_TRUE(waiting) << "the call did not wait for the lock";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(deleted, ERROR_SUCCESS);
}

}  // namespace
