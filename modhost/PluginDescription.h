#pragma once
// What the description file says about one plug-in.

#include <string>

namespace modhost {

struct PluginDescription {
  std::string uuid;
  std::string base;  // "hall", "render" or "all"
  std::string moduleFile;
  std::string displayName;
  std::string displayFile;
  std::string displayLayout;
  std::string displayExtra;
  bool hasDisplay { false };
  std::string contentType;

  const std::string& id() const { return uuid; }
};

}  // namespace modhost
