#include "core/KsDeferredWorkService.h"

#include <utility>

#include "core/KsDebug.h"

namespace {

constexpr int kTickMilliseconds = 16;

}  // namespace

void KsDeferredWorkService::start() {
  GuardRegistry::instance();
  instance();
}

void KsDeferredWorkService::stop() {
  KsDeferredWorkService* service = existing();
  if (service == nullptr) return;
  service->m_timer.stop();
  // An object that schedules another on every deletion would keep shut-down busy for good.
  for (int round = 0; service->hasPending(); ++round) {
    if (round == kMaxShutDownRounds) {
      KsDebug(0) << "KsDeferredWorkService::stop - objects still pending after " << kMaxShutDownRounds
                 << " rounds are left alone";
      break;
    }
    service->flush();
  }
  service->m_timer.stop();
}

KsDeferredWorkService::KsDeferredWorkService() {
  m_timer.timeout.connect(this, &KsDeferredWorkService::flush);
  // The first tick finds nothing and stops the timer again.
  m_timer.start(0);
}

KsDeferredWorkService::~KsDeferredWorkService() {
  if (hasPending()) flush();
  m_timer.timeout.disconnectAll();
  m_timer.stop();
}

void KsDeferredWorkService::deleteLater(KsRttiObject* object) {
  if (object == nullptr) return;
  m_pending.edit().emplace_back(object);
  if (!m_timer.isActive()) m_timer.start(kTickMilliseconds);
}

void KsDeferredWorkService::flush() {
  const std::vector<KsGuardedPtr> batch = std::exchange(m_pending.edit(), {});
  for (const KsGuardedPtr& pointer : batch) {
    // The same object handed in twice reads null the second time.
    if (KsRttiObject* object = pointer.get()) delete object;
  }
  if (m_pending->empty()) m_timer.stop();
}

void deleteLater(KsRttiObject* object) {
  if (KsDeferredWorkService* service = KsDeferredWorkService::instance()) service->deleteLater(object);
}
