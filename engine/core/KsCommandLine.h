#pragma once
// A command line split into tokens at blanks, tabs, line feeds and '=', with '"' quoting a token
// that holds any of them.

#include <vector>

#include "core/KsString.h"

class KsCommandLine {
 public:
  explicit KsCommandLine(const KsString& text);

  int count() const { return static_cast<int>(m_tokens.size()); }
  KsString at(int i) const { return m_tokens[static_cast<std::size_t>(i)]; }

  // Options compare exactly, letter case included.
  bool contains(const KsString& option) const;
  int indexOf(const KsString& option) const;
  // The token after the option; the default when the option is absent or the last token.
  KsString value(const KsString& option, const KsString& defaultValue) const;

 private:
  std::vector<KsString> m_tokens;
};
