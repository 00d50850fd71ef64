// Built when modhost has no inter-process library to link: nothing connects, so a service works
// alone and only delivers events to its own plug-ins.

#include "modhost/PluginChannel.h"

namespace modhost {
namespace {

class NoPluginChannel final : public PluginChannel {
 public:
  void* Connect(int, const char*) override { return nullptr; }
  int ShutDown(void*) override { return -1; }
  int GetCommunicationID(void*) override { return -1; }
  int AddListener(void*, PluginChannelListener, void*) override { return -1; }
  int Send(int, const void*, unsigned) override { return 1; }
};

}  // namespace

PluginChannel& ProcessPluginChannel() {
  static NoPluginChannel channel;
  return channel;
}

}  // namespace modhost
