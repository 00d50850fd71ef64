// A browser in a window on a real X server (Xvfb, no window manager): what the page draws shows on
// the screen, a real click reaches the page's script, and a real click answers its dialog.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "VPWebBrowser.h"
#include "kernel/TextConversion.h"
#include "support/Command.h"
#include "support/MessagePump.h"
#include "support/RecordingBrowserEvents.h"
#include "testing/TempHome.h"
#include "user/GuiApplication.h"
#include "testing/ChildProcess.h"
#include "user/Placement.h"
#include "user/ScreenWindow.h"
#include "user/Window.h"
#include "webcontrol/WebBrowser2.h"

namespace {

using webpane_testing::PumpMessagesUntil;
using webpane_testing::RunWhilePumping;

// The parent's screen position; added to a point in the page, it gives the screen point, e.g. 120
// + 110 = 230 and 90 + 80 = 170 for the block's middle.
constexpr int kLeft = 120;
constexpr int kTop = 90;
// The block's middle, in the page and so in the window's client area.
constexpr int kBlockX = 110;
constexpr int kBlockY = 80;

// A white page with one green block; a click on the block sets the title to "clicked", which shows
// as a TitleChange event.
const char kPage[] =
  "<html><body style='margin:0;background:#ffffff'>"
  "<div id='block' style='position:absolute;left:50px;top:40px;width:120px;height:80px;background:#00a000'"
  " onclick=\"document.title = 'clicked'\"></div></body></html>";

// Looks for the block's #00a000 with some slack: green 160 falls in 140 to 180, and red and blue
// must stay under 30. A null image or a point past its edge counts as not green.
bool IsBlockGreen(const QImage& image, int x, int y) {
  if (image.isNull() || x >= image.width() || y >= image.height()) return false;
  const QRgb pixel = image.pixel(x, y);
  return qRed(pixel) < 30 && qGreen(pixel) > 140 && qGreen(pixel) < 180 && qBlue(pixel) < 30;
}

class WebpaneX11Test : public testing::Test {
 protected:
  void SetUp() override {
    // The tests need a real X display to draw on and read back.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_NE(winport::EnsureGuiApplication(), nullptr);
    winport::EnsureWindowClass(u"WebpaneX11Parent", DefWindowProcW);
    // A frameless popup at kLeft, kTop, so its client area starts at the window's own corner.
    m_parent = CreateWindowExW(0, u"WebpaneX11Parent", u"", WS_POPUP, kLeft, kTop, 400, 300, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(m_parent, nullptr);
    ShowWindow(m_parent, SW_SHOWNORMAL);
    // false gives a browser that lives on this thread, as the fixture's does.
    m_browser = VPWebBrowser::Create(false);
    ASSERT_EQ(m_browser->CreateBrowser(m_parent), S_OK);
    ASSERT_EQ(m_browser->AdviseSimpleEventSink(&m_events), S_OK);
  }
  void TearDown() override {
    if (m_browser != nullptr) {
      m_browser->UnAdviseSimpleEventSink();
      m_browser->DestroyBrowser();
      m_browser->Release();
    }
    if (m_parent != nullptr) DestroyWindow(m_parent);
    // Handles the messages the destroys leave behind before the next test.
    webpane_testing::PumpPendingMessages();
  }

  // The whole screen as the X server shows it, taken by another X client; kept when
  // KEEP_SCREENSHOTS names a folder.
  QImage screenshot() {
    // Each shot gets a new number, so a kept folder holds every try.
    const std::string file = (m_home.path() / ("screen-" + std::to_string(m_shots++) + ".png")).string();
    // ImageMagick's import grabs the root window while this thread pumps, so the browser goes on
    // painting. A failed grab gives a null image, which reads as not green.
    if (!RunWhilePumping({"import", "-window", "root", file})) return QImage();
    if (const char* keep = std::getenv("KEEP_SCREENSHOTS")) {
      std::filesystem::copy_file(file, std::filesystem::path(keep) / std::filesystem::path(file).filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    // RGB32 makes pixel() give plain RGB values whatever format the file had.
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
  }

  void loadPage() {
    const std::filesystem::path page = m_home.path() / "block.html";
    FILE* file = std::fopen(page.c_str(), "w");
    std::fputs(kPage, file);
    std::fclose(file);
    // The page is loaded from its absolute path on disk.
    m_browser->Navigate2(winport::Utf8ToUtf16("file://" + page.string()).c_str(), 0, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !m_events.linesOf({"DocumentComplete"}).empty(); }));
  }

  ks_testing::TempHome m_home;
  webpane_testing::RecordingBrowserEvents m_events;
  HWND m_parent = nullptr;
  IVPWebBrowser* m_browser = nullptr;
  int m_shots = 0;
};

TEST_F(WebpaneX11Test, ThePagesBlockShowsOnTheScreen) {
  loadPage();
  QImage shown;
  // The screen is grabbed again and again until the block's middle shows green at (230, 170), or
  // until the pump's limit passes.
  const bool green = PumpMessagesUntil([&] {
    shown = screenshot();
    return IsBlockGreen(shown, kLeft + kBlockX, kTop + kBlockY);
  });
  ASSERT_TRUE(green);
  // Around the block the page is white.
  const QRgb outside = shown.pixel(kLeft + 20, kTop + 20);
  EXPECT_GT(qRed(outside), 240);
  EXPECT_GT(qBlue(outside), 240);
}

TEST_F(WebpaneX11Test, AClickOnTheBlockReachesThePagesScript) {
  loadPage();
  ASSERT_TRUE(PumpMessagesUntil([&] { return IsBlockGreen(screenshot(), kLeft + kBlockX, kTop + kBlockY); }));
  // xdotool moves the real pointer to (230, 170) and presses button 1, while this thread pumps so
  // the browser handles the click.
  ASSERT_TRUE(RunWhilePumping({"xdotool", "mousemove", std::to_string(kLeft + kBlockX), std::to_string(kTop + kBlockY),
                               "click", "1"}));
  EXPECT_TRUE(PumpMessagesUntil([&] { return !m_events.linesOf({"TitleChange"}).empty(); }));
  // The last title change must be the one the block's onclick makes.
  EXPECT_EQ(m_events.linesOf({"TitleChange"}).back(), "TitleChange clicked");
}

// The X server's WM_TRANSIENT_FOR of a window, as another X client reads it ("0x..."), or empty.
std::string TransientFor(WId window) {
  // Formats the window id as hex and runs xprop for the property, reading one line for at most 20
  // s. It returns what follows "# ", where xprop prints the window id, or empty when no line or no
  // "# " came.
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window));
  ks_testing::ChildProcess xprop("xprop", {"-id", id, "WM_TRANSIENT_FOR"});
  const std::optional<std::string> line = xprop.readLine(std::chrono::seconds(20));
  if (!line) return std::string();
  const std::size_t hash = line->find("# ");
  return hash == std::string::npos ? std::string() : line->substr(hash + 2);
}

