#pragma once
// One loaded plug-in: the host's copy of its entry table and the handle its entries receive. Lives
// on the plug-in thread from the load of all plug-ins until they are unloaded.

#include <string>

#include "modhost/PluginContract.h"
#include "modhost/PluginDescription.h"
#include "vpbase/RefCountedThreadSafe.h"

namespace modhost {

class PluginInstance : public base::RefCountedThreadSafe<PluginInstance> {
 public:
  // description is owned by the service's description set, which outlives every instance.
  PluginInstance(const PluginEntryPoints& entries, HostFunctions* host, const PluginDescription* description,
                 void* handler);

  const std::string& id() const { return description_->id(); }
  const PluginDescription& description() const { return *description_; }
  _VPPInstance* handle() { return &instance_; }

  void Start();
  void Stop();
  void InitDui(int value);
  void SetIntValue(int key, int value);
  void OnEvent(int eventId, unsigned wparam, unsigned lparam);

 private:
  friend struct base::DefaultRefCountedThreadSafeTraits<PluginInstance>;
  ~PluginInstance() = default;

  PluginEntryPoints entries_;  // the host's copy: a NULL entry is never called
  HostFunctions* host_;
  const PluginDescription* description_;
  _VPPInstance instance_ {};
};

}  // namespace modhost
