// The host flags the site's UI handler gives reach every top-frame document, with script or
// without: what the page lays out and what the control's window paints show whether it has
// scroll bars.

#include <gtest/gtest.h>

#include <string>

#include <QImage>

#include "support/ControlFixture.h"
#include "support/PaintedWindow.h"

namespace {

using webcontrol_testing::ControlFixture;

constexpr DWORD kWithoutScrollBars = 0x4090C;
constexpr DWORD kWithScrollBars = 0x40984;
// The page's own colour, which the whole window shows where no scroll bar is.
constexpr QRgb kPageColour = 0xff3060c0;

std::string TallPage(bool withScript) {
  return std::string("<html><body style='margin:0;background:#3060c0'>") +
         "<div style='width:3000px;height:3000px'></div>" + (withScript ? "<script>var scripted = 1;</script>" : "") +
         "</body></html>";
}

class HostFlagsTest : public ControlFixture {
 protected:
  // Loads a tall, wide page and waits for its document.
  void loadTallPage(const std::string& name, bool withScript) {
    ++m_documents;
    navigate(writePage(name, TallPage(withScript)));
    ASSERT_TRUE(waitForTopDocuments(m_documents));
  }

  // What the page lays out: its client area is narrower than its window when a bar takes room.
  bool pageHasScrollBar() {
    return evaluate("document.documentElement.clientWidth < window.innerWidth || "
                    "document.documentElement.clientHeight < window.innerHeight") == "true";
  }

  // What the control's window paints: pixels other than the page's colour along its right and
  // bottom edges are a bar's.
  int barPixelsInPaint() {
    const QImage painted = webcontrol_testing::PaintedImage(controlWindow());
    EXPECT_EQ(painted.width(), 400);
    return webcontrol_testing::ScrollBarPixels(painted, kPageColour);
  }

  int m_documents = 0;
};

struct FlagsCase {
  DWORD hostFlags;
  bool withScript;
  bool scrollBars;
};

class HostFlagsCaseTest : public HostFlagsTest, public testing::WithParamInterface<FlagsCase> {};

TEST_P(HostFlagsCaseTest, EveryTopDocumentShowsScrollBarsAsTheFlagsSay) {
  const FlagsCase flags = GetParam();
  m_container.hostFlags = flags.hostFlags;
  loadTallPage("tall.html", flags.withScript);
  // The painting first: asking the page anything makes its script window.
  if (flags.scrollBars) {
    EXPECT_GT(barPixelsInPaint(), 100);
  } else {
    EXPECT_EQ(barPixelsInPaint(), 0);
  }
  EXPECT_EQ(pageHasScrollBar(), flags.scrollBars);
}

INSTANTIATE_TEST_SUITE_P(Flags, HostFlagsCaseTest,
                         testing::Values(FlagsCase {kWithoutScrollBars, false, false},
                                         FlagsCase {kWithoutScrollBars, true, false},
                                         FlagsCase {kWithScrollBars, false, true},
                                         FlagsCase {kWithScrollBars, true, true}),
                         [](const testing::TestParamInfo<FlagsCase>& info) {
                           const DWORD flags = info.param.hostFlags;
                           return (flags == kWithScrollBars      ? std::string("ScrollBarFlags")
                                   : flags == kWithoutScrollBars ? std::string("NoScrollBarFlags")
                                                                 : "Flags" + std::to_string(flags)) +
                                  (info.param.withScript ? "_WithScript" : "_WithoutScript");
                         });

TEST_F(HostFlagsTest, ChangedFlagsTakeEffectWithTheNextDocument) {
  loadTallPage("first.html", false);
  EXPECT_EQ(barPixelsInPaint(), 0);

  m_container.hostFlags = kWithScrollBars;
  loadTallPage("second.html", false);
  EXPECT_GT(barPixelsInPaint(), 100);
  EXPECT_TRUE(pageHasScrollBar());

  m_container.hostFlags = kWithoutScrollBars;
  loadTallPage("third.html", true);
  EXPECT_EQ(barPixelsInPaint(), 0);
  EXPECT_FALSE(pageHasScrollBar());
}

}  // namespace
