#pragma once
// The client role's host callbacks.

#include "modhost/VPPluginHandler.h"

namespace modhost {

class VPPluginClientHandler final : public VPPluginHandler {
 public:
  int call1(_VPPInstance* instance, int value, void* data) override;
  int call2(_VPPInstance* instance, int value, void* data) override;
  int name(std::string* name) override;
};

}  // namespace modhost
