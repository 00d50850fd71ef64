#pragma once
// A command that runs beside a test while the test goes on pumping its messages.

#include <string>
#include <vector>

namespace webpane_testing {

// Runs the command to its end while pumping messages; true when it ended with 0.
bool RunWhilePumping(const std::vector<std::string>& arguments);

}  // namespace webpane_testing
