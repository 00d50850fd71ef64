#pragma once
// The five calls modhost makes into the inter-process library, behind one small interface so that the
// roles do not depend on how the library is bound.

namespace modhost {

// Called on the library's callback thread for every plain message; data is valid during the call only.
typedef bool (*PluginChannelListener)(void* context, int source, const void* data, unsigned size,
                                      void** replyData, unsigned* replySize);

constexpr int kServerMode = 1;
constexpr int kClientMode = 2;
constexpr int kServerCommunicationID = 10000;

class PluginChannel {
 public:
  virtual void* Connect(int mode, const char* name) = 0;
  virtual int ShutDown(void* handle) = 0;
  virtual int GetCommunicationID(void* handle) = 0;
  virtual int AddListener(void* handle, PluginChannelListener listener, void* context) = 0;
  virtual int Send(int target, const void* data, unsigned size) = 0;

 protected:
  ~PluginChannel() = default;
};

// The process's channel: the inter-process library when modhost is built with it, else one that never
// connects (so only local delivery works).
PluginChannel& ProcessPluginChannel();

}  // namespace modhost
