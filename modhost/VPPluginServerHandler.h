#pragma once
// The server role's host callbacks.

#include "modhost/VPPluginHandler.h"

namespace modhost {

class VPPluginServerHandler final : public VPPluginHandler {
 public:
  int call1(_VPPInstance* instance, int value, void* data) override;
  int call2(_VPPInstance* instance, int value, void* data) override;
  int name(std::string* name) override;
};

}  // namespace modhost
