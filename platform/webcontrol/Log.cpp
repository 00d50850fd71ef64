/*
 * Writes each log line as an unquoted Qt warning with the webcontrol prefix.
 */
#include "Log.h"

#include <QDebug>

namespace webcontrol {

void Log(const QString& text) { qWarning().noquote() << "webcontrol:" << text; }

}  // namespace webcontrol
