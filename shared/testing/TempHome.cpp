/*
 * Gives a test a private home folder. The constructor makes two fresh temporary folders and,
 * through setEnv, points HOME, the XDG variables and WINPORT_REGISTRY into them. The destructor
 * puts each variable back, or unsets it if it was unset, and deletes both folders.
 */
#include "testing/TempHome.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace ks_testing {

// mkdtemp replaces the trailing XXXXXX in the string's own buffer, so the returned path is the
// folder it created.
std::filesystem::path MakeTempFolder(const std::filesystem::path& pattern) {
  std::string path = pattern.string();
  if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + path);
  return path;
}

TempHome::TempHome()
    : m_path(MakeTempFolder(std::filesystem::temp_directory_path() / "ks-test-XXXXXX")),
      m_runtime(MakeTempFolder("/tmp/ks-run-XXXXXX")) {
  std::filesystem::create_directories(dataHome());
  std::filesystem::create_directories(desktop());
  setEnv("HOME", m_path.string());
  setEnv("XDG_DATA_HOME", dataHome().string());
  setEnv("XDG_CONFIG_HOME", (m_path / ".config").string());
  setEnv("XDG_CACHE_HOME", (m_path / ".cache").string());
  setEnv("XDG_DESKTOP_DIR", desktop().string());
  setEnv("XDG_RUNTIME_DIR", m_runtime.string());
  setEnv("WINPORT_REGISTRY", (m_path / "registry.sqlite").string());
}

TempHome::~TempHome() {
  for (const auto& [name, value] : m_saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(m_runtime, ignored);
  std::filesystem::remove_all(m_path, ignored);
}

void TempHome::setEnv(const std::string& name, const std::string& value) {
  // Only the first set of a name saves the old value, so the destructor restores the value from
  // before TempHome existed.
  if (m_saved.count(name) == 0) {
    const char* old = std::getenv(name.c_str());
    m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace ks_testing
