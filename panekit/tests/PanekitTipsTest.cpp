// Tips through their exports, beside views of a real skinned host window: definitions from small XML
// files, the tips' states, groups, the host's notify codes, where each kind of tip goes and how
// large it is, the host's sink, and a host that closes tips from inside its own sink calls.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "PanekitTips.h"
#include "kernel/TextConversion.h"
#include "support/PanekitTesting.h"
#include "support/SkinFixture.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "user/User.h"
#include "vpuifrm/VPDUIWindow.h"

using ks_testing::WaitUntil;
using panekit_testing::OwnedWindows;
using panekit_testing::RegionOf;
using panekit_testing::SkinManager;

namespace {

// Each element is one tip definition; the anchor is the host window's title bar.
constexpr char kDefinitions[] = R"(<tips>
  <plain><wndData targetTag="wtlHead" cornerStyle="0x104"/></plain>
  <bare/>
  <noSide><wndData targetTag="wtlHead"/></noSide>
  <c104><wndData targetTag="wtlHead" cornerStyle="0x104"/></c104>
  <c108><wndData targetTag="wtlHead" cornerStyle="0x108"/></c108>
  <c114><wndData targetTag="wtlHead" cornerStyle="0x114"/></c114>
  <c144><wndData targetTag="wtlHead" cornerStyle="0x144"/></c144>
  <c24><wndData targetTag="wtlHead" cornerStyle="0x24"/></c24>
  <c121><wndData targetTag="wtlHead" cornerStyle="0x121"/></c121>
  <c82><wndData targetTag="wtlHead" cornerStyle="0x82"/></c82>
  <c101><wndData targetTag="wtlHead" cornerStyle="257"/></c101>
  <c105><wndData targetTag="wtlHead" cornerStyle="0x105"/></c105>
  <c109><wndData targetTag="wtlHead" cornerStyle="0x109"/></c109>
  <tallOnly><wndData targetTag="wtlHead" cornerStyle="0x104" tipHeight="200"/></tallOnly>
  <sized><wndData targetTag="wtlHead" cornerStyle="0x104" tipWidth="300" tipHeight="60"/></sized>
  <wideMargins><wndData targetTag="wtlHead" cornerStyle="0x104" marginLeft="20" marginRight="30"/></wideMargins>
  <centred><wndData targetTag="wtlHead" wndLayout="tooltip_default_body" targetFocusCenter="1" tipFocusPerH="0.5"/></centred>
  <byPosition><wndData targetTag="wtlHead" wndLayout="tooltip_default_body" targetFocusCenter="2" targetFocusY="12" tipFocusX="7" tipFocusY="3"/></byPosition>
  <noLayout><wndData targetTag="wtlHead"/></noLayout>
  <notice><wndData targetTag="wtlHead"/></notice>
  <result><wndData wndBody="tooltip_default_body"/></result>
  <resultTimed><wndData wndBody="tooltip_default_body" timer="50"/></resultTimed>
  <timed><wndData targetTag="wtlHead" cornerStyle="0x104" timer="50"/></timed>
  <quarter><wndData targetTag="wtlHead" wndLayout="tooltip_default_body" targetFocusPerH="0.25" targetFocusX="99" tipFocusCenter="3"/></quarter>
  <toolStyle><wndData targetTag="wtlHead" cornerStyle="0x104" wndExStyle="0x80" wndStyle="0"/></toolStyle>
  <changedTwice>
    <wndData targetTag="wtlHead" cornerStyle="0x104"/>
    <viewData viewTag="wtlTooltipsRealBody" attribute="fixPos" value="0,0,100,30"/>
    <anyName viewTag="wtlTooltipsRealBody" attribute="fixPos" value="0,0,50,30"/>
  </changedTwice>
  <changed>
    <wndData targetTag="wtlHead" cornerStyle="0x104"/>
    <viewData viewTag="wtlTooltipsRealBody" attribute="fixPos" value="0,0,100,30"/>
  </changed>
</tips>)";

// The host's sink: counts its references and records its calls.
class TipSink final : public IPanekitEvent {
 public:
  // The sink is never looked up by interface, so every query is refused.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // References are only counted, never freed, because the sink lives on the test's stack. The
  // count lets tests see how many holds are taken and given back.
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  void onTipClick(vp::dui::VPDUIView view) override {
    // The reference count is recorded at the moment of the call, so a test can see how many holds
    // exist while the sink is being called.
    heard.push_back("click " + std::string(winport::Utf16ToUtf8(view.getViewTag())) + " refs " +
                    std::to_string(references));
    // The hook lets a test act from inside the sink call, such as closing the tip or shutting the
    // module down.
    if (hook) hook();
  }
  void onTipEvent(int code) override {
    heard.push_back("event " + std::to_string(code));
    if (hook) hook();
  }

