#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "kernel/KernelObject.h"
#include "kernel/Process.h"
#include "kernel/ProcessSnapshot.h"
#include "kernel/TextConversion.h"
#include "testing/BuildPaths.h"
#include "testing/TempHome.h"

namespace {

// Finds `pid` in a fresh process snapshot; returns its executable file name ("" when absent).
std::u16string ExeNameInSnapshot(DWORD pid) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
  std::u16string name;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == pid) name = entry.szExeFile;
  }
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  CloseHandle(snapshot);
  return name;
}

// A folder under `base` whose path is at least `minimumBytes` long, made of nested folders.
std::filesystem::path DeepFolder(const std::filesystem::path& base, std::size_t minimumBytes) {
  std::filesystem::path folder = base;
  while (folder.string().size() < minimumBytes) folder /= "level" + std::string(120, 'd');
  return folder;
}

TEST(ProcessSnapshot, NamesAProcessByItsProgramFileAndGivesItsFullPath) {
  ks_testing::TempHome home;
  home.setEnv("WINPORT_CHILD_SLEEP_MS", "20000");
  // A name with a blank and Chinese letters, as an installation folder may have; a folder past
  // Windows' 260 units; and one whose program path is close to the longest Linux can name.
  const std::filesystem::path folders[] = {home.path() / "安装 目录", DeepFolder(home.path() / "past260", 300),
                                           DeepFolder(home.path() / "near4096", 3900)};
  for (const std::filesystem::path& folder : folders) {
    SCOPED_TRACE(folder.string().size());
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "Veyo.exe";
    ASSERT_LT(program.string().size() + sizeof " (deleted)", std::size_t {PATH_MAX});
    std::filesystem::copy_file(ks_testing::BinDir() / "winport_process_child", program);

    STARTUPINFOW startup{};
    PROCESS_INFORMATION info{};
    const std::u16string path = winport::Utf8ToUtf16(program.string());
    ASSERT_TRUE(CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));

    EXPECT_EQ(ExeNameInSnapshot(info.dwProcessId), u"Veyo.exe");
    HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, info.dwProcessId);
    ASSERT_NE(modules, INVALID_HANDLE_VALUE);
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    ASSERT_TRUE(Module32FirstW(modules, &module));
    EXPECT_EQ(std::u16string(module.szExePath), path);
    EXPECT_EQ(std::u16string(module.szModule), u"Veyo.exe");
    CloseHandle(modules);

    // A program whose file was deleted while it runs keeps its path.
    std::filesystem::remove(program);
    modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, info.dwProcessId);
    ASSERT_TRUE(Module32FirstW(modules, &module));
    EXPECT_EQ(std::u16string(module.szExePath), path);
    CloseHandle(modules);

    TerminateProcess(info.hProcess, 0);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    EXPECT_EQ(ExeNameInSnapshot(info.dwProcessId), u"");  // ended and reaped: gone from the list
  }
}

TEST(ProcessSnapshot, ModuleSnapshotOfTheCallingProcessAndOfNoProcess) {
  HANDLE own = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  ASSERT_NE(own, INVALID_HANDLE_VALUE);
  MODULEENTRY32W module{};
  ASSERT_TRUE(Module32FirstW(own, &module));
  EXPECT_EQ(winport::Utf16ToUtf8(module.szExePath), std::filesystem::read_symlink("/proc/self/exe").string());
  PROCESSENTRY32W entry{};
  EXPECT_FALSE(Process32FirstW(own, &entry));  // a module snapshot lists no processes
  CloseHandle(own);

  SetLastError(0);
  EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0x7FFFFFF0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
