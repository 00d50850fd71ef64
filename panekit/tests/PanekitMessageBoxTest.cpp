// The message box: its type and button tables, keys, text lines, and ending every open box. Keys
// and clicks come from timers inside the modal run.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PanekitAppWnd.h"
#include "PanekitAppWndData.h"
#include "PanekitMessageBox.h"
#include "support/PanekitTesting.h"
#include "support/SkinFixture.h"
#include "user/User.h"

using panekit_testing::ClickView;
using panekit_testing::RegionOf;
using panekit_testing::SkinManager;
using vpuifrm_testing::RunSoon;

namespace {

// ID of the box's title-bar close button view.
constexpr unsigned kCloseButton = 20120002;
// The eight panel view IDs a box can show. Each type test expects exactly one of them to be
// visible.
constexpr unsigned kPanels[] = {20121009, 20121011, 20121014, 20121017, 20121020, 20121023, 20121027, 20121031};

class PanekitMessageBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    owner.initWindow(SkinManager(), nullptr, nullptr);
    ASSERT_TRUE(owner.createWindow(nullptr, _VP_RECT(), WS_VISIBLE, 0));
  }

  // Shows a box of the type; `during` runs inside its modal run, its window prepared.
  int run(PanekitMessageBox& box, int type, const std::function<void()>& during) {
    box.initWindow(SkinManager(), nullptr, nullptr);
    box.setMessageBoxType(type);
    RunSoon(during);
    return box.show(owner.getHWND());
  }

  // A key press posted to the box, which its modal run takes before any later timer.
  static void Key(PanekitMessageBox& box, int key) { PostMessageW(box.getHWND(), WM_KEYDOWN, key, 0); }

  PanekitAppWnd owner;
};

struct TypeRow {
  int type;
  unsigned panel;
  int enter;
  int escape;  // 0: Escape and the close button are ignored
};

// Expected panel and Enter/Escape results for each type. The last row checks that an unknown type
// falls back to the same behavior as type 0.
const TypeRow kTypes[] = {
    {0x0, 20121009, 1, 1},    {0x1, 20121011, 1, 2},    {0x2, 20121023, 3, 0}, {0x3, 20121027, 6, 2},
    {0x4, 20121014, 6, 0},    {0x5, 20121017, 4, 2},    {0x6, 20121031, 2, 2}, {0x4000, 20121020, 1, 1},
    {0x7, 20121009, 1, 1},  // outside the table: OK, 1 for Enter and Escape
};

}  // namespace

TEST_F(PanekitMessageBoxTest, EachTypeShowsItsPanelAndAnswersEnter) {
  for (const TypeRow& row : kTypes) {
    PanekitMessageBox box;
    std::vector<unsigned> shown;
    // Adding 0x20 to every type leaves the panel and the Enter result as the table gives them.
    const int result = run(box, row.type | 0x20, [&] {
      for (unsigned panel : kPanels) {
        // Every visible panel is collected, so a second visible panel would also fail the
        // comparison below.
        if (box.findViewByID(panel).isVisible()) shown.push_back(panel);
      }
      Key(box, VK_RETURN);
    });
    EXPECT_EQ(result, row.enter) << "type " << row.type;
    EXPECT_EQ(shown, (std::vector<unsigned> {row.panel})) << "type " << row.type;
  }
}

TEST_F(PanekitMessageBoxTest, EscapeAndTheCloseButtonEndWithTheEscapeResultOrAreIgnored) {
  for (const TypeRow& row : kTypes) {
    for (const bool viaClose : {false, true}) {
      PanekitMessageBox box;
      bool stayedOpen = false;
      const int result = run(box, row.type, [&] {
        if (viaClose) {
          ClickView(box.findViewByID(kCloseButton));
        } else {
          // 'A' goes first. The result must still be the Escape result, so an unhandled key does
          // not end the box.
          Key(box, 'A');
          Key(box, VK_ESCAPE);
        }
        if (row.escape != 0) return;
        // A box that ignores it still runs a moment later, and then has to be ended.
        RunSoon([&] {
          stayedOpen = IsWindow(box.getHWND());
          PanekitMessageBox::destoryAllMessageBox();
        });
      });
      if (row.escape == 0) {
        EXPECT_TRUE(stayedOpen) << "type " << row.type << (viaClose ? " close" : " escape");
        EXPECT_EQ(result, 0) << "ended by destoryAllMessageBox";
      } else {
        EXPECT_EQ(result, row.escape) << "type " << row.type << (viaClose ? " close" : " escape");
      }
    }
  }
}

