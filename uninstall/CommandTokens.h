#pragma once
// The command line split into tokens: separators are space, tab, line feed and "="; a double quote
// at the start of a token groups up to the next double quote. An option is present when a token
// equals it exactly, letter case included.

#include <string>
#include <string_view>
#include <vector>

using CommandTokens = std::vector<std::u16string>;

CommandTokens splitCommandLine(std::u16string_view text);
bool hasOption(const CommandTokens& tokens, std::u16string_view option);
// The token after the first token equal to `option`; `defaultValue` when the option is absent or last.
std::u16string optionValue(const CommandTokens& tokens, std::u16string_view option, std::u16string_view defaultValue);

// The text of a process's command line from its arguments, quoting an argument that is empty or
// holds a separator, so that splitting the text gives the arguments back.
std::u16string joinArguments(int count, char** arguments);
