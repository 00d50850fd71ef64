/*
 * Tests for KsFrameWindow on Win32: the layer tree a new window builds, how the first show makes
 * and centres the native window, the hit test that maps points to sizing edges, caption or client,
 * how maximising and restoring change the shadow and margins, and how close, DeleteOnClose and
 * delete end a window. The native side is read back through Win32 calls such as GetWindowRect,
 * WM_GETTEXT and WM_NCHITTEST, so each check covers both the engine's state and the native
 * window's. TearDown drains the queue so that messages posted during one test are dispatched
 * before the next starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KsApplication.h"
#include "core/KsDeferredWorkService.h"
#include "core/KsEventSignalDispatch.h"
#include "core/KsGuardedPtr.h"
#include "scene/KsAnchors.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsWindowEvents.h"
#include "support/MessagePump.h"
#include "support/Utf8.h"
#include "user/User.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "widgets/KsGraphicsMarginsPixmapItem.h"
#include "widgets/KsGraphicsPixmapItem.h"
#include "window/KsFrameWindow.h"

namespace {

void Drain() {
  MSG message {};
  // Dispatches whatever is queued for any window of this thread, stopping after 10000 messages so
  // that a window that keeps posting to itself cannot hang the test.
  for (int i = 0; i < 10000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&message);
}

RECT WindowRect(HWND window) {
  RECT rect {};
  GetWindowRect(window, &rect);
  return rect;
}

std::u16string WindowText(HWND window) {
  WCHAR text[64] = {};
  // The 64 passed as wParam is the buffer size in characters, terminator included, so longer text
  // would come back cut.
  SendMessageW(window, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
  return text;
}

// Asks the native window what lies under a client point.
LRESULT HitTestAt(HWND window, int x, int y) {
  // WM_NCHITTEST carries screen coordinates, so the window's top-left is added; with the window at
  // (100,100), client point (3,3) goes out as (103,103). Client and window points coincide because
  // the window has no non-client area.
  const RECT rect = WindowRect(window);
  return SendMessageW(window, WM_NCHITTEST, 0,
                      MAKELPARAM(static_cast<WORD>(rect.left + x), static_cast<WORD>(rect.top + y)));
}

// Keeps what the window's event signals deliver.
struct Receiver : KsTrackable {
  void windowMessage(KsGraphicsItem*, KsEvent* event) {
    // The static_cast holds because this handler is connected only with KsWindowEvent's class
    // record; resized relies on the same for KsResizeEvent.
    const auto* message = static_cast<KsWindowEvent*>(event);
    messages.push_back({message->message(), message->wParam(), message->lParam()});
  }
  void resized(KsGraphicsItem*, KsEvent* event) { sizes.push_back(static_cast<KsResizeEvent*>(event)->size()); }

  struct Message {
    unsigned number;
    std::uintptr_t wParam;
    std::intptr_t lParam;
  };
  std::vector<Message> messages;
  std::vector<KsSizeF> sizes;
};

class KsFrameWindowTest : public testing::Test {
 protected:
  void TearDown() override { Drain(); }
  // Declared in the fixture, so it outlives every window made in a test body.
  KsApplication application;
};

}  // namespace

TEST_F(KsFrameWindowTest, ANewWindowIs640By480AtTheOriginTitledResizableAndLayered) {
  KsFrameWindow window;
  EXPECT_EQ(window.geometry(), KsRect(0, 0, 640, 480));
  EXPECT_EQ(window.title(), KsString(u"Ferrow Engine"));
  EXPECT_EQ(window.iconId(), 101);
  EXPECT_TRUE(window.testAttribute(KsFrameWindow::Resizable));
  EXPECT_FALSE(window.testAttribute(KsFrameWindow::DeleteOnClose));
  EXPECT_EQ(window.objectName(), KsString(u"window"));
  EXPECT_EQ(window.captionMode(), KsWidgetItem::CaptionArea);
  EXPECT_TRUE(window.hasFlag(KsGraphicsItem::Movable));
  EXPECT_FALSE(window.hasFlag(KsGraphicsItem::AcceptsHover));
  // Only the first character of the item path is checked.
  EXPECT_EQ(engine_testing::Utf8(window.itemPath()).substr(0, 1), "w");
  // A window has no native handle until its first show.
  EXPECT_EQ(window.winId(), nullptr);

  struct Layer {
    KsGraphicsItem* item;
    const char16_t* name;
    KsGraphicsItem* parent;
    double z;
    KsRectF geometry;
  };
  // The content layer is inset by the 5-pixel shadow on each side (640 - 2*5 = 630, 480 - 2*5 =
  // 470). The window item lies above the background in the content layer (z 2 over 1), and the
  // popup layer is the window's own child.
  const std::vector<Layer> layers = {
      {window.fullContentLayer(), u"_fullcontentlayer", nullptr, 0, KsRectF(0, 0, 640, 480)},
      {window.border(), u"border", window.fullContentLayer(), 1, KsRectF(0, 0, 640, 480)},
      {window.contentLayer(), u"contentcontainerlayer", window.fullContentLayer(), 0, KsRectF(5, 5, 630, 470)},
      {window.background(), u"background", window.contentLayer(), 1, KsRectF(0, 0, 630, 470)},
      {&window, u"window", window.contentLayer(), 2, KsRectF(0, 0, 630, 470)},
      {window.popupLayer(), u"popupLayer", &window, 3, KsRectF(0, 0, 630, 470)},
  };
  for (const Layer& layer : layers) {
    ASSERT_NE(layer.item, nullptr);
    EXPECT_EQ(layer.item->objectName(), KsString(layer.name));
    EXPECT_EQ(layer.item->parentItem(), layer.parent) << engine_testing::Utf8(KsString(layer.name));
    EXPECT_EQ(layer.item->zValue(), layer.z) << engine_testing::Utf8(KsString(layer.name));
    EXPECT_EQ(layer.item->geometry(), layer.geometry) << engine_testing::Utf8(KsString(layer.name));
    EXPECT_NE(layer.item->KsGraphicsItem::scene(), nullptr);
  }
  KsGraphicsScene* scene = window.KsGraphicsItem::scene();
  EXPECT_EQ(scene->roleItem(KsGraphicsScene::FrameWindowItem), &window);
  EXPECT_FALSE(window.border()->drawsCentre());
  EXPECT_EQ(window.background()->fillColor(), KsColor(143, 201, 151, 245));
}

TEST_F(KsFrameWindowTest, TheFirstShowMakesTheNativeWindowCentredWithItsTitle) {
  KsFrameWindow window;
  window.setGeometry(0, 0, 300, 200);
  window.show(SW_SHOWNOACTIVATE);
  const HWND handle = window.winId();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(WindowText(handle), u"Ferrow Engine");
  RECT area {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const RECT rect = WindowRect(handle);
  EXPECT_EQ(rect.right - rect.left, 300);
  // Equal sums mean equal midpoints; with a work area from 0 to 1920 and a width of 300, left is
  // 810 and right 1110, and both sums are 1920. The tolerance of 1 allows an odd leftover pixel.
  EXPECT_NEAR(rect.left + rect.right, area.left + area.right, 1);
  EXPECT_NEAR(rect.top + rect.bottom, area.top + area.bottom, 1);
  // Once the native window has been centred, the engine's geometry takes its position.
  EXPECT_EQ(window.geometry(), KsRect(rect.left, rect.top, 300, 200)) << "follows the native window";
  EXPECT_NE(GetWindowLongPtrW(handle, GWL_STYLE) & WS_THICKFRAME, 0);
  EXPECT_EQ(window.fullContentLayer()->geometry(), KsRectF(0, 0, 300, 200));

  // A second show keeps the same handle.
  window.show(SW_SHOWNOACTIVATE);
  EXPECT_EQ(window.winId(), handle);
  window.setTitle(KsString(u"Veyo6 卸载"));
  // The title reaches the native window at once, since WM_GETTEXT is answered synchronously.
  EXPECT_EQ(WindowText(handle), u"Veyo6 卸载");
}

TEST_F(KsFrameWindowTest, AWindowThatIsNotResizableHasNoBorderAndLosesItsThickFrame) {
  KsFrameWindow window;
  window.setAttribute(KsFrameWindow::Resizable, false);
  window.setGeometry(0, 0, 200, 100);
  window.show(SW_SHOWNOACTIVATE);
  const HWND handle = window.winId();
  EXPECT_EQ(GetWindowLongPtrW(handle, GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
  // Without Resizable, the edge and corner points that would be sizing areas answer HTCLIENT.
  for (const POINT point : {POINT {0, 0}, POINT {1, 50}, POINT {199, 99}, POINT {100, 0}}) {
    EXPECT_EQ(HitTestAt(handle, point.x, point.y), HTCLIENT) << point.x << "," << point.y << ": the shadow";
  }
  // (10,10) lies on the window's own area inside the content, which is caption.
  EXPECT_EQ(HitTestAt(handle, 10, 10), HTCAPTION);
}

TEST_F(KsFrameWindowTest, TheHitTestFindsTheBordersThenAsksTheWidgetsCaptionModes) {
  KsFrameWindow window;
  window.setCenterOnShow(false);
  window.setGeometry(100, 100, 200, 100);
  auto* picture = new KsGraphicsPixmapItem(&window);
  picture->setGeometry(20, 20, 30, 30);
  auto* button = new KsWidgetItem(&window);
  button->setGeometry(60, 20, 40, 30);
  auto* label = new KsGraphicsItem(button);
  label->setGeometry(5, 5, 10, 10);
  auto* panel = new KsWidgetItem(&window);
  panel->setGeometry(110, 20, 40, 30);
  panel->setCaptionArea(KsWidgetItem::ParentDecides);
  window.show(SW_SHOWNOACTIVATE);
  const HWND handle = window.winId();

  struct Case {
    int x;
    int y;
    LRESULT expected;
  };
  // The window is 200 by 100. Both (197,97) and (186,86) give the bottom-right corner while
  // (184,84) gives caption, so that corner's sizing area reaches 13 pixels in but not 15. Items
  // are placed from the content's origin, 5 pixels in: (30,30) is (25,25) in the picture, (70,30)
  // is (65,25) in the button, (71,31) is (6,6) in the label inside the button, and (120,30) is
  // (115,25) in the panel, whose ParentDecides gives the window's answer.
  const std::vector<Case> cases = {
      {0, 0, HTTOPLEFT},     {3, 3, HTTOPLEFT},       {0, 50, HTLEFT},          {199, 0, HTTOPRIGHT},
      {199, 50, HTRIGHT},    {100, 0, HTTOP},         {0, 99, HTBOTTOMLEFT},    {100, 99, HTBOTTOM},
      {197, 97, HTBOTTOMRIGHT} /* 2 pixels from the corner */, {186, 86, HTBOTTOMRIGHT} /* 13 */,
      {184, 84, HTCAPTION} /* 15: the window's own area */,   {50, 80, HTCAPTION},
      {30, 30, HTCAPTION} /* a plain picture */,               {70, 30, HTCLIENT} /* a widget */,
      {71, 31, HTCLIENT} /* a plain item on the widget */,    {120, 30, HTCAPTION} /* its parent decides */,
  };
  for (const Case& each : cases) {
    EXPECT_EQ(HitTestAt(handle, each.x, each.y), each.expected) << each.x << "," << each.y;
  }
  // Points that were caption become client once the window cannot move.
  window.setFlag(KsGraphicsItem::Movable, false);
  EXPECT_EQ(HitTestAt(handle, 50, 80), HTCLIENT) << "a window that cannot move has no caption";
}

