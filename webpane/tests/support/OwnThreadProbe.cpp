// Runs one scenario of an own-thread browser in a process of its own, as a host loading
// libwebpane.so would, and prints what it saw as "key=value" lines.
//   own_thread_probe <scenario> <libwebpane.so> <page URL>
// Scenarios: callbacks, timeout, app-on-main, exit-with-page, dialog, exit-with-dialog,
// query-while-destroyed, endless-script, many-dialogs.

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

#include "WebpaneApi.h"
#include "kernel/TextConversion.h"
#include "stringarg/VPStringArgW.h"
#include "support/HostExternal.h"
#include "support/RecordingBrowserEvents.h"
#include "user/GuiApplication.h"
#include "user/MessageQueue.h"
#include "user/Window.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/LogCapture.h"
#include "webbrowser/IVPWebBrowser.h"
#include "webcontrol/WebBrowser2.h"

namespace {

using base::BaseThread;
using webpane_testing::HostExternal;
using webpane_testing::RecordingBrowserEvents;

constexpr BaseThread::ID kThread = BaseThread::WEB_BROWSER_THREAD;
// Generous: the deadline is there to end a probe that hangs.
constexpr std::int64_t kThreadOneStartMs = 60000;

// Exit handlers and static destructors that libwebpane.so registers, counted as they come.
std::atomic<int> g_webpaneExitRegistrations {0};

void Print(const std::string& key, const std::string& value) { std::printf("%s=%s\n", key.c_str(), value.c_str()); }
void Print(const std::string& key, long long value) { Print(key, std::to_string(value)); }
void PrintResult(const std::string& key, HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(result));
  Print(key, text);
}

// Waits without pumping: the browser lives on thread 1.
bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

HWND MakeParent() {
  winport::EnsureWindowClass(u"ProbeParent", DefWindowProcW);
  return CreateWindowExW(0, u"ProbeParent", u"", 0, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
}

std::thread::id ThreadOne() {
  std::thread::id id;
  BaseThread::PostWaitableTask(kThread, FROM_HERE, base::Bind([&id] { id = std::this_thread::get_id(); }), 10000);
  return id;
}

class Probe {
 public:
  Probe(const char* library, std::string page) : m_page(std::move(page)) {
    m_library = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (m_library != nullptr) {
      m_create = reinterpret_cast<decltype(m_create)>(dlsym(m_library, "webpane_create_browser"));
    }
  }

  IVPWebBrowser* ownThreadBrowser() {
    void* browser = nullptr;
    if (m_create == nullptr || FAILED(m_create(&IID_IVPWebBrowser, &browser, 1))) return nullptr;
    return static_cast<IVPWebBrowser*>(browser);
  }

  // Loads the page and waits for its DocumentComplete; the events' top frame is the control.
  bool load(IVPWebBrowser* browser, RecordingBrowserEvents& events, HostExternal& external) {
    browser->CreateBrowser(MakeParent());
    // Thread 1 makes the application and the page first, which can take a loaded machine (or a
    // sanitizer) longer than a waited call waits: the calls below start once it is done.
    if (!BaseThread::PostWaitableTask(kThread, FROM_HERE, base::Bind([] {}), kThreadOneStartMs)) return false;
    browser->AdviseSimpleEventSink(&events);
    browser->AdviseExternal(&external);
    IWebBrowser2* control = nullptr;
    if (FAILED(browser->QueryControlInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&control)))) return false;
    events.topFrame = control;
    control->Release();
    // The caller's buffer goes at once: the posted call works on a copy.
    const std::u16string url = winport::Utf8ToUtf16(m_page);
    auto* buffer = new char16_t[url.size() + 1];
    std::memcpy(buffer, url.c_str(), (url.size() + 1) * sizeof(char16_t));
    browser->Navigate2(buffer, 0, nullptr, nullptr, nullptr, 0);
    std::memset(buffer, 0, (url.size() + 1) * sizeof(char16_t));
    delete[] buffer;
    return WaitFor([&] { return !events.linesOf({"DocumentComplete"}).empty(); });
  }

  const std::string& page() const { return m_page; }

 private:
  void* m_library = nullptr;
  HRESULT (*m_create)(const IID*, void**, int) = nullptr;
  std::string m_page;
};

