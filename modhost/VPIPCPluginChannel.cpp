// The process's channel over the inter-process library: modhost links against it, so it does not
// load without it.

#include "modhost/PluginChannel.h"

extern "C" {
typedef bool (*VPIPC_MessageCallback)(void* context, int source, const void* data, unsigned size, void** replyData,
                                      unsigned* replySize);
void* VPIPC_Connect(int mode, const char* name);
int VPIPC_ShutDown(void* handle);
int VPIPC_GetCommunicationID(void* handle);
int VPIPC_AddListener(void* handle, VPIPC_MessageCallback listener, void* context);
int VPIPC_Send(int target, const void* data, unsigned size);
}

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