  ULONG references = 0;
  std::vector<std::string> heard;
  std::function<void()> hook;
};

// Gives the window's screen edges as left, top, right, bottom, so one comparison checks both
// position and size.
std::vector<LONG> EdgesOf(HWND window) {
  RECT rect {};
  GetWindowRect(window, &rect);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

class PanekitTipsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The definitions file is written before the manager is set up, so every later
    // panekit_tips_new call can read it.
    std::ofstream(home.path() / "tips.xml") << kDefinitions;
    // A nonzero return here fails the setup before any window exists, so no test runs against a
    // module without a manager.
    ASSERT_EQ(PanekitTips::panekit_tips_init(SkinManager()), 0);
    host.initWindow(SkinManager(), nullptr, nullptr);
    // The host sits at (200, 150) and is 600 x 400. The placement and move cases below use these
    // numbers, such as the 50 and 20 offsets after the move to (250, 170).
    ASSERT_NE(host.createWindow(u"wtl_window", nullptr, _VP_RECT {200, 150, 800, 550}, WS_POPUP | WS_VISIBLE), nullptr);
    root = host.rootView();
    anchor = host.findViewByTag(u"wtlHead");
    const std::vector<int> region = RegionOf(anchor);
    // Converts the title bar's region, which is relative to the host, to screen edges by adding
    // the host's origin. For example, a region of {10, 5, 100, 30} gives {210, 155, 310, 185}.
    anchorRect = {200 + region[0], 150 + region[1], 200 + region[0] + region[2], 150 + region[1] + region[3]};
  }
  void TearDown() override { PanekitTips::panekit_tips_uninit(); }

  std::u16string config(const std::string& node) const {
    // The path is placed into the JSON text as it stands, so it must hold no quote or backslash.
    // The first test escapes a backslashed name by hand for this reason.
    return winport::Utf8ToUtf16("{\"file\": \"" + (home.path() / "tips.xml").string() + "\", \"node\": \"" + node + "\"}");
  }
  unsigned make(int type, const std::string& node, const char16_t* group = nullptr) const {
    return PanekitTips::panekit_tips_new(type, config(node).c_str(), group);
  }
  // The one tip window beside the host, or null.
  HWND tipWindow() const {
    const std::vector<HWND> owned = OwnedWindows(host.getHWND());
    // Returns null when the host owns no window or more than one. A tip window left over from an
    // earlier case therefore fails the next case's check instead of being read by mistake.
    return owned.size() == 1 ? owned[0] : nullptr;
  }

  ks_testing::TempHome home;
  VPDUIWindow host;
  vp::dui::VPDUIView root;
  vp::dui::VPDUIView anchor;
  RECT anchorRect {};
};

}  // namespace

