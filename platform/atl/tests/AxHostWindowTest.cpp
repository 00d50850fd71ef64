/*
 * Tests the ATL control host against a recording control registered under "Test.Control".
 * TestControl logs each call its container makes and creates a child window of its own in the host
 * window. Its Release never deletes, and `made` owns every instance until the next test, so a test
 * can check that a released control's count reached zero. The fixture registers "AtlAxWin90", the
 * control's class and two plain window classes once per suite. Each test builds its windows under
 * one parent that TearDown destroys together with its children.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "atl/AxWin.h"
#include "atl/ComPtr.h"
#include "com/ClassRegistry.h"
#include "com/ComRefCount.h"
#include "com/OleControl.h"
#include "user/MessageQueue.h"
#include "user/Placement.h"
#include "user/Window.h"

namespace {

constexpr CLSID kTestControl {0x2A6E3C51, 0x7B8D, 0x4E21, {0x9C, 0x3F, 0x51, 0x0A, 0x66, 0x7D, 0x12, 0x40}};

// A control that records what its container does to it and has a window of its own inside the
// container's.
class TestControl final : public IOleObject,
                          public IOleInPlaceObject,
                          public IOleInPlaceActiveObject,
                          public IOleControl {
 public:
  // Every control made, kept until the next test so that a test can look at released ones.
  static std::vector<std::unique_ptr<TestControl>> made;
  // `made` owns the object from the start; the QueryInterface reference goes to the caller, and
  // the Release that follows drops the one taken at creation.
  static HRESULT Create(REFIID iid, void** object) {
    auto* control = new TestControl();
    made.emplace_back(control);
    const HRESULT result = control->QueryInterface(iid, object);
    control->Release();
    return result;
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    // IUnknown answers with the IOleObject base, the pointer the tests compare identities against.
    if (iid == IID_IUnknown || iid == IID_IOleObject) {
      *object = static_cast<IOleObject*>(this);
    } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) {
      *object = static_cast<IOleInPlaceObject*>(this);
    } else if (iid == IID_IOleInPlaceActiveObject) {
      *object = static_cast<IOleInPlaceActiveObject*>(this);
    } else if (iid == IID_IOleControl) {
      *object = static_cast<IOleControl*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return m_count.increment(); }
  // Only counts down and never deletes: `made` frees the object.
  ULONG Release() override { return m_count.decrement(); }
  ULONG references() const { return m_count.value(); }

  HRESULT SetClientSite(IOleClientSite* newSite) override {
    // AddRef before Release, as the host does, and the log records whether a site was set or
    // removed.
    if (newSite != nullptr) newSite->AddRef();
    if (site != nullptr) site->Release();
    site = newSite;
    log.push_back(newSite == nullptr ? "site none" : "site");
    return S_OK;
  }
  HRESULT Close(DWORD) override {
    log.push_back("close");
    // Destroys the control's own window, as the host's close path expects.
    if (IsWindow(window)) DestroyWindow(window);
    return S_OK;
  }
  HRESULT DoVerb(LONG verb, MSG*, IOleClientSite*, LONG, HWND parent, const RECT* position) override {
    log.push_back("activate " + std::to_string(verb) + " " + std::to_string(position->right) + "x" +
                  std::to_string(position->bottom));
    // Sized to the rectangle the host passes, as a child of the host window, so GetParent of it is
    // that window.
    window = CreateWindowExW(0, u"TestControlWindow", u"", WS_CHILD, 0, 0, position->right, position->bottom, parent,
                             nullptr, nullptr, nullptr);
    return S_OK;
  }
  HRESULT GetWindow(HWND* own) override {
    *own = window;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT SetObjectRects(const RECT* position, const RECT*) override {
    log.push_back("rects " + std::to_string(position->right) + "x" + std::to_string(position->bottom));
    return S_OK;
  }
  HRESULT TranslateAccelerator(MSG* message) override {
    log.push_back("translate " + std::to_string(message->message));
    // S_OK only for WM_KEYDOWN, so the host answers 1 for a key down and 0 for a character.
    return message->message == WM_KEYDOWN ? S_OK : S_FALSE;
  }
  HRESULT OnAmbientPropertyChange(DISPID id) override {
    log.push_back("ambient " + std::to_string(id));
    return S_OK;
  }

  std::vector<std::string> log;
  IOleClientSite* site = nullptr;
  HWND window = nullptr;

 private:
  winport::ComRefCount m_count;
};
std::vector<std::unique_ptr<TestControl>> TestControl::made;

std::vector<UINT> g_callerMessages;
LRESULT CallerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Records every message so a test can check what reaches the caller's own procedure after
  // subclassing.
  g_callerMessages.push_back(message);
  // A distinct answer that shows a message went through the original procedure.
  if (message == WM_USER) return 7;
  return DefWindowProcW(window, message, wParam, lParam);
}

class AxHostWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(AtlAxWinInit());
    winport::RegisterComClass(u"Test.Control", kTestControl, &TestControl::Create);
    for (const char16_t* name : {u"TestControlWindow", u"CallerWindow"}) {
      WNDCLASSEXW windowClass {};
      windowClass.cbSize = sizeof windowClass;
      // "CallerWindow" gets CallerProc and "TestControlWindow" gets DefWindowProcW.
      windowClass.lpfnWndProc = name[0] == u'C' ? CallerProc : DefWindowProcW;
      windowClass.lpszClassName = name;
      RegisterClassExW(&windowClass);
    }
  }
  void SetUp() override {
    // Destroys the previous test's controls and clears the recorded messages.
    TestControl::made.clear();
    g_callerMessages.clear();
  }

  HWND hostWindow() {
    // A 320x200 host window, the size DoVerb then logs.
    return CreateWindowExW(0, kAtlAxWinClassName, u"", WS_CHILD, 0, 0, 320, 200, parent(), nullptr, nullptr, nullptr);
  }
  HWND parent() {
    if (m_parent == nullptr) {
      // Made on first use; destroying it in TearDown also destroys every window a test made under
      // it.
      m_parent = CreateWindowExW(0, u"TestControlWindow", u"", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    }
    return m_parent;
  }
  void TearDown() override {
    if (m_parent != nullptr) DestroyWindow(m_parent);
  }

  static CComPtr<IAxWinHostWindow> HostOf(HWND window) {
    CComPtr<IUnknown> unknown;
    CComPtr<IAxWinHostWindow> host;
    // Empty when the window has no host.
    if (SUCCEEDED(AtlAxGetHost(window, &unknown))) unknown.QueryInterface(IID_IAxWinHostWindow, &host);
    return host;
  }

  HWND m_parent = nullptr;
};

TEST_F(AxHostWindowTest, MakesTheNamedControlInItsWindowAndSizesIt) {
  const HWND window = hostWindow();
  CComPtr<IAxWinHostWindow> host = HostOf(window);
  ASSERT_NE(host, nullptr);
  CComPtr<IUnknown> control;
  ASSERT_EQ(host->CreateControlEx(u"Test.Control", window, nullptr, &control, IID_NULL, nullptr), S_OK);
  ASSERT_EQ(TestControl::made.size(), 1u);
  TestControl& made = *TestControl::made.front();
  // The site comes before activation, and -5 is OLEIVERB_INPLACEACTIVATE with the full client
  // size.
  EXPECT_EQ(made.log, std::vector<std::string>({"site", "activate -5 320x200"}));
  EXPECT_EQ(GetParent(made.window), window);

  CComPtr<IOleObject> queried;
  EXPECT_EQ(host->QueryControl(IID_IOleObject, reinterpret_cast<void**>(&queried)), S_OK);
  EXPECT_EQ(static_cast<IOleObject*>(queried), static_cast<IOleObject*>(&made));

  // The resize sends WM_SIZE, which the host passes on as SetObjectRects.
  SetWindowPos(window, nullptr, 0, 0, 300, 150, 0);
  EXPECT_EQ(made.log.back(), "rects 300x150");
}

TEST_F(AxHostWindowTest, ForwardsOnlyMessagesForTheControlsWindow) {
  const HWND window = hostWindow();
  ASSERT_EQ(HostOf(window)->CreateControlEx(u"Test.Control", window, nullptr, nullptr, IID_NULL, nullptr), S_OK);
  TestControl& made = *TestControl::made.front();
  made.log.clear();
  // The first two target the control's window; the third targets the parent, which lies outside
  // it.
  MSG key {made.window, WM_KEYDOWN, 0x41, 0, 0, {}};
  MSG character {made.window, WM_CHAR, 'a', 0, 0, {}};
  MSG elsewhere {parent(), WM_KEYDOWN, 0x41, 0, 0, {}};
  EXPECT_EQ(SendMessageW(window, WM_FORWARDMSG, 0, reinterpret_cast<LPARAM>(&key)), 1);
  EXPECT_EQ(SendMessageW(window, WM_FORWARDMSG, 0, reinterpret_cast<LPARAM>(&character)), 0);
  EXPECT_EQ(SendMessageW(window, WM_FORWARDMSG, 0, reinterpret_cast<LPARAM>(&elsewhere)), 0);
  // A null MSG gives 0 without reaching the control.
  EXPECT_EQ(SendMessageW(window, WM_FORWARDMSG, 0, 0), 0);
  // 256 and 258 are WM_KEYDOWN and WM_CHAR; the message for the parent is never translated.
  EXPECT_EQ(made.log, std::vector<std::string>({"translate 256", "translate 258"}));
}

TEST_F(AxHostWindowTest, TheControlReachesTheUIHandlerThroughItsSite) {
  struct Handler final : IDocHostUIHandlerDispatch {
    HRESULT QueryInterface(REFIID iid, void** object) override {
      if (iid != IID_IDocHostUIHandlerDispatch && iid != IID_IUnknown) return E_NOINTERFACE;
      *object = this;
      return S_OK;
    }
    // Fixed counts, so the stack object survives the host's AddRef and Release.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    HRESULT ShowContextMenu(DWORD, DWORD, DWORD, IUnknown*, IDispatch*, HRESULT*) override { return S_OK; }
    HRESULT GetHostInfo(DWORD*, DWORD*) override { return S_OK; }
    HRESULT ShowUI(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*, HRESULT*) override { return S_OK; }
    HRESULT HideUI() override { return S_OK; }
    HRESULT UpdateUI() override { return S_OK; }
    HRESULT EnableModeless(VARIANT_BOOL) override { return S_OK; }
    HRESULT OnDocWindowActivate(VARIANT_BOOL) override { return S_OK; }
    HRESULT OnFrameWindowActivate(VARIANT_BOOL) override { return S_OK; }
    HRESULT ResizeBorder(LONG, LONG, LONG, LONG, IUnknown*, VARIANT_BOOL) override { return S_OK; }
    HRESULT TranslateAccelerator(DWORD_PTR, DWORD, DWORD_PTR, DWORD_PTR, BSTR, DWORD, HRESULT*) override { return S_OK; }
    HRESULT GetOptionKeyPath(BSTR*, DWORD) override { return S_FALSE; }
    HRESULT GetDropTarget(IUnknown*, IUnknown**) override { return S_FALSE; }
    HRESULT GetExternal(IDispatch**) override { return S_OK; }
    HRESULT TranslateUrl(DWORD, BSTR, BSTR*) override { return S_FALSE; }
    HRESULT FilterDataObject(IUnknown*, IUnknown**) override { return S_FALSE; }
  } handler;
  const HWND window = hostWindow();
  CComPtr<IAxWinHostWindow> host = HostOf(window);
  host->CreateControlEx(u"Test.Control", window, nullptr, nullptr, IID_NULL, nullptr);
  TestControl& made = *TestControl::made.front();
  IOleClientSite* site = made.site;
  void* found = nullptr;
  // With no handler set, the site refuses the interface.
  EXPECT_EQ(site->QueryInterface(IID_IDocHostUIHandlerDispatch, &found), E_NOINTERFACE);
  made.log.clear();
  host->SetExternalUIHandler(&handler);
  // The site delegates to the handler, so the pointer is the handler's own, not the host's.
  EXPECT_EQ(site->QueryInterface(IID_IDocHostUIHandlerDispatch, &found), S_OK);
  EXPECT_EQ(found, static_cast<IDocHostUIHandlerDispatch*>(&handler));
  host->SetExternalUIHandler(nullptr);
  EXPECT_EQ(site->QueryInterface(IID_IDocHostUIHandlerDispatch, &found), E_NOINTERFACE);
  // Each change of handler is told to the control, which reads its settings from the handler.
  EXPECT_EQ(made.log, std::vector<std::string>({"ambient -1", "ambient -1"}));
}

TEST_F(AxHostWindowTest, ANewControlOrDestroyingTheWindowClosesTheOldOne) {
  const HWND window = hostWindow();
  CComPtr<IAxWinHostWindow> host = HostOf(window);
  host->CreateControlEx(u"Test.Control", window, nullptr, nullptr, IID_NULL, nullptr);
  host->CreateControlEx(u"Test.Control", window, nullptr, nullptr, IID_NULL, nullptr);
  ASSERT_EQ(TestControl::made.size(), 2u);
  // The second creation closed the first control and removed its site.
  EXPECT_EQ(TestControl::made[0]->log.back(), "site none");
  EXPECT_EQ(TestControl::made[0]->references(), 0u);
  // A null control closes the second control without attaching another.
  EXPECT_EQ(host->AttachControl(nullptr, window), S_OK);
  EXPECT_EQ(TestControl::made[1]->references(), 0u);

  host->CreateControlEx(u"Test.Control", window, nullptr, nullptr, IID_NULL, nullptr);
  // Only the window's reference is left, so destroying the window deletes the host.
  host.Release();
  DestroyWindow(window);
  // WM_DESTROY closes the control (Close, then the site removed) before the host goes.
  EXPECT_EQ(TestControl::made[2]->log, std::vector<std::string>({"site", "activate -5 320x200", "close", "site none"}));
  EXPECT_EQ(TestControl::made[2]->references(), 0u);
  CComPtr<IUnknown> gone;
  // After WM_NCDESTROY the window's map entry is gone.
  EXPECT_EQ(AtlAxGetHost(window, &gone), E_FAIL);
}

TEST_F(AxHostWindowTest, ACallersWindowIsSubclassedAndKeepsItsOwnProcedure) {
  const HWND window =
    CreateWindowExW(0, u"CallerWindow", u"", WS_CHILD, 0, 0, 200, 100, parent(), nullptr, nullptr, nullptr);
  CComPtr<IUnknown> unknown;
  // A plain caller window starts without a host.
  EXPECT_EQ(AtlAxGetHost(window, &unknown), E_FAIL);
  CComPtr<IUnknown> container;
  CComPtr<IUnknown> control;
  ASSERT_EQ(AtlAxCreateControlEx(u"Test.Control", window, nullptr, &container, &control, IID_NULL, nullptr), S_OK);
  EXPECT_NE(container, nullptr);
  // The control handed out is the instance's IUnknown, its IOleObject base.
  EXPECT_EQ(static_cast<IUnknown*>(control), static_cast<IUnknown*>(static_cast<IOleObject*>(TestControl::made[0].get())));
  EXPECT_EQ(AtlAxGetHost(window, &unknown), S_OK);
  EXPECT_EQ(TestControl::made[0]->log.back(), "activate -5 200x100");

  // A message the host does not take still reaches CallerProc through SubclassProc.
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 7);
  g_callerMessages.clear();
  container.Release();
  control.Release();
  DestroyWindow(window);
  // Each message arrives once: the host calls the original procedure for WM_NCDESTROY and then
  // takes it.
  EXPECT_EQ(g_callerMessages, std::vector<UINT>({WM_DESTROY, WM_NCDESTROY}));
  EXPECT_EQ(TestControl::made[0]->log.back(), "site none");
  EXPECT_EQ(TestControl::made[0]->references(), 0u);
}

TEST_F(AxHostWindowTest, RefusesUnknownNamesAndOtherWindows) {
  const HWND window = hostWindow();
  CComPtr<IAxWinHostWindow> host = HostOf(window);
  // CLSIDFromProgID fails for the unknown name, and its code comes back unchanged.
  EXPECT_EQ(host->CreateControlEx(u"No.Such.Control", window, nullptr, nullptr, IID_NULL, nullptr), CO_E_CLASSSTRING);
  // A window other than the host's own is refused before any control is made.
  EXPECT_EQ(host->CreateControlEx(u"Test.Control", parent(), nullptr, nullptr, IID_NULL, nullptr), E_INVALIDARG);
  EXPECT_TRUE(TestControl::made.empty());
  void* object = nullptr;
  EXPECT_EQ(host->QueryControl(IID_IOleObject, &object), E_NOINTERFACE);
  CComPtr<IUnknown> none;
  // A null window fails the IsWindow check before any host is looked up.
  EXPECT_EQ(AtlAxCreateControlEx(u"Test.Control", nullptr, nullptr, &none, nullptr, IID_NULL, nullptr), E_INVALIDARG);
}

}  // namespace
