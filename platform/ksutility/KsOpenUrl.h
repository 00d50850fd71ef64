#pragma once
// Opening web pages in the user's browser.

#include <QString>

namespace KsUtility {
namespace system {

// Hands an http or https URL with a host to the desktop's opener (xdg-open, found on PATH), as a
// process of its own; any other URL is refused. True when the opener started.
bool openUrl(const QString& url);

}  // namespace system
}  // namespace KsUtility