TEST_F(PanekitTipsTest, ATipIsMadeOnlyFromADefinitionThatLoadsAndUsesNoIdOtherwise) {
  // A failed init with no manager also leaves the module without the manager SetUp gave it. Even a
  // good definition then gives id 0 until init is called again.
  EXPECT_EQ(PanekitTips::panekit_tips_init(0), -1);
  EXPECT_EQ(make(TipCorner, "plain"), 0u) << "no manager";
  PanekitTips::panekit_tips_init(SkinManager());
  const unsigned first = make(TipCorner, "plain");
  ASSERT_NE(first, 0u);
  const std::string file = (home.path() / "tips.xml").string();
  std::ofstream(home.path() / "other.xml") << "<other><plain/></other>";
  struct Case {
    int type;
    std::string json;
  };
  // Each text fails in a different way: empty, unterminated, no node, an unknown node, an empty
  // node, a missing file, a file without the node, a file name that is a number, and an unknown
  // tip type of 3.
  const Case failing[] = {
      {TipCorner, ""},
      {TipCorner, "{\"file\": \"" + file + "\""},
      {TipCorner, "{\"file\": \"" + file + "\"}"},
      {TipCorner, "{\"file\": \"" + file + "\", \"node\": \"missing\"}"},
      {TipCorner, "{\"file\": \"" + file + "\", \"node\": \"\"}"},
      {TipCorner, "{\"file\": \"" + file + ".gone\", \"node\": \"plain\"}"},
      {TipCorner, "{\"file\": \"" + (home.path() / "other.xml").string() + "\", \"node\": \"plain\"}"},
      {TipCorner, "{\"file\": 7, \"node\": \"plain\"}"},
      {3, "{\"file\": \"" + file + "\", \"node\": \"plain\"}"},
  };
  for (const Case& c : failing) {
    EXPECT_EQ(PanekitTips::panekit_tips_new(c.type, winport::Utf8ToUtf16(c.json).c_str(), nullptr), 0u) << c.json;
  }
  // A null config is refused like an empty one.
  EXPECT_EQ(PanekitTips::panekit_tips_new(TipCorner, nullptr, nullptr), 0u);
  // The file named the Windows way: each "/" a "\" (escaped in the JSON text).
  std::string windowsName;
  for (char c : file) windowsName += c == '/' ? std::string("\\\\") : std::string(1, c);
  const std::string json = "{\"file\": \"" + windowsName + "\", \"node\": \"bare\"}";
  const unsigned second = PanekitTips::panekit_tips_new(TipCorner, winport::Utf8ToUtf16(json).c_str(), nullptr);
  // Because the second id is exactly one past the first, none of the ten failing calls took an id.
  EXPECT_EQ(second, first + 1) << "backslashes read as slashes; no id used by the failures";
  for (int type : {TipCommon, TipResult, TipHallNotify}) EXPECT_NE(make(type, "bare"), 0u) << type;
  EXPECT_FALSE(PanekitTips::panekit_tips_is_valid(0));
  // An id far past the last one issued is not valid.
  EXPECT_FALSE(PanekitTips::panekit_tips_is_valid(second + 100));
}

TEST_F(PanekitTipsTest, EachKindOfTipSizesItselfToItsBodyAndGoesBesideItsAnchor) {
  // The anchor's centre uses integer division, as the tip's placement does, so odd widths round
  // the same way on both sides.
  const LONG cx = (anchorRect.left + anchorRect.right) / 2;
  const LONG cy = (anchorRect.top + anchorRect.bottom) / 2;
  const LONG l = anchorRect.left;
  const LONG t = anchorRect.top;
  const LONG r = anchorRect.right;
  const LONG b = anchorRect.bottom;
  // The default body is 160 x 20; corner tips add margins of 8 and the corner (7 x 5) on its side.
  struct Case {
    int type;
    const char* node;
    LONG left;
    LONG top;
    LONG width;
    LONG height;
  };
  // These numbers come from the default body of 160 x 20. For c104, width 176 = 160 + 2 x 8 and
  // height 41 = 20 + 2 x 8 + 5, placed 2 below the anchor. Side corners add the corner's 7 to the
  // width instead, as in c121: 183 = 160 + 16 + 7 and 36 = 20 + 16. For wideMargins, 210 = 160 +
  // 20 + 30. For changed, 116 = 100 + 16 and 51 = 30 + 16 + 5. The result tip is centred in the
  // 600 x 400 host.
  const Case cases[] = {
      {TipCorner, "c104", cx - 176 / 2, b + 2, 176, 41},
      {TipCorner, "c108", cx - 176 / 2, t - 41 - 2, 176, 41},
      {TipCorner, "c114", cx - 3 - 10, b + 2, 176, 41},
      {TipCorner, "c144", cx + 3 - 176 + 10, b + 2, 176, 41},
      {TipCorner, "c24", 0, b + 2, 176, 41},  // 0x20 places side corners only
      {TipCorner, "c121", r + 2, cy - 2 - 10, 183, 36},
      {TipCorner, "c82", l - 183 - 2, cy + 2 - 36 + 10, 183, 36},
      {TipCorner, "c101", r + 2, cy - 36 / 2, 183, 36},
      {TipCorner, "tallOnly", cx - 176 / 2, b + 2, 176, 41},  // a height alone sizes nothing
      {TipCorner, "sized", cx - 300 / 2, b + 2, 300, 60},
      {TipCorner, "wideMargins", cx - 210 / 2, b + 2, 210, 41},
      {TipCorner, "changed", cx - 116 / 2, b + 2, 116, 51},  // the view change applied first
      {TipCommon, "centred", l + (r - l) / 2 - 80, t + (b - t) / 2, 160, 20},
      {TipCommon, "byPosition", l + (r - l) / 2 - 7, t + 12 - 3, 160, 20},
      {TipCommon, "quarter", l + (r - l) / 4, t - 10, 160, 20},  // a fraction wins over a position
      {TipCorner, "changedTwice", cx - 66 / 2, b + 2, 66, 51},   // a sibling of any name is a change too
      {TipHallNotify, "notice", cx - 30, b - 1, 173, 28},
      {TipResult, "result", 200 + (600 - 190) / 2, 150 + (400 - 50) / 2, 190, 50},
  };
  for (const Case& c : cases) {
    const unsigned id = make(c.type, c.node);
    ASSERT_NE(id, 0u) << c.node;
    // Each case is shown against the host's root view, and the tip finds its anchor by tag.
    ASSERT_EQ(PanekitTips::panekit_tips_show(id, root), 0) << c.node;
    const HWND tip = tipWindow();
    ASSERT_NE(tip, nullptr) << c.node;
    EXPECT_TRUE(IsWindowVisible(tip)) << c.node;
    EXPECT_EQ(EdgesOf(tip), (std::vector<LONG> {c.left, c.top, c.left + c.width, c.top + c.height})) << c.node;
    EXPECT_EQ(PanekitTips::panekit_tips_close(id), 0);
    // Closing destroys the tip window at once, so the next case again finds exactly one owned
    // window.
    EXPECT_FALSE(IsWindow(tip)) << c.node;
  }
}

