/*
 * Splits a command line into tokens, finds options and their values among those tokens, and builds
 * such a line back from a process's arguments so that splitting it gives those arguments again.
 * Splitting stops at the first NUL character.
 */
#include "CommandTokens.h"

#include <algorithm>

#include "kernel/TextConversion.h"

namespace {

constexpr std::u16string_view kSeparators = u" \t\n=";

bool IsSeparator(char16_t c) { return kSeparators.find(c) != std::u16string_view::npos; }

}  // namespace

CommandTokens splitCommandLine(std::u16string_view text) {
  // When there is no NUL, find returns npos and substr keeps the whole text.
  text = text.substr(0, text.find(u'\0'));
  CommandTokens tokens;
  std::size_t pos = 0;
  for (;;) {
    while (pos < text.size() && IsSeparator(text[pos])) ++pos;
    if (pos >= text.size()) break;
    if (text[pos] == u'"') {
      // A quoted token may be empty: for "\"\"" the closing quote is at pos + 1, so the token has
      // length 0.
      const std::size_t closing = text.find(u'"', pos + 1);
      if (closing != std::u16string_view::npos) {
        tokens.emplace_back(text.substr(pos + 1, closing - pos - 1));
        pos = closing + 1;
        continue;
      }
      ++pos;  // an opening quote without its closing one is dropped
    }
    // An unquoted token runs to the next separator or the end, and a quote inside it stays a plain
    // character: a"b is one token, a"b.
    const std::size_t end = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(pos), text.end(), IsSeparator) - text.begin();
    tokens.emplace_back(text.substr(pos, end - pos));
    pos = end;
  }
  return tokens;
}

bool hasOption(const CommandTokens& tokens, std::u16string_view option) {
  return std::find(tokens.begin(), tokens.end(), option) != tokens.end();
}

std::u16string optionValue(const CommandTokens& tokens, std::u16string_view option, std::u16string_view defaultValue) {
  const auto found = std::find(tokens.begin(), tokens.end(), option);
  if (found == tokens.end() || found + 1 == tokens.end()) return std::u16string(defaultValue);
  return *(found + 1);
}

std::u16string joinArguments(int count, char** arguments) {
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    const std::u16string argument = winport::Utf8ToUtf16(arguments[i]);
    if (i > 0) text += u' ';
    // An empty argument is quoted so that it comes back as an empty token; unquoted, it would
    // vanish between two separators.
    const bool quote = argument.empty() || std::any_of(argument.begin(), argument.end(), IsSeparator);
    text += quote ? u"\"" + argument + u"\"" : argument;
  }
  return text;
}
