/*
 * Tests that a CWindowImpl-derived object is tied to its window from the first message on.
 * Messages its map handles return the map's result, and the rest fall to the default procedure.
 * Destroying the window clears the object's handle. RecordingWindow logs every message and checks
 * the handle and map id it is called with. The tests create it as a popup, as children of a parent
 * window, and as an object deleted before its window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "atl/WindowImpl.h"
#include "user/MessageQueue.h"

namespace {

// Two private message numbers above WM_USER: the map answers the first and lets the second fall
// through, so the default procedure returns 0 for it.
constexpr UINT kAnswered = WM_USER + 1;
constexpr UINT kIgnored = WM_USER + 2;

// Handles kAnswered with 42 and records every message it sees.
class RecordingWindow : public ATL::CWindowImpl<RecordingWindow> {
 public:
  DECLARE_WND_CLASS_EX(u"AtlRecordingWindow", CS_DBLCLKS, COLOR_WINDOW + 1)

  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM, LPARAM, LRESULT& result, DWORD mapId) override {
    seen.push_back(message);
    // At WM_NCDESTROY the object's handle is recorded to show whether it was already cleared, so
    // the window argument is compared with the handle saved at WM_CREATE instead of m_hWnd.
    if (message == WM_NCDESTROY) handleAtFinalMessage = m_hWnd;
    EXPECT_EQ(window, message == WM_NCDESTROY ? lastWindow : m_hWnd);
    EXPECT_EQ(mapId, 0u);
    if (message == kAnswered) {
      result = 42;
      return TRUE;
    }
    // Saved only after WM_CREATE has passed the checks above, so the final-message comparison has
    // a handle to test against.
    if (message == WM_CREATE) lastWindow = window;
    return FALSE;
  }

  std::vector<UINT> seen;
  HWND lastWindow = nullptr;
  // Starts non-null so that the test can tell a cleared handle from a final message that never
  // arrived.
  HWND handleAtFinalMessage = reinterpret_cast<HWND>(1);
};

// A linear search, since the tests care only whether a message came, not its order or how often.
bool Saw(const std::vector<UINT>& messages, UINT message) {
  for (UINT seen : messages) {
    if (seen == message) return true;
  }
  return false;
}

}  // namespace

TEST(WindowImpl, MessagesReachTheMapAndTheRestTheDefaultProcedure) {
  RecordingWindow object;
  const HWND window = object.Create(nullptr, nullptr, u"title", WS_POPUP);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(object.m_hWnd, window);
  EXPECT_TRUE(Saw(object.seen, WM_NCCREATE)) << "bound from the first message on";
  EXPECT_EQ(SendMessageW(window, kAnswered, 0, 0), 42);
  // Five is the length of the title given to Create, answered because the map returns FALSE for
  // WM_GETTEXTLENGTH.
  EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 5) << "the default procedure keeps the text";
  EXPECT_EQ(SendMessageW(window, kIgnored, 0, 0), 0);
  EXPECT_TRUE(object.DestroyWindow());
  EXPECT_TRUE(Saw(object.seen, WM_NCDESTROY));
  EXPECT_EQ(object.handleAtFinalMessage, nullptr) << "the handle is cleared before the final message";
  EXPECT_EQ(object.m_hWnd, nullptr);
}

TEST(WindowImpl, ChildWindowsTakeTheControlIdAndTheDefaultRectangle) {
  RecordingWindow parent;
  ASSERT_NE(parent.Create(nullptr, nullptr, nullptr, WS_POPUP), nullptr);
  RecordingWindow child;
  const RECT area {5, 6, 25, 36};
  // The last argument is the control id, and the rectangle from (5,6) to (25,36) gives the 20 by
  // 30 window checked below.
  ASSERT_NE(child.Create(parent, &area, nullptr, WS_CHILD, 0, 20120100), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 20120100);
  RECT rect {};
  GetWindowRect(child, &rect);
  EXPECT_EQ(rect.right - rect.left, 20);
  EXPECT_EQ(rect.bottom - rect.top, 30);
  RecordingWindow defaulted;
  ASSERT_NE(defaulted.Create(parent, nullptr, nullptr, WS_CHILD, 0, 7), nullptr);
  GetWindowRect(defaulted, &rect);
  EXPECT_EQ(rect.right - rect.left, 0) << "a child's default rectangle is empty";
  parent.DestroyWindow();
  EXPECT_FALSE(child.IsWindow()) << "children go with their parent";
}

TEST(WindowImpl, AnObjectDeletedFirstLetsGoOfItsWindow) {
  auto object = std::make_unique<RecordingWindow>();
  const HWND window = object->Create(nullptr, nullptr, nullptr, WS_POPUP);
  ASSERT_NE(window, nullptr);
  // Deleting the object first leaves the window alive, and the map must no longer be reached, so
  // kAnswered gets 0 rather than 42.
  object.reset();
  EXPECT_EQ(SendMessageW(window, kAnswered, 0, 0), 0) << "the default procedure answers";
  EXPECT_TRUE(DestroyWindow(window));
}