int Callbacks(Probe& probe) {
  IVPWebBrowser* browser = probe.ownThreadBrowser();
  if (browser == nullptr) return 2;
  RecordingBrowserEvents events;
  HostExternal external;
  Print("loaded", probe.load(browser, events, external) ? 1 : 0);
  const std::thread::id one = ThreadOne();
  Print("on_main", one == std::this_thread::get_id() ? 1 : 0);
  int elsewhere = 0;
  for (const std::thread::id& thread : events.threads()) elsewhere += thread != one ? 1 : 0;
  Print("events", static_cast<long long>(events.threads().size()));
  Print("events_off_thread1", elsewhere);
  std::u16string location;
  vp::VPStringArgW sink(location);
  PrintResult("location_result", browser->GetLocationURL(&sink));
  Print("location", winport::Utf16ToUtf8(location));

  browser->ExecuteScript(u"window.external.getCookie('a', 'b')");
  WaitFor([&] { return !external.calls().empty(); });
  Print("external_on_thread1", !external.calls().empty() && external.calls().front().thread == one ? 1 : 0);

  // The last release comes from here; the browser and its page go on thread 1.
  browser->Release();
  WaitFor([&] { return events.references() == 1; });  // only its own count is left
  Print("sink_released_on_thread1", events.releasedOn() == one ? 1 : 0);
  Print("thread1_runs_after_release", BaseThread::GetMessageLoopProxyForThread(kThread) ? 1 : 0);
  return 0;
}

