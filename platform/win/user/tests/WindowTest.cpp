/*
 * Tests window classes and window lifetime in the port: registration, the order of creation and
 * destruction messages, text, enabled state, long values, dialog item lookup and cross-thread
 * ownership. RecordingProc logs each message and its lParam into shared globals. The WindowTest
 * fixture resets those globals and registers a fresh RecordingWindow class for each test, then
 * unregisters it in TearDown, so every window of that class must be destroyed by then. The
 * cross-thread test uses its own procedure and a mutex-guarded log, because the worker's window
 * procedures run on another thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "kernel/GlobalMemory.h"
#include "user/DropFiles.h"
#include "user/ThreadQueue.h"
#include "user/User.h"

namespace {

// Every (window, message) pair RecordingProc sees, in order; g_seenLParams holds the matching
// lParams at the same indexes.
std::vector<std::pair<HWND, UINT>> g_seen;
std::vector<LPARAM> g_seenLParams;
// These are the answers RecordingProc gives to WM_NCCREATE and WM_CREATE. FALSE for the first, or
// -1 for the second, makes creation fail.
LRESULT g_ncCreateResult = TRUE;
LRESULT g_createResult = 0;
LPVOID g_createParam = nullptr;
// Holds a copy of the CREATESTRUCTW from the latest WM_NCCREATE, and g_createParam holds its
// lpCreateParams.
CREATESTRUCTW g_create {};
// Runs inside the procedure on WM_DESTROY, for windows that destroy windows while dying.
std::function<void(HWND)> g_onDestroy;

// Records each message, then answers the two creation messages from the globals and hands the rest
// to DefWindowProcW. During WM_DESTROY it first calls g_onDestroy.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_seen.emplace_back(window, message);
  g_seenLParams.push_back(lParam);
  if (message == WM_NCCREATE) {
    g_create = *reinterpret_cast<CREATESTRUCTW*>(lParam);
    g_createParam = g_create.lpCreateParams;
    return g_ncCreateResult;
  }
  if (message == WM_CREATE) return g_createResult;
  if (message == WM_DESTROY && g_onDestroy) g_onDestroy(window);
  return DefWindowProcW(window, message, wParam, lParam);
}

std::vector<UINT> MessagesOf(HWND window) {
  std::vector<UINT> messages;
  for (const auto& seen : g_seen) {
    if (seen.first == window) messages.push_back(seen.second);
  }
  return messages;
}

// A replacement procedure that answers 42 to WM_USER, so a call that reaches it can be told apart
// from one handled by RecordingProc.
LRESULT Subclassed(HWND, UINT message, WPARAM, LPARAM) { return message == WM_USER ? 42 : 0; }

class WindowTest : public testing::Test {
 protected:
  // The globals are shared by all tests, so each test starts from an empty log and the default
  // creation answers. The 16 extra bytes back the GetWindowLongPtrW index tests.
  void SetUp() override {
    g_seen.clear();
    g_seenLParams.clear();
    g_onDestroy = nullptr;
    g_ncCreateResult = TRUE;
    g_createResult = 0;
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.cbWndExtra = 16;
    windowClass.lpszClassName = u"RecordingWindow";
    m_atom = RegisterClassExW(&windowClass);
    ASSERT_NE(m_atom, 0);
  }
  // This fails if any RecordingWindow is left alive, since a class that still has windows cannot
  // be unregistered.
  void TearDown() override { EXPECT_TRUE(UnregisterClassW(u"RecordingWindow", nullptr)); }

  HWND create(HWND parent = nullptr, LPVOID param = nullptr) {
    return CreateWindowExW(0, u"RecordingWindow", u"title", 0, 0, 0, 100, 100, parent, nullptr, nullptr, param);
  }

  ATOM m_atom = 0;
};

}  // namespace

TEST_F(WindowTest, ClassNamesAreUniqueWithoutRegardToCase) {
  WNDCLASSEXW again {};
  again.cbSize = sizeof again;
  again.lpfnWndProc = RecordingProc;
  again.lpszClassName = u"recordingWINDOW";
  // Class names compare without regard to case, so the name in different case is already taken.
  EXPECT_EQ(RegisterClassExW(&again), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  // A zero cbSize is refused with ERROR_INVALID_PARAMETER, even for a name that is not taken.
  again.cbSize = 0;
  again.lpszClassName = u"Other";
  EXPECT_EQ(RegisterClassExW(&again), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  EXPECT_FALSE(UnregisterClassW(u"NeverRegistered", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
  EXPECT_EQ(CreateWindowExW(0, u"NeverRegistered", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

TEST_F(WindowTest, CreateAndDestroySendTheirMessagesInOrder) {
  int param = 0;
  const HWND parent = create(nullptr, &param);
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(g_createParam, &param);
  EXPECT_EQ(std::u16string(g_create.lpszName), u"title");
  const HWND child = CreateWindowExW(0, MAKEINTATOM(m_atom), nullptr, WS_CHILD, 5, -3, 10, 20, parent, nullptr, nullptr,
                                     nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), parent);
  // Only the top-level window is sent WM_GETMINMAXINFO, and it comes before WM_NCCREATE.
  EXPECT_EQ(MessagesOf(parent), (std::vector<UINT> {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE,
                                                    WM_MOVE}));
  EXPECT_EQ(MessagesOf(child), (std::vector<UINT> {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}))
      << "a child asks for no tracking sizes";
  // The last two logged messages are the child's WM_SIZE with 10 by 20 and its WM_MOVE with (5,
  // -3). The y is packed as a 16-bit word, so -3 can still be read back as a signed value.
  EXPECT_EQ((std::vector<LPARAM> {g_seenLParams.end()[-2], g_seenLParams.end()[-1]}),
            (std::vector<LPARAM> {MAKELPARAM(10, 20), MAKELPARAM(5, static_cast<WORD>(-3))}))
      << "WM_SIZE carries the client size, WM_MOVE the signed client origin";

  g_seen.clear();
  // A class that still has live windows cannot be unregistered.
  EXPECT_FALSE(UnregisterClassW(u"RecordingWindow", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  EXPECT_TRUE(DestroyWindow(parent));
  // The parent's WM_DESTROY comes first, then the child's whole pair, and the parent's
  // WM_NCDESTROY comes last.
  const std::vector<std::pair<HWND, UINT>> destroyed {
      {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  EXPECT_EQ(g_seen, destroyed);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(DestroyWindow(parent));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // Sending to a destroyed window returns 0, and posting to it fails.
  EXPECT_EQ(SendMessageW(parent, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageW(parent, WM_USER, 0, 0));
}

TEST_F(WindowTest, WindowsThatDestroyWindowsWhileDyingGetOneDestroyEach) {
  const HWND parent = create();
  const HWND child = CreateWindowExW(0, MAKEINTATOM(m_atom), nullptr, WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr,
                                     nullptr);
  const HWND grandChild = CreateWindowExW(0, MAKEINTATOM(m_atom), nullptr, WS_CHILD, 0, 0, 5, 5, child, nullptr,
                                          nullptr, nullptr);
  // Each one destroys itself, its parent and the whole tree again from inside WM_DESTROY.
  g_onDestroy = [&](HWND window) {
    // Each of these calls targets a window that is already being destroyed. Each must succeed
    // without causing a second WM_DESTROY.
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(DestroyWindow(parent));
    EXPECT_TRUE(DestroyWindow(grandChild));
  };
  g_seen.clear();
  EXPECT_TRUE(DestroyWindow(parent));
  // The callback is cleared right away, so it cannot outlive the locals it captures by reference.
  g_onDestroy = nullptr;
  for (HWND window : {parent, child, grandChild}) {
    EXPECT_EQ(MessagesOf(window), (std::vector<UINT> {WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(window));
  }
}

TEST_F(WindowTest, RefusedCreationLeavesNoWindow) {
  g_ncCreateResult = FALSE;
  EXPECT_EQ(create(), nullptr);
  // Three messages are expected: WM_GETMINMAXINFO, the refused WM_NCCREATE and WM_NCDESTROY. The
  // first entry's window is the handle the failed window had for that time.
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(MessagesOf(g_seen[0].first), (std::vector<UINT> {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(g_seen[0].first));

  g_seen.clear();
  g_ncCreateResult = TRUE;
  // A WM_CREATE answer of -1 fails creation after WM_NCCREATE succeeded, so the window also gets
  // WM_DESTROY before WM_NCDESTROY.
  g_createResult = -1;
  EXPECT_EQ(create(), nullptr);
  EXPECT_EQ(MessagesOf(g_seen[0].first), (std::vector<UINT> {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
                                                             WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(g_seen[0].first));
}

TEST_F(WindowTest, TextIsKeptAndCopiedWithinTheCallersBuffer) {
  const HWND window = create();
  EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 5) << "the creation's name";
  EXPECT_TRUE(SetWindowTextW(window, u"卸载Veyo"));
  // The new text is six UTF-16 units: two CJK characters and four Latin letters.
  EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 6);
  WCHAR buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // A buffer size of 4 copies three characters and a terminator and returns 3. buffer[4] keeps its
  // '#', which shows nothing was written past the given size.
  EXPECT_EQ(SendMessageW(window, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_EQ(std::u16string(buffer), u"卸载V") << "three characters and the terminator";
  EXPECT_EQ(buffer[4], u'#');
  // A size of zero copies nothing and returns 0.
  EXPECT_EQ(SendMessageW(window, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_TRUE(SetWindowTextW(window, nullptr));
  EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_FALSE(SetWindowTextW(reinterpret_cast<HWND>(0x4444), u"x"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  DestroyWindow(window);
}

TEST_F(WindowTest, EnableWindowReportsThePreviousStateAndSendsWmEnableOnChangeOnly) {
  const HWND window = create();
  g_seen.clear();
  EXPECT_TRUE(IsWindowEnabled(window));
  // EnableWindow returns whether the window was disabled before the call, and disabling sets
  // WS_DISABLED in the style.
  EXPECT_FALSE(EnableWindow(window, FALSE)) << "it was enabled";
  EXPECT_FALSE(IsWindowEnabled(window));
  EXPECT_NE(GetWindowLongPtrW(window, GWL_STYLE) & WS_DISABLED, 0);
  EXPECT_TRUE(EnableWindow(window, FALSE)) << "it was disabled";
  EXPECT_TRUE(EnableWindow(window, TRUE));
  // Only the two real changes send WM_ENABLE; disabling a window that is already disabled sends
  // none.
  EXPECT_EQ(MessagesOf(window), (std::vector<UINT> {WM_ENABLE, WM_ENABLE}));
  SetLastError(0);
  EXPECT_FALSE(EnableWindow(reinterpret_cast<HWND>(0x4444), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  DestroyWindow(window);
}

TEST_F(WindowTest, ClassCursorIsTheOnlyClassLongValue) {
  const HWND window = create();
  const auto arrow = reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW)));
  // Setting the cursor returns the previous one, and there is none at first.
  EXPECT_EQ(SetClassLongPtrW(window, GCLP_HCURSOR, arrow), 0u);
  EXPECT_EQ(GetClassLongPtrW(window, GCLP_HCURSOR), static_cast<ULONG_PTR>(arrow));
  EXPECT_EQ(SetClassLongPtrW(window, GCLP_HCURSOR, 0), static_cast<ULONG_PTR>(arrow));
  // Any other class index fails with ERROR_INVALID_INDEX.
  EXPECT_EQ(GetClassLongPtrW(window, -26), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(GetClassLongPtrW(reinterpret_cast<HWND>(0x4444), GCLP_HCURSOR), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  DestroyWindow(window);
}

TEST_F(WindowTest, AcceptingFilesSetsTheExtendedStyle) {
  const HWND window = create();
  DragAcceptFiles(window, TRUE);
  EXPECT_NE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  DragAcceptFiles(window, FALSE);
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  DestroyWindow(window);

  // DragFinish frees the drop handle, so GlobalSize afterwards reports 0 and sets
  // ERROR_INVALID_HANDLE.
  const HGLOBAL drop = GlobalAlloc(GPTR, 20);
  ASSERT_NE(drop, nullptr);
  DragFinish(static_cast<HDROP>(drop));
  EXPECT_EQ(GlobalSize(drop), 0u) << "freed";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DragFinish(static_cast<HDROP>(drop));  // a stale handle is left alone
  // A null handle is expected to be ignored as well.
  DragFinish(nullptr);
}

TEST_F(WindowTest, LongValuesHoldUserDataExtraBytesAndTheProcedure) {
  const HWND window = create();
  // Each set returns the value it replaced.
  EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, 99), 1234);
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 99);
  EXPECT_EQ(SetWindowLongPtrW(window, 8, -5), 0);
  EXPECT_EQ(GetWindowLongPtrW(window, 8), -5);
  // Offset 0 of the extra bytes was never written, so it reads as zero.
  EXPECT_EQ(GetWindowLongPtrW(window, 0), 0);

  SetLastError(0);
  EXPECT_EQ(SetWindowLongPtrW(window, 16, 1), 0) << "past the 16 extra bytes";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(GetWindowLongPtrW(reinterpret_cast<HWND>(0x12345), GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

  // Replacing GWLP_WNDPROC returns the old procedure. Messages then go to the new procedure until
  // the old one is put back before the window is destroyed.
  const LONG_PTR original = SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclassed));
  EXPECT_EQ(original, reinterpret_cast<LONG_PTR>(RecordingProc));
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 42);
  SetWindowLongPtrW(window, GWLP_WNDPROC, original);
  EXPECT_TRUE(DestroyWindow(window));
}

TEST_F(WindowTest, DialogItemsAreChildWindowsFoundByControlId) {
  const HWND parent = create();
  // Creates a window under parent whose control id, passed in the menu argument, is id.
  auto child = [parent](DWORD style, int id) {
    return CreateWindowExW(0, u"RecordingWindow", nullptr, style, 0, 0, 10, 10, parent,
                           reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
  };
  // A WS_POPUP with the same id is owned rather than a child, so GetDlgItem must skip it.
  const HWND owned = child(WS_POPUP, 7);
  const HWND first = child(WS_CHILD, 7);
  const HWND second = child(WS_CHILD, 7);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetDlgItem(parent, 7), first) << "the oldest child, never an owned pop-up";
  DestroyWindow(first);
  // With the first child gone, the search finds the next oldest.
  EXPECT_EQ(GetDlgItem(parent, 7), second);
  EXPECT_EQ(GetDlgItem(parent, 8), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
  EXPECT_EQ(GetDlgItem(reinterpret_cast<HWND>(0x12345), 7), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_NE(owned, nullptr);
  DestroyWindow(parent);
}

TEST_F(WindowTest, OnlyTheOwningThreadDestroysAWindow) {
  const HWND window = create();
  BOOL destroyed = TRUE;
  DWORD error = 0;
  std::thread([&] {
    destroyed = DestroyWindow(window);
    error = GetLastError();
  }).join();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);  // DefWindowProcW destroys on close
  EXPECT_FALSE(IsWindow(window));
}

namespace {

// One logged message, with the id of the thread whose procedure handled it.
struct ThreadedMessage {
  HWND window;
  UINT message;
  DWORD threadId;
};

// Guards g_threaded, which both the test thread and the worker write.
std::mutex g_threadedLock;
std::vector<ThreadedMessage> g_threaded;
// Holds the result of KillTimer run on the worker. It starts TRUE, so FALSE shows the call ran and
// failed.
BOOL g_workerKillTimer = TRUE;

// Logs destruction and timer messages with the id of the handling thread. On WM_USER it calls
// KillTimer for the child handle in wParam on the thread handling the message, which for the
// anchor is the worker.
LRESULT ThreadRecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY || message == WM_NCDESTROY || message == WM_TIMER) {
    std::lock_guard<std::mutex> hold(g_threadedLock);
    g_threaded.push_back(ThreadedMessage {window, message, winport::CurrentThreadId()});
  }
  // Asked of the worker's anchor: is the child's timer still in this thread's table?
  if (message == WM_USER) g_workerKillTimer = KillTimer(reinterpret_cast<HWND>(wParam), 1);
  return DefWindowProcW(window, message, wParam, lParam);
}

// Copies, while holding the lock, the log entries for one window and one message.
std::vector<ThreadedMessage> Threaded(HWND window, UINT message) {
  std::lock_guard<std::mutex> hold(g_threadedLock);
  std::vector<ThreadedMessage> found;
  for (const ThreadedMessage& m : g_threaded) {
    if (m.window == window && m.message == message) found.push_back(m);
  }
  return found;
}

}  // namespace

// The main thread owns the parent. The worker creates a child under it and a top-level anchor of
// its own, then pumps messages, so work sent from the main thread runs on the worker.
TEST(CrossThreadWindows, DestroyingAParentRunsAnotherThreadsChildOnItsOwnThread) {
  WNDCLASSEXW windowClass {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = ThreadRecordingProc;
  windowClass.lpszClassName = u"ThreadRecordingWindow";
  ASSERT_NE(RegisterClassExW(&windowClass), 0);
  const HWND parent = CreateWindowExW(0, u"ThreadRecordingWindow", u"", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                      nullptr);
  std::promise<std::pair<HWND, HWND>> made;  // the child and the worker's own anchor window
  std::atomic<DWORD> workerId {0};
  std::thread worker([&] {
    workerId = winport::CurrentThreadId();
    const HWND child = CreateWindowExW(0, u"ThreadRecordingWindow", u"", WS_CHILD, 0, 0, 10, 10, parent, nullptr,
                                       nullptr, nullptr);
    const HWND anchor = CreateWindowExW(0, u"ThreadRecordingWindow", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                        nullptr);
    // The child's timer belongs to the worker, whose loop dispatches the WM_TIMER.
    SetTimer(child, 1, 10, nullptr);
    made.set_value({child, anchor});
    MSG message {};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    // Destroying the anchor on the worker before it exits leaves the class with no windows for the
    // final unregister.
    DestroyWindow(anchor);
  });
  const auto [child, anchor] = made.get_future().get();
  // Waits up to 20 seconds for a timer tick, which also proves the worker's loop is running.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Threaded(child, WM_TIMER).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(Threaded(child, WM_TIMER).empty()) << "the child's timer runs on its thread";

  // Destroying the parent must run the child's WM_DESTROY and WM_NCDESTROY on the worker, once
  // each, while the parent's run on this thread.
  ASSERT_TRUE(DestroyWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  for (UINT message : {WM_DESTROY, WM_NCDESTROY}) {
    ASSERT_EQ(Threaded(child, message).size(), 1u) << message;
    EXPECT_EQ(Threaded(child, message).front().threadId, workerId.load()) << message;
    EXPECT_EQ(Threaded(parent, message).front().threadId, winport::CurrentThreadId()) << message;
  }
  // The child's timer went from its own thread's table.
  SendMessageW(anchor, WM_USER, reinterpret_cast<WPARAM>(child), 0);
  EXPECT_FALSE(g_workerKillTimer);

  // Posting WM_QUIT to the anchor ends the worker's loop, since GetMessageW returns 0 when it
  // takes that message.
  PostMessageW(anchor, WM_QUIT, 0, 0);
  worker.join();
  EXPECT_TRUE(UnregisterClassW(u"ThreadRecordingWindow", nullptr));
}

TEST(WindowClasses, EnsureWindowClassRegistersOnceAndKeepsTheFirstProcedure) {
  // The first call registers the class with RecordingProc. A second call that differs only in case
  // returns the same atom and leaves that procedure in place.
  const ATOM first = winport::EnsureWindowClass(u"EnsuredWindow", RecordingProc, CS_DBLCLKS);
  ASSERT_NE(first, 0);
  EXPECT_EQ(winport::EnsureWindowClass(u"ensuredwindow", DefWindowProcW), first);
  g_seen.clear();
  const HWND window = CreateWindowExW(0, u"EnsuredWindow", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(g_seen.empty()) << "the first procedure runs";
  DestroyWindow(window);
  EXPECT_TRUE(UnregisterClassW(u"EnsuredWindow", nullptr));
  // A null class name gives 0.
  EXPECT_EQ(winport::EnsureWindowClass(nullptr, DefWindowProcW), 0);
}
