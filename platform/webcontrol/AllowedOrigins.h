#pragma once
// The origins a user allows to reach the host through window.external besides the one the host
// navigated to: one per line in $XDG_CONFIG_HOME/webpane/allowed-origins (else
// ~/.config/webpane/allowed-origins), written as "scheme://host[:port]" or "file://". A "#" at the
// start of a line or after blanks starts a comment; blank lines are skipped. A missing file allows
// nothing more.

#include <QString>
#include <QVector>

#include "Origin.h"

namespace webcontrol {

class AllowedOrigins {
 public:
  // Reads the file anew.
  static AllowedOrigins Load();
  static QString FilePath();

  bool contains(const Origin& origin) const;

 private:
  QVector<Origin> m_origins;
};

}  // namespace webcontrol
