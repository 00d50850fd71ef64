/*
 * Writes each test page as a small UTF-8 HTML file under the home folder and returns its file URL;
 * a page counts as loaded once any recorded DocumentComplete line ends with the given text.
 */
#include "support/WebPages.h"

#include <fstream>

#include "kernel/TextConversion.h"
#include "testing/WaitUntil.h"

namespace panekit_testing {

std::u16string WritePage(const ks_testing::TempHome& home, const std::string& name, const std::string& body,
                         const std::string& script) {
  const std::filesystem::path file = home.path() / name;
  std::ofstream(file, std::ios::binary) << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>" << script
                                        << "</script></head><body>" << body << "</body></html>";
  return winport::Utf8ToUtf16("file://" + file.string());
}

bool WaitForDocument(const webpane_testing::RecordingBrowserEvents& events, const std::string& ending) {
  return ks_testing::WaitUntil([&] {
    for (const std::string& line : events.linesOf({"DocumentComplete"})) {
      // Compares only the line's tail; a line shorter than ending cannot match.
      if (line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0) {
        return true;
      }
    }
    return false;
  });
}

int CountEvents(const webpane_testing::RecordingBrowserEvents& events, const std::string& name) {
  return static_cast<int>(events.linesOf({name}).size());
}

}  // namespace panekit_testing
