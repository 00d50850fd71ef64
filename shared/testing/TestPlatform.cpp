// Every test program draws on the platform its build gave it: offscreen, or the X server (xcb) for
// the programs labelled x11. CTest sets QT_QPA_PLATFORM so for each test; this sets the same before
// main (and so before any application object) when the program is started by hand, so that a whole
// run under an X server works as CTest's runs do. A QT_QPA_PLATFORM set by hand wins.
#include <cstdlib>

#ifndef KS_TEST_QPA_PLATFORM
#error "ks_gtest gives each test program its platform"
#endif

namespace {

bool ChooseTestPlatform() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (chosen != nullptr && *chosen != 0) return false;
  return setenv("QT_QPA_PLATFORM", KS_TEST_QPA_PLATFORM, 1) == 0;
}

[[maybe_unused]] const bool g_platformChosen = ChooseTestPlatform();

}  // namespace
