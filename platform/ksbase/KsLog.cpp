/*
 * Builds a record from each log call and hands it to the sink set by setLogSink. When no sink is
 * set, it formats the record as one line on standard error instead.
 */
#include "ksbase/KsLog.h"

#include <cstdio>
#include <mutex>

namespace ksbase {
namespace {

std::mutex& sinkMutex() {
  static std::mutex mutex;
  return mutex;
}

KsLogSink& currentSink() {
  static KsLogSink sink;
  return sink;
}

void writeToStandardError(const KsLogRecord& record) {
  const QByteArray line = QStringLiteral("[%1][%2] %3 (%4:%5)\n")
                              .arg(record.module)
                              .arg(record.level)
                              .arg(record.text, record.file)
                              .arg(record.line)
                              .toUtf8();
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

}  // namespace

void log(int level, const char* module, const char* file, int line, const QString& text) {
  KsLogRecord record;
  record.level = level;
  record.module = QString::fromUtf8(module);
  record.file = QString::fromUtf8(file);
  record.line = line;
  record.text = text;
  // The sink is copied under the lock and called after the lock is released, so a sink may itself
  // log or replace the sink without deadlock.
  KsLogSink sink;
  {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink = currentSink();
  }
  if (sink) {
    sink(record);
  } else {
    writeToStandardError(record);
  }
}

KsLogSink setLogSink(KsLogSink sink) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  KsLogSink old = std::move(currentSink());
  currentSink() = std::move(sink);
  return old;
}

}  // namespace ksbase