TEST_F(PanekitTipsTest, TheCornerImagePointsAtTheAnchorFromTheMiddleOfItsSide) {
  constexpr std::uint32_t kLine = 0xFF3D95E6;
  constexpr std::uint32_t kPanel = 0xFFFFFBE6;
  // The corner, 7 x 5, at x (176 - 7) / 2 = 84: its point in its middle column, at the top for
  // 0x104 (the corner at y 1), at the bottom for 0x108 (at y 41 - 6 = 35, the image turned down).
  struct Case {
    const char* node;
    int pointY;
    int baseY;
  };
  // The corner spans x 84 to 90, so its point is in column 84 + 3 = 87. For c104 the corner covers
  // rows 1 to 5, with its point on row 1 and its base on row 5. For c108 it covers rows 35 to 39,
  // with its point on row 39.
  const Case cases[] = {{"c104", 1, 5}, {"c108", 39, 35}};
  for (const Case& c : cases) {
    const unsigned id = make(TipCorner, c.node);
    ASSERT_EQ(PanekitTips::panekit_tips_show(id, root), 0);
    const HWND tip = tipWindow();
    EXPECT_EQ(vpuifrm_testing::PixelAt(tip, 87, c.pointY), kLine) << c.node;
    // The pixel next to the point is fully transparent, which shows the corner narrows to a single
    // column.
    EXPECT_EQ(vpuifrm_testing::PixelAt(tip, 86, c.pointY), 0u) << c.node << ": beside the point";
    EXPECT_EQ(vpuifrm_testing::PixelAt(tip, 84, c.baseY), kPanel) << c.node << ": the wide edge over the frame's line";
    PanekitTips::panekit_tips_close(id);
  }
}

TEST_F(PanekitTipsTest, TheTopAndBottomBitsTurnTheCornerImageOnEitherSide) {
  constexpr std::uint32_t kLine = 0xFF3D95E6;
  constexpr std::uint32_t kPanel = 0xFFFFFBE6;
  // A corner on the left side (bit 1, centred), 7 x 5 at (1, (36 - 5) / 2 = 15): turned down by
  // bit 8, its point in the middle of its bottom row and its wide edge on top; up with bit 4.
  struct Case {
    const char* node;
    std::uint32_t pointTop;     // (4, 15)
    std::uint32_t pointBottom;  // (4, 19)
  };
  // For c109 the top row of the corner is the panel colour and the bottom row is the line, so the
  // image points down. c105 gives the reverse.
  const Case cases[] = {{"c109", kPanel, kLine}, {"c105", kLine, kPanel}};
  for (const Case& c : cases) {
    const unsigned id = make(TipCorner, c.node);
    ASSERT_EQ(PanekitTips::panekit_tips_show(id, root), 0) << c.node;
    const HWND tip = tipWindow();
    ASSERT_NE(tip, nullptr) << c.node;
    // Both styles place the tip to the right of the anchor, so only the turning differs between
    // the cases.
    EXPECT_EQ(EdgesOf(tip)[0], anchorRect.right + 2) << c.node << ": right of the anchor";
    EXPECT_EQ(vpuifrm_testing::PixelAt(tip, 4, 15), c.pointTop) << c.node;
    EXPECT_EQ(vpuifrm_testing::PixelAt(tip, 4, 19), c.pointBottom) << c.node;
    PanekitTips::panekit_tips_close(id);
  }
}

