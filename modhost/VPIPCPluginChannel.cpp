// The process's channel over the inter-process library: modhost links against it, so it does not
// load without it.

#include "modhost/PluginChannel.h"

#include "VPIPC.h"


namespace modhost {
namespace {

class VPIPCPluginChannel final : public PluginChannel {
 public:
  void* Connect(int mode, const char* name) override { return VPIPC_Connect(mode, name); }
  int ShutDown(void* handle) override { return VPIPC_ShutDown(handle); }
  int GetCommunicationID(void* handle) override { return VPIPC_GetCommunicationID(handle); }
  int AddListener(void* handle, PluginChannelListener listener, void* context) override {
    return VPIPC_AddListener(handle, listener, context);
  }
  int Send(int target, const void* data, unsigned size) override { return VPIPC_Send(target, data, size); }
};

}  // namespace

PluginChannel& ProcessPluginChannel() {
  static VPIPCPluginChannel channel;
  return channel;
}

}  // namespace modhost
