#include "ksutility/KsOpenUrl.h"

#include <QProcess>
#include <QUrl>

namespace KsUtility {
namespace system {

bool openUrl(const QString& url) {
  const QUrl parsed(url);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    return false;
  }
  // The URL is one argument of its own: no shell sees it.
  return QProcess::startDetached(QStringLiteral("xdg-open"), {parsed.toString(QUrl::FullyEncoded)});
}

}  // namespace system
}  // namespace KsUtility
