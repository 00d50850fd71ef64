/*
 * Removes one installation folder. execute checks and opens the folder unless it is already open,
 * starts the version's exitcount.exe and veyorun.exe from inside that open folder, ends other
 * processes whose program lies in it, empties it with deleteFolderContentsAt, and finally removes
 * it through its parent. Each reportProgress call is one observer step. Whatever stays is counted
 * in m_leftCount, with at most kMaxLeftPaths of the paths kept. m_folder is the state all steps
 * share, and it is cleared at the end of execute so that a later run checks the folder again.
 */
#include "VeyoFileCleaner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "FolderRemoval.h"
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
  // The loop stops once `value` reaches 0x7FFFFFFF, so at most one digit is added past that. For
  // "99999999999" it stops at 9999999999, which the clamp below cuts to 2147483647.
  for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9' && value < 0x7FFFFFFF; ++pos) {
    value = value * 10 + (text[pos] - u'0');
  }
  if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  // " -12x" gives -12; a large negative number ends at -2147483647.
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

VeyoFileCleaner::~VeyoFileCleaner() { stop(); }

void VeyoFileCleaner::setPath(const std::u16string& path) {
  log(u"VeyoFileCleaner::setPath, path is %s.", path);
  // An empty path is only logged, and the previous m_path is kept.
  if (path.empty()) {
    log(u"VeyoFileCleaner::setPath, path is empty.");
    return;
  }
  m_path = path;
}

void VeyoFileCleaner::reportProgress(const std::u16string& text) {
  // Without an observer no step is counted either.
  if (m_observer == nullptr) return;
  ++m_step;
  m_observer->onProgress(text, m_step, kProgressTotal);
}

int VeyoFileCleaner::productInfoNumber(const std::u16string& installFolder) {
  const OwnFolder folder = openOwnFolder({u"kestrin", u"veyo", u"setup", productInfoKey(installFolder)});
  if (!folder) {
    log(u"VeyoFileCleaner::productInfoNumber, refused: %s", folder.refusal);
    // A refused folder, a missing file, or a first line without a usable number all give 1.
    return 1;
  }
  std::u16string refusal;
  const winport::ScopedFd handle = openOwnFile(folder.fd.get(), folder.path + kProductInfoFile,
                                               winport::Utf16ToUtf8(kProductInfoFile), O_RDONLY, refusal);
  if (!handle) {
    if (!refusal.empty()) log(u"VeyoFileCleaner::productInfoNumber, refused: %s", refusal);
    return 1;
  }
  // 1023 bytes of line plus 3 bytes of room for a UTF-8 byte-order mark.
  std::string bytes(kMaxProductInfoLine + 3, '\0');
  ssize_t length = 0;
  // Reads until the buffer is full or the file ends, retrying on EINTR; on any other error, what
  // was read so far is kept.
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
  // The line is cut at its first "\n" or at 1023 bytes. A "\r" before the "\n" stays in the text,
  // but LeadingNumber stops at it, so "count=3\r\n" gives 3.
  std::string line = bytes.substr(0, std::min(bytes.find('\n'), kMaxProductInfoLine));
  const std::u16string text = winport::Utf8ToUtf16(line);
  const std::size_t equals = text.find(u'=');
  if (equals == std::u16string::npos) return 1;
  const int number = LeadingNumber(std::u16string_view(text).substr(equals + 1));
  // A zero or non-numeric value after "=" also gives 1, so the result is never 0.
  return number == 0 ? 1 : number;
}

void VeyoFileCleaner::startExitcount() {
  const std::u16string number = winport::Utf8ToUtf16(std::to_string(productInfoNumber(m_path)));
  // With a version folder named V and number 3, the parameters read "|V|3|u|" inside double
  // quotes, which is one argument when split at blanks.
  const std::u16string parameters = u"\"|" + std::u16string(kVersionFolder) + u"|" + number + u"|u|\"";
  const std::u16string program = m_path + kVersionFolder + u"/exitcount.exe";
  reportProgress(program);
  // Its result is not checked: runExeFileAt logs a failed start and the removal goes on.
  runExeFileAt(m_folder.folder.get(), winport::Utf16ToUtf8(kVersionFolder) + "/exitcount.exe", program, parameters, true);
  log(u"VeyoFileCleaner::_startExitcount, path is %s, parameter is %s", program, parameters);
}

