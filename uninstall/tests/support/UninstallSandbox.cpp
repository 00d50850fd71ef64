/*
 * Builds and tears down the test world for the uninstaller: a home folder, an install folder whose
 * path can be made arbitrarily long, a folder where the fake program records its runs, and the
 * processes started inside it. The constructor points VEYO_FAKE_RECORD at the record file and
 * resets the setup log. The planting helpers add programs, nested or deep trees, and folders that
 * cannot be entered. handOver gives the folders to another user, and ownerOptions builds matching
 * options for that user's child processes. The destructor reopens closed folders, terminates every
 * process still tracked, resets the log and removes the records. ReachableTemp and Unremovable are
 * scope guards that undo their change when destroyed.
 */
#include "support/UninstallSandbox.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "SetupLog.h"
#include "UninstallFunctions.h"
#include "base/ErrorCodes.h"
#include "kernel/KernelObject.h"
#include "kernel/Process.h"
#include "kernel/TextConversion.h"
#include "testing/BuildPaths.h"

namespace uninstall_testing {

// Converts the path's UTF-8 form to UTF-16.
std::u16string Wide(const std::filesystem::path& path) { return winport::Utf8ToUtf16(path.string()); }

// As root, returns the fixed uid kNobody so that a test still has a user without root rights.
// Otherwise it returns the current effective user.
uid_t UserWithoutRoot() {
  constexpr uid_t kNobody = 65534;
  return geteuid() == 0 ? kNobody : geteuid();
}

ReachableTemp::ReachableTemp(bool needed) {
  if (!needed) return;
  // Owner has all rights, while group and others get read and execute, so another user can enter
  // and read the folder.
  m_path = ks_testing::MakeTempFolder("/tmp/veyo-user-XXXXXX");
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
  if (const char* tmpdir = std::getenv("TMPDIR")) m_savedTmpdir = tmpdir;
  setenv("TMPDIR", m_path.c_str(), 1);
  // Set only after TMPDIR is changed, so restoreTmpdir acts only when there is something to undo.
  m_restored = false;
}

ReachableTemp::~ReachableTemp() {
  restoreTmpdir();
  std::error_code ignored;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

// Runs at most once: it puts back the saved TMPDIR, or unsets it when there was none before.
void ReachableTemp::restoreTmpdir() {
  if (m_restored) return;
  m_restored = true;
  if (m_savedTmpdir) {
    setenv("TMPDIR", m_savedTmpdir->c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

UninstallSandbox::UninstallSandbox(std::size_t installPathLength) : UninstallSandbox(installPathLength, geteuid()) {}

UninstallSandbox::UninstallSandbox(Owner owner) : UninstallSandbox(0, owner.user) {}

UninstallSandbox::UninstallSandbox(std::size_t installPathLength, uid_t owner)
    : m_owner(owner), m_reachable(owner != geteuid()) {
  std::string records = (std::filesystem::temp_directory_path() / "veyo-records-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place and creates the folder, so the buffer then holds the real
  // name.
  if (mkdtemp(records.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_records = records;
  // The fake program appends one tab-separated line per run to this file, which recordedRuns()
  // reads.
  m_home.setEnv("VEYO_FAKE_RECORD", (m_records / "runs.txt").string());
  // canonical resolves links, so the install path built from here names real folders.
  std::filesystem::path programs = std::filesystem::canonical(m_home.path()) / "Programs";
  while (Wide(programs / "Veyo 安装 目录").size() < installPathLength) programs /= "更深的目录 " + std::string(100, 'd');
  m_install = programs / "Veyo 安装 目录";
  std::filesystem::create_directories(m_install);
  // In-process runs log where a program started in this sandbox would.
  SetupLog::instance().setLogName(u"unistV2.log");
  SetupLog::instance().reset();
  // TMPDIR has pointed at the reachable folder since m_reachable was built and is put back here.
  // Child processes of the owner get that folder through ownerOptions instead.
  m_reachable.restoreTmpdir();
}

namespace {

// Gives `root` and everything under it (links themselves, never followed) to the user; the group
// stays, since the owner's rights are what count.
void ChangeOwner(const std::filesystem::path& root, uid_t user) {
  // A gid of -1 tells lchown to leave the group unchanged.
  constexpr gid_t kSameGroup = static_cast<gid_t>(-1);
  if (lchown(root.c_str(), user, kSameGroup) != 0) throw std::runtime_error("cannot hand over " + root.string());
  // The iterator does not follow links to folders, so only entries inside the root change owner.
  // The first failure throws.
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator();
       ++it) {
    if (lchown(it->path().c_str(), user, kSameGroup) != 0) throw std::runtime_error("cannot hand over " + it->path().string());
  }
}

}  // namespace

void UninstallSandbox::handOver() {
  if (m_owner == geteuid()) return;
  // The setup log is opened once and kept: this process's lines would go into a file the owner
  // cannot take over.
  SetupLog::instance().reset();
  // The home, its runtime folder and the records all change owner, so that processes run as the
  // owner can write their runs and logs.
  for (const std::filesystem::path& folder : {m_home.path(), m_home.runtimeDir(), m_records}) ChangeOwner(folder, m_owner);
}

ks_testing::ChildProcessOptions UninstallSandbox::ownerOptions() const {
  ks_testing::ChildProcessOptions options;
  // For the current user the default options are returned unchanged.
  if (m_owner == geteuid()) return options;
  options.user = m_owner;
  options.environment = {"TMPDIR=" + m_reachable.path().string()};
  return options;
}

UninstallSandbox::~UninstallSandbox() {
  // Owner rights are given back first, so that folders closed by addUnenterableFolders can be
  // entered and removed again.
  for (const std::filesystem::path& folder : m_closedFolders) {
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
  }
  // Every process still tracked is terminated, with a wait of up to 10 s for each to exit before
  // its handle is closed.
  for (const auto& [processId, handle] : m_started) {
    TerminateProcess(handle, 0);
    WaitForSingleObject(handle, 10000);
    CloseHandle(handle);
  }
  SetupLog::instance().reset();
  std::error_code ignored;
  std::filesystem::remove_all(m_records, ignored);
}

// Ends in "/", unlike install().
std::u16string UninstallSandbox::installFolder() const { return Wide(m_install) + u"/"; }

std::filesystem::path UninstallSandbox::veyoData() const { return m_home.dataHome() / "kestrin" / "veyo"; }

std::filesystem::path UninstallSandbox::addFakeProgram(const std::filesystem::path& relativePath) {
  const std::filesystem::path target = m_install / relativePath;
  std::filesystem::create_directories(target.parent_path());
  // copy_file with default options fails when the target exists, so each relative path can be
  // added only once.
  std::filesystem::copy_file(ks_testing::BinDir() / "uninstall_fake_program", target);
  return target;
}

void UninstallSandbox::addSiblings() {
  // Two sibling programs in a version folder. Under any name but "Veyo.exe" the fake program plays
  // a sibling.
  addFakeProgram("6.8.0.1/exitcount.exe");
  addFakeProgram("6.8.0.1/veyorun.exe");
}

void UninstallSandbox::addNestedFiles() {
  // The tree mixes non-ASCII names, names with spaces, nested folders and an empty folder.
  std::filesystem::create_directories(m_install / "skins" / "默认" / "images");
  std::ofstream(m_install / "config.ini") << "[veyo]\nversion=6.8.0.1\n";
  std::ofstream(m_install / "skins" / "默认" / "theme.xml") << "<theme/>\n";
  std::ofstream(m_install / "skins" / "默认" / "images" / "logo 1.png") << "not really a picture";
  std::filesystem::create_directories(m_install / "empty folder");
}

std::filesystem::path UninstallSandbox::addStuckFile() {
  const std::filesystem::path stuck = m_install / "locked" / "stuck.dat";
  std::filesystem::create_directories(stuck.parent_path());
  // Only writes the file in its own "locked" folder. Nothing here holds it open or keeps it from
  // being removed.
  std::ofstream(stuck) << "in use";
  return stuck;
}

void UninstallSandbox::addUnenterableFolders() {
  char name[16];
  for (int i = 0; i < 100; ++i) {
    // Names f000 to f099. The buffer holds them with room to spare.
    std::snprintf(name, sizeof name, "f%03d", i);
    std::filesystem::create_directories(m_install / name);
    std::ofstream(m_install / name / "file.txt") << "goes";
  }
  std::filesystem::create_directories(m_install / "aaa_locked" / "sub");
  std::ofstream(m_install / "aaa_locked" / "inner.txt") << "stays";
  std::filesystem::create_directories(m_install / "closed");
  std::ofstream(m_install / "closed" / "x.txt") << "stays";
  std::filesystem::create_directories(m_install / "closed empty");
  using std::filesystem::perms;
  const std::pair<const char*, perms> modes[] = {
      {"aaa_locked", perms::owner_read | perms::owner_write | perms::group_read | perms::others_read},
      {"closed", perms::none},
      {"closed empty", perms::none},
  };
  for (const auto& [folder, mode] : modes) {
    // Recorded so that the destructor gives owner rights back before the sandbox is torn down.
    m_closedFolders.push_back(m_install / folder);
    std::filesystem::permissions(m_install / folder, mode);
  }
}

void UninstallSandbox::addDeepTree(int depth) {
  // Made relative to an open folder at each level: the path soon passes PATH_MAX.
  int folder = open(m_install.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < depth && folder >= 0; ++level) {
    // The result of mkdirat is not checked. The openat that follows fails when the folder is
    // missing, and the loop then stops.
    mkdirat(folder, "d", 0755);
    const int inner = openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    folder = inner;
  }
  // Thrown when any level could not be opened, before the file at the bottom is made.
  if (folder < 0) throw std::runtime_error("cannot make the deep tree");
  // Creates the empty file at the bottom and closes it at once.
  close(openat(folder, "deepest.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  close(folder);
}

std::filesystem::path UninstallSandbox::addProgramCopy() {
  const std::filesystem::path target = m_install / "UnInstall.exe";
  // Copies the real uninstaller, not the fake program, under the name "UnInstall.exe".
  std::filesystem::copy_file(ks_testing::BinDir() / "uninstall", target);
  return target;
}

void UninstallSandbox::writeProductInfo(const std::string& content) {
  // The folder comes from productInfoFolder applied to the install folder with its closing "/".
  const std::filesystem::path folder = winport::Utf16ToUtf8(productInfoFolder(installFolder()));
  // Written in binary, so the bytes land exactly as given.
  std::ofstream(folder / "ProductInfo.txt", std::ios::binary) << content;
}

DWORD UninstallSandbox::start(const std::filesystem::path& program) {
  const std::u16string path = Wide(program);
  STARTUPINFOW startup{};
  PROCESS_INFORMATION info{};
  // Started with no command line, so the program sees only its own path. It fails with an
  // exception rather than a return value.
  if (!CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    throw std::runtime_error("cannot start " + program.string());
  }
  // The handle is kept under the process id for running(), end() and the destructor.
  m_started[info.dwProcessId] = info.hProcess;
  return info.dwProcessId;
}

bool UninstallSandbox::running(DWORD processId) {
  const auto found = m_started.find(processId);
  // A wait of zero time that times out means the process has not exited. An id that was never
  // started or was already ended gives false.
  return found != m_started.end() && WaitForSingleObject(found->second, 0) == WAIT_TIMEOUT;
}

void UninstallSandbox::end(DWORD processId) {
  const auto found = m_started.find(processId);
  // An unknown id is ignored, so ending the same process twice does nothing.
  if (found == m_started.end()) return;
  TerminateProcess(found->second, 0);
  WaitForSingleObject(found->second, 10000);
  CloseHandle(found->second);
  m_started.erase(found);
}

std::vector<std::vector<std::string>> UninstallSandbox::recordedRuns() const {
  std::vector<std::vector<std::string>> runs;
  std::ifstream in(m_records / "runs.txt");
  // One line per run, split on tabs into its arguments, argv[0] first. A missing record file gives
  // no runs.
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
  // The first two bytes are skipped, and each following pair becomes one little-endian unit: bytes
  // 0x41 0x00 give u'A'. A trailing odd byte is dropped, and a missing file gives an empty string.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return winport::Utf16ToUtf8(text);
}

namespace {

// Sets or clears the immutable flag; false when this file system or user cannot.
bool SetImmutable(const std::filesystem::path& path, bool immutable) {
  // Opened read-only, since the flags are read and set through ioctl on the open handle. Any
  // failure along the way gives false.
  const int handle = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) return false;
  int flags = 0;
  bool done = ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(handle);
  return done;
}

}  // namespace

Unremovable::Unremovable(std::filesystem::path path) : m_path(std::move(path)) {
  m_immutable = SetImmutable(m_path, true);
  // When the flag cannot be set, the folder loses its write right instead. As root the mode bits
  // would not stop removal, so nothing else is tried.
  if (m_immutable || geteuid() == 0) return;
  // The write right is taken from the path itself when it is a folder, and from its parent when it
  // is a file.
  m_readOnlyFolder = std::filesystem::is_directory(m_path) ? m_path : m_path.parent_path();
  std::filesystem::permissions(m_readOnlyFolder, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
}

Unremovable::~Unremovable() {
  // Each change is undone only if it was made.
  if (m_immutable) SetImmutable(m_path, false);
  if (!m_readOnlyFolder.empty()) {
    std::filesystem::permissions(m_readOnlyFolder, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  }
}

std::map<std::string, std::string> Listing(const std::filesystem::path& root) {
  // Maps each path, relative to the root, to "link -> <target>", "folder" or "file of <n> bytes".
  // The names come out sorted.
  std::map<std::string, std::string> entries;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator();
       ++it) {
    const std::string name = std::filesystem::relative(it->path(), root).string();
    // Checked before the folder test, so a link to a folder is listed as a link and is not
    // descended into.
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
