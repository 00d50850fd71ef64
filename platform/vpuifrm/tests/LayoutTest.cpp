// Layouts: how views are placed, and which layouts fail.

#include <gtest/gtest.h>

#include <string>

#include "support/RecordingSink.h"
#include "support/SkinFixture.h"
#include "user/User.h"
#include "vpuifrm/VPDUIManager.h"
#include "vpuifrm/VPDUIWindow.h"

using vp::dui::VPDUIView;
using vpuifrm_testing::SkinFixture;

namespace {

// One root holds placed views, a row and a column, so every geometry rule can be read back from a
// single window. The root's own fixPos is ignored and it fills the 200 by 100 window.
constexpr char kGeometry[] = R"(<layout id="geometry" size="200,100">
  <view tag="root" fixPos="50,50,10,10">
    <view tag="pos" fixPos="10,20,30,40"/>
    <view tag="far" fixPos="-10,-5,30,40"/>
    <view tag="less" fixPos="5,5,-10,-20"/>
    <view tag="size" fixSize="50,-30"/>
    <view tag="plain"/>
    <view tag="row" fixPos="0,0,200,30" layout="row">
      <view tag="r1" fixWidth="20"/>
      <view tag="rfill" fill="1"/>
      <view tag="rhidden" fixWidth="40" visible="0"/>
      <view tag="r2" fixWidth="30" fixHeight="10"/>
      <view tag="rplaced" fixPos="1,2,3,4"/>
    </view>
    <view tag="col" fixPos="0,0,100,100" layout="column">
      <view tag="c1" fixHeight="10"/>
      <view tag="cfillA" fill="1"/>
      <view tag="cfillB" fill="1"/>
      <view tag="c2" fixHeight="-75"/>
      <view tag="cloose"/>
    </view>
  </view>
</layout>)";

