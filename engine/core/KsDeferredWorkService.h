#pragma once
// Deferred deletion: an object handed to deleteLater is deleted at the next tick of the message
// loop, not inside the call that asked for it (a window or item must not die while its own handler
// runs). Objects destroyed meanwhile are skipped. Lives on the user-interface thread; the
// application object starts and stops it.

#include <vector>

#include "core/KsGuardedPtr.h"
#include "core/KsSharedHolder.h"
#include "core/KsSingleton.h"
#include "core/KsTimer.h"
#include "core/KsTrackable.h"

class KsDeferredWorkService : public KsTrackable {
 public:
  // Shut-down gives up after this many rounds of deletions that schedule further deletions.
  static constexpr int kMaxShutDownRounds = 1000;

  static KsDeferredWorkService* instance() { return KsSingleton<KsDeferredWorkService>::instance(); }
  static KsDeferredWorkService* existing() { return KsSingleton<KsDeferredWorkService>::existing(); }
  // Called by the application object on construction and destruction.
  static void start();
  static void stop();

  KsDeferredWorkService();
  ~KsDeferredWorkService() override;

  void deleteLater(KsRttiObject* object);
  // Deletes every pending object that is still alive, in the order they were handed in. Objects
  // scheduled meanwhile wait for the next tick.
  void flush();
  bool hasPending() const { return !m_pending->empty(); }
  const KsTimer& timer() const { return m_timer; }

 private:
  KsSharedHolder<std::vector<KsGuardedPtr>> m_pending;
  KsTimer m_timer;
};

// Hands the object to the deferred-work service; nothing once the service is gone at exit.
void deleteLater(KsRttiObject* object);
