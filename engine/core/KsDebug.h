#pragma once
// The engine's debug stream for reports of misuse: collect a message, and on destruction it goes out
// as one line "Debug: <text>" on standard output (UTF-8) and, with "\n" appended, to the debugger
// output hook.
//
//   KsDebug(0) << "KsGraphicsView::setScene - scene is null";

#include <string>

class KsString;

class KsDebug {
 public:
  // Receives each message with "\n" appended; null restores the default, which drops it.
  using DebuggerOutput = void (*)(const char16_t* text);
  static void setDebuggerOutput(DebuggerOutput output);

  explicit KsDebug(int level);
  ~KsDebug();
  KsDebug(const KsDebug&) = delete;
  KsDebug& operator=(const KsDebug&) = delete;

  KsDebug& operator<<(const KsString& text);
  KsDebug& operator<<(const char16_t* text);
  KsDebug& operator<<(const char* text);
  KsDebug& operator<<(int value);
  KsDebug& operator<<(unsigned value);
  KsDebug& operator<<(long value);
  KsDebug& operator<<(unsigned long value);
  KsDebug& operator<<(double value);

 private:
  int m_level;
  std::u16string m_text;
};