TEST_F(PanekitMessageBoxTest, EachButtonGivesItsResult) {
  struct ButtonRow {
    unsigned id;
    int type;
    int result;
    // place is the button's index in its row, and count is how many buttons the row holds.
    int place;  // in its panel's row, and how many the row holds
    int count;
  };
  const ButtonRow buttons[] = {
      {20121010, 0, 1, 0, 1},       {20121012, 1, 1, 0, 2},       {20121013, 1, 2, 1, 2},  {20121015, 4, 6, 0, 2},
      {20121016, 4, 7, 1, 2},       {20121018, 5, 4, 0, 2},       {20121019, 5, 2, 1, 2},  {20121021, 0x4000, 1, 0, 2},
      {20121022, 0x4000, 12, 1, 2}, {20121024, 2, 3, 0, 3},       {20121025, 2, 4, 1, 3},  {20121026, 2, 5, 2, 3},
      {20121028, 3, 6, 0, 3},       {20121029, 3, 7, 1, 3},       {20121030, 3, 2, 2, 3},  {20121032, 6, 2, 0, 3},
      {20121033, 6, 10, 1, 3},      {20121034, 6, 11, 2, 3},
  };
  for (const ButtonRow& button : buttons) {
    PanekitMessageBox box;
    std::vector<int> region;
    const int result = run(box, button.type, [&] {
      const vp::dui::VPDUIView view = box.findViewByID(button.id);
      region = RegionOf(view);
      ClickView(view);
    });
    EXPECT_EQ(result, button.result) << "button " << button.id;
    // 80 x 26, in one row 12 px from the right and bottom edges of the 360 x 150 box, 8 px apart.
    const int rowLeft = 360 - 12 - (button.count * 80 + (button.count - 1) * 8);
    EXPECT_EQ(region, (std::vector<int> {rowLeft + button.place * 88, 150 - 12 - 26, 80, 26})) << "button " << button.id;
  }
}

TEST_F(PanekitMessageBoxTest, AYesNoQuestionShowsItsIconAndIgnoresEscape) {
  PanekitMessageBox box;
  bool iconShown = false;
  // For type 0x24, both Escape and, in the later timer, the close button are ignored. Only the
  // click on 20121016 ends the box, and it gives 7.
  const int result = run(box, 0x24, [&] {
    iconShown = box.findViewByTag(u"wtlAlertIcon").isVisible();
    Key(box, VK_ESCAPE);
    RunSoon([&] {
      ClickView(box.findViewByID(kCloseButton));
      ClickView(box.findViewByID(20121016));
    });
  });
  EXPECT_TRUE(iconShown);
  EXPECT_EQ(result, 7) << "only No ended it";
  PanekitMessageBox enter;
  EXPECT_EQ(run(enter, 0x24, [&] { Key(enter, VK_RETURN); }), 6);
}

