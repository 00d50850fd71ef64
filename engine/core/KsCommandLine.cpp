/*
 * Splits the text into tokens once, in the constructor; the lookups then scan the tokens in order,
 * so indexOf and value use the first match.
 */
#include "core/KsCommandLine.h"

namespace {

constexpr char16_t kQuote = u'"';

bool IsSeparator(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'='; }

}  // namespace

KsCommandLine::KsCommandLine(const KsString& text) {
  const char16_t* units = text.data();
  int end = 0;
  while (end < text.length() && units[end] != 0) ++end;  // a NUL ends the text

  int at = 0;
  for (;;) {
    while (at < end && IsSeparator(units[at])) ++at;
    if (at >= end) break;
    if (units[at] == kQuote) {
      int close = at + 1;
      while (close < end && units[close] != kQuote) ++close;
      if (close < end) {
        // A quoted token keeps its separators and may be empty: "a b" in quotes gives the single
        // token a b, and two quotes give an empty token.
        m_tokens.emplace_back(units + at + 1, close - at - 1);
        at = close + 1;
        continue;
      }
      ++at;  // an unclosed quote is dropped and the rest splits as usual
      continue;
    }
    int stop = at;
    while (stop < end && !IsSeparator(units[stop])) ++stop;
    m_tokens.emplace_back(units + at, stop - at);
    // Steps past the separator that ended the token; a position past the end stops the loop at the
    // next check.
    at = stop + 1;
  }
}

bool KsCommandLine::contains(const KsString& option) const { return indexOf(option) >= 0; }

int KsCommandLine::indexOf(const KsString& option) const {
  for (std::size_t i = 0; i < m_tokens.size(); ++i) {
    if (m_tokens[i] == option) return static_cast<int>(i);
  }
  return -1;
}

KsString KsCommandLine::value(const KsString& option, const KsString& defaultValue) const {
  const int index = indexOf(option);
  // With tokens -size 10, value("-size") gives "10"; since '=' also separates, -size=10 gives the
  // same, and a trailing -size gives the default.
  if (index < 0 || index + 1 >= count()) return defaultValue;
  return m_tokens[static_cast<std::size_t>(index) + 1];
}
