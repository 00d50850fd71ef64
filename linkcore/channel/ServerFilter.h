#pragma once
// On every server channel: answers a client's id query with this channel's communication id.

#include "channel/filter/MessageFilter.h"

class ServerFilter : public MessageFilter {
 public:
  explicit ServerFilter(int channel_id) : channel_id_(channel_id) {}
  bool OnMessageReceived(const IPC::Message& message) override;

 private:
  ~ServerFilter() override = default;
  const int channel_id_;
};
