/*
 * Reports a failed check as one level-1 log line tagged "Assert", worded "(condition) text", with
 * "()" when the condition is null.
 */
#include "ksbase/KsAssert.h"

#include "ksbase/KsLog.h"

void ksAssertReport(const char* condition, const QString& text, const char* file, int line) {
  ksbase::log(1, "Assert", file, line, QStringLiteral("(%1) %2").arg(QString::fromUtf8(condition ? condition : ""), text));
}
