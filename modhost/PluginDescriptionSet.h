#pragma once
// The plug-ins that "plugins.xml" in the plug-in folder lists. Read once per service, on the plug-in
// thread; a set that failed to read stays empty and is tried again by the next service.

#include <string>

#include "modhost/LockedRefList.h"
#include "modhost/PluginDescription.h"

namespace modhost {

using PluginDescriptionList = LockedRefList<PluginDescription, OwnedListItem<PluginDescription>>;

class PluginDescriptionSet {
 public:
  PluginDescriptionSet();

  // folder ends with a separator. False for a missing or malformed file or one without a root.
  bool Read(const std::string& folder);

  bool loaded() const { return loaded_; }
  const std::string& version() const { return version_; }
  PluginDescriptionList* descriptions() const { return descriptions_.get(); }

 private:
  base::scoped_refptr<PluginDescriptionList> descriptions_;
  std::string version_;
  bool loaded_ { false };
};

}  // namespace modhost
