#pragma once
// The object behind one service that owns its channels: a client's worker channel, or a server's
// listening channel and routing table. It hands incoming plain messages and status reports to its
// message delegate on the callback thread.

#include <string>

#include "channel/ChannelBase.h"
#include "framework/MessageBuffer.h"
#include "vpbase/RefCountedThreadSafe.h"

class ChannelHost : public base::RefCountedThreadSafe<ChannelHost> {
 public:
  class MessageDelegate {
   public:
    // Virtual slots in this order are part of the interface. Called on the callback thread.
    virtual ~MessageDelegate() = default;
    virtual void OnStatus(int code) = 0;
    virtual void OnMessage(int source_id, MessageBuffer* buffer, int tag) = 0;
  };

  class Iterator {
   public:
    virtual ~Iterator() = default;
    // Null at the end.
    virtual ChannelBase* Next() = 0;
  };

  // Virtual slots in this order are part of the interface.
  virtual bool Init(const std::string& name) = 0;
  virtual void Close() = 0;
  virtual Iterator* CreateIterator() = 0;
  virtual void DeleteIterator(Iterator* iterator) { delete iterator; }
  virtual int GetId() = 0;
  virtual std::string GetName() = 0;
  // Takes the delegate (null removes the current one).
  virtual void RegisterMessageDelegate(MessageDelegate* delegate) = 0;
  virtual bool Send(int target_id, MessageBuffer* buffer, int tag) = 0;

 protected:
  friend struct base::DefaultRefCountedThreadSafeTraits<ChannelHost>;
  virtual ~ChannelHost() = default;
};
