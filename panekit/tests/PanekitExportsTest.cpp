// libpanekit.so exports exactly its documented names and needs vpuifrm, not webpane.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "PanekitEntry.h"
#include "base/ErrorCodes.h"
#include "testing/BuildPaths.h"

namespace {

// Runs a shell command through popen and gathers everything it prints, 4096 bytes per fgets read.
// If popen fails, the result is an empty string, and the tests below then fail on their
// comparisons instead of crashing.
std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // pclose waits for the command to end; its exit status is ignored, so only the printed text
  // counts.
  pclose(pipe);
  return output;
}

std::string Library() { return (ks_testing::LibDir() / "libpanekit.so").string(); }

// The exported names without their parameter lists: "PanekitWnd::setShowTick".
std::set<std::string> ExportedNames() {
  std::set<std::string> names;
  // nm -D reads the dynamic symbol table and -C demangles it. --defined-only drops the symbols the
  // library imports, so only its own exports are listed, each line as "address type name".
  const std::string output = RunCommand("nm -DC --defined-only " + Library());
  std::size_t start = 0;
  while (start < output.size()) {
    // A last line with no newline gives npos here. substr then takes the rest of the text, and
    // start jumps to the end, which stops the loop.
    const std::size_t end = output.find('\n', start);
    const std::string line = output.substr(start, end - start);
    start = end == std::string::npos ? output.size() : end + 1;
    // The name starts after the second space, the one after the type letter. For "0000000000012340
    // T PanekitWnd::setShowTick(int)" the spaces sit at 16 and 18, so the symbol is
    // "PanekitWnd::setShowTick(int)". A line with no space gives npos + 1 == 0 and then npos, so
    // it is skipped.
    const std::size_t third = line.find(' ', line.find(' ') + 1);
    if (third == std::string::npos) continue;
    const std::string symbol = line.substr(third + 1);
    // Cutting at '(' drops the parameters. A name without '(' is kept whole, because substr with
    // npos takes everything. Overloads and the several constructor or destructor symbols that
    // demangle alike become one set entry.
    names.insert(symbol.substr(0, symbol.find('(')));
  }
  return names;
}

}  // namespace

TEST(PanekitExports, ExactlyTheDocumentedNames) {
  const std::set<std::string> expected {
      "DllCanUnloadNow",
      "DllGetClassObject",
      "PanekitAppWnd::PanekitAppWnd",
      "PanekitAppWnd::~PanekitAppWnd",
      "PanekitAppWnd::setVPDUIXmlId",
      "PanekitAppWnd::createWindow",
      "PanekitAppWnd::doModal",
      "PanekitAppWnd::setTitle",
      "PanekitAppWnd::getTitle",
      "PanekitAppWnd::getHeadHeight",
      "PanekitAppWnd::setWndBody",
      "PanekitAppWnd::modifyWtlStyle",
      "PanekitAppWnd::checkWtlStyle",
      "PanekitAppWnd::setWtlIcon",
      "PanekitAppWnd::msgBox",
      "PanekitWebWnd::PanekitWebWnd",
      "PanekitWebWnd::~PanekitWebWnd",
      "PanekitWebWnd::createWindow",
      "PanekitWebWnd::destroyWindow",
      "PanekitWebWnd::navigate",
      "PanekitWebWnd::refresh",
      "PanekitWebWnd::setExternal",
      "PanekitWebWnd::execScriptString",
      "PanekitWebWnd::callScriptFuntion",
      "PanekitWebWnd::SetWebEventSink",
      "PanekitWebWnd::ForwardMsg",
      "PanekitWebWnd::modifyWebPageUIState",
      "PanekitWebWnd::setWebPageTipsVisible",
      "PanekitMultiWebWnd::PanekitMultiWebWnd",
      "PanekitMultiWebWnd::~PanekitMultiWebWnd",
      "PanekitMultiWebWnd::createWindow",
      "PanekitMultiWebWnd::destroyWindow",
      "PanekitMultiWebWnd::appendWebPage",
      "PanekitMultiWebWnd::countWebPage",
      "PanekitMultiWebWnd::selectedWebPageId",
      "PanekitMultiWebWnd::selectWebPage",
      "PanekitMultiWebWnd::existWebPage",
      "PanekitMultiWebWnd::navigate",
      "PanekitMultiWebWnd::SetWebPageTitle",
      "PanekitMultiWebWnd::callScriptFuntion",
      "PanekitMultiWebWnd::SetWebEventSink",
      "PanekitMultiWebWnd::ForwardMsg",
      "PanekitMultiWebWnd::execScriptString",
      "PanekitWnd::PanekitWnd",
      "PanekitWnd::~PanekitWnd",
      "PanekitWnd::setShowTick",
      "PanekitMaskWnd::PanekitMaskWnd",
      "PanekitMaskWnd::~PanekitMaskWnd",
      "PanekitMaskWnd::createWindow",
      "PanekitMaskWnd::UpdateWnd",
      "PanekitMessageBox::PanekitMessageBox",
      "PanekitMessageBox::~PanekitMessageBox",
      "PanekitMessageBox::VPMessageBox",
      "PanekitMessageBox::setMessageBoxText",
      "PanekitMessageBox::setMessageBoxImage",
      "PanekitMessageBox::setMessageBoxTitle",
      "PanekitMessageBox::setMessageBoxTitleIcon",
      "PanekitMessageBox::setMessageBoxType",
      "PanekitMessageBox::show",
      "PanekitMessageBox::destoryAllMessageBox",
  };
  // A set silently drops a repeated literal, so the count makes sure all 60 names in the list are
  // distinct.
  EXPECT_EQ(expected.size(), 60u);
  // Set equality fails on any missing export and on any extra one.
  EXPECT_EQ(ExportedNames(), expected);
}

TEST(PanekitExports, NeedsVpuifrmButLoadsWebpaneOnlyWhenAsked) {
  // In readelf -d output, each NEEDED library appears in brackets, as "[libvpuifrm.so]".
  const std::string dynamic = RunCommand("readelf -d " + Library());
  EXPECT_NE(dynamic.find("[libvpuifrm.so]"), std::string::npos);
  // No mention of libwebpane at all, so it is not a link-time dependency of the library.
  EXPECT_EQ(dynamic.find("libwebpane"), std::string::npos);
}

TEST(PanekitExports, TheLibraryServesNoClass) {
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  // A sentinel value, which shows whether DllGetClassObject wrote its output pointer.
  void* object = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(DllGetClassObject(IID_IUnknown, IID_IUnknown, &object), E_FAIL);
  EXPECT_EQ(object, reinterpret_cast<void*>(0x1234)) << "the output is not written";
}
