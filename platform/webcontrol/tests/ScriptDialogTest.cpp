// A page's alert, confirm and prompt show as modal dialogs of the control's window; the page's
// script waits for the answer, and the thread's messages go on meanwhile. The dialogs are answered
// as a user would, through Qt's active modal widget.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <QDialog>
#include <QWindow>

#include "com/OleControl.h"
#include "support/ControlFixture.h"
#include "support/DialogAnswerer.h"
#include "support/PagePump.h"
#include "support/WarningCapture.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/TestName.h"
#include "user/MessageQueue.h"
#include "user/Placement.h"
#include "user/ScreenWindow.h"
#include "user/Window.h"
#include "webcontrol/WebExternalMembers.h"

namespace {

using webcontrol_testing::ControlFixture;
using webcontrol_testing::DialogAnswerer;
using Strings = std::vector<std::string>;

enum class Action { Ok, Cancel, Close, TypeThenOk };

struct DialogCase {
  const char* call;  // the script expression that shows the dialog
  Action action;
  const char* answer;  // what the page's script got, as text
  Strings buttons;
  bool hasEdit;
};

bool Answer(QDialog& dialog, Action action) {
  switch (action) {
    case Action::Ok: DialogAnswerer::Press(dialog, QStringLiteral("OK")); break;
    case Action::Cancel: DialogAnswerer::Press(dialog, QStringLiteral("Cancel")); break;
    case Action::Close: dialog.close(); break;
    case Action::TypeThenOk:
      DialogAnswerer::Type(dialog, QStringLiteral("typed 值"));
      DialogAnswerer::Press(dialog, QStringLiteral("OK"));
      break;
  }
  return true;
}

class ScriptDialogTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    navigate(writePage("dialogs.html", "<title>Dialogs [*] here</title><p>page</p>"));
    ASSERT_TRUE(waitForTopDocuments(1));
  }

  // The text of what the script got from the dialog, once its script went on.
  std::string afterDialog(const std::string& call) {
    return evaluate("(function () { var answer = " + call + "; return 'after: ' + answer; })()");
  }
};

class ScriptDialogCaseTest : public ScriptDialogTest, public testing::WithParamInterface<DialogCase> {};

TEST_P(ScriptDialogCaseTest, TheScriptWaitsForTheAnswerItGets) {
  const DialogCase dialog = GetParam();
  DialogAnswerer answerer([&](QDialog& shown) { return Answer(shown, dialog.action); });
  EXPECT_EQ(afterDialog(dialog.call), std::string("after: ") + dialog.answer);
  ASSERT_EQ(answerer.shown().size(), 1u);
  const webcontrol_testing::ShownDialog& shown = answerer.shown().front();
  EXPECT_EQ(shown.title, "Dialogs [*] here");
  EXPECT_EQ(shown.text, "Say <b>this</b> & that");
  EXPECT_TRUE(shown.textAsWritten);
  EXPECT_EQ(shown.buttons, dialog.buttons);
  EXPECT_EQ(shown.hasEdit, dialog.hasEdit);
  if (dialog.hasEdit) {
    EXPECT_EQ(shown.editText, "suggested");
  }
}

const Strings kOk = {"OK"};
const Strings kOkCancel = {"OK", "Cancel"};

// A case's name: the function that shows the dialog, then how the dialog is answered.
std::string DialogName(const testing::TestParamInfo<DialogCase>& info) {
  const std::string call = info.param.call;
  const std::string function = ks_testing::TestName(call.substr(0, call.find('(')));
  switch (info.param.action) {
    case Action::Ok: return function + "_Ok";
    case Action::Cancel: return function + "_Cancel";
    case Action::Close: return function + "_Close";
    case Action::TypeThenOk: return function + "_TypeThenOk";
  }
  return function;
}

INSTANTIATE_TEST_SUITE_P(
  Dialogs, ScriptDialogCaseTest,
  testing::Values(DialogCase {"alert('Say <b>this</b> & that')", Action::Ok, "undefined", kOk, false},
                  DialogCase {"alert('Say <b>this</b> & that')", Action::Close, "undefined", kOk, false},
                  DialogCase {"confirm('Say <b>this</b> & that')", Action::Ok, "true", kOkCancel, false},
                  DialogCase {"confirm('Say <b>this</b> & that')", Action::Cancel, "false", kOkCancel, false},
                  DialogCase {"confirm('Say <b>this</b> & that')", Action::Close, "false", kOkCancel, false},
                  DialogCase {"prompt('Say <b>this</b> & that', 'suggested')", Action::Ok, "suggested", kOkCancel,
                              true},
                  DialogCase {"prompt('Say <b>this</b> & that', 'suggested')", Action::TypeThenOk, "typed 值",
                              kOkCancel, true},
                  DialogCase {"prompt('Say <b>this</b> & that', 'suggested')", Action::Cancel, "null", kOkCancel,
                              true},
                  DialogCase {"prompt('Say <b>this</b> & that', 'suggested')", Action::Close, "null", kOkCancel,
                              true}),
  DialogName);

