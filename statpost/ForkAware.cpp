#include "ForkAware.h"

#include <pthread.h>

#include <mutex>

namespace vp::tally {

namespace {

// Both have trivial destructors, so a fork during the process's exit still finds them whole.
std::mutex g_watchMutex;  // held from the start of a fork to its end
ForkAware* g_firstWatched = nullptr;

}  // namespace

ForkAware::~ForkAware() { stopWatchingForks(); }

void ForkAware::watchForks() {
  static std::once_flag installed;
  std::call_once(installed, [] { pthread_atfork(&ForkAware::Prepare, &ForkAware::InParent, &ForkAware::InChild); });
  std::lock_guard<std::mutex> lock(g_watchMutex);
  if (m_watched) return;
  m_nextWatched = g_firstWatched;
  g_firstWatched = this;
  m_watched = true;
}

void ForkAware::stopWatchingForks() {
  std::lock_guard<std::mutex> lock(g_watchMutex);
  if (!m_watched) return;
  for (ForkAware** link = &g_firstWatched; *link != nullptr; link = &(*link)->m_nextWatched) {
    if (*link == this) {
      *link = m_nextWatched;
      break;
    }
  }
  m_watched = false;
}

void ForkAware::Prepare() {
  g_watchMutex.lock();
  for (ForkAware* object = g_firstWatched; object != nullptr; object = object->m_nextWatched) object->beforeFork();
}

void ForkAware::InParent() {
  for (ForkAware* object = g_firstWatched; object != nullptr; object = object->m_nextWatched) {
    object->afterForkInParent();
  }
  g_watchMutex.unlock();
}

void ForkAware::InChild() {
  for (ForkAware* object = g_firstWatched; object != nullptr; object = object->m_nextWatched) {
    object->afterForkInChild();
  }
  g_watchMutex.unlock();
}

}  // namespace vp::tally
