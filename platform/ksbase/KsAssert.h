#pragma once
// Assertion reports: a failed check that the program survives is reported as one log line with
// the module tag "Assert", the source file and the condition that failed.

#include <QString>

void ksAssertReport(const char* condition, const QString& text, const char* file, int line);
