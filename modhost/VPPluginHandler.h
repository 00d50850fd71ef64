#pragma once
// The role's side of the host callbacks: what a plug-in reaches through HostFunctions. One per
// service, owned by it; plug-ins see it as the ndata of their instance handle.

#include <cstdint>
#include <string>

#include "modhost/PluginContract.h"

namespace modhost {

class VPPluginHandler {
 public:
  // The slot order is part of the interface.
  virtual ~VPPluginHandler() = default;
  virtual int call1(_VPPInstance* instance, int value, void* data) = 0;
  virtual int call2(_VPPInstance* instance, int value, void* data) = 0;
  virtual int name(std::string* name) = 0;

  void SetCallbacks(PluginHostCallback a, PluginHostCallback b) {
    callbackA_ = a;
    callbackB_ = b;
  }

 protected:
  std::uint32_t size_ { sizeof(std::uint32_t) + 2 * sizeof(PluginHostCallback) };
  PluginHostCallback callbackA_ { nullptr };
  PluginHostCallback callbackB_ { nullptr };
};

// The answers of HostFunctions when there is no instance or no handler to ask.
constexpr int kCall1Unanswered = 25;
constexpr int kCall2Unanswered = 5;

}  // namespace modhost
