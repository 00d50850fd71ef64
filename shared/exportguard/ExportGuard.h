#pragma once
// The guard of a library's C exports: no exception may unwind into a C caller. An exception inside
// the call (a std::bad_alloc included) is caught, told in one log line, and the export returns its
// failure value. Logging is guarded too: a log that throws (out of memory) loses its line, never the
// caller.

#include <exception>
#include <string>

namespace ks_export {

// `log` takes one line of text; `call` is the export's body.
template <typename Log, typename Call, typename Result>
Result Guarded(const char* name, Result failure, Log&& log, Call&& call) noexcept {
  try {
    return call();
  } catch (const std::exception& error) {
    try {
      log(std::string(name) + " failed: " + error.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      log(std::string(name) + " failed");
    } catch (...) {
    }
  }
  return failure;
}

}  // namespace ks_export
