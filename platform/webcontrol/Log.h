#pragma once
// The control's log: one line per event worth knowing (a refused window.external call, a control
// made on the wrong thread), as a Qt warning "webcontrol: <text>".

#include <QString>

namespace webcontrol {

void Log(const QString& text);

}  // namespace webcontrol
