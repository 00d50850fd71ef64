#include "support/UninstallSandbox.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "SetupLog.h"
#include "UninstallFunctions.h"
#include "base/ErrorCodes.h"
#include "kernel/KernelObject.h"
#include "kernel/Process.h"
#include "kernel/TextConversion.h"
#include "testing/BuildPaths.h"

namespace uninstall_testing {

std::u16string Wide(const std::filesystem::path& path) { return winport::Utf8ToUtf16(path.string()); }

UninstallSandbox::UninstallSandbox(std::size_t installPathLength) {
  std::string records = (std::filesystem::temp_directory_path() / "veyo-records-XXXXXX").string();
  if (mkdtemp(records.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_records = records;
  m_home.setEnv("VEYO_FAKE_RECORD", (m_records / "runs.txt").string());
  std::filesystem::path programs = std::filesystem::canonical(m_home.path()) / "Programs";
  while (Wide(programs / "Veyo 安装 目录").size() < installPathLength) programs /= "更深的目录 " + std::string(100, 'd');
  m_install = programs / "Veyo 安装 目录";
  std::filesystem::create_directories(m_install);
  // In-process runs log where a program started in this sandbox would.
  SetupLog::instance().setLogName(u"unistV2.log");
  SetupLog::instance().reset();
}

UninstallSandbox::~UninstallSandbox() {
  for (const auto& [processId, handle] : m_started) {
    TerminateProcess(handle, 0);
    WaitForSingleObject(handle, 10000);
    CloseHandle(handle);
  }
  SetupLog::instance().reset();
  std::error_code ignored;
  std::filesystem::remove_all(m_records, ignored);
}

std::u16string UninstallSandbox::installFolder() const { return Wide(m_install) + u"/"; }

std::filesystem::path UninstallSandbox::veyoData() const { return m_home.dataHome() / "kestrin" / "veyo"; }

std::filesystem::path UninstallSandbox::addFakeProgram(const std::filesystem::path& relativePath) {
  const std::filesystem::path target = m_install / relativePath;
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(ks_testing::BinDir() / "uninstall_fake_program", target);
  return target;
}

void UninstallSandbox::addSiblings() {
  addFakeProgram("6.8.0.1/exitcount.exe");
  addFakeProgram("6.8.0.1/veyorun.exe");
}

void UninstallSandbox::addNestedFiles() {
  std::filesystem::create_directories(m_install / "skins" / "默认" / "images");
  std::ofstream(m_install / "config.ini") << "[veyo]\nversion=6.8.0.1\n";
  std::ofstream(m_install / "skins" / "默认" / "theme.xml") << "<theme/>\n";
  std::ofstream(m_install / "skins" / "默认" / "images" / "logo 1.png") << "not really a picture";
  std::filesystem::create_directories(m_install / "empty folder");
}

std::filesystem::path UninstallSandbox::addProgramCopy() {
  const std::filesystem::path target = m_install / "UnInstall.exe";
  std::filesystem::copy_file(ks_testing::BinDir() / "uninstall", target);
  return target;
}

void UninstallSandbox::writeProductInfo(const std::string& content) {
  const std::filesystem::path folder = winport::Utf16ToUtf8(productInfoFolder(installFolder()));
  std::ofstream(folder / "ProductInfo.txt", std::ios::binary) << content;
}

DWORD UninstallSandbox::start(const std::filesystem::path& program) {
  const std::u16string path = Wide(program);
  STARTUPINFOW startup{};
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    throw std::runtime_error("cannot start " + program.string());
  }
  m_started[info.dwProcessId] = info.hProcess;
  return info.dwProcessId;
}

bool UninstallSandbox::running(DWORD processId) {
  const auto found = m_started.find(processId);
  return found != m_started.end() && WaitForSingleObject(found->second, 0) == WAIT_TIMEOUT;
}

void UninstallSandbox::end(DWORD processId) {
  const auto found = m_started.find(processId);
  if (found == m_started.end()) return;
  TerminateProcess(found->second, 0);
  WaitForSingleObject(found->second, 10000);
  CloseHandle(found->second);
  m_started.erase(found);
}

std::vector<std::vector<std::string>> UninstallSandbox::recordedRuns() const {
  std::vector<std::vector<std::string>> runs;
  std::ifstream in(m_records / "runs.txt");
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> arguments;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) arguments.push_back(field);
    runs.push_back(arguments);
  }
  return runs;
}

std::filesystem::path UninstallSandbox::setupLogFile() const { return veyoData() / "setup" / "unistV2.log"; }

std::string UninstallSandbox::setupLog() const {
  std::ifstream in(setupLogFile(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return winport::Utf16ToUtf8(text);
}

std::map<std::string, std::string> Listing(const std::filesystem::path& root) {
  std::map<std::string, std::string> entries;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator();
       ++it) {
    const std::string name = std::filesystem::relative(it->path(), root).string();
    if (it->is_symlink()) {
      entries[name] = "link -> " + std::filesystem::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      entries[name] = "folder";
    } else {
      entries[name] = "file of " + std::to_string(it->file_size()) + " bytes";
    }
  }
  return entries;
}

}  // namespace uninstall_testing
