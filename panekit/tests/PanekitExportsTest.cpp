// libpanekit.so exports exactly its documented names and needs vpuifrm, not webpane.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "PanekitEntry.h"
#include "base/ErrorCodes.h"
#include "testing/BuildPaths.h"

namespace {

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  return output;
}

std::string Library() { return (ks_testing::LibDir() / "libpanekit.so").string(); }

// The exported names without their parameter lists: "PanekitWnd::setShowTick".
std::set<std::string> ExportedNames() {
  std::set<std::string> names;
  const std::string output = RunCommand("nm -DC --defined-only " + Library());
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    const std::string line = output.substr(start, end - start);
    start = end == std::string::npos ? output.size() : end + 1;
    const std::size_t third = line.find(' ', line.find(' ') + 1);
    if (third == std::string::npos) continue;
    const std::string symbol = line.substr(third + 1);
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
      "PanekitPop::panekit_pop_init",
      "PanekitPop::panekit_pop_new",
      "PanekitPop::panekit_pop_show",
      "PanekitPop::panekit_pop_close",
      "PanekitPop::panekit_pop_uninit",
      "PanekitPop::operator=",
      "PanekitTips::panekit_tips_init",
      "PanekitTips::panekit_tips_uninit",
      "PanekitTips::panekit_tips_new",
      "PanekitTips::panekit_tips_is_valid",
      "PanekitTips::panekit_tips_cfg_event",
      "PanekitTips::panekit_tips_cfg_show_pos",
      "PanekitTips::panekit_tips_show",
      "PanekitTips::panekit_tips_hide",
      "PanekitTips::panekit_tips_close",
      "PanekitTips::panekit_tips_commit",
      "PanekitTips::panekit_tips_modify_data",
      "PanekitTips::panekit_tips_host_notify_evnet",
      "PanekitTips::panekit_tips_next",
      "PanekitTips::panekit_tips_group_show",
      "PanekitTips::panekit_tips_group_close",
      "PanekitTips::operator=",
      "PanekitRichMenu::PanekitRichMenu",
      "PanekitRichMenu::~PanekitRichMenu",
      "PanekitRichMenu::isValid",
      "PanekitRichMenu::getHWND",
      "PanekitRichMenu::initWindow",
      "PanekitRichMenu::createMenu",
      "PanekitRichMenu::appendMenu",
      "PanekitRichMenu::appendCustomMenu",
      "PanekitRichMenu::popupMenu",
      "PanekitRichMenu::hideMenu",
      "PanekitRichMenu::clearMenus",
      "PanekitRichMenu::destroyMenu",
      "PanekitMenuItem::PanekitMenuItem",
      "PanekitMenuItem::operator=",
      "PanekitMenuItem::isValid",
      "PanekitMenuItem::setClick",
      "PanekitMenuItem::setIconSkin",
      "PanekitMenuItem::setText",
      "PanekitMenuItem::getExtraData",
      "PanekitMenuItem::setExtraData",
      "PanekitMenuItem::toViewStub",
      "panekit_combox_dropdown_create",
      "panekit_combox_tagdropdown_create",
      "panekit_combox_veyonumdropdown_create",
  };
  EXPECT_EQ(expected.size(), 106u);
  EXPECT_EQ(ExportedNames(), expected);
}

TEST(PanekitExports, TheDropDownFactoriesAreUndecorated) {
  const std::string raw = RunCommand("nm -D --defined-only " + Library());
  for (const char* factory : {" T panekit_combox_dropdown_create\n", " T panekit_combox_tagdropdown_create\n",
                              " T panekit_combox_veyonumdropdown_create\n"}) {
    EXPECT_NE(raw.find(factory), std::string::npos) << factory;
  }
}

TEST(PanekitExports, NeedsVpuifrmButLoadsWebpaneOnlyWhenAsked) {
  const std::string dynamic = RunCommand("readelf -d " + Library());
  EXPECT_NE(dynamic.find("[libvpuifrm.so]"), std::string::npos);
  EXPECT_EQ(dynamic.find("libwebpane"), std::string::npos);
}

TEST(PanekitExports, TheLibraryServesNoClass) {
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  void* object = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(DllGetClassObject(IID_IUnknown, IID_IUnknown, &object), E_FAIL);
  EXPECT_EQ(object, reinterpret_cast<void*>(0x1234)) << "the output is not written";
}