TEST_F(KsFrameWindowTest, MaximisingDropsTheShadowAndTheMarginsAndRestoringBringsThemBack) {
  KsFrameWindow window;
  window.setGeometry(0, 0, 300, 200);
  window.show(SW_SHOWNOACTIVATE);
  const HWND handle = window.winId();
  // When maximised, the content fills the whole layer without clipping, and the corner is no
  // longer a sizing area.
  ShowWindow(handle, SW_MAXIMIZE);
  EXPECT_FALSE(window.border()->isVisible());
  EXPECT_EQ(window.contentLayer()->geometry(), window.fullContentLayer()->geometry());
  EXPECT_FALSE(window.contentLayer()->hasFlag(KsGraphicsItem::ClipsChildrenToShape));
  EXPECT_EQ(HitTestAt(handle, 0, 0), HTCLIENT);

  ShowWindow(handle, SW_RESTORE);
  EXPECT_TRUE(window.border()->isVisible());
  // After restoring, the 5-pixel inset is back: 300 - 10 = 290 and 200 - 10 = 190.
  EXPECT_EQ(window.contentLayer()->geometry(), KsRectF(5, 5, 290, 190));
  EXPECT_TRUE(window.contentLayer()->hasFlag(KsGraphicsItem::ClipsChildrenToShape));
  EXPECT_NE(window.contentLayer()->clipRegion(), nullptr);
}

