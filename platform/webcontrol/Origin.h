#pragma once
// The origin of a document or URL: scheme, host and port (the scheme's default when none is
// written). Every file: URL is one origin; schemes without hosts of their own (about:, data:,
// javascript:, blob:) have no origin and equal nothing.

#include <QString>
#include <QUrl>

namespace webcontrol {

class Origin {
 public:
  Origin() = default;
  static Origin Of(const QUrl& url);

  bool isValid() const { return !m_scheme.isEmpty(); }
  QString toString() const;

  friend bool operator==(const Origin& a, const Origin& b) {
    return a.isValid() && b.isValid() && a.m_scheme == b.m_scheme && a.m_host == b.m_host && a.m_port == b.m_port;
  }
  friend bool operator!=(const Origin& a, const Origin& b) { return !(a == b); }

 private:
  QString m_scheme;
  QString m_host;
  int m_port = -1;
};

}  // namespace webcontrol
