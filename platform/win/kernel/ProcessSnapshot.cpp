/*
 * Builds Tool Help snapshots from /proc and hands them out as kernel-object handles.
 * CreateToolhelp32Snapshot reads the processes into ProcessRecords up front (one process for a
 * module snapshot), so processes started or ended later are not seen. Process32FirstW and
 * Process32NextW turn the handle back into its Snapshot and walk the records with a cursor stored
 * in that object, so every user of one handle shares one position. Module32FirstW reads the single
 * record of a module snapshot. The kind bit stored in each snapshot keeps a process handle out of
 * the module call, and the reverse.
 */
#include "kernel/ProcessSnapshot.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/ErrorCodes.h"
#include "base/ErrorFromErrno.h"
#include "base/LastError.h"
#include "kernel/KernelObject.h"
#include "kernel/TextConversion.h"

namespace winport {
namespace {

// One process as read when the snapshot was taken; exePath is the UTF-16 form of the exe link, and
// exeName is the part after its last slash.
struct ProcessRecord {
  DWORD pid = 0;
  DWORD parentPid = 0;
  std::u16string exePath;
  std::u16string exeName;
};

class Snapshot : public KernelObject {
 public:
  Snapshot(DWORD flags, std::vector<ProcessRecord> records) : m_flags(flags), m_records(std::move(records)) {}

  DWORD flags() const { return m_flags; }
  const ProcessRecord* at(std::size_t index) const { return index < m_records.size() ? &m_records[index] : nullptr; }
  // Index of the record that Process32NextW returns next; Process32FirstW sets it back to 0.
  std::size_t next = 0;

