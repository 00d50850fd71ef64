// A skinned window's life: its views by handle, stubs, modal runs, movies and real views.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EventLayouts.h"
#include "support/RecordingSink.h"
#include "support/SkinFixture.h"
#include "testing/WaitUntil.h"
#include "user/User.h"
#include "vpuifrm/VPDUIWindow.h"

using vp::dui::VPDUIView;
using vpuifrm_testing::PixelAt;
using ks_testing::WaitUntil;
using vpuifrm_testing::RecordingSink;
using vpuifrm_testing::RunSoon;
using vpuifrm_testing::SkinFixture;

namespace {

// Unlike EventsTest, create() here passes at most an event sink and no message map, and each test
// owns its window object locally.
class FrameTest : public testing::Test {
 protected:
  void SetUp() override {
    skin.writeLayout("events", vpuifrm_testing::kEventsLayout);
    skin.writeLayout("body", vpuifrm_testing::kBodyLayout);
    skin.writeImage("spin", 20, 20, {0xFFFF0000, 0xFF00FF00});
  }

  HWND create(VPDUIWindow& window, HWND parent = nullptr, IVPDUIFrameEvent* sink = nullptr) {
    window.initWindow(skin.manager(), sink, nullptr);
    return window.createWindow(u"events", parent, _VP_RECT(), WS_POPUP | WS_VISIBLE);
  }

  SkinFixture skin;
};

}  // namespace

// A stub stays empty until an inflateView call succeeds. A layout that fails returns false and
// leaves the stub open. After the first success every further call returns false, so the stub
// keeps exactly one child.
TEST_F(FrameTest, AStubIsFilledOnce) {
  VPDUIWindow window;
  ASSERT_NE(create(window), nullptr);
  vp::dui::ViewStub body = window.findViewByTag(u"body").toViewStub();
  ASSERT_TRUE(body.isValid());
  EXPECT_FALSE(body.isInflate());
  EXPECT_FALSE(body.inflateView(u"missing")) << "a layout that fails leaves the stub empty";
  EXPECT_FALSE(body.isInflate());
  EXPECT_TRUE(body.inflateView(u"body"));
  EXPECT_TRUE(body.isInflate());
  EXPECT_FALSE(body.inflateView(u"body")) << "once only";
  EXPECT_EQ(body.countChildren(), 1);
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // The inflated view's region, 0,140 by 200x60, is the stub's own region.
  ASSERT_TRUE(window.findViewByTag(u"bodyText").getViewRegion(&x, &y, &width, &height));
  EXPECT_EQ(std::vector<int>({x, y, width, height}), std::vector<int>({0, 140, 200, 60})) << "the filling fills the stub";
}

// Conversions check the view's real kind: a text view yields an invalid handle as a stub, tab
// host, movie or image. toViewEx succeeds for every view and reports the frame's HWND.
TEST_F(FrameTest, ViewsConvertOnlyToTheirOwnKind) {
  VPDUIWindow window;
  ASSERT_NE(create(window), nullptr);
  const VPDUIView title = window.findViewByTag(u"title");
  EXPECT_FALSE(title.toViewStub().isValid());
  EXPECT_FALSE(title.toTabHost().isValid());
  EXPECT_FALSE(title.toMovie().isValid());
  EXPECT_FALSE(title.toImage().isValid());
  EXPECT_TRUE(title.toViewEx().isValid()) << "any view is a view with a window";
  EXPECT_EQ(title.toViewEx().getHWND(), window.getHWND());
  EXPECT_TRUE(window.findViewByTag(u"spinner").toMovie().isValid());
  EXPECT_TRUE(window.findViewByTag(u"child").toReal().isValid());
  EXPECT_EQ(title.getViewType(), vp::dui::kViewTypeText);
  EXPECT_EQ(window.findViewByTag(u"close").getViewType(), vp::dui::kViewTypeButton);
  EXPECT_EQ(window.rootView().getViewType(), vp::dui::kViewTypeView);
}