TEST_F(PanekitTipsTest, AnExtendedStyleOf0KeepsTheLayeredOne) {
  for (const char* node : {"plain", "toolStyle"}) {
    const unsigned id = make(TipCorner, node);
    ASSERT_EQ(PanekitTips::panekit_tips_show(id, root), 0);
    // Only the layered and tool-window bits are compared, so other extended bits the tip sets do
    // not matter.
    const LONG_PTR style = GetWindowLongPtrW(tipWindow(), GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TOOLWINDOW);
    // Without wndExStyle the tip stays layered. With 0x80 it becomes a tool window and is no
    // longer layered.
    EXPECT_EQ(style, std::string(node) == "plain" ? WS_EX_LAYERED : WS_EX_TOOLWINDOW) << node;
    PanekitTips::panekit_tips_close(id);
  }
}

TEST_F(PanekitTipsTest, ATipWithoutPlaceOrWindowIsNotShown) {
  const unsigned noSide = make(TipCorner, "noSide");
  // A corner tip without a cornerStyle cannot be placed. Show then returns -1 but keeps the tip,
  // so it stays valid and pending.
  EXPECT_EQ(PanekitTips::panekit_tips_show(noSide, root), -1) << "placing fails: pending";
  EXPECT_TRUE(PanekitTips::panekit_tips_is_valid(noSide));
  EXPECT_EQ(PanekitTips::panekit_tips_hide(noSide), -1) << "not shown";
  PanekitTips::panekit_tips_close(noSide);

  const unsigned noLayout = make(TipCommon, "noLayout");
  // A common tip without a wndLayout fails to create its window. The tip becomes invalid, yet its
  // id stays registered, so close still returns 0.
  EXPECT_EQ(PanekitTips::panekit_tips_show(noLayout, root), -1);
  EXPECT_FALSE(PanekitTips::panekit_tips_is_valid(noLayout)) << "creation failed";
  EXPECT_EQ(PanekitTips::panekit_tips_show(noLayout, root), -1) << "not created again";
  EXPECT_EQ(PanekitTips::panekit_tips_close(noLayout), 0);
}

TEST_F(PanekitTipsTest, TheTipsStatesFollowTheTransitionTable) {
  const unsigned id = make(TipCorner, "plain");
  ShowWindow(host.getHWND(), SW_HIDE);
  // While the owner is hidden, show creates the window but keeps it hidden and returns -1. The tip
  // waits in the pending state.
  EXPECT_EQ(PanekitTips::panekit_tips_show(id, root), -1) << "its owner is hidden: pending";
  EXPECT_EQ(PanekitTips::panekit_tips_hide(id), -1) << "not shown";
  const HWND tip = tipWindow();
  ASSERT_NE(tip, nullptr);
  EXPECT_FALSE(IsWindowVisible(tip));
  ShowWindow(host.getHWND(), SW_SHOWNOACTIVATE);
  // A restore notify from the anchor shows a pending tip once its owner is visible again.
  EXPECT_EQ(PanekitTips::panekit_tips_host_notify_evnet(anchor, kTipsNotifyRestore), 0);
  EXPECT_TRUE(IsWindowVisible(tip)) << "restored from pending";
  EXPECT_EQ(PanekitTips::panekit_tips_hide(id), 0);
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(PanekitTips::panekit_tips_hide(id), -1);
  // Commit is refused for a hidden tip, which leaves any queued view changes waiting.
  EXPECT_EQ(PanekitTips::panekit_tips_commit(id), -1) << "only a shown tip applies its changes";
  EXPECT_EQ(PanekitTips::panekit_tips_host_notify_evnet(anchor, kTipsNotifyRestore), 0);
  // Restore also brings back a tip that was hidden after being shown, not only a pending one.
  EXPECT_TRUE(IsWindowVisible(tip)) << "shown before it was hidden";
  EXPECT_EQ(PanekitTips::panekit_tips_hide(id), 0);
  // Show accepts an empty view for a tip that was already placed and returns 0.
  EXPECT_EQ(PanekitTips::panekit_tips_show(id, vp::dui::VPDUIView()), 0);
  EXPECT_TRUE(IsWindowVisible(tip));

  // The anchor's visibility decides.
  anchor.setVisible(false);
  // The visibility notify is sent from the root view, yet it is the anchor's own visibility that
  // decides whether the tip shows.
  EXPECT_EQ(PanekitTips::panekit_tips_host_notify_evnet(root, kTipsNotifyVisibility), 0);
  EXPECT_FALSE(IsWindowVisible(tip));
  anchor.setVisible(true);
  EXPECT_EQ(PanekitTips::panekit_tips_host_notify_evnet(root, kTipsNotifyVisibility), 0);
  EXPECT_TRUE(IsWindowVisible(tip));

  EXPECT_EQ(PanekitTips::panekit_tips_close(id), 0);
  // After close the id stops being valid at once, while the tip's record is kept until it is
  // purged.
  EXPECT_FALSE(PanekitTips::panekit_tips_is_valid(id)) << "closed, not purged yet";
  // Every later call on a closed id returns -1: close, show, cfg_event and modify_data.
  EXPECT_EQ(PanekitTips::panekit_tips_close(id), -1);
  EXPECT_EQ(PanekitTips::panekit_tips_show(id, root), -1);
  EXPECT_EQ(PanekitTips::panekit_tips_cfg_event(id, nullptr), -1);
  EXPECT_EQ(PanekitTips::panekit_tips_modify_data(id, u"a", u"b", u"c"), -1);
}

