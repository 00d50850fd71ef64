/*
 * Each override below writes one fixed line to debug stream level 0 through ReportNotImplemented,
 * then answers as a failure: false from open, seek and atEnd, and zero from pos, size, read and
 * write. close only writes the line.
 */
#include "resource/KsResourceFileEngine.h"

#include "core/KsDebug.h"

namespace {

// The text ends in a space, and the tests compare it exactly.
void ReportNotImplemented() { KsDebug(0) << "KsResourceFileEngine Not implemented "; }

}  // namespace

bool KsResourceFileEngine::atEnd() const {
  ReportNotImplemented();
  return false;
}

int64_t KsResourceFileEngine::pos() const {
  ReportNotImplemented();
  return 0;
}

int64_t KsResourceFileEngine::size() const {
  ReportNotImplemented();
  return 0;
}

bool KsResourceFileEngine::open(int) {
  ReportNotImplemented();
  return false;
}

bool KsResourceFileEngine::seek(int64_t) {
  ReportNotImplemented();
  return false;
}

int64_t KsResourceFileEngine::read(void*, int64_t) {
  ReportNotImplemented();
  return 0;
}

int64_t KsResourceFileEngine::write(const void*, int64_t) {
  ReportNotImplemented();
  return 0;
}

void KsResourceFileEngine::close() { ReportNotImplemented(); }
