/*
 * Reads plugins.xml in a folder into a list of plug-in descriptions. Read first empties the list,
 * the version and the loaded flag, so a failed read leaves an empty set that is not marked loaded.
 * Each Plugin element becomes a description only when its required attributes are all present.
 * Incomplete elements and second descriptions with the same uuid, compared without regard to case
 * by the list, are skipped with a warning. The file must be a regular file and is read through its
 * open descriptor's /proc path.
 */
#include "modhost/PluginDescriptionSet.h"

#include <unistd.h>

#include <memory>

#include "modhost/LibraryFile.h"
#include "modhost/RegularFile.h"
#include "vpbase/Logging.h"
#include "vpcommon/VPXmlDocument.h"

namespace modhost {
namespace {

constexpr char kDescriptionFileName[] = "plugins.xml";

// Null when a required part of the element is missing.
std::unique_ptr<PluginDescription> ReadPlugin(const vp::VPXmlElement& plugin) {
  auto description = std::make_unique<PluginDescription>();
  // Both uuid and base are required; either one missing drops the element.
  if (!plugin.attribute("uuid", &description->uuid) || !plugin.attribute("base", &description->base)) return nullptr;

  vp::VPXmlElement module = plugin.firstChildElement("Module");
  if (!module.attribute("file", &description->moduleFile)) return nullptr;

  vp::VPXmlElement display = plugin.firstChildElement("Display");
  if (!display.isValid()) return nullptr;
  // The name is optional and stays empty when absent, unlike file, layout and extra below.
  display.attribute("name", &description->displayName);
  if (!display.attribute("file", &description->displayFile) ||
      !display.attribute("layout", &description->displayLayout) ||
      !display.attribute("extra", &description->displayExtra)) {
    return nullptr;
  }
  // A Display element with an empty file attribute still passes the check but yields no display.
  description->hasDisplay = !description->displayFile.empty();

  vp::VPXmlElement content = plugin.firstChildElement("Content");
  if (!content.attribute("type", &description->contentType)) return nullptr;
  return description;
}

// Only a regular file is read, through the open descriptor, so that what is read is the file
// checked, even when the name has been given to something else since.
bool LoadRegularFile(const std::string& path, vp::VPXmlDocument* document) {
  const int file = OpenRegularFile(path);
  if (file < 0) return false;
  const bool loaded = document->loadFile(ProcPath(file));
  // The descriptor is closed whether or not the document loaded.
  close(file);
  return loaded;
}

}  // namespace

PluginDescriptionSet::PluginDescriptionSet() : descriptions_(base::MakeRefCounted<PluginDescriptionList>()) {}

bool PluginDescriptionSet::Read(const std::string& folder) {
  descriptions_->Clear();
  version_.clear();
  loaded_ = false;

  // The folder is joined without a separator, so it must end in one: "/opt/x" would give
  // "/opt/xplugins.xml".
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
      // When Add refuses the item, the unique_ptr still owns it and deletes it at the end of this
      // iteration.
      description.release();  // the list owns it now
    } else {
      LOG(WARNING) << "skipping a second description of plug-in " << description->uuid;
    }
  }
  // Set even when no Plugin element was usable, so a loaded set can be empty.
  loaded_ = true;
  return true;
}

}  // namespace modhost
