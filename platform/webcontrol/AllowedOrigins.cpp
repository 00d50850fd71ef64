#include "AllowedOrigins.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QUrl>

namespace webcontrol {

QString AllowedOrigins::FilePath() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/webpane/allowed-origins");
}

AllowedOrigins AllowedOrigins::Load() {
  AllowedOrigins allowed;
  QFile file(FilePath());
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return allowed;
  QTextStream lines(&file);
  lines.setCodec("UTF-8");
  while (!lines.atEnd()) {
    const QString line = lines.readLine().trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const Origin origin = Origin::Of(QUrl(line));
    if (origin.isValid()) allowed.m_origins.append(origin);
  }
  return allowed;
}

bool AllowedOrigins::contains(const Origin& origin) const { return m_origins.contains(origin); }

}  // namespace webcontrol
