#pragma once
// A resource address: the text is expanded through the alias table, then split into scheme, user,
// host, port, path, fragment and query. Texts without a scheme, or with a drive letter before the
// first ':', are file paths.
//
//   KsUrl("ksgui:icon.png")  scheme "dll", empty host, path "theme/gui/icon.png"

#include "core/KsString.h"

class KsUrl {
 public:
  KsUrl() = default;
  explicit KsUrl(const char* text);
  explicit KsUrl(const KsString& text);

  // True until a text has been parsed into the URL: also after a parse that failed (a scheme whose
  // ':' is not followed by "//").
  bool isNull() const { return m_null; }
  // scheme://user@host:port/path#fragment?query, each part with its marker only when not empty.
  KsString toString() const;

  const KsString& scheme() const { return m_scheme; }
  const KsString& user() const { return m_user; }
  const KsString& host() const { return m_host; }
  const KsString& port() const { return m_port; }
  const KsString& path() const { return m_path; }
  const KsString& fragment() const { return m_fragment; }
  const KsString& query() const { return m_query; }

 private:
  bool parse(const KsString& text);
  void parseAuthority(const KsString& authority);
  void parsePathPart(const KsString& pathPart);

  bool m_null = true;
  KsString m_scheme;
  KsString m_user;
  KsString m_host;
  KsString m_port;
  KsString m_path;
  KsString m_fragment;
  KsString m_query;
};
