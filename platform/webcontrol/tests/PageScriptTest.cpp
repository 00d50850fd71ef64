/*
 * Drives a loaded page's script from the host side through the document's script IDispatch. Names
 * are looked up with GetIDsOfNames and functions are called with Invoke, and the results or
 * failures come back as VARIANTs and HRESULTs. It also covers execScript's language check, the
 * body's text and HTML, and calls on objects of a closed control. SetUp loads a page that defines
 * join, number, fails and notAFunction, then keeps the IHTMLDocument2 and its script dispatch,
 * which TearDown releases before the fixture tears down the control.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/DispatchArguments.h"
#include "com/OleControl.h"
#include "kernel/TextConversion.h"
#include "support/ControlFixture.h"
#include "webcontrol/HtmlDocument2.h"

namespace {

using webcontrol_testing::ControlFixture;

// Returns the interface or nullptr rather than an HRESULT, and the caller owns the reference it
// gets.
template <typename Interface>
Interface* Query(IUnknown* object, REFIID iid) {
  void* result = nullptr;
  return SUCCEEDED(object->QueryInterface(iid, &result)) ? static_cast<Interface*>(result) : nullptr;
}

class PageScriptTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    navigate(writePage("script.html",
                       "<title>script</title><body>Hello <b>there</b></body><script>"
                       "var calls = [];"
                       "function join(a, b) { calls.push(arguments.length); return a + '|' + b; }"
                       "function number() { return 42; }"
                       "function fails() { throw new Error('no'); }"
                       "var notAFunction = 1;"
                       "</script>"));
    ASSERT_TRUE(waitForTopDocuments(1));
    // The document comes as a plain IDispatch. The IHTMLDocument2 reference is kept and the
    // IDispatch released, so each interface holds exactly one reference.
    IDispatch* document = nullptr;
    ASSERT_EQ(m_browser->get_Document(&document), S_OK);
    m_document = Query<IHTMLDocument2>(document, IID_IHTMLDocument2);
    document->Release();
    ASSERT_NE(m_document, nullptr);
    ASSERT_EQ(m_document->get_Script(&m_script), S_OK);
  }
  void TearDown() override {
    // Both releases are null-checked because an ASSERT in SetUp can stop it before either is set.
    // They run before the fixture's TearDown so no reference outlives the control.
    if (m_script != nullptr) m_script->Release();
    if (m_document != nullptr) m_document->Release();
    ControlFixture::TearDown();
  }

  HRESULT lookUp(const std::u16string& name, DISPID* id) {
    // GetIDsOfNames takes non-const name pointers, so it gets a writable copy rather than the
    // caller's string.
    std::u16string copy = name;
    LPOLESTR names[] = {copy.data()};
    return m_script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, id);
  }

  // Calls a page function with string arguments, first argument first.
  HRESULT call(const std::u16string& name, const std::vector<std::u16string>& arguments, VARIANT* result) {
    DISPID id = 0;
    const HRESULT found = lookUp(name, &id);
    if (FAILED(found)) return found;
    winport::DispatchArguments values;
    // Arguments are added in the page's order. The join test, which expects "a|b", shows that
    // order arrives as given.
    for (const std::u16string& argument : arguments) values.addString(argument);
    const HRESULT invoked = m_script->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, values.params(), result, nullptr, nullptr);
    return invoked;
  }

  IHTMLDocument2* m_document = nullptr;
  IDispatch* m_script = nullptr;
};

TEST_F(PageScriptTest, CallsAPageFunctionWithItsArgumentsInOrder) {
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(call(u"join", {u"a", u"b"}, &result), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(winport::BstrText(result.bstrVal), u"a|b");
  VariantClear(&result);
  EXPECT_EQ(evaluate("calls.join()"), "2");
}

TEST_F(PageScriptTest, ArgumentsAndNamesStayTextAndNeverBecomeCode) {
  // Holds quotes, a statement, a U+2028 line separator, an apostrophe and a backslash. Had the
  // control built script text from the arguments, the title would change, and it stays "script".
  const std::u16string hostile = u"\"); document.title = 'owned'; (\"\u2028'\\";
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(call(u"join", {hostile, u"x"}, &result), S_OK);
  EXPECT_EQ(winport::BstrText(result.bstrVal), hostile + u"|x");
  VariantClear(&result);
  DISPID id = 0;
  // A name carrying script is just an unknown name, and nothing in it runs.
  EXPECT_EQ(lookUp(u"join'); document.title = ('owned", &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(evaluate("document.title"), "script");
}

TEST_F(PageScriptTest, ReportsOtherResultsAndFailuresAsTheirKind) {
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(call(u"number", {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 42);
  // A function that throws reports DISP_E_EXCEPTION. No EXCEPINFO is passed, so only the HRESULT
  // comes back.
  EXPECT_EQ(call(u"fails", {}, &result), DISP_E_EXCEPTION);
  DISPID id = 0;
  // A variable that is not a function is looked up as unknown, the same as a missing name.
  EXPECT_EQ(lookUp(u"notAFunction", &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(lookUp(u"missing", &id), DISP_E_UNKNOWNNAME);

  ASSERT_EQ(lookUp(u"join", &id), S_OK);
  // The id found earlier is kept while join is reassigned, so invoking it reports
  // DISP_E_MEMBERNOTFOUND rather than calling stale code.
  run("join = undefined;");
  EXPECT_EQ(m_script->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, nullptr, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

TEST_F(PageScriptTest, RunsScriptInTheWindowOnlyAsJavaScript) {
  IHTMLWindow2* window = nullptr;
  ASSERT_EQ(m_document->get_parentWindow(&window), S_OK);
  BSTR code = SysAllocString(u"document.title = 'changed';");
  BSTR vbscript = SysAllocString(u"VBScript");
  // VBScript is refused with E_INVALIDARG, and the unchanged title shows the code did not run at
  // all.
  EXPECT_EQ(window->execScript(code, vbscript, nullptr), E_INVALIDARG);
  EXPECT_EQ(evaluate("document.title"), "script");
  BSTR jscript = SysAllocString(u"JScript");
  EXPECT_EQ(window->execScript(code, jscript, nullptr), S_OK);
  EXPECT_EQ(evaluate("document.title"), "changed");

  IOmNavigator* navigator = nullptr;
  // The user agent the host reads must equal the one script sees, and it must not be empty.
  ASSERT_EQ(window->get_clientInformation(&navigator), S_OK);
  BSTR agent = nullptr;
  ASSERT_EQ(navigator->get_userAgent(&agent), S_OK);
  EXPECT_EQ(winport::Utf16ToUtf8(winport::BstrText(agent)), evaluate("navigator.userAgent"));
  EXPECT_NE(SysStringLen(agent), 0u);
  for (BSTR text : {code, vbscript, jscript, agent}) SysFreeString(text);
  navigator->Release();
  window->Release();
}

TEST_F(PageScriptTest, TheBodyTakesHtmlAndGivesItsText) {
  IHTMLElement* body = nullptr;
  ASSERT_EQ(m_document->get_body(&body), S_OK);
  BSTR text = nullptr;
  // The bold tag adds no text: innerText is "Hello there".
  ASSERT_EQ(body->get_innerText(&text), S_OK);
  EXPECT_EQ(winport::BstrText(text), u"Hello there");
  SysFreeString(text);
  BSTR html = SysAllocString(u"<i>新的</i> text");
  // Non-ASCII HTML put into the body comes back as plain text, so the markup is parsed and not
  // kept as literal tags.
  ASSERT_EQ(body->put_innerHTML(html), S_OK);
  SysFreeString(html);
  ASSERT_EQ(body->get_innerText(&text), S_OK);
  EXPECT_EQ(winport::BstrText(text), u"新的 text");
  SysFreeString(text);
  body->Release();
}

TEST_F(PageScriptTest, ObjectsOfAClosedControlFailCleanly) {
  IHTMLElement* body = nullptr;
  ASSERT_EQ(m_document->get_body(&body), S_OK);
  IOleObject* ole = Query<IOleObject>(m_browser, IID_IOleObject);
  ole->Close(OLECLOSE_NOSAVE);
  ole->Release();
  BSTR text = nullptr;
  // The body was obtained before Close and still fails with E_FAIL afterwards. Script lookups and
  // Stop fail the same way.
  EXPECT_EQ(body->get_innerText(&text), E_FAIL);
  VARIANT result;
  VariantInit(&result);
  DISPID id = 0;
  EXPECT_EQ(lookUp(u"join", &id), E_FAIL);
  EXPECT_EQ(m_browser->Stop(), E_FAIL);
  body->Release();
}

}  // namespace
