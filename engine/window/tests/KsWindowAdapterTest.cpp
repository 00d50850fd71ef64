/*
 * Drives a KsWindowAdapter with Win32 messages and checks, as text, the events that its view
 * receives. The fixture shows a view's window at (100, 120), 200 x 150, and installs a
 * RecordingViewHandler that writes each event through Describe into the shared events list; it
 * then drains the queue and clears the list. One table of message rows, whose press and release
 * state carries from row to row, is fed in three ways: straight into processMessage, by
 * SendMessageW, and by PostMessageW with a message pump. Other tests cover maximising, WM_GETTEXT,
 * minimised and empty windows, layered and plain painting, dirty rectangles and coordinate
 * mapping.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/LastError.h"
#include "gdi/DeviceSurface.h"
#include "kernel/Time.h"
#include "paint/KsGdiplus.h"
#include "paint/KsPainter.h"
#include "scene/KsEvents.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "scene/KsDefaultViewEventHandler.h"
#include "user/User.h"
#include "window/KsNativeWindow.h"
#include "window/KsWindow.h"
#include "window/KsWindowAdapter.h"
#include "support/MessagePump.h"

namespace {

using Events = std::vector<std::string>;

std::string PointText(const KsPoint& point) { return "(" + std::to_string(point.x) + "," + std::to_string(point.y) + ")"; }

std::string Name(const KsEvent* event) {
  const KsString& name = event->classRecord()->name();
  std::string text(name.data(), name.data() + name.length());
  // The name loses "Ks" at the front and "Event" at the back, 2 + 5 = 7 characters, so the
  // 16-character name keeps 9.
  return text.substr(2, text.size() - 7);  // "KsMouseDownEvent" -> "MouseDown"
}

// What the view is told, with the fields that come from the message.
std::string Describe(const KsEvent* event) {
  // Only the first matching branch adds fields, so events that match none, such as
  // MouseNcToClient, Paint or EraseBkgnd in the table, show just their name. Moves and wheels also
  // get the general mouse fields, because those casts sit inside the mouse branch.
  std::string text = Name(event);
  if (const auto* mouse = ksCast<KsMouseEvent>(event)) {
    text += " w" + PointText(mouse->windowPos()) + " s" + PointText(mouse->screenPos()) + " b" +
            std::to_string(mouse->button());
    if (mouse->isNonClient()) text += " nc";
    // Only a non-zero value is shown, which is why non-client presses carry d18 from their wParam
    // while the non-client moves that end a press do not.
    if (mouse->messageData() != 0) text += " d" + std::to_string(mouse->messageData());
    if (const auto* move = ksCast<KsMouseMoveEvent>(event)) text += " m" + PointText(move->movement());
    if (const auto* wheel = ksCast<KsMouseWheelEvent>(event)) {
      text += " delta" + std::to_string(static_cast<int>(wheel->delta())) + " keys" + std::to_string(wheel->keyState());
    }
  } else if (const auto* key = ksCast<KsKeyEvent>(event)) {
    text += " k" + std::to_string(key->key()) + " l" + std::to_string(key->lParam());
  } else if (const auto* character = ksCast<KsCharEvent>(event)) {
    text += " c" + std::to_string(character->character());
  } else if (const auto* resize = ksCast<KsResizeEvent>(event)) {
    text += " t" + std::to_string(resize->sizeType()) + " " + std::to_string(static_cast<int>(resize->size().width)) +
            "x" + std::to_string(static_cast<int>(resize->size().height)) + " outer " +
            std::to_string(static_cast<int>(resize->windowSize().width)) + "x" +
            std::to_string(static_cast<int>(resize->windowSize().height));
  } else if (const auto* move = ksCast<KsMoveEvent>(event)) {
    text += " " + PointText(move->pos()) + " " + std::to_string(move->size().width) + "x" +
            std::to_string(move->size().height);
  } else if (const auto* hit = ksCast<KsNcHitTestEvent>(event)) {
    text += " w" + PointText(hit->windowPos()) + " s" + PointText(hit->screenPos());
  } else if (const auto* window = ksCast<KsWindowEvent>(event)) {
    text += " m" + std::to_string(window->message()) + " w" + std::to_string(window->wParam()) + " l" +
            std::to_string(window->lParam());
  } else if (const auto* command = ksCast<KsWinCommandEventBase>(event)) {
    text += " w" + std::to_string(command->wParam()) + " l" + std::to_string(command->lParam());
  } else if (const auto* show = ksCast<KsWinOnShowEvent>(event)) {
    text += " c" + std::to_string(show->showCommand());
  }
  return text;
}

// Notes every event the view is sent, then handles it as every view does.
class RecordingViewHandler : public KsDefaultViewEventHandler {
 public:
  explicit RecordingViewHandler(Events* events) : m_events(events) {}
  void handleEvent(KsEvent* event) override {
    // The event is recorded before the default handling runs, so the list keeps the order in which
    // the view was handed its events.
    m_events->push_back(Describe(event));
    KsDefaultViewEventHandler::handleEvent(event);
  }

 private:
  Events* m_events;
};

// Fills the whole of its rectangle.
class Fill : public KsGraphicsItem {
 public:
  // With no parent, the item is a top-level item of the given scene; the layered test changes its
  // colour between frames.
  explicit Fill(KsGraphicsScene* scene) : KsGraphicsItem(nullptr, scene) {}
  void paint(KsPainter* painter) override { painter->fillRect(boundingRect(), colour); }
  KsColor colour {255, 0, 0};
};

// One message for the adapter, whether processMessage should report it handled, the LRESULT
// expected when it is, and the described events it should cause, in order.
struct Row {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool handled;
  LRESULT result;
  Events events;
};

// Packs x and y as 16-bit words; a negative value such as -5 goes in as its low 16 bits, and the
// table expects the adapter to read it back as -5.
LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

constexpr WPARAM kBorder = 18;  // HTBORDER: neither caption nor sizing edge, so no move loop

// The window sits at (100, 120), 200 x 150: client (10, 20) is screen (110, 140).
std::vector<Row> Table() {
  // Rows run in this order against one window, so later rows depend on earlier ones. Movements are
  // differences from the previous move: (35, 38) after (30, 40) gives (5, -2), and (-5, -7) after
  // that gives (-40, -45). A non-client press turns the next non-client move into a release. Wheel
  // and non-client positions are screen points, so (110, 140) becomes (10, 20). Keys, commands and
  // user messages pass their values through in decimal: 0x1E0001 is 1966081, 0x1230 is 4656, and
  // WM_USER + 200 is 1224.
  return {
      {WM_MOUSEMOVE, 0, At(30, 40), true, 0, {"MouseMove w(30,40) s(130,160) b0 m(0,0)"}},
      {WM_MOUSEMOVE, 0, At(35, 38), true, 0, {"MouseMove w(35,38) s(135,158) b0 m(5,-2)"}},
      {WM_MOUSEMOVE, 0, At(-5, -7), true, 0, {"MouseMove w(-5,-7) s(95,113) b0 m(-40,-45)"}},
      {WM_LBUTTONDOWN, MK_LBUTTON, At(10, 20), true, 0, {"MouseDown w(10,20) s(110,140) b1"}},
      {WM_LBUTTONUP, 0, At(10, 20), true, 0, {"MouseUp w(10,20) s(110,140) b1"}},
      {WM_LBUTTONDBLCLK, MK_LBUTTON, At(10, 20), true, 0,
       {"MouseDbClick w(10,20) s(110,140) b1", "MouseDown w(10,20) s(110,140) b1"}},
      {WM_LBUTTONUP, 0, At(10, 20), true, 0, {"MouseUp w(10,20) s(110,140) b1"}},
      {WM_RBUTTONDOWN, MK_RBUTTON, At(10, 20), true, 0, {"MouseDown w(10,20) s(110,140) b2"}},
      {WM_RBUTTONDBLCLK, MK_RBUTTON, At(10, 20), true, 0, {"MouseDown w(10,20) s(110,140) b2"}},
      {WM_RBUTTONUP, 0, At(10, 20), true, 0, {"MouseUp w(10,20) s(110,140) b2"}},
      {WM_MBUTTONDOWN, MK_MBUTTON, At(10, 20), true, 0, {"MouseDown w(10,20) s(110,140) b4"}},
      {WM_MBUTTONDBLCLK, MK_MBUTTON, At(10, 20), true, 0, {"MouseDbClick w(10,20) s(110,140) b4"}},
      {WM_MBUTTONUP, 0, At(10, 20), true, 0, {"MouseUp w(10,20) s(110,140) b4"}},
      {WM_MOUSEWHEEL, static_cast<WPARAM>(MAKELONG(MK_CONTROL, static_cast<WORD>(-120))), At(110, 140), true, 0,
       {"MouseWheel w(10,20) s(110,140) b0 delta-120 keys8"}},
      {WM_NCLBUTTONDOWN, kBorder, At(110, 140), false, 0, {"MouseDown w(10,20) s(110,140) b1 nc d18"}},
      {WM_NCMOUSEMOVE, kBorder, At(115, 145), false, 0, {"MouseUp w(15,25) s(115,145) b1 nc"}},
      {WM_NCMOUSEMOVE, kBorder, At(120, 150), false, 0, {"MouseMove w(20,30) s(120,150) b0 nc m(5,5)"}},
      {WM_MOUSEMOVE, 0, At(20, 30), true, 0, {"MouseNcToClient", "MouseMove w(20,30) s(120,150) b0 m(0,0)"}},
      {WM_NCRBUTTONDOWN, kBorder, At(110, 140), false, 0, {"MouseDown w(10,20) s(110,140) b2 nc d18"}},
      {WM_NCMOUSEMOVE, kBorder, At(110, 140), false, 0, {"MouseUp w(10,20) s(110,140) b2 nc"}},
      {WM_NCRBUTTONDBLCLK, kBorder, At(110, 140), false, 0, {"MouseDbClick w(10,20) s(110,140) b2 nc d18"}},
      {WM_NCRBUTTONUP, kBorder, At(110, 140), false, 0, {"MouseUp w(10,20) s(110,140) b2 nc d18"}},
      {WM_NCLBUTTONDBLCLK, kBorder, At(110, 140), false, 0,
       {"MouseDbClick w(10,20) s(110,140) b1 nc d18", "MouseDown w(10,20) s(110,140) b1 nc d18"}},
      {WM_NCLBUTTONUP, kBorder, At(110, 140), false, 0, {"MouseUp w(10,20) s(110,140) b1 nc d18"}},
      // Released: the next non-client move is a move.
      {WM_NCMOUSEMOVE, kBorder, At(110, 140), false, 0, {"MouseMove w(10,20) s(110,140) b0 nc m(0,0)"}},
      // A caption drag that ends with the pointer over the client area: its first move there ends
      // the press.
      {WM_NCLBUTTONDOWN, kBorder, At(110, 140), false, 0, {"MouseDown w(10,20) s(110,140) b1 nc d18"}},
      {WM_MOUSEMOVE, 0, At(30, 40), true, 0,
       {"MouseNcToClient", "MouseUp w(30,40) s(130,160) b1", "MouseMove w(30,40) s(130,160) b0 m(0,0)"}},
      {WM_MOUSEMOVE, 0, At(31, 40), true, 0, {"MouseMove w(31,40) s(131,160) b0 m(1,0)"}},
      {WM_KEYDOWN, 0x41, 0x1E0001, true, 0, {"KeyDown k65 l1966081"}},
      {WM_SYSKEYDOWN, 0x42, 0x20300001, true, 0, {"KeyDown k66 l540016641"}},
      {WM_KEYUP, 0x41, 0xC01E0001, true, 0, {"KeyUp k65 l3223191553"}},
      {WM_SYSKEYUP, 0x42, 0xE0300001, true, 0, {"KeyUp k66 l3761242113"}},
      {WM_CHAR, 0x61, 1, true, 0, {"Char c97"}},
      {WM_COMMAND, 5, 6, false, 0, {"WinCommand w5 l6"}},
      {WM_SYSCOMMAND, 0x1230, 0, false, 0, {"WinSysCommand w4656 l0"}},
      {WM_ERASEBKGND, 0, 0, true, 1, {"EraseBkgnd"}},
      {WM_MOVE, 0, At(-5, 7), true, 0, {"Move (-5,7) 200x150"}},
      {WM_SIZE, SIZE_RESTORED, At(200, 150), false, 0, {"Resize t0 200x150 outer 200x150", "Paint"}},
      {WM_NCHITTEST, 0, At(110, 140), true, HTCAPTION, {"NcHitTest w(10,20) s(110,140)"}},
      {WM_USER + 200, 7, 8, false, 0, {"Window m1224 w7 l8"}},
      {WM_NCCALCSIZE, 0, 0, true, 0, {}},
      {WM_TIMER, 0, 0, true, 0, {}},
      {WM_NCPAINT, 1, 0, true, 0, {}},
      {WM_MOUSEHOVER, 0, 0, true, 0, {}},
      {WM_MOUSELEAVE, 0, 0, true, 0, {}},
      {WM_CAPTURECHANGED, 0, 0, true, 0, {}},
      {WM_DROPFILES, 0, 0, true, 0, {}},
      {WM_GETOBJECT, 0, static_cast<LPARAM>(-4), false, 0, {}},
      {WM_SHOWWINDOW, TRUE, 0, false, 0, {}},
  };
}

// Failure messages name the row by its numeric message code, since one test walks every row.
std::string Label(const Row& row) { return "message " + std::to_string(row.message); }

class KsWindowAdapterTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startGdiplus());
    // Items that the tests create with new are handed to a scene that is set to own them before
    // any of them exists.
    scene.setOwnsItems(true);
    // The handler is installed before show, and the Drain and clear below then empty the list, so
    // each test starts with no events.
    view.setEventHandler(new RecordingViewHandler(&events));
    view.show(SW_SHOWNOACTIVATE, KsRect(100, 120, 200, 150));
    window = view.window()->winId();
    ASSERT_NE(window, nullptr);
    // adapter points into the view's native window, so it is usable only while view lives.
    adapter = &view.window()->nativeWindow()->adapter();
    Drain();
    events.clear();
  }
  void TearDown() override { Drain(); }

  static void Drain() {
    MSG message {};
    // The cap of 10000 bounds the loop if handling keeps posting new messages, so Drain cannot
    // hang a test.
    for (int i = 0; i < 10000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&message);
  }
  static bool PumpUntil(const std::function<bool()>& done) { return engine_testing::PumpMessagesUntil(done, 20000); }
  // The first pixel of the window's surface, premultiplied 0xAARRGGBB.
  std::uint32_t windowPixel(int x, int y) const {
    const HDC dc = GetDC(window);
    const winport::PixelSurface surface = winport::SurfaceOfDc(dc);
    std::uint32_t pixel = 0;
    // stride counts bytes, so the row is found with byte arithmetic on bits before x indexes
    // 32-bit pixels; an empty surface reads as 0.
    if (!surface.empty()) pixel = reinterpret_cast<const std::uint32_t*>(surface.bits + y * surface.stride)[x];
    ReleaseDC(window, dc);
    return pixel;
  }
  static Events Without(Events list, const std::string& name) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&name](const std::string& entry) { return entry.rfind(name, 0) == 0; }),
               list.end());
    return list;
  }

  // events is declared before scene and view, so it outlives the view whose handler writes into
  // it; scene likewise outlives the view built on it.
  Events events;
  KsGraphicsScene scene;
  KsGraphicsView view {&scene};
  HWND window = nullptr;
  KsWindowAdapter* adapter = nullptr;
};

}  // namespace

TEST_F(KsWindowAdapterTest, EachMessageThroughTheMessageFunction) {
  for (const Row& row : Table()) {
    events.clear();
    // The value -99 matches no expected result, so a handled row that left result untouched fails
    // the comparison.
    LRESULT result = -99;
    EXPECT_EQ(adapter->processMessage(window, row.message, row.wParam, row.lParam, &result), row.handled) << Label(row);
    if (row.handled) {
      EXPECT_EQ(result, row.result) << Label(row);
    }
    EXPECT_EQ(events, row.events) << Label(row);
  }
  // Releases any mouse capture held after the table's presses, before teardown.
  ReleaseCapture();
}

TEST_F(KsWindowAdapterTest, EachMessageSentToTheWindow) {
  for (const Row& row : Table()) {
    events.clear();
    // The window procedure's return value is checked in place of processMessage's out-parameter.
    const LRESULT result = SendMessageW(window, row.message, row.wParam, row.lParam);
    if (row.handled) {
      EXPECT_EQ(result, row.result) << Label(row);
    }
    EXPECT_EQ(events, row.events) << Label(row);
  }
  ReleaseCapture();
}

TEST_F(KsWindowAdapterTest, EachMessagePostedToTheWindow) {
  Events expected;
  for (const Row& row : Table()) {
    // Row events are appended in posting order, so the whole run is compared as one list.
    if (row.message == WM_ERASEBKGND || row.message == WM_SIZE) continue;  // the window paints by itself too
    ASSERT_TRUE(PostMessageW(window, row.message, row.wParam, row.lParam));
    expected.insert(expected.end(), row.events.begin(), row.events.end());
  }
  // The window may paint and erase on its own while the queue is pumped, so Paint and EraseBkgnd
  // entries are removed before counting and comparing. Waiting until the filtered list reaches the
  // expected length keeps the comparison from running early.
  ASSERT_TRUE(PumpUntil([&] { return Without(Without(events, "Paint"), "EraseBkgnd").size() >= expected.size(); }));
  EXPECT_EQ(Without(Without(events, "Paint"), "EraseBkgnd"), expected);
  ReleaseCapture();
}

TEST_F(KsWindowAdapterTest, MaximisingCoversTheWorkAreaAndTwoPixelsMore) {
  RECT area {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  MINMAXINFO info {};
  EXPECT_EQ(SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
  // The maximised size is the work area plus 2 pixels on every side, placed 2 pixels up and to the
  // left: a 1920 x 1040 work area at (0, 0) gives 1924 x 1044 at (-2, -2), and the tracking limit
  // equals that size.
  EXPECT_EQ(info.ptMaxSize.x, area.right - area.left + 4);
  EXPECT_EQ(info.ptMaxSize.y, area.bottom - area.top + 4);
  EXPECT_EQ(info.ptMaxTrackSize.x, info.ptMaxSize.x);
  EXPECT_EQ(info.ptMaxTrackSize.y, info.ptMaxSize.y);
  EXPECT_EQ(info.ptMaxPosition.x, area.left - 2);
  EXPECT_EQ(info.ptMaxPosition.y, area.top - 2);
  ShowWindow(window, SW_MAXIMIZE);
  RECT placed {};
  GetWindowRect(window, &placed);
  EXPECT_EQ(placed.left, area.left - 2);
  EXPECT_EQ(placed.right, area.right + 2);
  ShowWindow(window, SW_RESTORE);
}

TEST_F(KsWindowAdapterTest, TheTextIsTheFrameItemsAccessibleNameElseItsObjectName) {
  char16_t buffer[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
  LRESULT result = -1;
  // Without a frame-window role item, the message goes unhandled.
  EXPECT_FALSE(adapter->processMessage(window, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(buffer), &result))
      << "no frame window item";
  auto* frame = new KsGraphicsItem(nullptr, &scene);
  scene.setRoleItem(KsGraphicsScene::FrameWindowItem, frame);
  EXPECT_TRUE(adapter->processMessage(window, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(buffer), &result));
  EXPECT_EQ(result, 0) << "an empty text";
  frame->setObjectName("frameWindow");
  // With room for 6, "frameWindow" is cut to 5 characters plus a terminator, giving "frame"; the
  // call still reports the message unhandled after writing the buffer.
  EXPECT_FALSE(adapter->processMessage(window, WM_GETTEXT, 6, reinterpret_cast<LPARAM>(buffer), &result));
  EXPECT_EQ(std::u16string(buffer), u"frame");
  frame->setAccessibleName("Veyo");
  // Once set, the accessible name is used instead of the object name.
  EXPECT_FALSE(adapter->processMessage(window, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(buffer), &result));
  EXPECT_EQ(std::u16string(buffer), u"Veyo");
  buffer[0] = u'z';
  // With zero room nothing is written, not even a terminator, so the 'z' placed first stays.
  EXPECT_FALSE(adapter->processMessage(window, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer), &result));
  EXPECT_EQ(buffer[0], u'z') << "nothing fits in no room";
}

TEST_F(KsWindowAdapterTest, AMinimisedOrEmptyWindowKeepsItsBufferAndPaintsNothing) {
  EXPECT_EQ(adapter->device().size(), KsSize(200, 150));
  ShowWindow(window, SW_MINIMIZE);
  EXPECT_EQ(adapter->device().size(), KsSize(200, 150));
  // Minimising reports size type 1 with a 0 x 0 client size and the outer size unchanged, and the
  // device buffer is not shrunk.
  EXPECT_EQ(events, (Events {"Resize t1 0x0 outer 200x150"}));
  events.clear();
  adapter->paint(nullptr, nullptr);
  EXPECT_TRUE(events.empty());
  ShowWindow(window, SW_RESTORE);
  events.clear();
  // A restored window sized to nothing also keeps its 200 x 150 buffer, while the resize reports 0
  // x 0 both inside and out.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(adapter->device().size(), KsSize(200, 150));
  EXPECT_EQ(events, (Events {"Resize t0 0x0 outer 0x0"}));
}

TEST_F(KsWindowAdapterTest, AnUnattachedAdapterPaintsNothingAndNeverTakesTheScreen) {
  KsWindowAdapter loose;
  // The last error is cleared so that any Win32 call failing inside paint or processMessage would
  // leave a non-zero code.
  SetLastError(0);
  loose.paint(nullptr, nullptr);
  EXPECT_EQ(GetLastError(), 0u) << "GetDC(NULL) would have been refused";
  LRESULT result = 0;
  loose.processMessage(window, WM_SIZE, SIZE_RESTORED, At(200, 150), &result);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_TRUE(events.empty()) << "no owner, no events";
}

TEST_F(KsWindowAdapterTest, LayeredAndPlainWindowsShowWhatTheEnginePainted) {
  auto* fill = new Fill(&scene);
  fill->setGeometry(0, 0, 200, 150);
  adapter->paint(nullptr, nullptr);
  // Opaque red in premultiplied 0xAARRGGBB, matching Fill's default colour (255, 0, 0).
  EXPECT_EQ(windowPixel(50, 50), 0xFFFF0000u) << "layered: UpdateLayeredWindow";

  // After WS_EX_LAYERED is cleared and onShow is called, the blue frame queued with update and
  // flush must reach the window through a Paint event, which the test waits for before reading the
  // pixel.
  SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  adapter->onShow(SW_SHOW);
  fill->colour = KsColor(0, 0, 255);
  fill->update();
  scene.flush();
  events.clear();
  ASSERT_TRUE(PumpUntil([&] { return std::count(events.begin(), events.end(), "Paint") > 0; }));
  EXPECT_EQ(windowPixel(50, 50), 0xFF0000FFu) << "plain: BitBlt in WM_PAINT";
}

TEST_F(KsWindowAdapterTest, ShowingTellsTheOwnerTheCommand) {
  view.show(SW_SHOWNA, KsRect());
  // SW_SHOWNA is 8, so the show command reaches the owner unchanged as the first event.
  EXPECT_EQ(events.front(), "WinOnShow c8");
}

TEST_F(KsWindowAdapterTest, ADirtyRectangleOutsideTheClientAreaInvalidatesNothing) {
  Drain();
  RECT update {};
  ASSERT_FALSE(GetUpdateRect(window, &update, FALSE));
  // The client area is 200 x 150: x 250 starts past the right edge, and (-40, -40, 30, 30) ends at
  // (-10, -10), so neither rectangle is kept or invalidated.
  view.updateScene({KsRectF(250, 10, 20, 20), KsRectF(-40, -40, 30, 30)});
  EXPECT_TRUE(view.pendingDirtyRect().isNull());
  EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
  view.updateScene({KsRectF(190, 140, 20, 20)});
  // The view keeps (190, 140, 20, 20) whole, while the window clips the update region's bottom
  // from 140 + 20 = 160 down to 150.
  EXPECT_EQ(view.pendingDirtyRect(), KsRect(190, 140, 20, 20));
  ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
  EXPECT_EQ(update.left, 190);
  EXPECT_EQ(update.bottom, 150) << "clipped to the client area by the window";
}

TEST_F(KsWindowAdapterTest, TheViewMapsBetweenTheWindowAndTheScreen) {
  // Client and screen points differ by the window's origin (100, 120); a view with no window maps
  // points unchanged.
  EXPECT_EQ(view.mapToGlobal(KsPoint(10, 20)), KsPoint(110, 140));
  EXPECT_EQ(view.mapFromGlobal(KsPoint(110, 140)), KsPoint(10, 20));
  KsGraphicsView windowless(&scene);
  EXPECT_EQ(windowless.mapToGlobal(KsPoint(10, 20)), KsPoint(10, 20));
}
