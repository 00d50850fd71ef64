// Leaves engine objects alive past the engine's own singletons: a static object that holds a
// guarded pointer, a running timer and animation, a watched pointer and a connected signal is
// destroyed after the at-exit destroyers of the registries, the timer service and the animation
// timer have run. The process must end with status 0 and without a sanitizer report. Prints "ready"
// once everything is set up.

#include <cstdio>

#include "animation/KsAbstractAnimation.h"
#include "core/KsDeferredWorkService.h"
#include "core/KsGuardedPtr.h"
#include "core/KsSignal.h"
#include "core/KsTimer.h"
#include "core/KsWatcherRegistry.h"
#include "support/StandInClasses.h"

namespace {

class EndlessAnimation : public KsAbstractAnimation {
 protected:
  void updateCurrentTime(int) override {}
};

class Survivor : public KsTrackable {
 public:
  void onTimeout() {}

  KsTimer* timer = nullptr;
  KsGuardedPtr item;
  KsObject* watched = nullptr;
  engine_testing::StandInItem* ownedItem = nullptr;
  EndlessAnimation* animation = nullptr;

  ~Survivor() override {
    if (KsWatcherRegistry* watchers = KsWatcherRegistry::existing()) watchers->unwatch(&watched);
    delete animation;  // a running animation whose animation timer is gone
    delete timer;  // stops a timer whose service is gone
    delete ownedItem;  // tells a guard registry that is gone
    delete watched;
  }
};

Survivor g_survivor;

}  // namespace

int main() {
  g_survivor.timer = new KsTimer();
  g_survivor.timer->timeout.connect(&g_survivor, &Survivor::onTimeout);
  g_survivor.timer->start(16);
  g_survivor.ownedItem = new engine_testing::StandInItem();
  g_survivor.item = KsGuardedPtr(g_survivor.ownedItem);
  g_survivor.watched = new KsObject();
  KsWatcherRegistry::instance()->watch(&g_survivor.watched);
  g_survivor.animation = new EndlessAnimation();
  g_survivor.animation->setDuration(100);
  g_survivor.animation->setLoopCount(-1);
  g_survivor.animation->start();
  deleteLater(new engine_testing::StandInItem());
  std::printf("ready\n");
  return 0;
}
