#pragma once
// Numbers formatted into a wide string by a printf format of as many %d.

#include <string>

std::u16string FormatWide(const char* format, int value);
std::u16string FormatWide(const char* format, int first, int second, int third, int fourth);