TEST_F(KsFrameWindowTest, ClosingAWindowThatWasNeverShownStillEndsItAndDeletesItWhenAsked) {
  auto* window = new KsFrameWindow();
  window->setAttribute(KsFrameWindow::DeleteOnClose);
  const KsGuardedPtr alive(window);
  // Even without a native window, close hides the window and, with DeleteOnClose set, schedules
  // its deletion.
  window->close();
  EXPECT_FALSE(window->isVisible());
  ASSERT_TRUE(alive) << "deleted later, not inside close()";
  // Runs the deferred work, and with it the deletion.
  KsDeferredWorkService::instance()->flush();
  EXPECT_FALSE(alive);
}

TEST_F(KsFrameWindowTest, CloseDestroysTheNativeWindowAndAShowAfterItMakesANewOneWithTheContent) {
  auto* window = new KsFrameWindow();
  const KsGuardedPtr alive(window);
  window->show(SW_SHOWNOACTIVATE);
  const HWND first = window->winId();
  // Close destroys the native window at once, but the object stays alive because DeleteOnClose is
  // not set.
  window->close();
  EXPECT_EQ(window->winId(), nullptr);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(window->isVisible());
  KsDeferredWorkService::instance()->flush();
  ASSERT_TRUE(alive) << "kept without the attribute";

  window->show(SW_SHOWNOACTIVATE);
  EXPECT_NE(window->winId(), nullptr);
  EXPECT_TRUE(window->isVisible());
  // Set only now, so that the destruction below is what ends the object.
  window->setAttribute(KsFrameWindow::DeleteOnClose);
  DestroyWindow(window->winId());  // gone from outside: the final message ends it just the same
  KsDeferredWorkService::instance()->flush();
  EXPECT_FALSE(alive);
}

