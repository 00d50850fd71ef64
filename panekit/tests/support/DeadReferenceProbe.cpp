// Calls the pop and tips exports from an exit handler that runs after their managers were
// destroyed, and prints what each call did: "<call>: <exception text>" or "<call>: returned".

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>

#include "PanekitPop.h"
#include "PanekitTips.h"

namespace {

void Report(const char* call, const std::function<void()>& body) {
  try {
    body();
    std::printf("%s: returned\n", call);
  } catch (const std::exception& error) {
    std::printf("%s: %s\n", call, error.what());
  }
}

// Registered before the managers exist, so it runs after their own exit handlers.
void AfterTheManagers() {
  Report("pop_new", [] { PanekitPop::panekit_pop_new(u"{}", nullptr); });
  Report("pop_close_0", [] { PanekitPop::panekit_pop_close(0); });
  Report("tips_is_valid", [] { PanekitTips::panekit_tips_is_valid(1); });
  Report("tips_close_0", [] { PanekitTips::panekit_tips_close(0); });
  Report("tips_group_show", [] { PanekitTips::panekit_tips_group_show(u"defaultGroup"); });
  std::fflush(stdout);
}

}  // namespace

int main() {
  std::atexit(&AfterTheManagers);
  PanekitPop::panekit_pop_init(0);
  PanekitTips::panekit_tips_init(0);
  std::printf("managers made\n");
  return 0;
}
