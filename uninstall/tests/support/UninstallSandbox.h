#pragma once
// A fake installation of the client in a fresh temporary home: the installation folder (with a
// blank and Chinese letters in its name), the fake client and siblings, the installer's
// per-installation folder and the setup log, all under the sandbox. The fake programs record their
// runs in a folder outside the sandbox, so that the sandbox's listing shows only what the
// uninstaller did.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "base/WinTypes.h"
#include "testing/ChildProcess.h"
#include "testing/TempHome.h"

namespace uninstall_testing {

// The user a test runs the uninstaller as when permissions must stop it: uid 65534 when the test
// runs as root, whom mode bits stop from nothing; else the test's own user.
uid_t UserWithoutRoot();

// A folder that another user can reach: when needed, a fresh one under /tmp (mode 0755) in which
// TMPDIR points while the sandbox is made, since TMPDIR may be a private folder of this user's.
class ReachableTemp {
 public:
  explicit ReachableTemp(bool needed);
  ~ReachableTemp();
  ReachableTemp(const ReachableTemp&) = delete;
  ReachableTemp& operator=(const ReachableTemp&) = delete;
  // TMPDIR as it was before.
  void restoreTmpdir();
  // The folder; empty when not needed.
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
  std::optional<std::string> m_savedTmpdir;
  bool m_restored = true;
};

class UninstallSandbox {
 public:
  UninstallSandbox() : UninstallSandbox(0) {}
  // The installation folder nested deep enough that its path holds at least this many UTF-16 units.
  explicit UninstallSandbox(std::size_t installPathLength);
  // For runs as `owner` (UserWithoutRoot()): when that is another user than the test's, everything
  // lies in a folder that user can reach, and handOver() makes it the user's.
  struct Owner {
    uid_t user;
  };
  explicit UninstallSandbox(Owner owner);
  ~UninstallSandbox();
  UninstallSandbox(const UninstallSandbox&) = delete;
  UninstallSandbox& operator=(const UninstallSandbox&) = delete;

  ks_testing::TempHome& home() { return m_home; }
  uid_t owner() const { return m_owner; }
  // Makes everything in the sandbox (and the fake programs' records) the owner's, as if the owner
  // had made it; nothing when the owner runs the test. Call it once the test has set things up.
  void handOver();
  // How to start a child process that runs as the owner, in the sandbox.
  ks_testing::ChildProcessOptions ownerOptions() const;
  // The installation folder, canonical, without a closing "/".
  const std::filesystem::path& install() const { return m_install; }
  // The same with a closing "/", as the uninstaller holds it.
  std::u16string installFolder() const;
  // "<application data>/kestrin/veyo/".
  std::filesystem::path veyoData() const;

  // The fake sibling programs in the version folder.
  void addSiblings();
  // Files in nested folders of the installation.
  void addNestedFiles();
  // "locked/stuck.dat", a file alone in its folder: for an Unremovable.
  std::filesystem::path addStuckFile();
  // Folders that a user, unlike root, cannot empty, beside 100 folders "f000"... that each hold a
  // file: "aaa_locked" (mode 0644: it can be listed, never entered) holding the file "inner.txt"
  // and the folder "sub", "closed" (mode 0000) holding "x.txt", and "closed empty" (mode 0000,
  // empty). Their modes are given back when the sandbox goes.
  void addUnenterableFolders();
  // A chain of `depth` nested folders "d/d/d/..." in the installation, with a file at its end.
  void addDeepTree(int depth);
  // A copy of the built uninstaller, as the installer puts it into the folder.
  std::filesystem::path addProgramCopy();
  // A copy of the fake program under `relativePath` in the installation.
  std::filesystem::path addFakeProgram(const std::filesystem::path& relativePath);
  // "ProductInfo.txt" in the installation's per-installation folder.
  void writeProductInfo(const std::string& content);

  // Starts a program of the installation; it is ended when the sandbox goes.
  DWORD start(const std::filesystem::path& program);
  // Whether a program started by `start` still runs (reaps it when it has ended).
  bool running(DWORD processId);
  void end(DWORD processId);

  // The runs the fake programs recorded, each as its arguments (argv[0] first).
  std::vector<std::vector<std::string>> recordedRuns() const;
  // The setup log "unistV2.log" as UTF-8 text, without its byte-order mark; empty when missing.
  std::string setupLog() const;
  std::filesystem::path setupLogFile() const;

 private:
  UninstallSandbox(std::size_t installPathLength, uid_t owner);

  uid_t m_owner;
  ReachableTemp m_reachable;  // before the home, which it holds
  ks_testing::TempHome m_home;
  std::filesystem::path m_install;
  std::filesystem::path m_records;
  std::map<DWORD, HANDLE> m_started;
  std::vector<std::filesystem::path> m_closedFolders;
};

// Keeps an entry as it is while it lives: made immutable (a file cannot be deleted, nothing can be
// added to or removed from a folder), or else, for a user whom permissions stop, the folder (a
// file's own folder) made read-only. Gives it back when it goes. `held()` is false when neither can
// be done here (root on a file system without the immutable flag).
class Unremovable {
 public:
  explicit Unremovable(std::filesystem::path path);
  ~Unremovable();
  Unremovable(const Unremovable&) = delete;
  Unremovable& operator=(const Unremovable&) = delete;
  bool held() const { return m_immutable || !m_readOnlyFolder.empty(); }

 private:
  std::filesystem::path m_path;
  bool m_immutable = false;
  std::filesystem::path m_readOnlyFolder;
};

// Every entry under `root` (links not followed): relative path -> kind, size or link target.
std::map<std::string, std::string> Listing(const std::filesystem::path& root);

std::u16string Wide(const std::filesystem::path& path);

// Whether `text` has the shape `shape`: "9" stands for a decimal digit, "H" for an upper-case
// hexadecimal digit, every other character for itself.
inline bool MatchesShape(std::string_view text, std::string_view shape) {
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    if (shape[i] == '9' ? !digit : shape[i] == 'H' ? !(digit || (c >= 'A' && c <= 'F')) : c != shape[i]) return false;
  }
  return true;
}

constexpr std::string_view kGuidShape = "{HHHHHHHH-HHHH-HHHH-HHHH-HHHHHHHHHHHH}";


}  // namespace uninstall_testing
