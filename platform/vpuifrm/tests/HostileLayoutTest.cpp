// Skins as an attacker would write them: well-formed layouts and image tables with extreme numbers,
// deep nesting and huge windows. Each fails its creating call cleanly (logged) or makes a window
// held to its limits, and the next window is made as usual.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include "support/SkinFixture.h"
#include "testing/WaitUntil.h"
#include "user/Screens.h"
#include "user/User.h"
#include "vpbase/LogCapture.h"
#include "vpuifrm/VPDUIWindow.h"

using vp::dui::VPDUIView;
using vpuifrm_testing::SkinFixture;

namespace {

// A 40x30 layout with a green root. After each hostile case it shows that the manager still makes
// windows.
constexpr char kPlain[] = R"(<layout size="40,30"><view tag="root" bgColor="#FF00FF00"/></layout>)";

// The same colour as v0's bgColor in Nested and WideRow, so a pixel at (0,0) shows the root was
// painted.
constexpr std::uint32_t kRootColour = 0xFF123456;

// Views nested `depth` deep (the root at depth 1, coloured), each placed by `fixPos` in its parent.
std::string Nested(int depth, const std::string& fixPos) {
  // Each view opens inside the previous one and all are closed at the end. With depth 3 the tree
  // is v0 > v1 > v2, and depth 1 gives v0 alone.
  std::string xml = "<layout size=\"64,48\"><view tag=\"v0\" bgColor=\"#FF123456\">";
  for (int i = 1; i < depth; ++i) xml += "<view tag=\"v" + std::to_string(i) + "\" fixPos=\"" + fixPos + "\">";
  for (int i = 0; i < depth; ++i) xml += "</view>";
  return xml + "</layout>";
}

// A row of `count` views, each as wide as a view may be.
std::string WideRow(int count) {
  // count views 32767 wide, followed by "last", 5 wide.
  std::string xml = "<layout size=\"64,48\"><view tag=\"row\" layout=\"row\" bgColor=\"#FF123456\">";
  for (int i = 0; i < count; ++i) xml += "<view fixWidth=\"32767\"/>";
  return xml + "<view tag=\"last\" fixWidth=\"5\"/></view></layout>";
}

// Whether the window comes to show that colour there (it paints when its messages are dispatched).
bool Shows(HWND window, int x, int y, std::uint32_t colour) {
  // Returns whether the pixel reaches the colour before WaitUntil gives up.
  return ks_testing::WaitUntil([&] { return vpuifrm_testing::PixelAt(window, x, y) == colour; });
}

std::vector<int> SizeOf(HWND window) {
  RECT rect {};
  GetWindowRect(window, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

class HostileLayoutTest : public testing::Test {
 protected:
  void SetUp() override {
    // The virtual screen spans every monitor. It is the bound that top-level windows are held to.
    const RECT screen = winport::VirtualScreenRect();
    screenSize = {screen.right - screen.left, screen.bottom - screen.top};
    ASSERT_GT(screenSize[0], 0);
    skin.writeLayout("plain", kPlain);
  }

  // A well-formed window is still made after whatever came before.
  void expectAPlainWindowIsMade(const std::string& after) {
    // Each case must leave the manager able to make this 40x30 green window.
    VPDUIWindow plain;
    plain.initWindow(skin.manager(), nullptr, nullptr);
    const HWND made = plain.createWindow(u"plain", nullptr, _VP_RECT(), WS_POPUP | WS_VISIBLE);
    ASSERT_NE(made, nullptr) << after;
    EXPECT_EQ(SizeOf(made), (std::vector<int> {40, 30})) << after;
    EXPECT_TRUE(Shows(made, 20, 15, 0xFF00FF00u)) << after;
  }

  SkinFixture skin;
  std::vector<int> screenSize;
  logging::LogCapture log;
};

}  // namespace

TEST_F(HostileLayoutTest, ExtremeNumbersAndDeepNestingFailTheCreatingCallWithALoggedError) {
  struct Case {
    const char* what;
    std::string xml;
    const char* logged;
  };
  // Each value lies just beyond its limit. Geometry and ids go past 32767 or past 32 bits,
  // subImageSrc past kLargestImageSide, nesting past 256 levels, and interval past an int.
  const Case cases[] = {
      {"size 2000000000", R"(<layout size="2000000000,2000000000"><view/></layout>)", "malformed size"},
      {"size 100000", R"(<layout size="100000,100000"><view/></layout>)", "malformed size"},
      {"size beyond 10 digits", R"(<layout size="99999999999,1"><view/></layout>)", "malformed size"},
      {"fixPos of 2^31-1", R"(<layout size="10,10"><view><view fixPos="2147483647,0,1,1"/></view></layout>)",
       "malformed fixPos"},
      {"fixPos of -(2^31-1)", R"(<layout size="10,10"><view><view fixPos="-2147483647,0,-2147483647,1"/></view></layout>)",
       "malformed fixPos"},
      {"fixWidth just beyond", R"(<layout size="10,10"><view><view fixWidth="32768"/></view></layout>)",
       "malformed fixWidth"},
      {"itemWidth of 2^31-1", R"(<layout size="10,10"><menuhost itemWidth="2147483647"/></layout>)",
       "malformed itemWidth"},
      {"interval beyond an int", R"(<layout size="10,10"><movie interval="9999999999"/></layout>)",
       "malformed interval"},
      {"subImageSrc beyond any strip", R"(<layout size="10,10"><image subImageSrc="4294967295"/></layout>)",
       "malformed subImageSrc"},
      {"id beyond 32 bits", R"(<layout size="10,10"><view id="4294967296"/></layout>)", "malformed id"},
      {"257 deep", Nested(257, "0,0,1,1"), "nest deeper than 256"},
      {"10000 deep", Nested(10000, "0,0,1,1"), "nest deeper than 256"},
  };
  int index = 0;
  for (const Case& c : cases) {
    // A distinct layout name per case, so each case writes and opens its own file.
    const std::string id = "hostile" + std::to_string(index++);
    skin.writeLayout(id, c.xml);
    // Clearing the log for each case makes the count of one belong to that case alone.
    log.Clear();
    VPDUIWindow window;
    window.initWindow(skin.manager(), nullptr, nullptr);
    // The ASCII id is widened character by character into a UTF-16 name.
    EXPECT_EQ(window.createWindow(std::u16string(id.begin(), id.end()).c_str(), nullptr), nullptr) << c.what;
    EXPECT_EQ(log.Count(c.logged, logging::LOG_ERROR), 1) << c.what;
    expectAPlainWindowIsMade(c.what);
  }
}

TEST_F(HostileLayoutTest, HugeWindowsAreHeldToTheScreenOrToTheLimitOfAChild) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  skin.writeLayout("huge", R"(<layout size="30000,30000"><view tag="root" bgColor="#FF0000FF"/></layout>)");
  VPDUIWindow huge;
  huge.initWindow(skin.manager(), nullptr, nullptr);
  const HWND made = huge.createWindow(u"huge", nullptr, _VP_RECT(), WS_POPUP | WS_VISIBLE);
  ASSERT_NE(made, nullptr);
  // The 30000x30000 layout is held to the virtual screen with a single logged error. The
  // bottom-right pixel shows the whole held area was painted.
  EXPECT_EQ(SizeOf(made), screenSize);
  EXPECT_EQ(log.Count("beyond what a window may take", logging::LOG_ERROR), 1);
  EXPECT_TRUE(Shows(made, screenSize[0] - 1, screenSize[1] - 1, 0xFF0000FFu)) << "painted whole";

  VPDUIWindow spanning;
  spanning.initWindow(skin.manager(), nullptr, nullptr);
  // A rectangle from near INT_MIN to INT_MAX ends up placed at -32768,-32768 and sized to the
  // screen.
  const HWND everywhere = spanning.createWindow(u"plain", nullptr, _VP_RECT {kMin + 1, kMin + 1, kMax, kMax}, WS_POPUP);
  ASSERT_NE(everywhere, nullptr);
  RECT rect {};
  GetWindowRect(everywhere, &rect);
  EXPECT_EQ((std::vector<LONG> {rect.left, rect.top}), (std::vector<LONG> {-32768, -32768}));
  EXPECT_EQ(SizeOf(everywhere), screenSize);

  VPDUIWindow child;
  child.initWindow(skin.manager(), nullptr, nullptr);
  // A child window is held to 16384 on a side and 2^25 pixels in all. For a 100000 request that
  // gives 16384 wide and 2^25 / 16384 = 2048 high.
  const HWND inside = child.createWindow(u"plain", made, _VP_RECT {0, 0, 100000, 100000}, WS_CHILD);
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(SizeOf(inside), (std::vector<int> {16384, 2048})) << "16384 a side, 2^25 pixels in all";
  expectAPlainWindowIsMade("huge windows");
}

TEST_F(HostileLayoutTest, GeometryAtItsLimitsLaysOutWithoutOverflow) {
  // The largest numbers, nested as deep as a layout may go, from the near and the far edges; a row
  // longer than an int spans. Regions stay far out, never wrapped round.
  skin.writeLayout("deepest", Nested(256, "32767,32767,32767,32767"));
  // For x, "-32767" puts the view's right edge 32767 left of its parent's, and the width "-32767"
  // (64 - 32767) becomes 0. So v1 sits at 64 - 32767, and each deeper view, in a parent of width
  // 0, sits another 32767 to the left.
  skin.writeLayout("farthest", Nested(256, "-32767,-32767,-32767,-32767"));
  // 65540 * 32767 = 2147549180, which is more than INT_MAX, so the row's running sum would
  // overflow an int.
  skin.writeLayout("row", WideRow(65540));
  struct Case {
    const char16_t* layout;
    const char16_t* tag;
    int x;
    int width;
  };
  const Case cases[] = {
      {u"deepest", u"v255", 255 * 32767, 32767},
      {u"farthest", u"v255", (64 - 32767) - 254 * 32767, 0},  // each far edge 32767 beyond a width of 0
      {u"row", u"last", -1, -1},
  };
  for (const Case& c : cases) {
    VPDUIWindow window;
    window.initWindow(skin.manager(), nullptr, nullptr);
    const HWND made = window.createWindow(c.layout, nullptr, _VP_RECT(), WS_POPUP | WS_VISIBLE);
    ASSERT_NE(made, nullptr);
    int x = 0;
    int width = 0;
    ASSERT_TRUE(window.findViewByTag(c.tag).getViewRegion(&x, nullptr, &width, nullptr));
    if (c.width >= 0) {
      EXPECT_EQ((std::vector<int> {x, width}), (std::vector<int> {c.x, c.width}));
    } else {
      EXPECT_GT(x, 32767) << "far to the right, never wrapped round";
      EXPECT_GE(width, 0);
    }
    EXPECT_TRUE(Shows(made, 0, 0, kRootColour)) << "painted";
  }

  // What the host sets is held to the same range.
  VPDUIWindow window;
  window.initWindow(skin.manager(), nullptr, nullptr);
  ASSERT_NE(window.createWindow(u"deepest", nullptr), nullptr);
  const VPDUIView view = window.findViewByTag(u"v3");
  // Setters reject anything beyond 32767 and return false. 32767 itself is accepted.
  EXPECT_FALSE(view.setAttribWidth(std::numeric_limits<int>::max()));
  EXPECT_FALSE(view.setAttribHeight(32768));
  EXPECT_FALSE(view.setAttribute(u"fixPos", u"-2147483647,0,1,1"));
  EXPECT_FALSE(view.setAttribute(u"fixSize", u"1,4294967295"));
  EXPECT_TRUE(view.setAttribWidth(32767));
  // v2 is 32767 wide, so v3 now starts 32767 left of v2's start instead of 32767 right of it. v3
  // lands at 32767, and v255 at 32767 + 252 * 32767 = 253 * 32767.
  EXPECT_TRUE(view.setAttribute(u"fixPos", u"-32767,-32767,32767,32767"));
  int x = 0;
  EXPECT_TRUE(window.findViewByTag(u"v255").getViewRegion(&x, nullptr, nullptr, nullptr));
  EXPECT_EQ(x, 253 * 32767) << "v3 now 32767 back from its parent's far edge, the rest as before";
  expectAPlainWindowIsMade("geometry at its limits");
}

TEST_F(HostileLayoutTest, ImageTablesWithExtremeGridsOrStripsAreLoggedAndDrawnPlainly) {
  skin.writeImage("wild", 10, 10, {0xFFFF0000});
  skin.writeImage("edge", 10, 10, {0xFF0000FF});
  skin.writeImage("many", 10, 10, {0xFF00FF00});
  // The table is written after the images, so the grid and strip entries apply to these three.
  std::ofstream(skin.folder() / "images" / "images.xml") << R"(<images>
  <image name="wild" grid="2147483647,2147483647,-2147483647,2147483647"/>
  <image name="edge" grid="32767,32767,32767,32767"/>
  <image name="many" strip="9999999999"/>
</images>)";
  skin.writeLayout("images", R"(<layout size="30,10"><view layout="row">
    <view fixWidth="10" skin="wild"/><view fixWidth="10" skin="edge"/><view fixWidth="10" skin="many"/>
  </view></layout>)");
  VPDUIWindow window;
  window.initWindow(skin.manager(), nullptr, nullptr);
  const HWND made = window.createWindow(u"images", nullptr, _VP_RECT(), WS_POPUP | WS_VISIBLE);
  ASSERT_NE(made, nullptr);
  // "wild" has a refused grid and is stretched whole. "edge" keeps its 32767 grid on a 10-pixel
  // image. "many" has a refused strip and draws as one image. Only the two refusals are logged.
  EXPECT_TRUE(Shows(made, 5, 5, 0xFFFF0000u)) << "a refused grid: stretched";
  EXPECT_TRUE(Shows(made, 15, 5, 0xFF0000FFu)) << "a grid wider than its image";
  EXPECT_TRUE(Shows(made, 25, 5, 0xFF00FF00u)) << "a refused strip: one image";
  EXPECT_EQ(log.Count("has a grid that is malformed or beyond 32767", logging::LOG_ERROR), 1);
  EXPECT_EQ(log.Count("has a strip that is malformed or beyond 16384", logging::LOG_ERROR), 1);
  expectAPlainWindowIsMade("image tables");
}
