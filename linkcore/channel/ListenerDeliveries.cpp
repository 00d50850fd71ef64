/*
 * Drains, on the callback thread, what the I/O thread queued. Each message goes to the delegate if
 * there is one, and its weight is always released in the filter that read it.
 */
#include "channel/ListenerDeliveries.h"

#include "channel/WaitSettings.h"

void ListenerDeliveries::DeliverTo(ChannelHost::MessageDelegate* delegate) {
  queue_.Take(&delivering_);
  for (Batch::Item& item : delivering_.items()) {
    if (delegate) {
      auto buffer = delivering_.TakeBuffer(item);
      delegate->OnMessage(item.info.source_id, buffer.get(), item.info.tag);
    }
    item.info.from->Delivered(WaitSettings::MessageWeight(item.size));
  }
  delivering_.clear();
}
