#pragma once
// Every line the add-on framework logs carries the module tag "Addon" and its source file, and is
// one line: much of what it logs comes from scripts (their texts, the names they give objects,
// their errors), and a line break in it could start a line that looks like the framework's own.

#include "ksbase/KsLog.h"

#include <QString>

namespace KsAddonLog {

// The text with its line breaks written out as \n, \r, or \u and the code.
inline QString oneLine(const QString& text) {
  QString line;
  line.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '\n': line += QLatin1String("\\n"); break;
      case '\r': line += QLatin1String("\\r"); break;
      case 0x0B:
      case 0x0C:
      case 0x85:
      case 0x2028:
      case 0x2029: line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')); break;
      default: line += c;
    }
  }
  return line;
}

}  // namespace KsAddonLog

#define ADDON_LOG(level, text) ::ksbase::log((level), "Addon", __FILE__, __LINE__, ::KsAddonLog::oneLine(text))

// A text of several lines, each of which the caller made with oneLine.
#define ADDON_LOG_LINES(level, text) ::ksbase::log((level), "Addon", __FILE__, __LINE__, (text))
