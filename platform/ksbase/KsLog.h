#pragma once
// Logging of the add-on framework: every line carries its level, its module tag and the source
// file it came from. The host (or a test) may take the lines over with a sink of its own.

#include <QString>

#include <functional>

namespace ksbase {

struct KsLogRecord {
  int level { 0 };
  QString module;
  QString file;
  int line { 0 };
  QString text;
};

using KsLogSink = std::function<void(const KsLogRecord&)>;

void log(int level, const char* module, const char* file, int line, const QString& text);

// Replaces the sink (null restores the default, which writes to standard error); returns the old one.
KsLogSink setLogSink(KsLogSink sink);

}  // namespace ksbase
