#pragma once
// The messages a host's worker filter reads for the listeners: handed from the I/O thread to the
// callback thread in batches, one task per burst (see DeliveryBatch), and delivered there to the
// host's message delegate in order. Each stays held in the filter that read it until the listeners
// have had it (see BoundedReadFilter), so that slow listeners stop that channel's reading.
//
// Threads: Push on the I/O thread; DeliverTo on the callback thread.

#include <utility>
#include <vector>

#include "channel/ChannelHost.h"
#include "channel/DeliveryBatch.h"
#include "channel/filter/BoundedReadFilter.h"
#include "vpbase/HandOffQueue.h"

class ListenerDeliveries {
 public:
  // `post` posts the task that calls DeliverTo and answers whether it could (see base::HandOffQueue).
  template <typename Post>
  void Push(int source_id, int tag, std::vector<char> data, base::scoped_refptr<BoundedReadFilter> from, Post&& post) {
    queue_.Push(Batch::Incoming { Delivery { source_id, tag, std::move(from) }, std::move(data) },
                std::forward<Post>(post));
  }

  // Every message pushed by then; without a delegate they are dropped.
  void DeliverTo(ChannelHost::MessageDelegate* delegate);

 private:
  struct Delivery {
    int source_id;
    int tag;
    base::scoped_refptr<BoundedReadFilter> from;
  };
  using Batch = DeliveryBatch<Delivery>;

  base::HandOffQueue<Batch::Incoming, Batch> queue_;
  Batch delivering_;  // callback thread
};