// A handle outlives its view but then names nothing. Every call on it fails with that call's empty
// value: null strings, false, 0, or an invalid view.
TEST_F(FrameTest, AStaleHandleNamesNothingAndIsNeverReused) {
  VPDUIWindow window;
  ASSERT_NE(create(window), nullptr);
  const VPDUIView title = window.findViewByTag(u"title");
  const unsigned handle = title.getHandle();
  EXPECT_EQ(vpdui_view_handle(handle), title);
  EXPECT_EQ(std::u16string(title.getText()), u"Title");
  window.destroyWindow();

  EXPECT_FALSE(title.isValid());
  EXPECT_FALSE(vpdui_view_handle(handle).isValid());
  EXPECT_EQ(title.getText(), nullptr);
  EXPECT_EQ(title.getViewTag(), nullptr);
  EXPECT_FALSE(title.setText(u"x"));
  EXPECT_FALSE(title.setAttribute(u"text", u"x"));
  EXPECT_FALSE(title.setVisible(false));
  EXPECT_FALSE(title.updateView());
  EXPECT_FALSE(title.rootView().isValid());
  EXPECT_EQ(title.countChildren(), 0);
  EXPECT_EQ(title.getViewID(), 0u);
  int x = 0;
  // x starts at 0, so reading -1 shows that the failed call still writes its outputs.
  EXPECT_FALSE(title.getViewRegion(&x, nullptr, nullptr, nullptr));
  EXPECT_EQ(x, -1);
  EXPECT_EQ(title.toViewEx().getHWND(), nullptr);
  EXPECT_FALSE(window.setItemAttribute(u"title", u"text", u"x"));
  // Window commands on an object with no window return 0.
  EXPECT_EQ(window.doWindowCommand(vp::dui::kWindowCommandLayout), 0);

  // Creating again on the same object hands out fresh handles. The old handle stays invalid rather
  // than coming to name the new title.
  ASSERT_NE(create(window), nullptr) << "the same object makes a window again";
  const VPDUIView again = window.findViewByTag(u"title");
  EXPECT_NE(again.getHandle(), handle) << "handles are never reused";
  EXPECT_FALSE(title.isValid());
  EXPECT_TRUE(window.setItemAttribute(u"title", u"text", u"New"));
  EXPECT_EQ(std::u16string(again.getText()), u"New");
  EXPECT_TRUE(window.setItemVisible(u"title", false));
  EXPECT_FALSE(again.isVisible());
  // With a window present the layout command returns 1. An unknown command number such as 3
  // returns 0.
  EXPECT_EQ(window.doWindowCommand(vp::dui::kWindowCommandLayout), 1);
  EXPECT_EQ(window.doWindowCommand(3), 0);
}

TEST_F(FrameTest, ViewsAreWalkedByIndexIdTagAndSibling) {
  VPDUIWindow window;
  ASSERT_NE(create(window), nullptr);
  const VPDUIView root = window.rootView();
  // The root has seven children: the head first, then the button with id 10, with the real view
  // "child" at index 6.
  EXPECT_EQ(root.countChildren(), 7);
  EXPECT_EQ(root.firstChildView(), window.findViewByTag(u"head"));
  EXPECT_EQ(root.nextChildView(root.firstChildView()), window.findViewByID(10));
  EXPECT_EQ(root.findChildByIndex(6), window.findViewByTag(u"child"));
  EXPECT_FALSE(root.findChildByIndex(7).isValid());
  // nextChildView returns an invalid view after the last child, and for a view that is not a
  // direct child.
  EXPECT_FALSE(root.nextChildView(root.findChildByIndex(6)).isValid());
  EXPECT_FALSE(root.nextChildView(window.findViewByTag(u"title")).isValid()) << "not a child of the root";
  EXPECT_EQ(window.findViewByID(20120002), window.findViewByTag(u"close"));
  EXPECT_FALSE(window.findViewByTag(u"").isValid());
  EXPECT_FALSE(window.findViewByTag(u"nothing").isValid());
  EXPECT_TRUE(window.findViewByTag(u"panel").findViewByTag(u"inner").isValid());
  // findViewByTag searches only below the view it is called on, and an empty tag matches nothing.
  EXPECT_FALSE(window.findViewByTag(u"panel").findViewByTag(u"title").isValid()) << "only below the view";
  EXPECT_EQ(window.findViewByTag(u"inner").rootView(), root);
  EXPECT_TRUE(root.setExtraData(42));
  EXPECT_EQ(root.getExtraData(), 42u);
}

