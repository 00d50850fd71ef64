/*
 * Tests VPHostUIHandlerSink, the object page script reaches as window.external, against a
 * recording Delegates struct that stands in for the browser's name lookup and invoke callbacks.
 * SetUp installs both callbacks, and clearing them makes lookups answer E_FAIL and calls answer
 * DISP_E_MEMBERNOTFOUND. The cases pin several behaviours: string arguments arrive in script order
 * with their full length, and a result comes back as a BSTR. A non-string argument is logged and
 * refused before it reaches the host, and a property read gets a fixed answer. The host-info
 * flags, the switch for handing itself out as external and the fixed answers of the other handler
 * methods are covered too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VPHostUIHandlerSink.h"
#include "com/DispatchArguments.h"
#include "vpbase/LogCapture.h"

namespace {

// The browser implementation's side of the two delegates.
struct Delegates {
  // Records each name asked for. The one refused name gets DISP_E_UNKNOWNNAME; any other gets 700
  // plus the count of names asked so far, so the first lookup yields 701.
  HRESULT lookUp(std::u16string* name, DISPID* id) {
    names.push_back(*name);
    if (*name == u"missing") return DISP_E_UNKNOWNNAME;
    *id = static_cast<DISPID>(700 + names.size());
    return S_OK;
  }
  // Records the id and the arguments, notes whether a result sink was passed, writes answer into
  // it when one is set, and returns outcome.
  HRESULT invoke(DISPID id, std::vector<std::u16string>* arguments, vp::IVPStringArgW* result) {
    calls.push_back(id);
    lastArguments = *arguments;
    hadResult = result != nullptr;
    if (result != nullptr && !answer.empty()) result->assign(answer.c_str(), -1);
    return outcome;
  }

  std::vector<std::u16string> names;
  std::vector<DISPID> calls;
  std::vector<std::u16string> lastArguments;
  bool hadResult = false;
  std::u16string answer;
  HRESULT outcome = S_OK;
};

class UIHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Created with new and released in TearDown, so each test gets a fresh sink and fresh
    // delegates.
    m_sink = new VPHostUIHandlerSink();
    m_sink->setDelegates([this](std::u16string* n, DISPID* id) { return m_delegates.lookUp(n, id); },
                         [this](DISPID id, std::vector<std::u16string>* a, vp::IVPStringArgW* r) {
                           return m_delegates.invoke(id, a, r);
                         });
  }
  void TearDown() override { m_sink->Release(); }

  // Makes the call the script engine would make; it defaults to a method call.
  HRESULT call(DISPID id, winport::DispatchArguments& arguments, VARIANT* result, WORD flags = DISPATCH_METHOD) {
    return m_sink->Invoke(id, IID_NULL, 0, flags, arguments.params(), result, nullptr, nullptr);
  }

  Delegates m_delegates;
  VPHostUIHandlerSink* m_sink = nullptr;
};

TEST_F(UIHandlerTest, LooksEachNameUpThroughTheDelegate) {
  OLECHAR first[] = u"getCookie";
  OLECHAR second[] = u"missing";
  LPOLESTR names[] = {first, second};
  DISPID ids[2] = {0, 0};
  // Names are looked up one by one and the last lookup's answer is returned, yet ids[0] still
  // holds the first lookup's id.
  EXPECT_EQ(m_sink->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);  // the last call's answer
  EXPECT_EQ(m_delegates.names, std::vector<std::u16string>({u"getCookie", u"missing"}));
  EXPECT_EQ(ids[0], 701);

  EXPECT_EQ(m_sink->GetIDsOfNames(IID_NULL, names, 1, 0, ids), S_OK);
  m_sink->clearDelegates();
  // With no delegates left, a lookup fails with E_FAIL.
  EXPECT_EQ(m_sink->GetIDsOfNames(IID_NULL, names, 1, 0, ids), E_FAIL);
}

TEST_F(UIHandlerTest, PassesStringArgumentsInScriptOrderAndTheResultBack) {
  winport::DispatchArguments arguments;
  arguments.addString(u"a");
  // The embedded null with an explicit length of 3 shows arguments pass whole rather than up to
  // the first null.
  arguments.addString(std::u16string(u"b\0c", 3));
  m_delegates.answer = u"cookie=1";
  m_delegates.outcome = S_FALSE;
  VARIANT result;
  VariantInit(&result);
  // The delegate's outcome S_FALSE comes back unchanged, and its answer comes back as a BSTR.
  EXPECT_EQ(call(770, arguments, &result), S_FALSE);
  EXPECT_EQ(m_delegates.calls, std::vector<DISPID>({770}));
  // The list is in script order, first argument first, although DISPPARAMS stores them last to
  // first.
  EXPECT_EQ(m_delegates.lastArguments, std::vector<std::u16string>({u"a", std::u16string(u"b\0c", 3)}));
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(winport::BstrText(result.bstrVal), u"cookie=1");
  VariantClear(&result);
}

TEST_F(UIHandlerTest, ACallWithoutArgumentsGetsAnEmptyListAndAnUnusedResultNoSink) {
  winport::DispatchArguments none;
  // A null result means the delegate is given no result sink.
  EXPECT_EQ(call(779, none, nullptr), S_OK);
  EXPECT_TRUE(m_delegates.lastArguments.empty());
  EXPECT_FALSE(m_delegates.hadResult);
}

TEST_F(UIHandlerTest, AResultTheHostLeavesEmptyReadsAsAnEmptyString) {
  winport::DispatchArguments none;
  m_delegates.outcome = E_FAIL;
  VARIANT result;
  VariantInit(&result);
  // Even when the delegate fails, the result is a BSTR, holding an empty string.
  EXPECT_EQ(call(771, none, &result), E_FAIL);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(SysStringLen(result.bstrVal), 0u);
  VariantClear(&result);
}

TEST_F(UIHandlerTest, ANonStringArgumentIsLoggedAndRefusedWithoutReachingTheHost) {
  struct Case {
    DISPID id;
    std::string text;
  };
  // Each log text is matched exactly, its spelling included, and must appear exactly once.
  const Case cases[] = {
    {770, "Web external funtion 770(Start+2) call failed, param 1 type wrong."},
    {1540, "Web external funtion 1540(VT_SATRT+4) call failed, param 1 type wrong."},
  };
  for (const Case& c : cases) {
    logging::LogCapture log;
    winport::DispatchArguments arguments;
    arguments.addString(u"first");
    arguments.addLong(2);  // the second of three
    arguments.addString(u"third");
    VARIANT result;
    VariantInit(&result);
    // Any argument that is not a string refuses the whole call with DISP_E_TYPEMISMATCH and leaves
    // the result VT_EMPTY.
    EXPECT_EQ(call(c.id, arguments, &result), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(log.Count(c.text), 1) << c.text;
    EXPECT_EQ(result.vt, VT_EMPTY);
  }
  // The delegate was never called in either case.
  EXPECT_TRUE(m_delegates.calls.empty());
}

TEST_F(UIHandlerTest, ReadingAMemberGivesBooleanOneAndMemberNotFound) {
  winport::DispatchArguments none;
  VARIANT result;
  VariantInit(&result);
  // A property read answers DISP_E_MEMBERNOTFOUND, yet it still sets the result to VT_BOOL 1
  // without asking the delegate.
  EXPECT_EQ(call(793, none, &result, DISPATCH_PROPERTYGET), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, 1);
  EXPECT_TRUE(m_delegates.calls.empty());
}

TEST_F(UIHandlerTest, WithoutAnInvokeDelegateCallsFindNoMember) {
  m_sink->clearDelegates();
  winport::DispatchArguments arguments;
  arguments.addString(u"a");
  // Without an invoke delegate, a method call answers DISP_E_MEMBERNOTFOUND.
  EXPECT_EQ(call(770, arguments, nullptr), DISP_E_MEMBERNOTFOUND);
}

TEST_F(UIHandlerTest, HostInfoFollowsTheScrollBarFlag) {
  DWORD flags = 0;
  DWORD doubleClick = 7;
  EXPECT_EQ(m_sink->GetHostInfo(&flags, &doubleClick), S_OK);
  // setScrollBar switches these flags from 0x4090C to 0x40984; the double-click value is set to 0
  // whatever it held before, here 7.
  EXPECT_EQ(flags, 0x4090Cu);
  EXPECT_EQ(doubleClick, 0u);
  m_sink->setScrollBar(true);
  m_sink->GetHostInfo(&flags, &doubleClick);
  EXPECT_EQ(flags, 0x40984u);
}

TEST_F(UIHandlerTest, GivesItselfAsExternalOnlyWhileEnabled) {
  // Seeded with a non-null value, so the null check proves GetExternal wrote it.
  IDispatch* external = reinterpret_cast<IDispatch*>(m_sink);
  EXPECT_EQ(m_sink->GetExternal(&external), S_OK);
  EXPECT_EQ(external, nullptr);
  m_sink->setExternalEnabled(true);
  EXPECT_EQ(m_sink->GetExternal(&external), S_OK);
  // When enabled, the sink hands out its own IDispatch with an added reference, which the caller
  // releases.
  EXPECT_EQ(external, static_cast<IDispatch*>(m_sink));
  external->Release();
  m_sink->setExternalEnabled(false);
  m_sink->GetExternal(&external);
  EXPECT_EQ(external, nullptr);
}

TEST_F(UIHandlerTest, AnswersTheRestOfTheHandlerAsTheHostExpects) {
  HRESULT menuResult = 5;
  EXPECT_EQ(m_sink->ShowContextMenu(0, 10, 10, nullptr, nullptr, &menuResult), S_OK);
  // The menu result is overwritten with 0, from the seed of 5.
  EXPECT_EQ(menuResult, 0);
  EXPECT_EQ(m_sink->HideUI(), S_OK);
  EXPECT_EQ(m_sink->TranslateAccelerator(0, 0, 0, 0, nullptr, 0, nullptr), S_OK);
  BSTR translated = nullptr;
  EXPECT_EQ(m_sink->TranslateUrl(0, nullptr, &translated), S_FALSE);
  EXPECT_EQ(m_sink->GetOptionKeyPath(nullptr, 0), S_FALSE);
  EXPECT_EQ(m_sink->GetDropTarget(nullptr, nullptr), S_FALSE);
  EXPECT_EQ(m_sink->FilterDataObject(nullptr, nullptr), S_FALSE);

  void* object = nullptr;
  // All three interface ids give the same IDocHostUIHandlerDispatch pointer, and each added
  // reference is released straight away.
  for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_IDocHostUIHandlerDispatch}) {
    ASSERT_EQ(m_sink->QueryInterface(*iid, &object), S_OK);
    EXPECT_EQ(object, static_cast<IDocHostUIHandlerDispatch*>(m_sink));
    m_sink->Release();
  }
}

}  // namespace