TEST_F(PanekitTipsTest, TheHostsNotifyCodesReachTheTipsOfItsWindow) {
  const unsigned id = make(TipCorner, "plain");
  ASSERT_EQ(PanekitTips::panekit_tips_show(id, root), 0);
  const HWND tip = tipWindow();
  const std::vector<LONG> placed = EdgesOf(tip);
  struct Case {
    int code;
    bool validView;
    int result;
    bool visibleAfter;
  };
  // Hide and restore need a valid view: an empty one gives -1 and leaves the tip as it was. An
  // unknown code such as 13 also gives -1. The moved code accepts an empty view.
  const Case cases[] = {
      {kTipsNotifyHide, true, 0, false},       {kTipsNotifyRestore, true, 0, true},
      {kTipsNotifyHide, false, -1, true},      {13, true, -1, true},
      {kTipsNotifyMoved, false, 0, true},      {kTipsNotifyHide, true, 0, false},
      {kTipsNotifyShow, true, 0, true},        {kTipsNotifyVisibility, true, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PanekitTips::panekit_tips_host_notify_evnet(c.validView ? anchor : vp::dui::VPDUIView(), c.code),
              c.result)
        << c.code;
    EXPECT_EQ(IsWindowVisible(tip) != FALSE, c.visibleAfter) << c.code;
  }
  // The host window moves: the tip follows on code 1.
  MoveWindow(host.getHWND(), 250, 170, 600, 400, TRUE);
  // Moving the host alone leaves the tip where it was until the host sends the moved code.
  EXPECT_EQ(EdgesOf(tip), placed);
  EXPECT_EQ(PanekitTips::panekit_tips_host_notify_evnet(vp::dui::VPDUIView(), kTipsNotifyMoved), 0);
  // The tip shifts by the host's move: 250 - 200 = 50 across and 170 - 150 = 20 down.
  EXPECT_EQ(EdgesOf(tip), (std::vector<LONG> {placed[0] + 50, placed[1] + 20, placed[2] + 50, placed[3] + 20}));
  // A tip whose anchor is hidden is not moved.
  anchor.setVisible(false);
  MoveWindow(host.getHWND(), 200, 150, 600, 400, TRUE);
  PanekitTips::panekit_tips_host_notify_evnet(vp::dui::VPDUIView(), kTipsNotifyMoved);
  // While the anchor is hidden the tip is not placed again, so it keeps its +50 offset though the
  // host moved back.
  EXPECT_EQ(EdgesOf(tip)[0], placed[0] + 50);
}