TEST_F(FrameTest, ModalRunsNestDisableTheirOwnersAndReturnTheirCodes) {
  VPDUIWindow owner;
  const HWND ownerWindow = create(owner);
  ASSERT_NE(ownerWindow, nullptr);
  VPDUIWindow outer;
  VPDUIWindow inner;
  outer.initWindow(skin.manager(), nullptr, nullptr);
  inner.initWindow(skin.manager(), nullptr, nullptr);
  std::vector<std::string> steps;
  int innerCode = 0;
  // The callback runs inside outer's modal loop, so it sees the owner disabled. It then queues the
  // innermost callback and starts the inner run, which disables outer in turn.
  RunSoon([&] {
    steps.push_back(IsWindowEnabled(ownerWindow) ? "owner enabled" : "owner disabled");
    RunSoon([&] {
      steps.push_back(IsWindowEnabled(outer.getHWND()) ? "outer enabled" : "outer disabled");
      steps.push_back("both end");
      // Both runs are ended from inside the inner loop. Outer's loop is further down the stack, so
      // its result of 5 is returned only after the inner run has returned 7 and re-enabled outer.
      EXPECT_TRUE(outer.endDialog(5));
      EXPECT_TRUE(inner.endDialog(7));
    });
    innerCode = inner.doModal(u"events", outer.getHWND());
    steps.push_back(IsWindowEnabled(outer.getHWND()) ? "outer enabled again" : "outer still disabled");
  });
  const int outerCode = outer.doModal(u"events", ownerWindow);
  EXPECT_EQ(innerCode, 7);
  EXPECT_EQ(outerCode, 5) << "ended while the inner run ran, it ends after it";
  EXPECT_EQ(steps, (std::vector<std::string> {"owner disabled", "outer disabled", "both end", "outer enabled again"}));
  EXPECT_TRUE(IsWindowEnabled(ownerWindow));
  // Each doModal destroys its window before returning. A later endDialog, with no run in progress,
  // returns false.
  EXPECT_FALSE(outer.isValid()) << "the run destroys its window";
  EXPECT_FALSE(inner.isValid());
  EXPECT_FALSE(outer.endDialog(1)) << "no run";
}

TEST_F(FrameTest, AModalRunEndedWhileItsWindowIsPreparedNeverShows) {
  RecordingSink sink;
  VPDUIWindow modal;
  modal.initWindow(skin.manager(), nullptr, &sink);
  sink.answerMessage = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_INITDIALOG) {
      // Ending the run from WM_INITDIALOG, before the window is shown, makes doModal return 9
      // without ever sending WM_SHOWWINDOW.
      EXPECT_TRUE(modal.endDialog(9));
    }
    return std::nullopt;
  };
  EXPECT_EQ(modal.doModal(u"events", nullptr), 9);
  EXPECT_FALSE(sink.saw(WM_SHOWWINDOW));
  EXPECT_FALSE(modal.isValid());
}

TEST_F(FrameTest, AModalWindowDestroyedOtherwiseEndsItsRunWithMinusOne) {
  VPDUIWindow modal;
  modal.initWindow(skin.manager(), nullptr, nullptr);
  // Destroying the HWND directly, rather than through endDialog, ends the run with -1.
  RunSoon([&] { DestroyWindow(modal.getHWND()); });
  EXPECT_EQ(modal.doModal(u"events", nullptr), -1);
  // A layout that cannot be made returns -1 without starting a run.
  EXPECT_EQ(modal.doModal(u"missing", nullptr), -1) << "no window, no run";
}