 private:
  // Holds TH32CS_SNAPPROCESS or TH32CS_SNAPMODULE alone, because CreateToolhelp32Snapshot stores a
  // single bit.
  DWORD m_flags;
  std::vector<ProcessRecord> m_records;
};

constexpr char kDeletedSuffix[] = " (deleted)";

// The program file of a process. A program whose file was removed after it started reads as
// "<path> (deleted)"; it keeps its original path, as a running program's file on Windows would.
bool ReadExecutable(DWORD pid, std::string& path, int& error) {
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  // The link names paths of at most PATH_MAX - 1 bytes; a longer one fails with ENAMETOOLONG.
  std::string buffer(kMaxModulePath, '\0');
  const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
  if (length < 0) {
    error = errno;
    return false;
  }
  buffer.resize(static_cast<std::size_t>(length));
  const std::size_t suffixLength = sizeof(kDeletedSuffix) - 1;
  struct stat info {};
  // A file whose real name ends in " (deleted)" still exists, so lstat succeeds and the name is
  // kept whole; the suffix is cut only when nothing lies at the full text.
  if (buffer.size() > suffixLength && buffer.compare(buffer.size() - suffixLength, suffixLength, kDeletedSuffix) == 0 &&
      lstat(buffer.c_str(), &info) != 0) {
    buffer.resize(buffer.size() - suffixLength);
  }
  path = std::move(buffer);
  return true;
}

DWORD ReadParent(DWORD pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // strtoul skips the tab after "PPid:", so "PPid:\t1" gives 1. A missing line or an unreadable
    // file gives 0.
    if (line.rfind("PPid:", 0) == 0) return static_cast<DWORD>(std::strtoul(line.c_str() + 5, nullptr, 10));
  }
  return 0;
}

bool MakeRecord(DWORD pid, ProcessRecord& record, int& error) {
  std::string path;
  if (!ReadExecutable(pid, path, error)) return false;
  record.pid = pid;
  record.parentPid = ReadParent(pid);
  record.exePath = Utf8ToUtf16(path);
  const std::size_t slash = record.exePath.rfind(u'/');
  record.exeName = slash == std::u16string::npos ? record.exePath : record.exePath.substr(slash + 1);
  return true;
}

std::vector<ProcessRecord> ListProcesses() {
  std::vector<ProcessRecord> records;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return records;
  while (const dirent* entry = readdir(proc.get())) {
    char* end = nullptr;
    const unsigned long pid = std::strtoul(entry->d_name, &end, 10);
    // Only all-digit names are processes: "self" and "." stop strtoul at the first character, and
    // a name with trailing letters leaves end on a nonzero character.
    if (end == entry->d_name || *end != 0) continue;
    ProcessRecord record;
    int error = 0;
    // A process whose exe link cannot be read, or which ended after readdir saw it, is dropped
    // without an error.
    if (MakeRecord(static_cast<DWORD>(pid), record, error)) records.push_back(std::move(record));
  }
  return records;
}

template <std::size_t N>
void CopyText(WCHAR (&destination)[N], const std::u16string& text) {
  // Truncates to N - 1 units and always writes the zero: with N = 4, "abcdef" becomes "abc"
  // followed by a zero.
  const std::size_t length = std::min(text.size(), N - 1);
  text.copy(destination, length);
  destination[length] = 0;
}

Snapshot* SnapshotFromHandle(HANDLE handle, DWORD kind, std::shared_ptr<KernelObject>& keep) {
  // keep owns a share of the object for as long as the caller uses the raw pointer this returns.
  keep = ObjectFromHandle(handle);
  auto* snapshot = dynamic_cast<Snapshot*>(keep.get());
  // The kind test makes a module snapshot fail in the process calls, and the reverse, with the
  // same ERROR_INVALID_HANDLE as a handle that is no snapshot.
  if (snapshot == nullptr || (snapshot->flags() & kind) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return snapshot;
}

BOOL NextProcess(HANDLE handle, PROCESSENTRY32W* entry, bool first) {
  std::shared_ptr<KernelObject> keep;
  Snapshot* snapshot = SnapshotFromHandle(handle, TH32CS_SNAPPROCESS, keep);
  if (snapshot == nullptr || entry == nullptr) return FALSE;
  if (first) snapshot->next = 0;
  const ProcessRecord* record = snapshot->at(snapshot->next);
  // Past the end the cursor stays where it is, so further Next calls keep failing with
  // ERROR_NO_MORE_FILES until First resets it.
  if (record == nullptr) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  ++snapshot->next;
  entry->th32ProcessID = record->pid;
  entry->th32ParentProcessID = record->parentPid;
  CopyText(entry->szExeFile, record->exeName);
  return TRUE;
}

}  // namespace
}  // namespace winport

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId) {
  using namespace winport;
  // A module request wins when both bits are set. It reads one process and fails at once when that
  // process's exe link cannot be read; ENOENT means there is no such process.
  if (flags & TH32CS_SNAPMODULE) {
    const DWORD pid = processId == 0 ? static_cast<DWORD>(getpid()) : processId;
    ProcessRecord record;
    int error = 0;
    if (!MakeRecord(pid, record, error)) {
      SetLastError(error == ENOENT ? ERROR_INVALID_PARAMETER : ErrorFromErrno(error));
      return INVALID_HANDLE_VALUE;
    }
    return RegisterHandle(new Snapshot(TH32CS_SNAPMODULE, {record}));
  }
  if (flags & TH32CS_SNAPPROCESS) return RegisterHandle(new Snapshot(TH32CS_SNAPPROCESS, ListProcesses()));
  SetLastError(ERROR_INVALID_PARAMETER);
  return INVALID_HANDLE_VALUE;
}

BOOL Process32FirstW(HANDLE snapshot, PROCESSENTRY32W* entry) { return winport::NextProcess(snapshot, entry, true); }

BOOL Process32NextW(HANDLE snapshot, PROCESSENTRY32W* entry) { return winport::NextProcess(snapshot, entry, false); }

BOOL Module32FirstW(HANDLE handle, MODULEENTRY32W* entry) {
  std::shared_ptr<winport::KernelObject> keep;
  winport::Snapshot* snapshot = winport::SnapshotFromHandle(handle, TH32CS_SNAPMODULE, keep);
  if (snapshot == nullptr || entry == nullptr) return FALSE;
  // A module snapshot always holds exactly the one record made in CreateToolhelp32Snapshot, so
  // index 0 exists.
  const winport::ProcessRecord* record = snapshot->at(0);
  entry->th32ProcessID = record->pid;
  winport::CopyText(entry->szModule, record->exeName);
  winport::CopyText(entry->szExePath, record->exePath);
  return TRUE;
}
