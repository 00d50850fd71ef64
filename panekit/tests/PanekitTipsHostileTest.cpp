// Tips defined as an attacker would define them: extreme sizes, margins, focus points and timers,
// and bodies whose layouts hold extreme numbers or nest without end. Through the exports, each tip
// is refused (logged), fails to show, or shows held to its limits; the process goes on and the
// next well-formed tip shows as usual.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "PanekitTips.h"
#include "kernel/TextConversion.h"
#include "support/PanekitTesting.h"
#include "support/SkinFixture.h"
#include "user/Screens.h"
#include "user/User.h"
#include "vpbase/LogCapture.h"
#include "vpuifrm/VPDUIWindow.h"

using panekit_testing::OwnedWindows;

namespace {

// What becomes of a tip: refused by panekit_tips_new, made but not shown, shown as large as the
// virtual screen, shown at its own size, or a child window held to a child's limit.
enum class Outcome { Refused, NotShown, ScreenSized, Shown, ChildLimit };

struct Case {
  const char* what;
  int type;
  std::string wndData;  // the attributes of wndData
  Outcome outcome;
  std::vector<int> size;  // Shown: the window's
  const char* logged;     // a text the log holds afterwards, or null
};

std::string Deep(int depth) {
  std::string xml = "<layout size=\"160,20\">";
  for (int i = 0; i < depth; ++i) xml += "<view>";
  for (int i = 0; i < depth; ++i) xml += "</view>";
  return xml + "</layout>";
}

std::vector<int> SizeOf(HWND window) {
  RECT rect {};
  GetWindowRect(window, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

class PanekitTipsHostileTest : public testing::Test {
 protected:
  void SetUp() override {
    const RECT screen = winport::VirtualScreenRect();
    screenSize = {screen.right - screen.left, screen.bottom - screen.top};
    ASSERT_GT(screenSize[0], 0);
    // Bodies of the skin's own folder; the frames come from panekit's.
    skin.writeLayout("largest_body", R"(<layout size="32767,32767"><view>
      <view tag="wtlTooltipsRealBody" fixPos="0,0,32767,32767"/></view></layout>)");
    skin.writeLayout("overflowing_body", R"(<layout size="160,20"><view>
      <view tag="wtlTooltipsRealBody" fixPos="2147483647,0,-2147483647,20"/></view></layout>)");
    skin.writeLayout("endless_body", Deep(10000));
    ASSERT_EQ(PanekitTips::panekit_tips_init(skin.manager()), 0);
    host.initWindow(skin.manager(), nullptr, nullptr);
    ASSERT_NE(host.createWindow(u"wtl_window", nullptr, _VP_RECT {200, 150, 800, 550}, WS_POPUP | WS_VISIBLE), nullptr);
    root = host.rootView();
  }
  void TearDown() override { PanekitTips::panekit_tips_uninit(); }

  unsigned make(int type, const std::string& wndData) {
    const std::string node = "tip" + std::to_string(++m_written);
    std::ofstream(skin.folder() / (node + ".xml"))
        << "<tips><" << node << "><wndData targetTag=\"wtlHead\" " << wndData << "/></" << node << "></tips>";
    const std::string config =
        "{\"file\": \"" + (skin.folder() / (node + ".xml")).string() + "\", \"node\": \"" + node + "\"}";
    return PanekitTips::panekit_tips_new(type, winport::Utf8ToUtf16(config).c_str(), nullptr);
  }
  HWND tipWindow() const {
    const std::vector<HWND> owned = OwnedWindows(host.getHWND());
    return owned.size() == 1 ? owned[0] : nullptr;
  }
  // A well-formed corner tip shows at its size after whatever came before.
  void expectAPlainTipShows(const std::string& after) {
    const unsigned id = make(TipCorner, "cornerStyle=\"0x104\"");
    ASSERT_NE(id, 0u) << after;
    EXPECT_EQ(PanekitTips::panekit_tips_show(id, root), 0) << after;
    ASSERT_NE(tipWindow(), nullptr) << after;
    EXPECT_EQ(SizeOf(tipWindow()), (std::vector<int> {176, 41})) << after;
    EXPECT_EQ(PanekitTips::panekit_tips_close(id), 0) << after;
  }

  vpuifrm_testing::SkinFixture skin;
  VPDUIWindow host;
  vp::dui::VPDUIView root;
  std::vector<int> screenSize;
  logging::LogCapture log;

 private:
  int m_written = 0;
};

}  // namespace

TEST_F(PanekitTipsHostileTest, EachHostileTipIsRefusedNotShownOrHeldToItsLimits) {
  const std::string common = "wndLayout=\"tooltip_default_body\" ";
  const Case cases[] = {
      {"tip sizes of 2^31-1", TipCorner, R"(tipWidth="2147483647" tipHeight="2147483647")", Outcome::Refused, {},
       "tipWidth 2147483647 lies outside"},
      {"tip width of -2^31", TipCorner, R"(tipWidth="-2147483648" tipHeight="10")", Outcome::Refused, {},
       "tipWidth -2147483648 lies outside"},
      // Numbers beyond 32 bits as written, which a 32-bit word would wrap into the range.
      {"a tip width of 2^31", TipCorner, R"(tipWidth="2147483648" tipHeight="10")", Outcome::Refused, {},
       "tipWidth 2147483648 lies outside"},
      {"a tip width of 2^32-1", TipCorner, R"(tipWidth="4294967295" tipHeight="10")", Outcome::Refused, {},
       "tipWidth 4294967295 lies outside"},
      {"a tip height of 0xFFFFFFFF", TipCorner, R"(tipWidth="10" tipHeight="0xFFFFFFFF")", Outcome::Refused, {},
       "tipHeight 0xFFFFFFFF lies outside"},
      {"a tip width of 2^32+300", TipCorner, R"(tipWidth="4294967596" tipHeight="60")", Outcome::Refused, {},
       "tipWidth 4294967596 lies outside"},
      {"a margin of +2^32-1", TipCorner, R"(marginTop="+4294967295")", Outcome::Refused, {},
       "marginTop +4294967295 lies outside"},
      {"a margin of -2^32+1", TipCorner, R"(marginLeft="-4294967295")", Outcome::Refused, {},
       "marginLeft -4294967295 lies outside"},
      {"a margin of -2^31-1", TipHallNotify, R"(marginRight="-2147483649")", Outcome::Refused, {},
       "marginRight -2147483649 lies outside"},
      {"a tip width beyond 64 bits", TipCorner, R"(tipWidth="99999999999999999999999" tipHeight="10")",
       Outcome::Refused, {}, "tipWidth 99999999999999999999999 lies outside"},
      {"a focus position of 2^32+1", TipCommon, common + R"(targetFocusY="4294967297")", Outcome::Refused, {},
       "targetFocusY 4294967297 lies outside"},
      {"a focus position of -0x100000000", TipCommon, common + R"(tipFocusX="-0x100000000")", Outcome::Refused, {},
       "tipFocusX -0x100000000 lies outside"},
      // Signs and hexadecimal within the range read as the numbers they write; blanks around a number
      // make it no number, read as 0 like any malformed one (the tip keeps its own size).
      {"signed and hexadecimal sizes", TipCorner, R"(tipWidth="+300" tipHeight="0x3C" cornerStyle="0x104")",
       Outcome::Shown, {300, 60}, nullptr},
      {"sizes of 2^32-1 between blanks", TipCorner,
       R"(tipWidth=" 4294967295" tipHeight="4294967295 " cornerStyle="0x104")", Outcome::Shown, {176, 41}, nullptr},
      {"tip sizes of 30000", TipCorner, R"(tipWidth="30000" tipHeight="30000" cornerStyle="0x104")",
       Outcome::ScreenSized, {}, nullptr},
      {"margins of 2^31-1", TipCorner, R"(marginLeft="2147483647" marginRight="2147483647")", Outcome::Refused, {},
       "marginLeft 2147483647 lies outside"},
      {"margins of 30000", TipCorner,
       R"(marginLeft="30000" marginTop="30000" marginRight="30000" marginBottom="30000" cornerStyle="0x104")",
       Outcome::ScreenSized, {}, nullptr},
      {"a notice's margin of 2^31-1", TipHallNotify, R"(marginBottom="2147483647")", Outcome::Refused, {},
       "marginBottom 2147483647 lies outside"},
      {"a result tip's margins of 30000", TipResult,
       R"(wndBody="tooltip_default_body" marginLeft="30000" marginTop="30000")", Outcome::ScreenSized, {}, nullptr},
      {"a focus position of 2^31-1", TipCommon, common + R"(targetFocusX="2147483647")", Outcome::Refused, {},
       "targetFocusX 2147483647 lies outside"},
      {"a focus position of -2^31", TipCommon, common + R"(tipFocusY="-2147483648")", Outcome::Refused, {},
       "tipFocusY -2147483648 lies outside"},
      {"a focus fraction of 1e308", TipCommon, common + R"(tipFocusPerH="1e308")", Outcome::Refused, {},
       "tipFocusPerH 1e+308 lies outside"},
      {"a focus fraction not a number", TipCommon, common + R"(targetFocusPerV="nan")", Outcome::Refused, {},
       "targetFocusPerV nan lies outside"},
      {"focus points at their limits", TipCommon, common + R"(targetFocusX="32767" tipFocusPerH="2" tipFocusY="-32767")",
       Outcome::Shown, {160, 20}, nullptr},
      {"a timer of 2^31-1 ms", TipCorner, R"(timer="2147483647" cornerStyle="0x104")", Outcome::Shown, {176, 41},
       nullptr},
      {"every corner style bit", TipCorner, R"(cornerStyle="-1")", Outcome::Shown, {183, 36}, nullptr},
      {"a body as large as a view may be", TipCorner, R"(wndBody="largest_body" cornerStyle="0x104")",
       Outcome::ScreenSized, {}, nullptr},
      {"a body of 2^31-1", TipCorner, R"(wndBody="overflowing_body" cornerStyle="0x104")", Outcome::NotShown, {},
       "malformed fixPos"},
      {"a body nested 10000 deep", TipCorner, R"(wndBody="endless_body" cornerStyle="0x104")", Outcome::NotShown, {},
       "nest deeper than 256"},
      {"a child window of 30000", TipCorner, R"(wndStyle="0x40000000" tipWidth="30000" tipHeight="30000")",
       Outcome::ChildLimit, {}, nullptr},
  };
  for (const Case& c : cases) {
    log.Clear();
    const unsigned id = make(c.type, c.wndData);
    if (c.outcome == Outcome::Refused) {
      EXPECT_EQ(id, 0u) << c.what;
    } else {
      ASSERT_NE(id, 0u) << c.what;
      const int shown = PanekitTips::panekit_tips_show(id, root);
      if (c.outcome == Outcome::NotShown) {
        EXPECT_EQ(shown, -1) << c.what;
        EXPECT_FALSE(PanekitTips::panekit_tips_is_valid(id)) << c.what << ": its window was not made";
      } else if (c.outcome == Outcome::ChildLimit) {
        const HWND child = GetDlgItem(host.getHWND(), 0);  // the tip: the host has no other child
        ASSERT_NE(child, nullptr) << c.what;
        EXPECT_EQ(SizeOf(child), (std::vector<int> {16384, 2048})) << c.what;
      } else {
        EXPECT_EQ(shown, 0) << c.what;
        ASSERT_NE(tipWindow(), nullptr) << c.what;
        EXPECT_EQ(SizeOf(tipWindow()), c.outcome == Outcome::ScreenSized ? screenSize : c.size) << c.what;
      }
      EXPECT_EQ(PanekitTips::panekit_tips_close(id), 0) << c.what;
    }
    if (c.logged != nullptr) {
      EXPECT_EQ(log.Count(c.logged, logging::LOG_ERROR), 1) << c.what;
    }
    expectAPlainTipShows(c.what);
  }
}
