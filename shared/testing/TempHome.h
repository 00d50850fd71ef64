#pragma once
// A fresh temporary folder that stands in for the user's home for the life of one test: HOME, the
// XDG folders and the registry database point into it, and everything is put back and removed after.
// The runtime folder (XDG_RUNTIME_DIR) lies apart, in a short private folder under /tmp: pipes are
// socket files there, and a socket's path must stay short whatever TMPDIR is.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace ks_testing {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path dataHome() const { return m_path / ".local/share"; }
  std::filesystem::path desktop() const { return m_path / "Desktop"; }
  // XDG_RUNTIME_DIR: the user's own, mode 0700.
  const std::filesystem::path& runtimeDir() const { return m_runtime; }

  // Sets one more variable for this test only; it is restored with the others.
  void setEnv(const std::string& name, const std::string& value);

 private:
  std::filesystem::path m_path;
  std::filesystem::path m_runtime;
  std::map<std::string, std::optional<std::string>> m_saved;
};

// A fresh private folder (mode 0700) made from the pattern, which ends in "XXXXXX"; throws when it
// cannot be made.
std::filesystem::path MakeTempFolder(const std::filesystem::path& pattern);

}  // namespace ks_testing
