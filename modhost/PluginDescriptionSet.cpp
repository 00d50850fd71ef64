#include "modhost/PluginDescriptionSet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "vpbase/Logging.h"
#include "vpcommon/VPXmlDocument.h"

namespace modhost {
namespace {

constexpr char kDescriptionFileName[] = "plugins.xml";

// Null when a required part of the element is missing.
std::unique_ptr<PluginDescription> ReadPlugin(const vp::VPXmlElement& plugin) {
  auto description = std::make_unique<PluginDescription>();
  if (!plugin.attribute("uuid", &description->uuid) || !plugin.attribute("base", &description->base)) return nullptr;

  vp::VPXmlElement module = plugin.firstChildElement("Module");
  if (!module.attribute("file", &description->moduleFile)) return nullptr;

  vp::VPXmlElement display = plugin.firstChildElement("Display");
  if (!display.isValid()) return nullptr;
  display.attribute("name", &description->displayName);
  if (!display.attribute("file", &description->displayFile) ||
      !display.attribute("layout", &description->displayLayout) ||
      !display.attribute("extra", &description->displayExtra)) {
    return nullptr;
  }
  description->hasDisplay = !description->displayFile.empty();

  vp::VPXmlElement content = plugin.firstChildElement("Content");
  if (!content.attribute("type", &description->contentType)) return nullptr;
  return description;
}

bool IsRegular(const struct stat& info, const std::string& path) {
  if (S_ISREG(info.st_mode)) return true;
  LOG(WARNING) << path << " is not a regular file; it is not read";
  return false;
}

// Only a regular file is read, and nothing blocks on the way: a FIFO or a device of that name would
// hold the plug-in thread, and with it every export that waits for it, for ever.
bool LoadRegularFile(const std::string& path, vp::VPXmlDocument* document) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !IsRegular(info, path)) return false;
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return false;
  bool loaded = false;
  // Read through the open descriptor, so that what is read is the file just checked, even when the
  // name has been given to something else since.
  if (fstat(file, &info) == 0 && IsRegular(info, path)) {
    loaded = document->loadFile("/proc/self/fd/" + std::to_string(file));
  }
  close(file);
  return loaded;
}

}  // namespace

PluginDescriptionSet::PluginDescriptionSet() : descriptions_(base::MakeRefCounted<PluginDescriptionList>()) {}

bool PluginDescriptionSet::Read(const std::string& folder) {
  descriptions_->Clear();
  version_.clear();
  loaded_ = false;

  std::string path = folder + kDescriptionFileName;
  vp::VPXmlDocument document;
  if (!LoadRegularFile(path, &document) || !document.isValid()) {
    LOG(WARNING) << "no readable plug-in description file at " << path;
    return false;
  }
  vp::VPXmlElement root = document.rootElement();
  root.attribute("version", &version_);

  for (vp::VPXmlElement plugin = root.firstChildElement("Plugin"); plugin.isValid();
       plugin = plugin.nextSiblingElement("Plugin")) {
    std::unique_ptr<PluginDescription> description = ReadPlugin(plugin);
    if (!description) {
      LOG(WARNING) << "skipping an incomplete Plugin element in " << path;
      continue;
    }
    if (descriptions_->Add(description.get())) {
      description.release();  // the list owns it now
    } else {
      LOG(WARNING) << "skipping a second description of plug-in " << description->uuid;
    }
  }
  loaded_ = true;
  return true;
}

}  // namespace modhost
