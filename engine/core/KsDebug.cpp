/*
 * Collects a message as UTF-16 through the stream operators and writes it from the destructor, so
 * each KsDebug temporary yields one line. Numbers become narrow text first and reach the message
 * through the UTF-8 operator. The debugger hook is a process-wide atomic pointer that any thread
 * may set.
 */
#include "core/KsDebug.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "core/KsString.h"
#include "kernel/TextConversion.h"

namespace {

std::atomic<KsDebug::DebuggerOutput> g_debuggerOutput {nullptr};

}  // namespace

void KsDebug::setDebuggerOutput(DebuggerOutput output) { g_debuggerOutput.store(output); }

KsDebug::KsDebug(int level) : m_level(level) {}

KsDebug::~KsDebug() {
  // Narrow output: wide output on glibc would silence later narrow output on the same stream.
  const std::string line = "Debug: " + winport::Utf16ToUtf8(m_text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  // The hook is read once per message, so a concurrent setDebuggerOutput affects only later
  // messages.
  if (DebuggerOutput output = g_debuggerOutput.load()) {
    const std::u16string copy = m_text + u"\n";
    output(copy.c_str());
  }
}

KsDebug& KsDebug::operator<<(const KsString& text) {
  m_text.append(text.data(), static_cast<std::size_t>(text.length()));
  return *this;
}

KsDebug& KsDebug::operator<<(const char16_t* text) {
  if (text != nullptr) m_text += text;
  return *this;
}

KsDebug& KsDebug::operator<<(const char* text) {
  if (text != nullptr) m_text += winport::Utf8ToUtf16(text);
  return *this;
}

// Int and unsigned widen to the long overloads, so every integer is printed by std::to_string.
KsDebug& KsDebug::operator<<(int value) { return *this << static_cast<long>(value); }

KsDebug& KsDebug::operator<<(unsigned value) { return *this << static_cast<unsigned long>(value); }

KsDebug& KsDebug::operator<<(long value) { return *this << std::to_string(value).c_str(); }

KsDebug& KsDebug::operator<<(unsigned long value) { return *this << std::to_string(value).c_str(); }

KsDebug& KsDebug::operator<<(double value) {
  char buffer[32];
  // %g keeps six significant digits: 3.14159265 prints 3.14159 and 1e20 prints 1e+20.
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return *this << static_cast<const char*>(buffer);
}
