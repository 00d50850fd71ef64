#pragma once
// Pages for the web window tests, written into a fresh home folder (which also keeps webpane's
// settings out of the user's), and waits for what a browser reports.

#include <string>
#include <vector>

#include "support/RecordingBrowserEvents.h"
#include "testing/TempHome.h"

namespace panekit_testing {

// The page "name" with the body and script given; its URL (file://).
std::u16string WritePage(const ks_testing::TempHome& home, const std::string& name, const std::string& body,
                         const std::string& script = "");
// Waits until the sink has recorded a DocumentComplete for a URL ending with `ending`.
bool WaitForDocument(const webpane_testing::RecordingBrowserEvents& events, const std::string& ending);
// The recorded events of one name.
int CountEvents(const webpane_testing::RecordingBrowserEvents& events, const std::string& name);

}  // namespace panekit_testing