TEST_F(KsFrameWindowTest, WindowMessagesAndResizesReachTheReceiversOfTheWindowsEventSignals) {
  Receiver receiver;
  KsFrameWindow window;
  window.eventSignals()->connect(KsWindowEvent::staticClassRecord(), &receiver, &Receiver::windowMessage);
  window.eventSignals()->connect(KsResizeEvent::staticClassRecord(), &receiver, &Receiver::resized);
  window.setGeometry(0, 0, 330, 190);
  window.show(SW_SHOWNOACTIVATE);
  // A posted message, which the engine does not handle itself, reaches the receivers as a
  // KsWindowEvent with its wParam and lParam unchanged.
  PostMessageW(window.winId(), WM_USER + 200, 1, 2);
  ASSERT_TRUE(engine_testing::PumpMessagesUntil([&] { return !receiver.messages.empty(); }, 5000));
  EXPECT_EQ(receiver.messages[0].number, WM_USER + 200u);
  EXPECT_EQ(receiver.messages[0].wParam, 1u);
  EXPECT_EQ(receiver.messages[0].lParam, 2);

  // Drops the sizes recorded while the window was shown, so that only the resize below is checked.
  receiver.sizes.clear();
  window.resize(KsSize(330, 200));
  // Checked without pumping, so the resize event is delivered during resize().
  ASSERT_FALSE(receiver.sizes.empty());
  EXPECT_EQ(receiver.sizes.back(), KsSizeF(330, 200));
  EXPECT_EQ(window.fullContentLayer()->geometry(), KsRectF(0, 0, 330, 200));
  EXPECT_EQ(window.geometry().height(), 200);
}

TEST_F(KsFrameWindowTest, DeletingAShownWindowTakesItsNativeWindowAndItemsWithIt) {
  auto* window = new KsFrameWindow();
  auto* content = new KsGraphicsPixmapItem(window);
  content->setGeometry(10, 10, 20, 20);
  window->show(SW_SHOWNOACTIVATE);
  const HWND handle = window->winId();
  delete window;  // ASan: nothing of the window is touched afterwards
  // Deleting the object destroys its native window and removes it from the application's list; the
  // pixmap item, a child of the window, goes with it.
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_TRUE(application.windows()->empty());
}
