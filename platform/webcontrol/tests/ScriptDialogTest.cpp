// A page's alert, confirm and prompt show as modal dialogs of the control's window; the page's
// script waits for the answer, and the thread's messages go on meanwhile. The dialogs are answered
// as a user would, through Qt's active modal widget.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
                              true}));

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