void VeyoFileCleaner::startVeyoRun() {
  const std::u16string program = m_path + kVersionFolder + u"/veyorun.exe";
  reportProgress(program);
  runExeFileAt(m_folder.folder.get(), winport::Utf16ToUtf8(kVersionFolder) + "/veyorun.exe", program, u"-unreg", true);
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
    // Only the first module entry's path is compared.
    if (!Module32FirstW(modules.get(), &module) || !liesInInstallationFolder(module.szExePath)) continue;
    // A process that cannot be opened with these rights is left running.
    const winport::ScopedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
    if (!process) continue;
    // Processes are handled one after another, each given 500 ms to end on its own before it is
    // terminated with exit code 0, so n matching processes can take up to n × 500 ms.
    if (WaitForSingleObject(process.get(), kEndWaitMilliseconds) == WAIT_TIMEOUT) TerminateProcess(process.get(), 0);
  }
}

// By the folder itself, not its path: a folder above it may have been swapped since its check.
bool VeyoFileCleaner::liesInInstallationFolder(const std::u16string& program) const {
  struct stat info {};
  // With no open folder nothing matches, so no process is ended; otherwise the program's folder
  // must have the device and inode recorded at the check.
  return m_folder && stat(winport::Utf16ToUtf8(folderOf(program)).c_str(), &info) == 0 &&
         info.st_dev == m_folder.device && info.st_ino == m_folder.inode;
}

void VeyoFileCleaner::deleteDirectory() {
  // Called once for each entry. A folder left is only logged and noted; a file, whether deleted or
  // not, also advances the progress by one step.
  deleteFolderContentsAt(m_folder.folder.get(), m_path, [this](const std::u16string& path, RemovedKind kind, DWORD error) {
    if (kind == RemovedKind::FolderLeft) {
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

// Through the folder above it, and only while its name there still names the folder emptied.
void VeyoFileCleaner::removeInstallationFolder() {
  int error = 0;
  // A moved folder is logged with ENOTDIR's code, because no call failed.
  if (!m_folder.stillNamed()) {
    log(u"VeyoFileCleaner::execute, %s was moved during the removal; it is left", m_path);
    error = ENOTDIR;
  } else if (unlinkat(m_folder.parent.get(), m_folder.name.c_str(), AT_REMOVEDIR) != 0) {
    error = errno;
  }
  if (error == 0) return;
  log(u"RemoveDirectory %s fail, last error is %d", m_path, winport::ErrorFromErrno(error));
  // Whatever stays inside it was noted already; else the folder itself is what stays.
  if (m_leftCount == 0) noteLeft(m_path);
}

void VeyoFileCleaner::noteLeft(const std::u16string& path) {
  ++m_leftCount;
  // Every path left is counted, but only the first kMaxLeftPaths are kept, so the count can be
  // larger than the list.
  if (static_cast<int>(m_leftPaths.size()) < kMaxLeftPaths) m_leftPaths.push_back(path);
}

void VeyoFileCleaner::execute() {
  log(u"VeyoFileCleaner::execute begin.");
  // Reset so that each run reports only its own leftovers.
  m_leftPaths.clear();
  m_leftCount = 0;
  const std::u16string ownFolder = folderOf(moduleFileName());
  // A failure to enter the program's own folder is only logged, and the removal goes on.
  if (!ownFolder.empty() && chdir(winport::Utf16ToUtf8(ownFolder).c_str()) != 0) {
    log(u"VeyoFileCleaner::execute, cannot enter %s, last error is %d", ownFolder, winport::ErrorFromErrno(errno));
  }
  // The first step names UnInstall.exe in the folder, before any check.
  reportProgress(m_path + u"UnInstall.exe");
  // Without a folder checked by the core, the path is checked and opened here, before anything runs.
  if (!m_folder && !m_path.empty()) {
    const std::u16string refusal = openRemovalFolder(m_path, m_folder);
    if (!refusal.empty()) log(u"VeyoFileCleaner::execute, path %s refused: %s", m_path, refusal);
  }
  // These three steps run whether or not a folder is open; m_path is checked for emptiness only
  // after them.
  startExitcount();
  startVeyoRun();
  endInstallationProcesses();
  log(u"Begin delete files, directory is %s", m_path);
  // An empty path returns here, before onCleanFinished is sent.
  if (m_path.empty()) {
    log(u"Exception case.");
    return;
  }
  if (m_folder) {
    deleteDirectory();
    log(u"End delete files.");
    removeInstallationFolder();
  } else {
    // A folder that is not open is left untouched and counts as the one thing left.
    noteLeft(m_path);
  }
  // The folder serves this removal alone.
  m_folder = RemovalFolder();
  if (m_observer != nullptr) m_observer->onCleanFinished();
}
