/*
 * Tests VPWebBrowserEventDefaultSink, which receives the browser control's events as IDispatch
 * calls. It passes each event to a target, here a RecordingBrowserEvents that turns each call into
 * a text line, and it reports history command states to its owner. ControlSide holds the variants
 * the control keeps while it fires an event, and each EventCase packs the arguments of one event
 * id and gives the line the target should record. The fixture sets the owner in SetUp and clears
 * the target in TearDown, so the target's reference is released before the members go. The tests
 * cover the twenty events, cancelling through the control's flag, dropping events when no target
 * is set, history order, bad ids and counts, and reference counts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VPWebBrowserEventDefaultSink.h"
#include "com/DispatchArguments.h"
#include "support/RecordingBrowserEvents.h"

namespace {

using webpane_testing::RecordingBrowserEvents;

// The sink's owner, recording each back and forward enable call as text, in order.
class HistoryFlags final : public IVPWebBrowserCallBack {
 public:
  void SetBackEnabled(bool enabled) override { calls.push_back(std::string("back ") + (enabled ? "on" : "off")); }
  void SetForwardEnabled(bool enabled) override {
    calls.push_back(std::string("forward ") + (enabled ? "on" : "off"));
  }
  std::vector<std::string> calls;
};

// A frame object: only its identity matters.
class Frame final : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // Fixed counts are enough, because the frame lives inside ControlSide and no reference ever
  // frees it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

// Returns an initialized variant of the given type, with its payload still zero for the caller to
// fill.
VARIANT Value(VARTYPE vt) {
  VARIANT value;
  VariantInit(&value);
  value.vt = vt;
  return value;
}

// The values the control keeps while it fires an event, in the shapes it packs them.
struct ControlSide {
  // The post variant stays VT_EMPTY, so the BeforeNavigate2 line reads "post=empty".
  ControlSide() {
    url = Value(VT_BSTR);
    url.bstrVal = SysAllocString(u"http://127.0.0.1/a.html");
    flags = Value(VT_I4);
    flags.lVal = 4;
    target = Value(VT_BSTR);
    target.bstrVal = SysAllocString(u"_self");
    post = Value(VT_EMPTY);
    headers = Value(VT_BSTR);
    headers.bstrVal = SysAllocString(u"X-A: 1\r\n");
    status = Value(VT_I4);
    status.lVal = 404;
  }
  ~ControlSide() {
    // VariantClear frees the BSTRs allocated in the constructor.
    for (VARIANT* value : {&url, &flags, &target, &post, &headers, &status}) VariantClear(value);
  }

  Frame frame;
  VARIANT url, flags, target, post, headers, status;
  // Passed by reference, so the sink can write the host's cancel decision back into it.
  VARIANT_BOOL cancel = VARIANT_FALSE;
  IDispatch* newWindow = nullptr;
};

struct EventCase {
  DISPID id;
  std::function<void(winport::DispatchArguments&, ControlSide&)> pack;
  std::string expected;
};

const std::vector<EventCase>& Cases() {
  using Args = winport::DispatchArguments;
  // Each packer adds the arguments in the event's own parameter order.
  static const std::vector<EventCase> cases = {
    {102, [](Args& a, ControlSide&) { a.addString(u"Done"); }, "StatusTextChange Done"},
    {108, [](Args& a, ControlSide&) { a.addLong(30); a.addLong(100); }, "ProgressChange 30 100"},
    {105, [](Args& a, ControlSide&) { a.addLong(2); a.addBool(true); }, "CommandStateChange 2 true"},
    {106, [](Args&, ControlSide&) {}, "DownloadBegin"},
    {104, [](Args&, ControlSide&) {}, "DownloadComplete"},
    {113, [](Args& a, ControlSide&) { a.addString(u"标题"); }, "TitleChange 标题"},
    {112, [](Args& a, ControlSide&) { a.addString(u"prop"); }, "PropertyChange prop"},
    {250,
     [](Args& a, ControlSide& c) {
       // This is the frame SetUp names as the top frame, so the line reads "top".
       a.addDispatch(&c.frame);
       // By-reference VARIANTs, in the form the control passes them while firing.
       for (VARIANT* v : {&c.url, &c.flags, &c.target, &c.post, &c.headers}) a.addReference(VT_VARIANT, v);
       a.addReference(VT_BOOL, &c.cancel);
     },
     "BeforeNavigate2 top http://127.0.0.1/a.html flags=4 target='_self' post=empty headers='X-A: 1\r\n'"},
    {251,
     [](Args& a, ControlSide& c) {
       // The new-window slot is a reference to an IDispatch pointer, followed by the cancel flag.
       a.addReference(VT_DISPATCH, &c.newWindow);
       a.addReference(VT_BOOL, &c.cancel);
     },
     "NewWindow2"},
    {273,
     [](Args& a, ControlSide& c) {
       a.addReference(VT_DISPATCH, &c.newWindow);
       a.addReference(VT_BOOL, &c.cancel);
       // NewWindow3's flags are passed by value as VT_UI4, unlike the by-reference values before
       // them.
       VARIANT flags = Value(VT_UI4);
       flags.ulVal = 6;
       a.add(flags);
       a.addString(u"http://127.0.0.1/from.html");
       a.addString(u"http://127.0.0.1/to.html");
     },
     "NewWindow3 6 http://127.0.0.1/from.html http://127.0.0.1/to.html"},
    {252,
     [](Args& a, ControlSide& c) {
       a.addDispatch(&c.frame);
       a.addReference(VT_VARIANT, &c.url);
     },
     "NavigateComplete2 top http://127.0.0.1/a.html"},
    {259,
     [](Args& a, ControlSide& c) {
       // A null frame is printed as "null".
       a.addDispatch(nullptr);
       a.addReference(VT_VARIANT, &c.url);
     },
     "DocumentComplete null http://127.0.0.1/a.html"},
    {253, [](Args&, ControlSide&) {}, "OnQuit"},
    {254, [](Args& a, ControlSide&) { a.addBool(true); }, "OnVisible true"},
    {255, [](Args& a, ControlSide&) { a.addBool(false); }, "OnToolBar false"},
    {256, [](Args& a, ControlSide&) { a.addBool(true); }, "OnMenuBar true"},
    {257, [](Args& a, ControlSide&) { a.addBool(false); }, "OnStatusBar false"},
    {258, [](Args& a, ControlSide&) { a.addBool(true); }, "OnFullScreen true"},
    {260, [](Args& a, ControlSide&) { a.addBool(true); }, "OnTheaterMode true"},
    {271,
     [](Args& a, ControlSide& c) {
       a.addDispatch(&c.frame);
       // For NavigateError, the url, target and status are passed by reference, followed by the
       // cancel flag.
       for (VARIANT* v : {&c.url, &c.target, &c.status}) a.addReference(VT_VARIANT, v);
       a.addReference(VT_BOOL, &c.cancel);
     },
     "NavigateError top http://127.0.0.1/a.html target='_self' status=404"},
  };
  return cases;
}

class EventSinkTest : public testing::Test {
 protected:
  void SetUp() override {
    m_sink.setOwner(&m_history);
    // Tells the recorder which frame is the top one, so that lines print "top" for it.
    m_events.topFrame = &m_control.frame;
  }
  void TearDown() override { m_sink.setTarget(nullptr); }

  HRESULT fire(DISPID id, const std::function<void(winport::DispatchArguments&, ControlSide&)>& pack) {
    winport::DispatchArguments arguments;
    pack(arguments, m_control);
    return m_sink.Invoke(id, IID_NULL, 0, DISPATCH_METHOD, arguments.params(), nullptr, nullptr, nullptr);
  }

  ControlSide m_control;
  HistoryFlags m_history;
  RecordingBrowserEvents m_events;
  VPWebBrowserEventDefaultSink m_sink;
};

TEST_F(EventSinkTest, TranslatesEachOfTheTwentyEvents) {
  m_sink.setTarget(&m_events);
  ASSERT_EQ(Cases().size(), 20u);
  for (const EventCase& c : Cases()) {
    m_events.clear();
    // Each event gets its own failing answer, the high bit or'ed with its id (for 250 that is
    // 0x800000FA), so the test proves the target's answer is passed back for every event.
    m_events.answer = static_cast<HRESULT>(0x80000000 | static_cast<unsigned>(c.id));
    EXPECT_EQ(fire(c.id, c.pack), m_events.answer) << c.expected;  // the target's answer goes back
    EXPECT_EQ(m_events.lines(), std::vector<std::string>({c.expected}));
  }
}

TEST_F(EventSinkTest, TheHostCancelsThroughTheControlsOwnFlag) {
  m_sink.setTarget(&m_events);
  // The recorder cancels these three events, and the sink must write that decision into the
  // control's flag.
  m_events.cancelled = {"BeforeNavigate2", "NavigateError", "NewWindow3"};
  for (DISPID id : {250, 271, 273}) {
    // Reset before each event, so each one proves its own write.
    m_control.cancel = VARIANT_FALSE;
    for (const EventCase& c : Cases()) {
      if (c.id == id) fire(c.id, c.pack);
    }
    EXPECT_EQ(m_control.cancel, VARIANT_TRUE) << id;
  }
}

TEST_F(EventSinkTest, EventsWithoutATargetAreDroppedAndLeaveTheHistoryFlags) {
  // With no target set, every event answers S_OK and the owner hears nothing.
  for (const EventCase& c : Cases()) EXPECT_EQ(fire(c.id, c.pack), S_OK);
  EXPECT_TRUE(m_history.calls.empty());
  EXPECT_TRUE(m_events.lines().empty());
}

TEST_F(EventSinkTest, CommandStateRecordsTheHistoryBeforeTheHostHearsOfIt) {
  m_sink.setTarget(&m_events);
  // At the moment the host hears an event, the history must already have been recorded.
  m_events.onEvent = [&](const std::string&) { EXPECT_FALSE(m_history.calls.empty()); };
  auto command = [&](LONG which, bool enabled) {
    fire(105, [&](winport::DispatchArguments& a, ControlSide&) {
      a.addLong(which);
      a.addBool(enabled);
    });
  };
  // Command 2 sets back and command 1 sets forward, as the expected list shows; -1 reaches only
  // the host.
  command(2, true);
  command(1, true);
  command(1, false);
  command(-1, true);  // other commands reach only the host
  EXPECT_EQ(m_history.calls, std::vector<std::string>({"back on", "forward on", "forward off"}));
  EXPECT_EQ(m_events.lines().size(), 4u);
}

TEST_F(EventSinkTest, UnknownIdsAndShortArgumentListsCallNothing) {
  m_sink.setTarget(&m_events);
  // An unknown id answers S_OK, while a known id with too few arguments answers
  // DISP_E_BADPARAMCOUNT; neither one reaches the target.
  EXPECT_EQ(fire(265, [](winport::DispatchArguments& a, ControlSide&) { a.addLong(1); }), S_OK);
  EXPECT_EQ(fire(250, [](winport::DispatchArguments& a, ControlSide&) { a.addLong(1); }), DISP_E_BADPARAMCOUNT);
  EXPECT_TRUE(m_events.lines().empty());
}

TEST_F(EventSinkTest, HoldsItsTargetAndAnswersOnlyDispatch) {
  m_sink.setTarget(&m_events);
  // The sink's reference adds to the recorder's own reference, giving 2; replacing the target
  // releases the old one.
  EXPECT_EQ(m_events.references(), 2u);
  RecordingBrowserEvents other;
  m_sink.setTarget(&other);
  EXPECT_EQ(m_events.references(), 1u);
  EXPECT_EQ(other.references(), 2u);

  void* object = nullptr;
  EXPECT_EQ(m_sink.QueryInterface(IID_IDispatch, &object), S_OK);
  EXPECT_EQ(object, static_cast<IDispatch*>(&m_sink));
  // Releases the reference that QueryInterface added.
  m_sink.Release();
  const IID events {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};
  // Any interface id other than IDispatch and those checked above is refused, and the out pointer
  // is cleared.
  EXPECT_EQ(m_sink.QueryInterface(events, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  m_sink.setTarget(nullptr);
  EXPECT_EQ(other.references(), 1u);
}

}  // namespace
