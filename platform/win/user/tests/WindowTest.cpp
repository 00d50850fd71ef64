#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "user/MessageQueue.h"
#include "user/Window.h"

namespace {

std::vector<std::pair<HWND, UINT>> g_seen;
LRESULT g_ncCreateResult = TRUE;
LRESULT g_createResult = 0;
LPVOID g_createParam = nullptr;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_seen.emplace_back(window, message);
  if (message == WM_NCCREATE) {
    g_createParam = reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams;
    return g_ncCreateResult;
  }
  if (message == WM_CREATE) return g_createResult;
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Subclassed(HWND, UINT message, WPARAM, LPARAM) { return message == WM_USER ? 42 : 0; }

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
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
  EXPECT_EQ(RegisterClassExW(&again), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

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
  const HWND child = CreateWindowExW(0, MAKEINTATOM(m_atom), nullptr, WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr,
                                     nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), parent);
  const std::vector<std::pair<HWND, UINT>> created {
      {parent, WM_NCCREATE}, {parent, WM_CREATE}, {child, WM_NCCREATE}, {child, WM_CREATE}};
  EXPECT_EQ(g_seen, created);

  g_seen.clear();
  EXPECT_FALSE(UnregisterClassW(u"RecordingWindow", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  EXPECT_TRUE(DestroyWindow(parent));
  const std::vector<std::pair<HWND, UINT>> destroyed {
      {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  EXPECT_EQ(g_seen, destroyed);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(DestroyWindow(parent));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SendMessageW(parent, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageW(parent, WM_USER, 0, 0));
}

TEST_F(WindowTest, RefusedCreationLeavesNoWindow) {
  g_ncCreateResult = FALSE;
  EXPECT_EQ(create(), nullptr);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].second, UINT {WM_NCDESTROY});
  EXPECT_FALSE(IsWindow(g_seen[0].first));

  g_seen.clear();
  g_ncCreateResult = TRUE;
  g_createResult = -1;
  EXPECT_EQ(create(), nullptr);
  std::vector<UINT> messages;
  for (const auto& seen : g_seen) messages.push_back(seen.second);
  EXPECT_EQ(messages, (std::vector<UINT> {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(g_seen[0].first));
}

TEST_F(WindowTest, LongValuesHoldUserDataExtraBytesAndTheProcedure) {
  const HWND window = create();
  EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, 99), 1234);
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 99);
  EXPECT_EQ(SetWindowLongPtrW(window, 8, -5), 0);
  EXPECT_EQ(GetWindowLongPtrW(window, 8), -5);
  EXPECT_EQ(GetWindowLongPtrW(window, 0), 0);

  SetLastError(0);
  EXPECT_EQ(SetWindowLongPtrW(window, 16, 1), 0) << "past the 16 extra bytes";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(GetWindowLongPtrW(reinterpret_cast<HWND>(0x12345), GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

  const LONG_PTR original = SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclassed));
  EXPECT_EQ(original, reinterpret_cast<LONG_PTR>(RecordingProc));
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 42);
  SetWindowLongPtrW(window, GWLP_WNDPROC, original);
  EXPECT_TRUE(DestroyWindow(window));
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