TEST_F(ScriptDialogTest, APageWithoutTitleNamesItsOrigin) {
  ks_testing::LoopbackHttpServer server;
  server.serveFile("/untitled.html", "<p>no title</p>");
  navigate(server.baseUrl() + "/untitled.html");
  ASSERT_TRUE(waitForTopDocuments(2));
  DialogAnswerer answerer([](QDialog& shown) { return Answer(shown, Action::Ok); });
  afterDialog("alert('x')");
  ASSERT_EQ(answerer.shown().size(), 1u);
  EXPECT_EQ(answerer.shown().front().title, server.baseUrl());
}

// Whose words title a dialog that a frame raises: the top page's, or the frame's origin when the
// frame is of another one.
enum class Frame { SameOrigin, CrossOrigin, Blank, Data };

struct FrameDialogCase {
  const char* name;
  const char* topTitle;  // empty: a top page without a title
  Frame frame;
  const char* title;  // "top title", "top origin", "frame origin", or the text itself
};

std::ostream& operator<<(std::ostream& out, const FrameDialogCase& c) { return out << c.name; }

class ScriptDialogFrameTest : public ScriptDialogTest, public testing::WithParamInterface<FrameDialogCase> {};

TEST_P(ScriptDialogFrameTest, OnlyTheTopPageChoosesTheTitle) {
  const FrameDialogCase c = GetParam();
  ks_testing::LoopbackHttpServer top;
  ks_testing::LoopbackHttpServer other;  // another port: another origin
  const std::string alerting = "<title>Your bank says</title><script>alert('from the frame');</script>";
  top.serveFile("/frame.html", alerting);
  other.serveFile("/frame.html", alerting);
  std::string frame;
  switch (c.frame) {
    case Frame::SameOrigin: frame = "<iframe src='" + top.baseUrl() + "/frame.html'></iframe>"; break;
    case Frame::CrossOrigin: frame = "<iframe src='" + other.baseUrl() + "/frame.html'></iframe>"; break;
    case Frame::Blank:  // the top page's own document in a frame of its own
      frame = "<iframe id='blank'></iframe><script>var blank = document.getElementById('blank').contentWindow;"
              "blank.document.title = 'Your bank says'; blank.alert('from the frame');</script>";
      break;
    case Frame::Data: frame = "<iframe src=\"data:text/html," + alerting + "\"></iframe>"; break;
  }
  const std::string topTitle = c.topTitle;
  top.serveFile("/top.html", (topTitle.empty() ? "" : "<title>" + topTitle + "</title>") + frame);
  DialogAnswerer answerer([](QDialog& shown) { return Answer(shown, Action::Ok); });
  navigate(top.baseUrl() + "/top.html");
  ASSERT_TRUE(webcontrol_testing::PumpUntil([&] { return !answerer.shown().empty() && answerer.shown()[0].result >= 0; }));
  const std::string title = c.title;
  const std::string expected = title == "top title"      ? topTitle
                               : title == "top origin"   ? top.baseUrl()
                               : title == "frame origin" ? other.baseUrl()
                                                         : title;
  EXPECT_EQ(answerer.shown()[0].title, expected);
  EXPECT_EQ(answerer.shown()[0].text, "from the frame");
}

INSTANTIATE_TEST_SUITE_P(
  Frames, ScriptDialogFrameTest,
  testing::Values(FrameDialogCase {"SameOrigin", "Top page", Frame::SameOrigin, "top title"},
                  FrameDialogCase {"SameOriginUntitledTop", "", Frame::SameOrigin, "top origin"},
                  FrameDialogCase {"BlankFrameOfTheTopPage", "Top page", Frame::Blank, "top title"},
                  FrameDialogCase {"CrossOrigin", "Top page", Frame::CrossOrigin, "frame origin"},
                  FrameDialogCase {"CrossOriginUntitledTop", "", Frame::CrossOrigin, "frame origin"},
                  // An origin of no place: the page gets no words of its own either.
                  FrameDialogCase {"DataFrame", "Top page", Frame::Data, "null"}),
  [](const testing::TestParamInfo<FrameDialogCase>& info) { return std::string(info.param.name); });