TEST_F(FrameTest, QuitEndsTheModalRunAndReachesTheLoopsOutside) {
  VPDUIWindow modal;
  modal.initWindow(skin.manager(), nullptr, nullptr);
  RunSoon([] { PostQuitMessage(3); });
  EXPECT_EQ(modal.doModal(u"events", nullptr), -1);
  MSG message {};
  bool quit = false;
  // WM_QUIT ends the modal run with -1 and is posted again with its code. The loop stops at 1000
  // messages so that a queue which keeps refilling fails the test instead of spinning.
  for (int i = 0; i < 1000 && !quit && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    quit = message.message == WM_QUIT;
  }
  ASSERT_TRUE(quit) << "posted again for the loop outside";
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(FrameTest, AMovieStepsThroughItsStripUntilStopped) {
  VPDUIWindow window;
  const HWND made = create(window);
  // renderWindow paints at once, so the first pixel needs no wait. (215,145) lies inside the
  // spinner.
  ASSERT_TRUE(window.renderWindow());
  EXPECT_EQ(PixelAt(made, 215, 145), 0xFFFF0000u) << "the first image";
  vp::dui::MovieView spinner = window.findViewByTag(u"spinner").toMovie();
  ASSERT_TRUE(spinner.play());
  // Playing steps frame by frame on the movie's interval. Seeing green and then red again shows
  // the strip wraps back to its first frame.
  EXPECT_TRUE(WaitUntil([&] { return PixelAt(made, 215, 145) == 0xFF00FF00u; }));
  EXPECT_TRUE(WaitUntil([&] { return PixelAt(made, 215, 145) == 0xFFFF0000u; })) << "round again";
  // stop returns the movie to frame 0, which shows after the next render.
  ASSERT_TRUE(spinner.stop());
  window.renderWindow();
  EXPECT_EQ(PixelAt(made, 215, 145), 0xFFFF0000u) << "stopped at the first image";
}

TEST_F(FrameTest, ARealViewKeepsItsChildWindowOnItsRegion) {
  VPDUIWindow window;
  const HWND made = create(window);
  WNDCLASSEXW windowClass {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = u"FrameTestChild";
  RegisterClassExW(&windowClass);
  // The child is made under the frame with control id 77. updateView moves it onto the real view's
  // region: 240,140 from the client origin, 50 wide.
  const HWND child = CreateWindowExW(0, u"FrameTestChild", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, made,
                                     reinterpret_cast<HMENU>(77), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  window.rootView().updateView();
  RECT rect {};
  GetWindowRect(child, &rect);
  POINT origin {0, 0};
  ClientToScreen(made, &origin);
  // The child's screen rectangle is compared with the client origin in screen coordinates, so
  // these are client offsets.
  EXPECT_EQ(rect.left - origin.x, 240);
  EXPECT_EQ(rect.top - origin.y, 140);
  EXPECT_EQ(rect.right - rect.left, 50);

  // Hiding the real view and running a layout pass hides its window. Showing the view again after
  // a new fixPos shows the window at x 10.
  window.findViewByTag(u"child").setVisible(false);
  window.rootView().updateView();
  EXPECT_FALSE(IsWindowVisible(child)) << "a hidden real view hides its window";
  window.findViewByTag(u"child").setAttribute(u"fixPos", u"10,10,30,30");
  window.findViewByTag(u"child").setVisible(true);
  window.rootView().updateView();
  EXPECT_TRUE(IsWindowVisible(child));
  GetWindowRect(child, &rect);
  EXPECT_EQ(rect.left - origin.x, 10);
  // Destroying the frame also destroys the child window, since Win32 destroys child windows with
  // their parent.
  window.destroyWindow();
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(FrameTest, AWindowObjectDeletedFirstTakesItsWindowWithoutCallingItsSinks) {
  RecordingSink sink;
  auto window = std::make_unique<VPDUIWindow>();
  window->addMessageFilter(&sink, &sink);
  const HWND made = create(*window);
  ASSERT_NE(made, nullptr);
  // The records from creation are cleared, so only what destruction sends is counted.
  sink.events.clear();
  sink.messages.clear();
  // Destroying the object destroys its window, but sends neither events nor messages to the
  // registered filter.
  window.reset();
  EXPECT_FALSE(IsWindow(made));
  EXPECT_TRUE(sink.events.empty());
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(FrameTest, OneObjectHasOneWindowAtATime) {
  VPDUIWindow window;
  ASSERT_NE(create(window), nullptr);
  // While a window exists, a second createWindow returns null and initWindow fails. Setting up is
  // allowed only before creation.
  EXPECT_EQ(window.createWindow(u"events", nullptr), nullptr);
  EXPECT_FALSE(window.initWindow(skin.manager(), nullptr, nullptr)) << "set up before creation only";
  EXPECT_TRUE(window.centerWindow());
}
