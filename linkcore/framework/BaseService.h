#pragma once
// One named connection of the process, the server of that name or a client of it; the exports hand
// it out as their handle. Its implementation lives on the library's threads: it holds the channel
// host and fans incoming messages and status reports out to the registered callbacks.
//
// Threads: Init and Shutdown block their caller while the control thread (0) works; the callback
// lists are changed and run on the callback thread (3) only.

#include <string>
#include <vector>

#include "VPIPC.h"
#include "channel/ChannelHost.h"
#include "framework/MessageBuffer.h"
#include "vpbase/Callback.h"
#include "vpbase/RefCountedThreadSafe.h"

class BaseService : public base::RefCountedThreadSafe<BaseService> {
 public:
  class ServiceImpl;

  explicit BaseService(int mode);

  // Blocks up to 10 s for a client, without limit for a server.
  bool Init(const std::string& name);
  void Shutdown();
  // Closes the channels on the control thread, which stops after: the library is stopping under
  // the open service, and the names its channels hold must not stay taken. What is left goes when
  // the last reference does.
  void ReleaseChannels();
  void RegisterStatusCallback(VPIPC_StatusCallback callback, void* context);
  void AddMessageCallback(VPIPC_MessageCallback callback, void* context);
  void RemoveMessageCallback(VPIPC_MessageCallback callback);
  // Any thread: the message leaves for the control thread, with those sent just before it.
  void SendAsync(int target_id, base::scoped_refptr<MessageBuffer> buffer);

  int mode() const { return mode_; }
  int id() const { return id_; }
  const std::string& name() const { return name_; }

 private:
  friend struct base::DefaultRefCountedThreadSafeTraits<BaseService>;
  ~BaseService();

  const int mode_;
  int id_ = -1;
  std::string name_;
  base::scoped_refptr<ServiceImpl> impl_;
};