TEST_F(ScriptDialogTest, ALongTextShowsCutToItsStartAndThePageGetsItsAnswerWhole) {
  constexpr int kShownAtMost = 16384;
  // 4,000,001 characters each.
  run("window.message = 'A' + new Array(4000000).join('m') + 'Z';"
      "window.suggested = 'B' + new Array(4000000).join('s') + 'Y';");
  DialogAnswerer answerer([](QDialog& shown) { return Answer(shown, Action::Ok); });
  EXPECT_EQ(afterDialog("prompt(message, suggested) === suggested"), "after: true");
  ASSERT_EQ(answerer.shown().size(), 1u);
  const QString text = QString::fromStdString(answerer.shown()[0].text);
  const QString edit = QString::fromStdString(answerer.shown()[0].editText);
  const QString ellipsis(QChar(0x2026));
  EXPECT_EQ(text.size(), kShownAtMost);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Ammm")) && text.endsWith(QStringLiteral("mm") + ellipsis));
  EXPECT_EQ(edit.size(), kShownAtMost);
  EXPECT_TRUE(edit.startsWith(QStringLiteral("Bsss")) && edit.endsWith(QStringLiteral("ss") + ellipsis));
}

// A text cut short ends with the last whole character that fits, as a reader sees characters: a
// surrogate pair, a letter with its combining marks, emoji joined by ZWJ; then the ellipsis.
enum class CutIn { ConfirmText, AlertText, PromptDefault };

struct CutCase {
  const char* name;
  CutIn where;
  const char* text;  // a script expression: the long text
  const char* keptUnit;  // the text shows this repeated, then the ellipsis
  int keptCount;
};

std::ostream& operator<<(std::ostream& out, const CutCase& c) { return out << c.name; }

class ScriptDialogCutTest : public ScriptDialogTest, public testing::WithParamInterface<CutCase> {};

TEST_P(ScriptDialogCutTest, ATextCutShortKeepsItsCharactersWhole) {
  const CutCase c = GetParam();
  run(std::string("window.longText = ") + c.text + ";");
  ASSERT_EQ(evaluate("String(window.longText.length > 16384)"), "true");
  DialogAnswerer answerer([](QDialog& shown) { return Answer(shown, Action::Ok); });
  switch (c.where) {
    case CutIn::ConfirmText: EXPECT_EQ(afterDialog("confirm(longText)"), "after: true"); break;
    case CutIn::AlertText: EXPECT_EQ(afterDialog("alert(longText)"), "after: undefined"); break;
    // The default left as it shows: the page gets it whole.
    case CutIn::PromptDefault: EXPECT_EQ(afterDialog("prompt('short', longText) === longText"), "after: true"); break;
  }
  ASSERT_EQ(answerer.shown().size(), 1u);
  const webcontrol_testing::ShownDialog& shown = answerer.shown().front();
  const QString expected = QString::fromUtf8(c.keptUnit).repeated(c.keptCount) + QChar(0x2026);
  const QString text = QString::fromStdString(c.where == CutIn::PromptDefault ? shown.editText : shown.text);
  EXPECT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected) << "ends with " << text.right(4).toStdString();
  if (c.where == CutIn::PromptDefault) {
    EXPECT_EQ(shown.text, "short");
  }
}