int Timeout(Probe& probe) {
  IVPWebBrowser* browser = probe.ownThreadBrowser();
  if (browser == nullptr) return 2;
  BaseThread::PostTask(kThread, FROM_HERE,
                       base::Bind([] { std::this_thread::sleep_for(std::chrono::milliseconds(2500)); }));
  bool visible = true;
  const auto start = std::chrono::steady_clock::now();
  const HRESULT result = browser->GetVisible(&visible);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  PrintResult("result", result);
  Print("elapsed_ms", std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  Print("visible_untouched", visible ? 1 : 0);
  HWND host = nullptr;
  PrintResult("after_result", browser->GetBrowserHostWnd(&host));  // ran: the implementation's answer
  browser->Release();
  return 0;
}

int ApplicationOnMain(Probe& probe) {
  logging::LogCapture log;
  if (winport::EnsureGuiApplication() == nullptr) return 3;
  IVPWebBrowser* browser = probe.ownThreadBrowser();
  if (browser == nullptr) return 2;
  PrintResult("create_result", browser->CreateBrowser(MakeParent()));
  HWND host = nullptr;
  PrintResult("host_result", browser->GetBrowserHostWnd(&host));
  Print("logged", log.Count("browser not made: web pages live only on the thread of the process's QApplication"));
  browser->Release();
  Print("thread1_runs_after_release", BaseThread::GetMessageLoopProxyForThread(kThread) ? 1 : 0);
  return 0;
}

int ExitWithPage(Probe& probe) {
  IVPWebBrowser* browser = probe.ownThreadBrowser();
  if (browser == nullptr) return 2;
  static RecordingBrowserEvents events;  // outlives the exit handler that drops the page
  static HostExternal external;
  Print("loaded", probe.load(browser, events, external) ? 1 : 0);
  std::fflush(stdout);
  return 0;  // the browser is never released: the exit handler takes the page and the application
}

// Runs `work` on thread 1 and waits for it (at most 10 s); false when it did not run.
bool OnThreadOne(const std::function<void()>& work) {
  return BaseThread::PostWaitableTask(kThread, FROM_HERE, base::Bind([&work] { work(); }), 10000);
}

// The script dialog that shows on thread 1, or null; thread 1 only.
QDialog* ShownDialog() {
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

bool WaitForDialog(bool shown) {
  return WaitFor([shown] {
    bool showing = false;
    return OnThreadOne([&showing] { showing = ShownDialog() != nullptr; }) && showing == shown;
  });
}

// While thread 1 shows a page's dialog, calls from this thread still run there: a waited call
// answers, a task presses OK and the page goes on; then a destroy ends the next dialog as Cancel.
int Dialog(Probe& probe) {
  IVPWebBrowser* browser = probe.ownThreadBrowser();
  if (browser == nullptr) return 2;
  RecordingBrowserEvents events;
  HostExternal external;
  Print("loaded", probe.load(browser, events, external) ? 1 : 0);
  browser->ExecuteScript(u"window.external.getCookie('first ' + confirm('Go on?'));");
  Print("first_shown", WaitForDialog(true) ? 1 : 0);
  std::u16string location;
  vp::VPStringArgW sink(location);
  PrintResult("location_result", browser->GetLocationURL(&sink));
  Print("location", winport::Utf16ToUtf8(location));
  OnThreadOne([] {
    for (QAbstractButton* button : ShownDialog()->findChildren<QAbstractButton*>()) {
      if (button->text().remove(QLatin1Char('&')) == QLatin1String("OK")) button->click();
    }
  });
  WaitFor([&] { return !external.calls().empty(); });
  Print("first_answer", external.calls().empty() ? "none" : winport::Utf16ToUtf8(external.calls()[0].arguments.at(0)));

  browser->ExecuteScript(u"window.external.getCookie('second ' + confirm('Again?'));");
  Print("second_shown", WaitForDialog(true) ? 1 : 0);
  std::atomic<int> result {-1};
  OnThreadOne([&result] {
    QObject::connect(ShownDialog(), &QDialog::finished, [&result](int ended) { result = ended; });
  });
  browser->DestroyBrowser();
  Print("second_gone", WaitForDialog(false) ? 1 : 0);
  Print("second_result", result.load());
  Print("external_calls", static_cast<long long>(external.calls().size()));
  browser->Release();
  WaitFor([&] { return events.references() == 1; });
  return 0;
}

// A long-lived page shows dialog after dialog, and the process ends: no dialog registers anything
// at exit.
int ManyDialogs(Probe& probe) {
  constexpr int kDialogs = 8;
  IVPWebBrowser* browser = probe.ownThreadBrowser();
  if (browser == nullptr) return 2;
  static RecordingBrowserEvents events;  // outlive the exit handler that drops the page
  static HostExternal external;
  Print("loaded", probe.load(browser, events, external) ? 1 : 0);
  const int before = g_webpaneExitRegistrations.load();
  int answered = 0;
  for (int i = 0; i < kDialogs; ++i) {
    browser->ExecuteScript(u"confirm('Once more?');");
    if (!WaitForDialog(true)) break;
    OnThreadOne([] { ShownDialog()->accept(); });
    if (!WaitForDialog(false)) break;
    ++answered;
  }
  Print("answered", answered);
  Print("exit_registrations", g_webpaneExitRegistrations.load() - before);
  std::fflush(stdout);
  return 0;
}

int ExitWithDialog(Probe& probe) {
  IVPWebBrowser* browser = probe.ownThreadBrowser();
  if (browser == nullptr) return 2;
  static RecordingBrowserEvents events;  // outlive the exit handler that drops the page
  static HostExternal external;
  Print("loaded", probe.load(browser, events, external) ? 1 : 0);
  browser->ExecuteScript(u"confirm('Still here at exit?');");
  Print("shown", WaitForDialog(true) ? 1 : 0);
  std::fflush(stdout);
  return 0;  // the exit handler ends the dialog, then takes the page and the application
}

// A page whose script never returns holds thread 1 for good: a waited call behind it times out.
// The host's thread is not held: its own 100 ms timer ticks on.
int EndlessScript(Probe& probe) {
  constexpr UINT kTickMs = 100;
  constexpr int kTicks = 10;
  IVPWebBrowser* browser = probe.ownThreadBrowser();
  if (browser == nullptr) return 2;
  static RecordingBrowserEvents events;  // thread 1 never gets to let go of them
  static HostExternal external;
  Print("loaded", probe.load(browser, events, external) ? 1 : 0);
  browser->ExecuteScript(u"for (;;) {}");
  bool visible = false;
  PrintResult("waited_result", browser->GetVisible(&visible));
  const UINT_PTR timer = SetTimer(nullptr, 0, kTickMs, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int ticks = 0;
  MSG message {};
  while (ticks < kTicks && std::chrono::steady_clock::now() < deadline && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) ++ticks;
    DispatchMessageW(&message);
  }
  KillTimer(nullptr, timer);
  Print("ticks", ticks);
  std::fflush(stdout);
  return 0;
}

// Another thread asks for the control again and again while this one destroys the browser and
// lets it go, round after round: every answer is the control or a failure, never a dead object.
int QueryWhileDestroyed(Probe& probe) {
  constexpr int kRounds = 16;
  constexpr int kAsksAfterDestroy = 3;
  constexpr int kMostAsks = 5000;
  std::atomic<int> answered {0};
  std::atomic<int> refused {0};
  std::vector<HWND> parents;
  for (int round = 0; round < kRounds; ++round) {
    IVPWebBrowser* browser = probe.ownThreadBrowser();
    if (browser == nullptr) return 2;
    parents.push_back(MakeParent());
    browser->CreateBrowser(parents.back());
    std::atomic<int> asked {0};
    std::atomic<bool> destroyed {false};
    browser->AddRef();  // the asking thread's own reference
    std::thread asking([&] {
      int afterDestroy = 0;
      for (int i = 0; i < kMostAsks && afterDestroy < kAsksAfterDestroy; ++i) {
        const bool late = destroyed.load();
        IUnknown* control = nullptr;
        const HRESULT result = browser->QueryControlInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&control));
        void* again = nullptr;
        if (SUCCEEDED(browser->QueryInterface(IID_IWebBrowser2, &again))) static_cast<IUnknown*>(again)->Release();
        if (SUCCEEDED(result)) {
          control->Release();
          ++answered;
        } else {
          ++refused;
        }
        ++asked;
        afterDestroy += late ? 1 : 0;
      }
      browser->Release();
    });
    WaitFor([&] { return asked.load() >= round % 4 + 1; });  // the destroy comes at varying points
    browser->DestroyBrowser();
    destroyed.store(true);
    browser->Release();
    asking.join();
  }
  // Thread 1 has handled every destroy before the parents go.
  BaseThread::PostWaitableTask(kThread, FROM_HERE, base::Bind([] {}), 10000);
  for (HWND parent : parents) DestroyWindow(parent);
  Print("rounds", kRounds);
  Print("answered", answered.load() > 0 ? 1 : 0);
  Print("refused", refused.load() > 0 ? 1 : 0);
  return 0;
}

}  // namespace

