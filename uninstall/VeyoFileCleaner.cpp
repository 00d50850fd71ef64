#include "VeyoFileCleaner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "OwnFolders.h"
#include "SetupLog.h"
#include "UninstallFunctions.h"
#include "VeyoUninstallObserver.h"
#include "base/ErrorCodes.h"
#include "base/ErrorFromErrno.h"
#include "base/ScopedFd.h"
#include "base/ScopedHandle.h"
#include "kernel/KernelObject.h"
#include "kernel/Process.h"
#include "kernel/ProcessSnapshot.h"
#include "kernel/TextConversion.h"

namespace {

constexpr DWORD kEndWaitMilliseconds = 500;
constexpr std::size_t kMaxProductInfoLine = 1023;
constexpr char16_t kProductInfoFile[] = u"ProductInfo.txt";

// The decimal number at the start of `text`, as _wtoi reads it: blanks, a sign, digits.
int LeadingNumber(std::u16string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t')) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) negative = text[pos++] == u'-';
  long long value = 0;
  for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9' && value < 0x7FFFFFFF; ++pos) {
    value = value * 10 + (text[pos] - u'0');
  }
  if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

VeyoFileCleaner::~VeyoFileCleaner() { stop(); }

void VeyoFileCleaner::setPath(const std::u16string& path) {
  log(u"VeyoFileCleaner::setPath, path is %s.", path);
  if (path.empty()) {
    log(u"VeyoFileCleaner::setPath, path is empty.");
    return;
  }
  m_path = path;
}

void VeyoFileCleaner::reportProgress(const std::u16string& text) {
  if (m_observer == nullptr) return;
  ++m_step;
  m_observer->onProgress(text, m_step, kProgressTotal);
}

int VeyoFileCleaner::productInfoNumber(const std::u16string& installFolder) {
  const OwnFolder folder = openOwnFolder({u"kestrin", u"veyo", u"setup", productInfoKey(installFolder)});
  if (!folder) {
    log(u"VeyoFileCleaner::productInfoNumber, refused: %s", folder.refusal);
    return 1;
  }
  std::u16string refusal;
  const winport::ScopedFd handle = openOwnFile(folder.fd.get(), folder.path + kProductInfoFile,
                                               winport::Utf16ToUtf8(kProductInfoFile), O_RDONLY, refusal);
  if (!handle) {
    if (!refusal.empty()) log(u"VeyoFileCleaner::productInfoNumber, refused: %s", refusal);
    return 1;
  }
  std::string bytes(kMaxProductInfoLine + 3, '\0');
  ssize_t length = 0;
  for (ssize_t got; length < static_cast<ssize_t>(bytes.size()) &&
                    (got = read(handle.get(), bytes.data() + length, bytes.size() - static_cast<std::size_t>(length))) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    length += got;
  }
  bytes.resize(static_cast<std::size_t>(length));
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  std::string line = bytes.substr(0, std::min(bytes.find('\n'), kMaxProductInfoLine));
  const std::u16string text = winport::Utf8ToUtf16(line);
  const std::size_t equals = text.find(u'=');
  if (equals == std::u16string::npos) return 1;
  const int number = LeadingNumber(std::u16string_view(text).substr(equals + 1));
  return number == 0 ? 1 : number;
}

void VeyoFileCleaner::startExitcount() {
  const std::u16string number = winport::Utf8ToUtf16(std::to_string(productInfoNumber(m_path)));
  const std::u16string parameters = u"\"|" + std::u16string(kVersionFolder) + u"|" + number + u"|u|\"";
  const std::u16string program = m_path + kVersionFolder + u"/exitcount.exe";
  reportProgress(program);
  runExeFile(program, parameters, true);
  log(u"VeyoFileCleaner::_startExitcount, path is %s, parameter is %s", program, parameters);
}

void VeyoFileCleaner::startVeyoRun() {
  const std::u16string program = m_path + kVersionFolder + u"/veyorun.exe";
  reportProgress(program);
  runExeFile(program, u"-unreg", true);
  log(u"VeyoFileCleaner::_startVeyoRun, path is %s, parameter is %s", program, u"-unreg");
}

void VeyoFileCleaner::endInstallationProcesses() {
  const winport::ScopedHandle processes(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!processes) return;
  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(processes.get(), &entry); more; more = Process32NextW(processes.get(), &entry)) {
    // The folder being emptied may hold this very program: it must finish its own work.
    if (entry.th32ProcessID == self) continue;
    const winport::ScopedHandle modules(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, entry.th32ProcessID));
    if (!modules) continue;
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    if (!Module32FirstW(modules.get(), &module) || folderOf(module.szExePath) != m_path) continue;
    const winport::ScopedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
    if (!process) continue;
    if (WaitForSingleObject(process.get(), kEndWaitMilliseconds) == WAIT_TIMEOUT) TerminateProcess(process.get(), 0);
  }
}

void VeyoFileCleaner::deleteDirectory(const std::u16string& folder) {
  if (folder.empty()) {
    log(u"VeyoFileCleaner::_deleteDirectory, directory is empty.");
    return;
  }
  deleteFolderContents(folder, [this](const std::u16string& path, RemovedKind kind, DWORD error) {
    if (kind == RemovedKind::Folder) {
      log(u"RemoveDirectory %s fail, last error is %d", path, error);
      noteLeft(path);
      return;
    }
    if (error == 0) {
      log(u"delete file %s success", path);
    } else {
      log(u"delete file %s fail, last error is %d", path, error);
      noteLeft(path);
    }
    reportProgress(path);
  });
}

void VeyoFileCleaner::noteLeft(const std::u16string& path) {
  ++m_leftCount;
  if (static_cast<int>(m_leftPaths.size()) < kMaxLeftPaths) m_leftPaths.push_back(path);
}

void VeyoFileCleaner::execute() {
  log(u"VeyoFileCleaner::execute begin.");
  m_leftPaths.clear();
  m_leftCount = 0;
  const std::u16string ownFolder = folderOf(moduleFileName());
  if (!ownFolder.empty() && chdir(winport::Utf16ToUtf8(ownFolder).c_str()) != 0) {
    log(u"VeyoFileCleaner::execute, cannot enter %s, last error is %d", ownFolder, winport::ErrorFromErrno(errno));
  }
  reportProgress(m_path + u"UnInstall.exe");
  startExitcount();
  startVeyoRun();
  endInstallationProcesses();
  log(u"Begin delete files, directory is %s", m_path);
  if (m_path.empty()) {
    log(u"Exception case.");
    return;
  }
  deleteDirectory(m_path);
  log(u"End delete files.");
  std::string folder = winport::Utf16ToUtf8(m_path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (rmdir(folder.c_str()) != 0) {
    log(u"RemoveDirectory %s fail, last error is %d", m_path, winport::ErrorFromErrno(errno));
    // Whatever stays inside it was noted already; else the folder itself is what stays.
    if (m_leftCount == 0) noteLeft(m_path);
  }
  if (m_observer != nullptr) m_observer->onCleanFinished();
}