// A view's region in window coordinates, compared field by field so that one EXPECT_EQ checks all
// four values.
struct Region {
  int x;
  int y;
  int width;
  int height;
  bool operator==(const Region& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
};

// Prints a region as x,y widthxheight so that a failed expectation shows every value.
std::ostream& operator<<(std::ostream& out, const Region& r) {
  return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

Region RegionOf(const VPDUIView& view) {
  Region region {};
  view.getViewRegion(&region.x, &region.y, &region.width, &region.height);
  return region;
}

class LayoutTest : public testing::Test {
 protected:
  // Initialises the window with no event sinks and creates it as a pop-up without WS_VISIBLE. The
  // default empty rectangle lets the layout's size decide.
  HWND create(const char16_t* layout, const _VP_RECT& rect = _VP_RECT()) {
    window.initWindow(skin.manager(), nullptr, nullptr);
    return window.createWindow(layout, nullptr, rect, WS_POPUP);
  }

  SkinFixture skin;
  VPDUIWindow window;
};

}  // namespace

TEST_F(LayoutTest, ViewsArePlacedByTheirGeometryAttributes) {
  skin.writeLayout("geometry", kGeometry);
  ASSERT_NE(create(u"geometry"), nullptr);
  struct Case {
    const char16_t* tag;
    Region expected;
  };
  // far is at 200 - 30 - 10 = 160 across and 100 - 40 - 5 = 55 down. size is 100 - 30 = 70 high.
  // rfill gets the 200 - 20 - 30 = 150 px that r1 and r2 leave, and r2 is centred at (30 - 10) / 2
  // = 10. In the column, c2 is 100 - 75 = 25 high, leaving 100 - 10 - 25 = 65 for the two fills,
  // split 32 and 33.
  const Case cases[] = {
      {u"root", {0, 0, 200, 100}},        // a layout's root fills the window, whatever it says
      {u"pos", {10, 20, 30, 40}},
      {u"far", {160, 55, 30, 40}},        // -n: n from the far edge
      {u"less", {5, 5, 190, 80}},         // -n: the parent's extent less n
      {u"size", {0, 0, 50, 70}},
      {u"plain", {0, 0, 200, 100}},
      {u"r1", {0, 0, 20, 30}},
      {u"rfill", {20, 0, 150, 30}},
      {u"rhidden", {170, 0, 0, 30}},      // hidden: no space
      {u"r2", {170, 10, 30, 10}},         // centred across the row
      {u"rplaced", {1, 2, 3, 4}},         // placed views stay out of the flow
      {u"c1", {0, 0, 100, 10}},
      {u"cfillA", {0, 10, 100, 32}},
      {u"cfillB", {0, 42, 100, 33}},      // the last fill takes the odd pixel
      {u"c2", {0, 75, 100, 25}},
      {u"cloose", {0, 100, 100, 0}},      // neither fixed nor fill: nothing along the column
  };
  for (const Case& c : cases) {
    // The case's index is printed so that a failure points at its row.
    EXPECT_EQ(RegionOf(window.findViewByTag(c.tag)), c.expected) << "case " << (&c - cases);
  }
}

TEST_F(LayoutTest, WindowsTakeTheLayoutSizeCentredOrTheRectangleGiven) {
  skin.writeLayout("geometry", kGeometry);
  const HWND made = create(u"geometry");
  ASSERT_NE(made, nullptr);
  // The expected position centres the 200 by 100 window in the work area, halving the spare space
  // with integer division.
  RECT work {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT rect {};
  GetWindowRect(made, &rect);
  EXPECT_EQ(rect.right - rect.left, 200);
  EXPECT_EQ(rect.bottom - rect.top, 100);
  EXPECT_EQ(rect.left, work.left + (work.right - work.left - 200) / 2);
  EXPECT_EQ(rect.top, work.top + (work.bottom - work.top - 100) / 2);

  VPDUIWindow child;
  child.initWindow(skin.manager(), nullptr, nullptr);
  // A child as large as its parent has no spare space to centre in, so its corner matches the
  // parent's.
  const HWND inside = child.createWindow(u"geometry", made, _VP_RECT(), WS_CHILD | WS_VISIBLE);
  ASSERT_NE(inside, nullptr);
  RECT parentRect {};
  GetWindowRect(made, &parentRect);
  GetWindowRect(inside, &rect);
  EXPECT_EQ(rect.left, parentRect.left) << "a child is centred in its parent's client area";
  EXPECT_EQ(rect.top, parentRect.top);

  VPDUIWindow owned;
  owned.initWindow(skin.manager(), nullptr, nullptr);
  skin.writeLayout("small", R"(<layout size="40,20"><view/></layout>)");
  // Created with an owner and no rectangle, the 40 by 20 pop-up sits (200 - 40) / 2 = 80 and (100
  // - 20) / 2 = 40 in from the owner's corner.
  const HWND popup = owned.createWindow(u"small", made);
  GetWindowRect(popup, &rect);
  EXPECT_EQ(rect.left, parentRect.left + (200 - 40) / 2) << "a pop-up is centred on its owner";
  EXPECT_EQ(rect.top, parentRect.top + (100 - 20) / 2);

  VPDUIWindow placed;
  placed.initWindow(skin.manager(), nullptr, nullptr);
  // Given a rectangle, the window takes it and the layout fills its 300 by 400 size. far then
  // moves to 300 - 30 - 10 = 260 and 400 - 40 - 5 = 355.
  const HWND there = placed.createWindow(u"geometry", nullptr, _VP_RECT {30, 40, 330, 440});
  GetWindowRect(there, &rect);
  EXPECT_EQ(rect.left, 30);
  EXPECT_EQ(rect.bottom, 440);
  EXPECT_EQ(RegionOf(placed.findViewByTag(u"far")), (Region {260, 355, 30, 40})) << "laid out in the window's size";
}

TEST_F(LayoutTest, AttributesSetLaterTakeEffectAtTheNextRead) {
  skin.writeLayout("geometry", kGeometry);
  ASSERT_NE(create(u"geometry"), nullptr);
  VPDUIView r1 = window.findViewByTag(u"r1");
  // At 26 by 20, r1 is centred in the 30 px row at y 5. rfill shrinks to 200 - 26 - 30 = 144, and
  // to 104 once the 40 px rhidden is shown.
  EXPECT_TRUE(r1.setAttribute(u"fixSize", u"26, 20")) << "blanks after commas are allowed";
  EXPECT_EQ(RegionOf(r1), (Region {0, 5, 26, 20}));
  EXPECT_EQ(r1.getAttribHeight(), 20);
  EXPECT_EQ(RegionOf(window.findViewByTag(u"rfill")), (Region {26, 0, 144, 30}));
  EXPECT_TRUE(window.findViewByTag(u"rhidden").setVisible(true));
  EXPECT_EQ(RegionOf(window.findViewByTag(u"rfill")), (Region {26, 0, 104, 30}));
  EXPECT_TRUE(window.findViewByTag(u"pos").setAttribWidth(70));
  EXPECT_EQ(RegionOf(window.findViewByTag(u"pos")), (Region {10, 20, 70, 40}));

  // Each pair should be refused: a short position, a non-numeric size, a colour name, an unknown
  // layout kind, a non-numeric fill and an attribute no view has.
  const char16_t* malformed[][2] = {{u"fixPos", u"1,2,3"}, {u"fixSize", u"a,b"}, {u"bgColor", u"red"},
                                    {u"layout", u"grid"},   {u"fill", u"yes"},    {u"noSuchAttribute", u"1"}};
  for (const auto& attribute : malformed) {
    EXPECT_FALSE(r1.setAttribute(attribute[0], attribute[1])) << "malformed or unknown attributes are refused";
  }
  EXPECT_EQ(RegionOf(r1), (Region {0, 5, 26, 20})) << "and change nothing";
  EXPECT_EQ(r1.getAttribHeight(), 20);
}

TEST_F(LayoutTest, MissingMalformedOrUnknownLayoutsFailTheCreatingCall) {
  struct Case {
    const char* what;
    const char* xml;  // null: no file
  };
  const Case cases[] = {
      {"missing", nullptr},
      {"not XML", "<layout size=\"10,10\"><view></layout>"},
      {"another root element", "<skin size=\"10,10\"><view/></skin>"},
      {"two root views", "<layout size=\"10,10\"><view/><view/></layout>"},
      {"no root view", "<layout size=\"10,10\"></layout>"},
      {"unknown element", "<layout size=\"10,10\"><view><widget/></view></layout>"},
      {"malformed size", "<layout size=\"ten\"><view/></layout>"},
      {"malformed attribute", "<layout size=\"10,10\"><view fixPos=\"1,2\"/></layout>"},
      {"malformed id", "<layout size=\"10,10\"><view id=\"x\"/></layout>"},
  };
  // Each case gets its own id, from broken0 upward. The first case writes no file, so its id names
  // nothing.
  int index = 0;
  for (const Case& c : cases) {
    const std::string id = "broken" + std::to_string(index++);
    if (c.xml != nullptr) skin.writeLayout(id, c.xml);
    VPDUIWindow broken;
    broken.initWindow(skin.manager(), nullptr, nullptr);
    EXPECT_EQ(broken.createWindow(std::u16string(id.begin(), id.end()).c_str(), nullptr), nullptr) << c.what;
    EXPECT_FALSE(broken.isValid()) << c.what;
    EXPECT_FALSE(broken.rootView().isValid()) << c.what;
  }
  // broken1 exists in the skin, but an id that climbs out of the folder is still refused.
  VPDUIWindow unsafe;
  unsafe.initWindow(skin.manager(), nullptr, nullptr);
  EXPECT_EQ(unsafe.createWindow(u"../layouts/broken1", nullptr), nullptr) << "ids name files in the skin only";
}

TEST_F(LayoutTest, LayoutsComeFromTheManagersFolderThenTheRegisteredOnes) {
  SkinFixture shared;
  shared.writeLayout("shared_only", "<layout size=\"31,32\"><view/></layout>");
  shared.writeLayout("both", "<layout size=\"41,42\"><view/></layout>");
  skin.writeLayout("both", "<layout size=\"51,52\"><view/></layout>");
  // Registering a folder returns 1, even when it is already registered. A missing folder or null
  // returns 0.
  ASSERT_EQ(vpdui_add_skin_folder(shared.folderText().c_str()), 1);
  EXPECT_EQ(vpdui_add_skin_folder(shared.folderText().c_str()), 1) << "registering again is harmless";
  EXPECT_EQ(vpdui_add_skin_folder(u"/nonexistent/skin"), 0);
  EXPECT_EQ(vpdui_add_skin_folder(nullptr), 0);

  RECT rect {};
  VPDUIWindow own;
  // The layout named both exists in both folders, and the manager's own 51 px copy wins.
  // shared_only is found only through the registered folder.
  own.initWindow(skin.manager(), nullptr, nullptr);
  GetWindowRect(own.createWindow(u"both", nullptr), &rect);
  EXPECT_EQ(rect.right - rect.left, 51) << "the manager's own folder first";
  VPDUIWindow registered;
  registered.initWindow(skin.manager(), nullptr, nullptr);
  GetWindowRect(registered.createWindow(u"shared_only", nullptr), &rect);
  EXPECT_EQ(rect.right - rect.left, 31);

  // A manager made with no folder finds layouts in the registered folders alone, so both comes out
  // 41 px wide. Destroying the manager returns 1 the first time and 0 after that.
  const unsigned folderless = vpdui_mgr_create(nullptr);
  ASSERT_NE(folderless, 0u);
  VPDUIWindow fromRegistered;
  fromRegistered.initWindow(folderless, nullptr, nullptr);
  GetWindowRect(fromRegistered.createWindow(u"both", nullptr), &rect);
  EXPECT_EQ(rect.right - rect.left, 41);
  fromRegistered.destroyWindow();
  EXPECT_EQ(vpdui_mgr_destroy(folderless), 1);
  EXPECT_EQ(vpdui_mgr_destroy(folderless), 0);
}

TEST_F(LayoutTest, ManagersAreNeededAndFoldersMustExist) {
  // No manager can be made on a missing folder. A window with no manager, or with an unknown
  // handle, creates nothing.
  EXPECT_EQ(vpdui_mgr_create(u"/nonexistent/skin"), 0u);
  skin.writeLayout("geometry", kGeometry);
  VPDUIWindow unset;
  EXPECT_EQ(unset.createWindow(u"geometry", nullptr), nullptr) << "no manager given";
  VPDUIWindow unknown;
  EXPECT_FALSE(unknown.initWindow(987654, nullptr, nullptr));
  EXPECT_EQ(unknown.createWindow(u"geometry", nullptr), nullptr);

  // early creates its window while the manager lives. late is initialised with the same handle but
  // creates after the destroy and fails, while early can still render.
  const unsigned gone = vpdui_mgr_create(skin.folderText().c_str());
  VPDUIWindow early;
  ASSERT_TRUE(early.initWindow(gone, nullptr, nullptr));
  ASSERT_NE(early.createWindow(u"geometry", nullptr), nullptr);
  VPDUIWindow late;
  ASSERT_TRUE(late.initWindow(gone, nullptr, nullptr));
  vpdui_mgr_destroy(gone);
  EXPECT_EQ(late.createWindow(u"geometry", nullptr), nullptr) << "a destroyed handle names no manager";
  EXPECT_TRUE(early.renderWindow()) << "a window keeps what its manager loaded for it";
}