TEST_F(PanekitTipsTest, GroupsAreWalkedInOrderAndClosedWhole) {
  const unsigned first = make(TipCorner, "plain", u"tour");
  const unsigned second = make(TipCorner, "plain", u"tour");
  const unsigned third = make(TipCorner, "plain", u"tour");
  // An empty group name puts the tip in the group called defaultGroup.
  const unsigned loose = make(TipCorner, "plain", u"");
  // cfg_show_pos stores the view that a later group_show uses, and it refuses id 0.
  EXPECT_EQ(PanekitTips::panekit_tips_cfg_show_pos(loose, root), 0);
  EXPECT_EQ(PanekitTips::panekit_tips_cfg_show_pos(0, root), -1);
  EXPECT_EQ(PanekitTips::panekit_tips_group_show(u"defaultGroup"), 0) << "the group of no name";
  EXPECT_EQ(PanekitTips::panekit_tips_hide(loose), 0);

  for (unsigned id : {first, second, third}) PanekitTips::panekit_tips_cfg_show_pos(id, root);
  EXPECT_EQ(PanekitTips::panekit_tips_group_show(u"tour"), 0);
  // group_show only shows the group's first tip, and returns -1 when that tip is already shown.
  EXPECT_EQ(PanekitTips::panekit_tips_group_show(u"tour"), -1) << "the first is shown already";
  // next closes the given tip and shows the following one in creation order, returning its id. The
  // shown one can therefore be hidden at once.
  EXPECT_EQ(PanekitTips::panekit_tips_next(first), second);
  EXPECT_FALSE(PanekitTips::panekit_tips_is_valid(first));
  EXPECT_EQ(PanekitTips::panekit_tips_hide(second), 0) << "shown by next";
  EXPECT_EQ(PanekitTips::panekit_tips_next(second, root), third);
  // For the last tip, next closes it and returns 0, and the group is left empty.
  EXPECT_EQ(PanekitTips::panekit_tips_next(third), 0u) << "the last one";
  EXPECT_FALSE(PanekitTips::panekit_tips_is_valid(third));
  EXPECT_EQ(PanekitTips::panekit_tips_next(third), 0u);
  EXPECT_EQ(PanekitTips::panekit_tips_group_show(u"tour"), -1) << "empty";

  const unsigned again = make(TipCorner, "plain", u"tour");
  EXPECT_EQ(PanekitTips::panekit_tips_group_close(u"tour"), 0);
  EXPECT_FALSE(PanekitTips::panekit_tips_is_valid(again));
  // group_close closes every tip in the group and removes them from it, so a later close of one of
  // them finds nothing.
  EXPECT_EQ(PanekitTips::panekit_tips_close(again), -1) << "in no group any more";
  EXPECT_EQ(PanekitTips::panekit_tips_group_close(u"tour"), -1);
  // A null name, an empty name and an unknown name are all refused by both calls. The empty name
  // does not stand for defaultGroup here.
  for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"", u"nobody"}) {
    EXPECT_EQ(PanekitTips::panekit_tips_group_show(name), -1);
    EXPECT_EQ(PanekitTips::panekit_tips_group_close(name), -1);
  }
  // The hidden loose tip is shown again through its group, and a second group_show is refused
  // because it is now shown.
  EXPECT_EQ(PanekitTips::panekit_tips_group_show(u"defaultGroup"), 0) << "hidden: shown again";
  EXPECT_EQ(PanekitTips::panekit_tips_group_show(u"defaultGroup"), -1) << "shown";
}

TEST_F(PanekitTipsTest, ViewChangesAreKeptUntilTheShownTipCommitsThem) {
  const unsigned id = make(TipCorner, "plain");
  EXPECT_EQ(PanekitTips::panekit_tips_modify_data(id, u"wtlTooltipsRealBody", u"fixPos", u"0,0,60,10"), 0);
  // A second change to the same view and attribute replaces the first rather than being added to
  // it.
  EXPECT_EQ(PanekitTips::panekit_tips_modify_data(id, u"wtlTooltipsRealBody", u"fixPos", u"0,0,100,30"), 0)
      << "replaces the first";
  // A null or empty view tag, attribute or value is refused.
  for (const char16_t* empty : {static_cast<const char16_t*>(nullptr), u""}) {
    EXPECT_EQ(PanekitTips::panekit_tips_modify_data(id, empty, u"fixPos", u"1"), -1);
    EXPECT_EQ(PanekitTips::panekit_tips_modify_data(id, u"x", empty, u"1"), -1);
    EXPECT_EQ(PanekitTips::panekit_tips_modify_data(id, u"x", u"fixPos", empty), -1);
  }
  // A change for a view the tip lacks is accepted and then skipped when the changes are applied.
  EXPECT_EQ(PanekitTips::panekit_tips_modify_data(id, u"noSuchView", u"fixPos", u"1,1,1,1"), 0)
      << "kept, skipped when applied";
  ASSERT_EQ(PanekitTips::panekit_tips_show(id, root), 0);
  const HWND tip = tipWindow();
  // The stored 100-wide body plus two margins of 8 gives 116.
  EXPECT_EQ(EdgesOf(tip)[2] - EdgesOf(tip)[0], 116) << "100 + 2 x 8";
  PanekitTips::panekit_tips_modify_data(id, u"wtlTooltipsRealBody", u"fixPos", u"0,0,40,20");
  EXPECT_EQ(EdgesOf(tip)[2] - EdgesOf(tip)[0], 116) << "not before the commit";
  EXPECT_EQ(PanekitTips::panekit_tips_commit(id), 0);
  // After the commit the width is 40 + 16 = 56.
  EXPECT_EQ(EdgesOf(tip)[2] - EdgesOf(tip)[0], 56);
  EXPECT_TRUE(IsWindowVisible(tip)) << "shown again after its resizing";
}