// 16,384 UTF-16 units show at most, the ellipsis one of them: a character that ends past unit 16,383
// does not show. Each text puts one across that line.
INSTANTIATE_TEST_SUITE_P(
  Cuts, ScriptDialogCutTest,
  testing::Values(
    // U+1F600 is two UTF-16 units: a cut after an odd number of units would split one.
    CutCase {"SurrogatePairs", CutIn::ConfirmText, "new Array(20000).join('\\ud83d\\ude00')", "\xf0\x9f\x98\x80", 8191},
    // e U+0301 U+0302 at units 16,382 to 16,384: the e goes with its accents.
    CutCase {"CombiningMarksInAnAlert", CutIn::AlertText, "new Array(16383).join('a') + 'e\\u0301\\u0302' + 'tail'", "a",
             16382},
    CutCase {"CombiningMarksInAPromptsDefault", CutIn::PromptDefault,
             "new Array(16383).join('a') + 'e\\u0301\\u0302' + 'tail'", "a", 16382},
    // U+1F468 U+200D U+1F469 at units 16,381 to 16,385: one character, the man goes with the woman.
    CutCase {"ZwjSequenceInAnAlert", CutIn::AlertText,
             "new Array(16382).join('a') + '\\ud83d\\udc68\\u200d\\ud83d\\udc69' + 'tail'", "a", 16381},
    CutCase {"ZwjSequenceInAPromptsDefault", CutIn::PromptDefault,
             "new Array(16382).join('a') + '\\ud83d\\udc68\\u200d\\ud83d\\udc69' + 'tail'", "a", 16381}),
  [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST_F(ScriptDialogTest, TheDialogIsModalAndOwnedByTheControlsTopLevelWindow) {
  ShowWindow(m_parent, SW_SHOWNOACTIVATE);
  QWindow* owner = winport::ScreenWindowOf(controlWindow());
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner, winport::ScreenWindowOf(m_parent));
  const QWindow* transientParent = nullptr;
  Qt::WindowModality modality = Qt::NonModal;
  DialogAnswerer answerer([&](QDialog& shown) {
    transientParent = shown.windowHandle()->transientParent();
    modality = shown.windowModality();
    return Answer(shown, Action::Ok);
  });
  EXPECT_EQ(afterDialog("confirm('owned?')"), "after: true");
  EXPECT_EQ(transientParent, owner);
  EXPECT_EQ(modality, Qt::ApplicationModal);
}

// Counts what reaches a window of the test's thread while a dialog shows.
std::atomic<int> g_posted {0};
std::atomic<int> g_timer {0};
std::atomic<int> g_sent {0};
LRESULT WitnessProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) ++g_posted;
  if (message == WM_USER + 1) ++g_sent;
  if (message == WM_TIMER) ++g_timer;
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ScriptDialogTest, WhileADialogShowsTheThreadsTimersPostedAndSentMessagesRun) {
  winport::EnsureWindowClass(u"DialogWitness", WitnessProc);
  const HWND witness = CreateWindowExW(0, u"DialogWitness", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  g_posted = g_timer = g_sent = 0;
  std::thread sender;
  DialogAnswerer answerer([&](QDialog& shown) {
    if (!sender.joinable()) {
      PostMessageW(witness, WM_USER, 0, 0);
      SetTimer(witness, 1, 1, nullptr);
      // Another thread's call waits until this thread serves it.
      sender = std::thread([witness] { SendMessageW(witness, WM_USER + 1, 0, 0); });
      return false;
    }
    if (g_posted == 0 || g_timer == 0 || g_sent == 0) return false;
    return Answer(shown, Action::Ok);
  });
  EXPECT_EQ(afterDialog("confirm('wait')"), "after: true");
  // Served already; were it not, this thread serves the sender before it waits for it.
  MSG message {};
  for (int round = 0; round < 2000 && g_sent == 0; ++round) {
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  sender.join();
  KillTimer(witness, 1);
  DestroyWindow(witness);
  EXPECT_EQ(g_posted, 1);
  EXPECT_EQ(g_sent, 1);
  EXPECT_GE(g_timer, 1);
}

TEST_F(ScriptDialogTest, AHostMayCloseTheControlWhileADialogShows) {
  IWebExternalMembers* members = nullptr;
  ASSERT_EQ(m_browser->QueryInterface(IID_IWebExternalMembers, reinterpret_cast<void**>(&members)), S_OK);
  const LPCOLESTR names[] = {u"getCookie"};
  members->SetExternalMembers(names, 1);
  m_container.external = &m_external;
  members->RefreshExternal();
  members->Release();
  ASSERT_EQ(evaluate("typeof window.external.getCookie"), "function");
  webcontrol_testing::WarningCapture warnings;
  DialogAnswerer answerer([&](QDialog&) {
    IOleObject* ole = nullptr;
    m_browser->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole));
    ole->Close(OLECLOSE_NOSAVE);
    ole->Release();
    return true;  // the dialog ends by itself
  });
  // The script goes on once its dialog ended, with its control gone.
  run("var first = confirm('closing'); var second = confirm('again');"
      "try { window.external.getCookie('after'); } catch (e) {}");
  ASSERT_EQ(answerer.shown().size(), 1u);  // a page without its control shows nothing more
  EXPECT_EQ(answerer.shown().front().result, QDialog::Rejected);
  std::exchange(m_browser, nullptr)->Release();
  webcontrol_testing::PumpPending();
  EXPECT_TRUE(m_external.calls.empty());
  EXPECT_EQ(warnings.count("window.external.getCookie refused: the control is gone"), 1);
}

}  // namespace
