/*
 * Formats one diagnostic line to standard error, but only while STATPOST_LOG is set, non-empty and
 * not starting with "0".
 */
#include "StatpostLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vp::tally {

void StatpostLog(const char* format, ...) {
  const char* enabled = std::getenv("STATPOST_LOG");
  if (enabled == nullptr || enabled[0] == 0 || enabled[0] == '0') return;
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  // vsnprintf cuts longer text at 1023 characters.
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  std::fprintf(stderr, "statpost: %s\n", line);
}

}  // namespace vp::tally