TEST_F(PanekitTipsTest, TheSinkHearsClicksAndTheTimerWithAReferenceHeldForEachCall) {
  TipSink sink;
  const unsigned id = make(TipCorner, "timed");
  // Setting the sink takes one reference on it.
  EXPECT_EQ(PanekitTips::panekit_tips_cfg_event(id, &sink), 0);
  EXPECT_EQ(sink.references, 1u);
  ASSERT_EQ(PanekitTips::panekit_tips_show(id, root), 0);
  // The timed tip fires after 50 and calls the sink with event 1.
  EXPECT_TRUE(WaitUntil([&] { return !sink.heard.empty(); }));
  const HWND tip = tipWindow();
  vpuifrm_testing::Click(tip, 40, 20);
  ASSERT_EQ(sink.heard.size(), 2u);
  EXPECT_EQ(sink.heard[0], "event 1");
  EXPECT_EQ(sink.heard[1].substr(0, 6), "click ");
  // During the click the sink holds three references: the one taken at setup, the window's and one
  // for the call itself.
  EXPECT_EQ(sink.heard[1].substr(sink.heard[1].size() - 6), "refs 3") << "the task's, the window's and the call's";
  EXPECT_TRUE(PanekitTips::panekit_tips_is_valid(id)) << "a plain tip stays after its timer";

  TipSink other;
  PanekitTips::panekit_tips_cfg_event(id, &other);
  // Replacing the sink does not release the first, because the window still holds it. Close then
  // releases both sinks to 0.
  EXPECT_EQ(sink.references, 1u) << "the window still holds the first";
  PanekitTips::panekit_tips_close(id);
  EXPECT_EQ(sink.references, 0u);
  EXPECT_EQ(other.references, 0u);

  // A result tip closes itself when its timer fires, and tells no sink.
  TipSink resultSink;
  const unsigned result = make(TipResult, "resultTimed");
  PanekitTips::panekit_tips_cfg_event(result, &resultSink);
  ASSERT_EQ(PanekitTips::panekit_tips_show(result, root), 0);
  // The result tip closes itself when its timer fires, without calling its sink, and releases the
  // sink's reference.
  EXPECT_TRUE(WaitUntil([result] { return !PanekitTips::panekit_tips_is_valid(result); }));
  EXPECT_EQ(resultSink.heard, std::vector<std::string>());
  EXPECT_EQ(resultSink.references, 0u);
}

// The host closes its tip, and makes another (which purges closed tips), from inside the sink call.
TEST_F(PanekitTipsTest, AHostThatClosesItsTipFromItsSinkCallLetsItGoOnlyAfterwards) {
  // Each path runs the same hook: once from a click and once from the timer.
  for (bool byTimer : {false, true}) {
    TipSink sink;
    const unsigned id = make(TipCorner, byTimer ? "timed" : "plain");
    PanekitTips::panekit_tips_cfg_event(id, &sink);
    unsigned made = 0;
    sink.hook = [&] {
      // The guard stops the hook from acting again if the sink is called a second time.
      if (made != 0) return;
      EXPECT_EQ(PanekitTips::panekit_tips_close(id), 0);
      // Making a new tip purges closed tips while the closed one's sink call is still running.
      // Uninit then runs from inside that call too.
      made = make(TipCorner, "plain");
      EXPECT_NE(made, 0u);
      PanekitTips::panekit_tips_uninit();
    };
    ASSERT_EQ(PanekitTips::panekit_tips_show(id, root), 0);
    const HWND tip = tipWindow();
    if (byTimer) {
      EXPECT_TRUE(WaitUntil([&] { return made != 0; }));
    } else {
      vpuifrm_testing::Click(tip, 40, 20);
    }
    EXPECT_NE(made, 0u);
    // The closed tip's window is gone and its sink holds no reference once the call returns.
    EXPECT_FALSE(IsWindow(tip));
    EXPECT_EQ(sink.references, 0u);
  }
}
