/*
 * Loads the settings: ConfigFile finds the configuration file, ReadConfig turns its "name = value"
 * lines into a map, and Pick takes each setting from its environment variable if that is
 * non-empty, else from the map. The server address loses its trailing slashes. The time-out is
 * kept only when it reads as a positive whole number that fits a DWORD; otherwise the default
 * stays and the text is logged.
 */
#include "StatpostSettings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "StatpostLog.h"
#include "TrimSpace.h"

namespace vp::tally {

namespace {

std::filesystem::path ConfigFile() {
  // An empty variable counts as unset, so the next location is tried; with none left, the empty
  // path makes ReadConfig return no values.
  if (const char* file = std::getenv("STATPOST_CONFIG"); file && file[0]) return file;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0]) {
    return std::filesystem::path(config) / "statpost/statpost.conf";
  }
  if (const char* home = std::getenv("HOME"); home && home[0]) {
    return std::filesystem::path(home) / ".config/statpost/statpost.conf";
  }
  return {};
}

std::map<std::string, std::string> ReadConfig(const std::filesystem::path& file) {
  std::map<std::string, std::string> values;
  if (file.empty()) return values;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string trimmed = TrimSpace(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos) continue;
    // Only the first "=" splits, so a value may itself contain "="; a name given twice keeps its
    // last value.
    values[TrimSpace(trimmed.substr(0, equals))] = TrimSpace(trimmed.substr(equals + 1));
  }
  return values;
}

std::string Pick(const char* variable, const std::map<std::string, std::string>& file, const char* name) {
  if (const char* value = std::getenv(variable); value && value[0]) return value;
  const auto found = file.find(name);
  return found == file.end() ? std::string() : found->second;
}

}  // namespace

StatpostSettings StatpostSettings::Load() {
  const auto file = ReadConfig(ConfigFile());
  StatpostSettings settings;
  settings.serverUrl = Pick("STATPOST_SERVER_URL", file, "server_url");
  while (!settings.serverUrl.empty() && settings.serverUrl.back() == '/') settings.serverUrl.pop_back();
  settings.des3Key = Pick("STATPOST_DES3_KEY", file, "des3_key");
  settings.screen = Pick("STATPOST_SCREEN", file, "screen");
  const std::string timeout = Pick("STATPOST_TIMEOUT_MS", file, "timeout_ms");
  if (!timeout.empty()) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(timeout.c_str(), &end, 10);
    // end must reach the terminator, so text such as "300s" is rejected, as are 0 and anything
    // above 4294967295.
    if (end != nullptr && *end == 0 && value > 0 && value <= 0xFFFFFFFFul) {
      settings.timeoutMs = static_cast<DWORD>(value);
    } else {
      StatpostLog("ignoring time-out setting \"%s\"", timeout.c_str());
    }
  }
  return settings;
}

}  // namespace vp::tally
