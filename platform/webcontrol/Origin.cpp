/*
 * Builds an Origin from a URL and prints it. Schemes are lowercased, file: URLs keep only their
 * scheme, and URLs without a host keep nothing and stay invalid.
 */
#include "Origin.h"

namespace webcontrol {

namespace {

int DefaultPort(const QString& scheme) {
  if (scheme == QLatin1String("http")) return 80;
  if (scheme == QLatin1String("https")) return 443;
  if (scheme == QLatin1String("ftp")) return 21;
  return -1;
}

}  // namespace

Origin Origin::Of(const QUrl& url) {
  Origin origin;
  if (!url.isValid()) return origin;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("file")) {
    origin.m_scheme = scheme;
    return origin;
  }
  if (url.host().isEmpty()) return origin;
  origin.m_scheme = scheme;
  origin.m_host = url.host().toLower();
  origin.m_port = url.port(DefaultPort(scheme));
  return origin;
}

QString Origin::toString() const {
  if (!isValid()) return QStringLiteral("(none)");
  if (m_scheme == QLatin1String("file")) return QStringLiteral("file://");
  QString text = m_scheme + QStringLiteral("://") + m_host;
  if (m_port >= 0) text += QLatin1Char(':') + QString::number(m_port);
  return text;
}

}  // namespace webcontrol
