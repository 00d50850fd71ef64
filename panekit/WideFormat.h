#pragma once
// A number formatted into a wide string by a printf format of one %d.

#include <string>

std::u16string FormatWide(const char* format, int value);
