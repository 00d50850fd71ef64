/*
 * Implements Sleep and the tick counts with the standard thread library and CLOCK_MONOTONIC, so
 * wall-clock changes never move the ticks.
 */
#include "kernel/Time.h"

#include <time.h>

#include <chrono>
#include <thread>

void Sleep(DWORD milliseconds) {
  if (milliseconds == INFINITE) {
    // This never returns; it sleeps one day at a time.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  if (milliseconds == 0) {
    std::this_thread::yield();  // gives up the rest of the time slice, as on Windows
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ULONGLONG GetTickCount64() {
  timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec) / 1000000u;
}

// Keeps the low 32 bits of the 64-bit count.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }
