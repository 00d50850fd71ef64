#pragma once
// The process command line as one UTF-16 text, the way a Windows program reads it.

#include <string>
#include <vector>

#include "base/WinTypes.h"

// The program path and its arguments joined by blanks. Built once, on first call, from
// /proc/self/cmdline, so it works during static initialisation too. The text lives for the process.
LPWSTR GetCommandLineW();

namespace winport {

// Joins arguments so that the engine's tokenizer (separators blank, tab, line feed and '=', quote '"',
// no escapes) gives each one back as one token. An option written -name=value stays two tokens,
// name and value, with the value quoted when it needs it. An argument that holds both a quote and
// a separator cannot be written for that tokenizer and comes back split.
std::u16string JoinCommandLine(const std::vector<std::string>& arguments);

// The tokens JoinCommandLine means the tokenizer to give back for the arguments: each argument
// whole, an option written -name=value as name and value. Where the tokenizer's tokens of the
// joined line differ from these, the line does not carry the arguments faithfully.
std::vector<std::string> IntendedTokens(const std::vector<std::string>& arguments);

// The process's real arguments, the program path first, as bytes (from /proc/self/cmdline).
std::vector<std::string> ProcessArguments();

}  // namespace winport
