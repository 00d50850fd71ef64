#include "AllowedOrigins.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QUrl>

namespace webcontrol {

namespace {

// A "#" that opens the line or follows a blank starts a comment; one inside a word (a URL's
// fragment) does not.
QString WithoutComment(const QString& line) {
  for (int i = 0; i < line.size(); ++i) {
    if (line.at(i) == QLatin1Char('#') && (i == 0 || line.at(i - 1).isSpace())) return line.left(i);
  }
  return line;
}

}  // namespace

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
    const QString line = WithoutComment(lines.readLine()).trimmed();
    if (line.isEmpty()) continue;
    const Origin origin = Origin::Of(QUrl(line));
    if (origin.isValid()) allowed.m_origins.append(origin);
  }
  return allowed;
}

bool AllowedOrigins::contains(const Origin& origin) const { return m_origins.contains(origin); }

}  // namespace webcontrol
