/*
 * Routes KsDebug output into one file-level list shared by all instances. The constructor empties
 * the list and installs the hook, and the destructor removes it.
 */
#include "support/DebugCapture.h"

#include "core/KsDebug.h"
#include "kernel/TextConversion.h"

namespace engine_testing {

namespace {

std::vector<std::string> g_lines;

void Capture(const char16_t* text) {
  std::string line = winport::Utf16ToUtf8(text);
  // Drops one trailing newline only, so an empty message still adds an empty line.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  g_lines.push_back(line);
}

}  // namespace

DebugCapture::DebugCapture() {
  g_lines.clear();
  KsDebug::setDebuggerOutput(&Capture);
}

DebugCapture::~DebugCapture() { KsDebug::setDebuggerOutput(nullptr); }

std::vector<std::string> DebugCapture::lines() const { return g_lines; }

}  // namespace engine_testing