// Every exit registration of the process passes here (the probe exports it) on its way to the C
// library; those of libwebpane.so are counted.
extern "C" __attribute__((visibility("default"))) int
__cxa_atexit(void (*function)(void*), void* argument, void* library) {
  using Register = int (*)(void (*)(void*), void*, void*);
  static const auto next = reinterpret_cast<Register>(dlsym(RTLD_NEXT, "__cxa_atexit"));
  Dl_info where {};
  if (dladdr(reinterpret_cast<void*>(function), &where) != 0 && where.dli_fname != nullptr &&
      std::strstr(where.dli_fname, "libwebpane.so") != nullptr) {
    ++g_webpaneExitRegistrations;
  }
  return next(function, argument, library);
}

int main(int argc, char** argv) {
  if (argc != 4) return 64;
  Probe probe(argv[2], argv[3]);
  const std::string scenario = argv[1];
  int status = 64;
  if (scenario == "callbacks") status = Callbacks(probe);
  if (scenario == "timeout") status = Timeout(probe);
  if (scenario == "app-on-main") status = ApplicationOnMain(probe);
  if (scenario == "exit-with-page") status = ExitWithPage(probe);
  if (scenario == "dialog") status = Dialog(probe);
  if (scenario == "exit-with-dialog") status = ExitWithDialog(probe);
  if (scenario == "query-while-destroyed") status = QueryWhileDestroyed(probe);
  if (scenario == "endless-script") status = EndlessScript(probe);
  if (scenario == "many-dialogs") status = ManyDialogs(probe);
  std::fflush(stdout);
  return status;
}
