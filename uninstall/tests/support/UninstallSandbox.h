#pragma once
// A fake installation of the client in a fresh temporary home: the installation folder (with a
// blank and Chinese letters in its name), the fake client and siblings, the installer's
// per-installation folder and the setup log, all under the sandbox. The fake programs record their
// runs in a folder outside the sandbox, so that the sandbox's listing shows only what the
// uninstaller did.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/WinTypes.h"
#include "testing/TempHome.h"

namespace uninstall_testing {

class UninstallSandbox {
 public:
  UninstallSandbox() : UninstallSandbox(0) {}
  // The installation folder nested deep enough that its path holds at least this many UTF-16 units.
  explicit UninstallSandbox(std::size_t installPathLength);
  ~UninstallSandbox();
  UninstallSandbox(const UninstallSandbox&) = delete;
  UninstallSandbox& operator=(const UninstallSandbox&) = delete;

  ks_testing::TempHome& home() { return m_home; }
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
  ks_testing::TempHome m_home;
  std::filesystem::path m_install;
  std::filesystem::path m_records;
  std::map<DWORD, HANDLE> m_started;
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
