/*
 * Tests KsWindow against real Win32 windows: creation on the first show, geometry changes,
 * destruction and the quit message, destruction from inside a message, the title, the icon,
 * invalidation and centring. Each test gets a KsApplication from the fixture, and TearDown
 * dispatches whatever is left in the message queue. AdapterHook records every message the window
 * adapters handle and can answer one in the test's place. Tests create the hook after the window's
 * first show, so creation messages are not in its record. The destructor clears the static hook,
 * so a hook must outlive every window message it should see.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QBuffer>
#include <QImage>

#include "core/KsApplication.h"
#include "scene/KsCursorManager.h"
#include "user/User.h"
#include "window/KsNativeWindow.h"
#include "window/KsWindow.h"
#include "window/KsWindowAdapter.h"

namespace {

// Counts a signal's emissions.
struct Counter : KsTrackable {
  // Connected as a slot; `emitted` is the number of emissions since the Counter was made.
  void count() { ++emitted; }
  int emitted = 0;
};

// Sees the adapters' messages for one test; `answer` may handle them.
class AdapterHook {
 public:
  AdapterHook() {
    // The lambda captures `this`, so the hook stays valid only while this object lives. It records
    // each message first and then returns true only when `answer` is set and returns true. In the
    // WM_USER test that true, with `*result` set to 7, is what SendMessageW returns.
    KsWindowAdapter::setMessageHookForTesting([this](HWND window, UINT message, WPARAM, LPARAM, LRESULT* result) {
      seen.push_back(message);
      return answer && answer(window, message, result);
    });
  }
  // Clears the static hook so adapters in later tests never call into a destroyed AdapterHook.
  ~AdapterHook() { KsWindowAdapter::setMessageHookForTesting(nullptr); }
  bool saw(UINT message) const { return std::find(seen.begin(), seen.end(), message) != seen.end(); }

  std::vector<UINT> seen;
  std::function<bool(HWND, UINT, LRESULT*)> answer;
};

// Notes the adapter's owner item and window as the final message finds them.
std::function<bool(HWND, UINT, LRESULT*)> NoteAtFinalMessage(KsNativeWindow* native, KsRttiObject** owner,
                                                            KsWindow** window) {
  // The pointers are captured by copy and written through only at WM_NCDESTROY. Returning false
  // leaves every message, the final one included, to the adapter's own handling.
  return [=](HWND, UINT message, LRESULT*) {
    if (message == WM_NCDESTROY) {
      *owner = native->adapter().ownerItem();
      *window = native->adapter().window();
    }
    return false;
  };
}

// Outer window edges in screen coordinates, as left, top, right, bottom with right and bottom
// exclusive, so whole rectangles compare with one EXPECT_EQ.
std::vector<LONG> WindowEdges(HWND window) {
  RECT rect {};
  GetWindowRect(window, &rect);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

// The primary display's work area, which is the screen less the taskbar, as SPI_GETWORKAREA gives
// it.
RECT WorkArea() {
  RECT area {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

// Dispatches at most 10000 pending messages, so messages left by one test do not reach the next
// and a handler that keeps posting cannot hang the run.
void Drain() {
  MSG message {};
  for (int i = 0; i < 10000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&message);
}

class KsWindowTest : public testing::Test {
 protected:
  // TearDown runs after the test body's windows are gone but before the member application is
  // destroyed.
  void TearDown() override { Drain(); }
  KsApplication application;
};

}  // namespace

TEST_F(KsWindowTest, FirstShowCreatesTheWindowLaterShowsOnlyChangeItsState) {
  KsWindow window;
  Counter created;
  window.created.connect(&created, &Counter::count);
  EXPECT_EQ(window.winId(), nullptr);
  EXPECT_EQ(window.width(), 0);

  // KsRect takes x, y, width and height, so 20, 30, 200, 100 gives the edges 20, 30, 220, 130. The
  // client size is also 200×100, so the style puts no frame around the client area.
  window.show(SW_SHOW, KsRect(20, 30, 200, 100));
  const HWND handle = window.winId();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(created.emitted, 1);
  EXPECT_EQ(application.windows()->count(&window), 1u);
  EXPECT_TRUE(IsWindowVisible(handle));
  EXPECT_EQ(WindowEdges(handle), (std::vector<LONG> {20, 30, 220, 130}));
  EXPECT_EQ(window.clientSize(), KsSize(200, 100));
  // The style must hold every bit of kStyle, while the extended style must be exactly kExStyle
  // plus WS_EX_ACCEPTFILES.
  EXPECT_EQ(GetWindowLongPtrW(handle, GWL_STYLE) & KsNativeWindow::kStyle, static_cast<LONG_PTR>(KsNativeWindow::kStyle));
  EXPECT_EQ(GetWindowLongPtrW(handle, GWL_EXSTYLE), static_cast<LONG_PTR>(KsNativeWindow::kExStyle | WS_EX_ACCEPTFILES));
  EXPECT_EQ(GetClassLongPtrW(handle, GCLP_HCURSOR), 0u) << "the engine sets cursors itself";
  EXPECT_EQ(KsCursorManager::instance()->current()->shape, 0);

  // A later show with a different rectangle keeps the handle, emits no second `created` and
  // changes only the visibility.
  window.show(SW_HIDE, KsRect(0, 0, 5, 5));
  EXPECT_EQ(window.winId(), handle);
  EXPECT_EQ(created.emitted, 1);
  EXPECT_FALSE(IsWindowVisible(handle));
  EXPECT_EQ(WindowEdges(handle), (std::vector<LONG> {20, 30, 220, 130})) << "only the first show applies the rectangle";
}

TEST_F(KsWindowTest, SetGeometryLeavesAWindowThatIsThereAlready) {
  KsWindow window;
  window.show(SW_HIDE, KsRect(20, 30, 200, 100));
  AdapterHook hook;
  // fromEdges takes inclusive right and bottom edges, so 219 and 129 are the window's own
  // exclusive 220 and 130. Setting the rectangle the window already has sends neither WM_MOVE nor
  // WM_SIZE.
  window.setGeometry(KsRect::fromEdges(20, 30, 219, 129));
  EXPECT_FALSE(hook.saw(WM_MOVE) || hook.saw(WM_SIZE));
  // The left edge moves by one while the right edge stays at 220, so the width drops to 199 and
  // both a move and a size are seen.
  window.setGeometry(KsRect::fromEdges(21, 30, 219, 129));
  EXPECT_EQ(WindowEdges(window.winId()), (std::vector<LONG> {21, 30, 220, 130}));
  EXPECT_TRUE(hook.saw(WM_MOVE) && hook.saw(WM_SIZE));
}

// Destroying the only window emits `destroyed` and `finalMessage` once each, clears the handle and
// the native object, and posts WM_QUIT. A second destroy does nothing, and a later show builds a
// fresh window, so `created` reaches 2.
TEST_F(KsWindowTest, DestroyingTheOnlyWindowPostsTheQuitAndALaterShowMakesANewWindow) {
  KsWindow window;
  Counter destroyed;
  Counter finalMessage;
  Counter created;
  window.destroyed.connect(&destroyed, &Counter::count);
  window.finalMessage.connect(&finalMessage, &Counter::count);
  window.created.connect(&created, &Counter::count);
  window.show(SW_HIDE, KsRect(0, 0, 10, 10));
  window.destroy();
  EXPECT_EQ(destroyed.emitted, 1);
  EXPECT_EQ(finalMessage.emitted, 1);
  EXPECT_EQ(window.winId(), nullptr);
  EXPECT_EQ(window.nativeWindow(), nullptr);
  MSG message {};
  // Takes the quit message off the queue, so neither this test nor the Drain in TearDown
  // dispatches it later.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  window.destroy();  // nothing without a window

  window.show(SW_HIDE, KsRect(0, 0, 10, 10));
  EXPECT_NE(window.winId(), nullptr);
  EXPECT_EQ(created.emitted, 2);
}

// destroy() leaves the adapter's owner item and window in place through WM_NCDESTROY. Deleting the
// KsWindow clears both before that message, yet still emits `destroyed`.
TEST_F(KsWindowTest, DestructorStopsEventsToTheOwnerAndStillReportsTheDestruction) {
  KsRttiObject owner;
  Counter destroyed;
  // Starts at &owner, so the null expected after the delete proves the hook overwrote it at the
  // final message.
  KsRttiObject* ownerAtFinalMessage = &owner;
  KsWindow* windowAtFinalMessage = nullptr;
  {
    KsWindow window;
    window.setOwnerItem(&owner);
    window.show(SW_HIDE, KsRect(0, 0, 10, 10));
    window.destroyed.connect(&destroyed, &Counter::count);
    KsNativeWindow* native = window.nativeWindow();
    ASSERT_EQ(native->adapter().ownerItem(), &owner);
    ASSERT_EQ(native->adapter().window(), &window);
    windowAtFinalMessage = nullptr;
    // Declared after the window, so it is destroyed first, which is harmless only because the
    // window is already destroyed by then.
    AdapterHook hook;
    hook.answer = NoteAtFinalMessage(native, &ownerAtFinalMessage, &windowAtFinalMessage);
    window.destroy();
    EXPECT_EQ(ownerAtFinalMessage, &owner) << "an ordinary destruction keeps the owner to the end";
    EXPECT_EQ(windowAtFinalMessage, &window);
  }
  EXPECT_EQ(destroyed.emitted, 1);

  {
    // Made on the heap so that the delete runs inside this block while the hook still lives.
    auto* window = new KsWindow();
    window->setOwnerItem(&owner);
    window->show(SW_HIDE, KsRect(0, 0, 10, 10));
    window->destroyed.connect(&destroyed, &Counter::count);
    KsNativeWindow* native = window->nativeWindow();
    AdapterHook hook;
    hook.answer = NoteAtFinalMessage(native, &ownerAtFinalMessage, &windowAtFinalMessage);
    delete window;
  }
  EXPECT_EQ(destroyed.emitted, 2) << "destroyed is emitted by the destructor too";
  EXPECT_EQ(ownerAtFinalMessage, nullptr);
  EXPECT_EQ(windowAtFinalMessage, nullptr);
  EXPECT_TRUE(application.windows()->empty()) << "the application forgot it";
}

// DestroyWindow is called from inside the window's own WM_USER handling. `finalMessage` fires at
// once, but the native object must stay alive until that message returns. The handler's result of
// 7 still reaches the SendMessageW caller, and only afterwards are the native object and the
// handle gone.
TEST_F(KsWindowTest, WindowDestroyedInsideItsOwnMessageKeepsItsObjectUntilTheMessageIsDone) {
  KsWindow window;
  Counter finalMessage;
  window.finalMessage.connect(&finalMessage, &Counter::count);
  window.show(SW_HIDE, KsRect(0, 0, 10, 10));
  AdapterHook hook;
  hook.answer = [&](HWND handle, UINT message, LRESULT* result) {
    if (message != WM_USER) return false;
    DestroyWindow(handle);
    // The native object is still alive here (it would be freed memory otherwise, which the
    // sanitizer build reports): its final message came, but this message is not done.
    EXPECT_EQ(finalMessage.emitted, 1);
    *result = 7;
    return true;
  };
  EXPECT_EQ(SendMessageW(window.winId(), WM_USER, 0, 0), 7);
  EXPECT_EQ(window.nativeWindow(), nullptr);
  EXPECT_EQ(window.winId(), nullptr);
}

// A title set before the first show is kept on the native object but not passed at creation, so
// the window text is empty. A title set after the show goes straight to the window text.
TEST_F(KsWindowTest, TitleIsKeptBeforeTheShowAndSetOnTheWindowAfterIt) {
  KsWindow window;
  window.setTitle(u"Veyo6 卸载");
  window.show(SW_HIDE, KsRect(0, 0, 10, 10));
  EXPECT_EQ(SendMessageW(window.winId(), WM_GETTEXTLENGTH, 0, 0), 0) << "created without it";
  EXPECT_EQ(window.nativeWindow()->title(), KsString(u"Veyo6 卸载"));
  window.setTitle(u"软件卸载");
  // Sixteen WCHARs are enough for the four characters and the terminator.
  WCHAR text[16] = {};
  SendMessageW(window.winId(), WM_GETTEXT, 16, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(text), u"软件卸载");
}

TEST_F(KsWindowTest, IconComesFromTheProgramsRegisteredIcons) {
  // Builds an 8×8 PNG in memory and registers it as icon resource 101 of the null module through
  // winport.
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  ASSERT_TRUE(winport::RegisterIconResource(nullptr, 101, png.constData(), static_cast<std::size_t>(png.size())));

  KsWindow window;
  window.setIcon(101);  // nothing without a window
  window.show(SW_HIDE, KsRect(0, 0, 10, 10));
  EXPECT_EQ(SendMessageW(window.winId(), WM_GETICON, ICON_BIG, 0), 0);
  window.setIcon(101);
  // The comparison relies on LoadIconW giving back the same handle for the same id each time.
  EXPECT_EQ(SendMessageW(window.winId(), WM_GETICON, ICON_BIG, 0),
            reinterpret_cast<LRESULT>(LoadIconW(nullptr, MAKEINTRESOURCEW(101))));
}

// KsRect(1, 2, 3, 4) means x 1, y 2, width 3 and height 4, so the update rectangle is 1, 2, 4, 6.
// An empty KsRect invalidates the whole 100×80 client area.
TEST_F(KsWindowTest, InvalidateMarksTheRectangleOrTheWholeWindow) {
  KsWindow window;
  window.invalidate(KsRect(1, 2, 3, 4));  // nothing without a window
  window.show(SW_HIDE, KsRect(0, 0, 100, 80));
  PAINTSTRUCT paint {};
  // Without this step, the update rectangle would still hold what sizing during the show
  // invalidated, and the first check would see more than 1, 2, 4, 6.
  BeginPaint(window.winId(), &paint);  // validates what sizing the window invalidated
  EndPaint(window.winId(), &paint);
  RECT update {};
  window.invalidate(KsRect(1, 2, 3, 4));
  ASSERT_TRUE(GetUpdateRect(window.winId(), &update, FALSE));
  EXPECT_EQ((std::vector<LONG> {update.left, update.top, update.right, update.bottom}),
            (std::vector<LONG> {1, 2, 4, 6}));
  window.invalidate(KsRect());
  GetUpdateRect(window.winId(), &update, FALSE);
  EXPECT_EQ((std::vector<LONG> {update.left, update.top, update.right, update.bottom}),
            (std::vector<LONG> {0, 0, 100, 80}));
}

// One centring case: `own` is the window's first rectangle, `other` the rectangle of a second
// window, which is shown without activation when `otherVisible` is set. `onOther` chooses between
// that window's handle and null.
struct CentreCase {
  const char* name;
  KsRect own;
  bool onOther;
  bool otherVisible;
  KsRect other;
  // Expected top-left corner, from the work area's size (width, height) and the rectangles.
  std::function<POINT(const RECT& area)> expected;
};

// Derives from KsWindowTest, so each case gets the application and the final Drain.
class CenterOn : public KsWindowTest, public testing::WithParamInterface<CentreCase> {};

// Both windows are shown before the hook exists, so only what centerOn sends is recorded. Centring
// must change only the position: the width stays as first made and no WM_SIZE arrives.
TEST_P(CenterOn, FollowsTheCentreWindowRules) {
  const CentreCase& centre = GetParam();
  KsWindow other;
  other.show(centre.otherVisible ? SW_SHOWNA : SW_HIDE, centre.other);
  KsWindow window;
  window.show(SW_HIDE, centre.own);
  // A window is at most as large as the screen: the one made is centred.
  const std::vector<LONG> made = WindowEdges(window.winId());
  AdapterHook hook;
  window.centerOn(centre.onOther ? other.winId() : nullptr);
  const POINT expected = centre.expected(WorkArea());
  const std::vector<LONG> edges = WindowEdges(window.winId());
  EXPECT_EQ((std::vector<LONG> {edges[0], edges[1]}), (std::vector<LONG> {expected.x, expected.y}));
  EXPECT_EQ(edges[2] - edges[0], made[2] - made[0]) << "position only";
  EXPECT_FALSE(hook.saw(WM_SIZE));
}

// KsRect(200, 150, 300, 200) has its centre at 350, 250, so a 100×60 window centred on it starts
// at 300, 220. Centred on the hidden twin, it falls back to the work area. The window at -40, -40
// of size 50×50 is centred at -15, -15, which would put the corner at -65, -45, so the corner is
// pulled to the work area's top-left. A 5000×4000 window keeps its corner there too.
INSTANTIATE_TEST_SUITE_P(
    KsWindow, CenterOn,
    testing::Values(
        CentreCase {"OnTheWorkArea", KsRect(0, 0, 100, 60), false, false, KsRect(),
                    [](const RECT& a) {
                      // Half the window, 50 by 30, is taken from the work area's centre. For a
                      // work area from 0, 0 to 1920, 1040 that gives 910, 490.
                      return POINT {(a.left + a.right) / 2 - 50, (a.top + a.bottom) / 2 - 30};
                    }},
        CentreCase {"OnAVisibleWindow", KsRect(0, 0, 100, 60), true, true, KsRect(200, 150, 300, 200),
                    [](const RECT&) { return POINT {350 - 50, 250 - 30}; }},
        CentreCase {"NotOnAHiddenWindow", KsRect(0, 0, 100, 60), true, false, KsRect(200, 150, 300, 200),
                    [](const RECT& a) {
                      // Same as the work-area case: a hidden window is not centred on.
                      return POINT {(a.left + a.right) / 2 - 50, (a.top + a.bottom) / 2 - 30};
                    }},
        CentreCase {"KeptInsideTheWorkArea", KsRect(0, 0, 100, 60), true, true, KsRect(-40, -40, 50, 50),
                    [](const RECT& a) { return POINT {a.left, a.top}; }},
        CentreCase {"LargerThanTheWorkAreaKeepsItsCornerIn", KsRect(0, 0, 5000, 4000), false, false, KsRect(),
                    [](const RECT& a) { return POINT {a.left, a.top}; }}),
    [](const testing::TestParamInfo<CentreCase>& info) { return std::string(info.param.name); });
