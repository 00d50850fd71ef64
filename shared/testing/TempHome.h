#pragma once
// A fresh temporary folder that stands in for the user's home for the life of one test: HOME, the
// XDG folders and the registry database point into it, and everything is put back and removed after.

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

  // Sets one more variable for this test only; it is restored with the others.
  void setEnv(const std::string& name, const std::string& value);

 private:
  std::filesystem::path m_path;
  std::map<std::string, std::optional<std::string>> m_saved;
};

}  // namespace ks_testing