TEST_F(PanekitMessageBoxTest, LongTextIsSplitAfterSeventeenOrTwentyOneUnits) {
  struct Case {
    const char* what;
    int type;
    std::u16string image;
    std::u16string text;
    std::u16string first;
    std::u16string second;  // empty: one line
  };
  // 10 CJK characters and 8 Latin letters, 18 UTF-16 units in all.
  const std::u16string eighteen = u"一二三四五六七八九十abcdefgh";
  // With an icon type or an image set, the cut comes after 17 units; otherwise after 21. In the
  // pair case the first 16 units are followed by a surrogate pair, and cutting at 17 would split
  // it, so the cut moves back to 16.
  const Case cases[] = {
      {"icon type", 0x10, u"", eighteen, eighteen.substr(0, 17), eighteen.substr(17)},
      {"image set", 0, u"vp_ico_tip", eighteen, eighteen.substr(0, 17), eighteen.substr(17)},
      {"no icon, no image", 0, u"", eighteen, eighteen, u""},
      {"22 units without icon", 0, u"", eighteen + u"1234", eighteen + u"123", u"4"},
      {"a pair across the cut", 0x40, u"", u"0123456789abcdef\U0001F600x", u"0123456789abcdef", u"\U0001F600x"},
      {"exactly 17", 0x30, u"", eighteen.substr(0, 17), eighteen.substr(0, 17), u""},
  };
  for (const Case& c : cases) {
    PanekitMessageBox box;
    box.setMessageBoxText(c.text.c_str());
    box.setMessageBoxImage(c.image.c_str());
    std::u16string first;
    std::u16string second;
    bool secondShown = false;
    int firstHeight = 0;
    run(box, c.type, [&] {
      first = box.findViewByTag(u"wtlAlertMsg1").getText();
      second = box.findViewByTag(u"wtlAlertMsg2").getText();
      secondShown = box.findViewByTag(u"wtlAlertMsg2").isVisible();
      firstHeight = RegionOf(box.findViewByTag(u"wtlAlertMsg1"))[3];
      Key(box, VK_RETURN);
    });
    EXPECT_EQ(first, c.first) << c.what;
    EXPECT_EQ(second, c.second) << c.what;
    EXPECT_EQ(secondShown, !c.second.empty()) << c.what;
    // One line takes the full 40 px height; two lines get 20 px each.
    EXPECT_EQ(firstHeight, c.second.empty() ? 40 : 20) << c.what;
  }
}

TEST_F(PanekitMessageBoxTest, TheTitleDefaultsToErrorAndTheIconHidesWithoutImage) {
  PanekitMessageBox box;
  std::u16string title;
  bool iconShown = true;
  run(box, 0, [&] {
    title = box.getTitle();
    iconShown = box.findViewByTag(u"wtlAlertIcon").isVisible();
    Key(box, VK_RETURN);
  });
  // No title was set, so the default is used. The icon is hidden because type 0 with no image set
  // shows none.
  EXPECT_EQ(title, u"error");
  EXPECT_FALSE(iconShown);
  EXPECT_EQ(GetFocus(), owner.getHWND()) << "the owner gets the focus back";
}

TEST_F(PanekitMessageBoxTest, TheStaticBoxAndTheWindowsBoxReachTheFocusWindow) {
  // The static box creates its own window. Keys are posted to whichever window has the focus, so
  // the box must have taken it; type 1 with Escape gives 2.
  RunSoon([] { PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0); });
  EXPECT_EQ(PanekitMessageBox::VPMessageBox(owner.getHWND(), u"text", u"title", 1, SkinManager()), 2);
  RunSoon([] { PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0); });
  EXPECT_EQ(owner.msgBox(u"text", u"title", 3), 6);
  // After msgBox's modal run, the owner is enabled again.
  EXPECT_TRUE(IsWindowEnabled(owner.getHWND()));
}

TEST_F(PanekitMessageBoxTest, EndingAllBoxesEndsNestedBoxesWithoutChoosingForThem) {
  PanekitMessageBox outer;
  PanekitMessageBox inner;
  // -2 is a sentinel, so the check below also proves the inner run returned and assigned its
  // result.
  int innerResult = -2;
  const int outerResult = run(outer, 1, [&] {
    // A Yes/No box inside the OK/Cancel box's run; the host shuts down while both are open.
    innerResult = run(inner, 4, [] { EXPECT_TRUE(PanekitMessageBox::destoryAllMessageBox()); });
  });
  // Both boxes end through one call: the inner one with 0, the outer one with its Escape result.
  EXPECT_EQ(innerResult, 0) << "Yes/No: no choice was made";
  EXPECT_EQ(outerResult, 2) << "OK/Cancel: its Escape result";
  PanekitMessageBox after;
  // A later box runs and ends normally, so no stale entries were left to end it at once.
  EXPECT_EQ(run(after, 0, [&] { Key(after, VK_RETURN); }), 1) << "the list was emptied";
}

TEST_F(PanekitMessageBoxTest, ABoxWithoutItsDataShowsNothing) {
  class Hollow : public PanekitMessageBox {
   public:
    // Removes the box's data before any call, to check that show returns -1 and creates no window.
    Hollow() {
      delete m_data;
      m_data = nullptr;
    }
  };
  Hollow box;
  box.initWindow(SkinManager(), nullptr, nullptr);
  box.setMessageBoxText(u"ignored");
  EXPECT_EQ(box.show(owner.getHWND()), -1);
  EXPECT_FALSE(box.isValid());
}
