#pragma once
// The library's settings. Each comes from its environment variable, else from the configuration
// file, else its default. The file is $STATPOST_CONFIG, else $XDG_CONFIG_HOME/statpost/statpost.conf,
// else $HOME/.config/statpost/statpost.conf: "name = value" lines; a line that starts with "#" is a
// comment, and a "#" after a value belongs to the value (a key may hold one).
//
//   STATPOST_SERVER_URL   server_url   base address of the statistics server ("http://host[:port]")
//   STATPOST_DES3_KEY     des3_key     24-character Triple DES key of encrypted reports (a secret)
//   STATPOST_TIMEOUT_MS   timeout_ms   time-outs of one request in milliseconds: its connect, each wait
//                                      for data and its whole duration (300000)
//   STATPOST_SCREEN       screen       screen size and depth, "1920x1080" or "1920x1080x32"

#include <string>

#include "base/WinTypes.h"

namespace vp::tally {

struct StatpostSettings {
  static constexpr DWORD kDefaultTimeoutMs = 300000;

  std::string serverUrl;
  std::string des3Key;
  DWORD timeoutMs { kDefaultTimeoutMs };
  std::string screen;

  static StatpostSettings Load();
};

}  // namespace vp::tally