// The same "0x%lx" form as TransientFor, so the two strings can be compared directly.
std::string Hex(WId window) {
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window));
  return id;
}

TEST_F(WebpaneX11Test, PressingOkInAConfirmLetsThePageGoOn) {
  loadPage();
  ASSERT_TRUE(PumpMessagesUntil([&] { return IsBlockGreen(screenshot(), kLeft + kBlockX, kTop + kBlockY); }));
  // The screen window of the parent, which the dialog is expected to be transient for.
  QWindow* owner = winport::ScreenWindowOf(m_parent);
  ASSERT_NE(owner, nullptr);

  // Inside the dialog's modal loop: once the dialog shows on the screen, a real click on its OK.
  std::string transientFor;
  bool shownOnScreen = false;
  bool clicked = false;
  QTimer look;
  // This runs every 10 ms from inside confirm's modal loop, where ExecuteScript is waiting below.
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // Nothing happens until a visible modal dialog exists; stopping the timer then makes the rest
    // run once.
    if (dialog == nullptr || !dialog->isVisible()) return;
    look.stop();
    transientFor = TransientFor(dialog->winId());
    QPushButton* ok = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      // The & of a keyboard mnemonic is stripped, so a button labelled "&OK" also matches.
      if (button->text().remove(QLatin1Char('&')) == QLatin1String("OK")) ok = button;
    }
    if (ok == nullptr) {
      ADD_FAILURE() << "the dialog has no OK button";
      // Rejecting ends the modal loop, so ExecuteScript returns and the test goes on to fail
      // instead of hanging.
      dialog->reject();
      return;
    }
    // The dialog counts as shown on screen once its pixel at (4, 4) has the palette's window
    // colour in a grab, and only then is it clicked.
    const QPoint inside = dialog->mapToGlobal(QPoint(4, 4));
    const QColor face = dialog->palette().color(QPalette::Window);
    shownOnScreen = PumpMessagesUntil([&] {
      const QImage shown = screenshot();
      return !shown.isNull() && QColor(shown.pixel(inside)) == face;
    });
    const QPoint target = ok->mapToGlobal(ok->rect().center());
    // clicked holds only if xdotool exited with 0 and the dialog then hid.
    clicked = RunWhilePumping({"xdotool", "mousemove", std::to_string(target.x()), std::to_string(target.y()),
                               "click", "1"}) &&
              PumpMessagesUntil([&] { return !dialog->isVisible(); });
    // A click that never arrived must not leave the test waiting in the dialog.
    if (!clicked) dialog->reject();
  });
  look.start(10);
  // OK makes confirm return true, so the title becomes 'went on'.
  m_browser->ExecuteScript(u"document.title = confirm('Go on?') ? 'went on' : 'stopped';");
  look.stop();
  EXPECT_TRUE(shownOnScreen);
  EXPECT_TRUE(clicked);
  // The dialog must be transient for the parent's screen window, as the X server reports it.
  EXPECT_EQ(transientFor, Hex(owner->winId()));
  ASSERT_TRUE(PumpMessagesUntil([&] { return !m_events.linesOf({"TitleChange"}).empty(); }));
  EXPECT_EQ(m_events.linesOf({"TitleChange"}).back(), "TitleChange went on");
}

}  // namespace
