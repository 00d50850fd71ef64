/*
 * Starts a command as a child process, without capturing its output, and pumps this thread's
 * messages until the child exits. The result is true only for exit code 0. Empty arguments, a
 * std::runtime_error while starting or waiting, or the pump's 30 s limit passing all give false.
 */
#include "support/Command.h"

#include <chrono>
#include <optional>
#include <stdexcept>

#include "support/MessagePump.h"
#include "testing/ChildProcess.h"

namespace webpane_testing {

bool RunWhilePumping(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  ks_testing::ChildProcess::Options options;
  options.captureOutput = false;
  try {
    ks_testing::ChildProcess command(arguments.front(), {arguments.begin() + 1, arguments.end()}, options);
    std::optional<ks_testing::ChildProcess::Exit> exit;
    PumpMessagesUntil([&] {
      // A zero wait polls the child without blocking the pump.
      exit = command.wait(std::chrono::milliseconds(0));
      return exit.has_value();
    });
    // exit is still empty when the pump's limit passed before the child ended.
    return exit && exit->code() == 0;
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace webpane_testing
