#include "VeyoUninstallControl.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RemovalFolderCheck.h"
#include "SetupLog.h"
#include "UninstallFunctions.h"
#include "VeyoUninstallCore.h"
#include "VeyoUninstallView.h"
#include "core/KsApplication.h"
#include "core/KsCommandLine.h"
#include "kernel/CommandLine.h"
#include "kernel/TextConversion.h"
#include "user/GuiApplication.h"

namespace {

constexpr char16_t kRetryText[] = u"请退出Veyo，再进行卸载";

std::u16string GivenPath(const KsCommandLine& commandLine) {
  const KsString value = commandLine.value(u"-path", u"");
  return std::u16string(value.data(), static_cast<std::size_t>(value.length()));
}

// For the line on standard error when the windows have no display.
std::string WhyNoDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == 0) return "neither DISPLAY nor QT_QPA_PLATFORM is set";
  return std::string("the display ") + display + " cannot be opened";
}

}  // namespace

VeyoUninstallControl::VeyoUninstallControl() : VeyoUninstallControl(nullptr) {}

VeyoUninstallControl::VeyoUninstallControl(std::unique_ptr<VeyoUninstallView> view, std::u16string programFile)
    : m_core(std::make_unique<VeyoUninstallCore>(this, programFile.empty() ? moduleFileName() : programFile)),
      m_view(view ? std::move(view) : std::make_unique<VeyoUninstallView>()) {
  m_view->setControl(this);
}

VeyoUninstallControl::~VeyoUninstallControl() {
  // The worker threads reach the core and the view through this object until they are joined.
  m_core->stop();
  m_core.reset();
  m_view.reset();
}

void VeyoUninstallControl::onConfirm() { m_core->startCheck(); }

bool VeyoUninstallControl::isPathValid(const KsCommandLine& commandLine, RemovalFolder& folder) {
  const std::u16string given = GivenPath(commandLine);
  if (given.empty()) return false;
  const std::u16string refusal = openRemovalFolder(given, folder);
  if (refusal.empty()) return true;
  log(u"VeyoUninstallControl::isPathValid, path %s refused: %s", given, refusal);
  return false;
}

int VeyoUninstallControl::readRunModel(const KsCommandLine& commandLine, RemovalFolder& folder) {
  if (commandLine.contains(u"-silence")) return kSilent;
  if (commandLine.contains(u"-delete") && isPathValid(commandLine, folder)) return kDelete;
  if (commandLine.contains(u"-silencedelete") && isPathValid(commandLine, folder)) return kSilentDelete;
  return kInteractive;
}

void VeyoUninstallControl::_initPath() {
  const std::u16string path = folderOf(m_core->programFile());
  log(u"VeyoUninstallControl::_initPath, current path is : %s", path);
  m_core->setPath(path);
}

// The tokenizer cannot take back an argument that holds a double quote together with a blank, tab,
// line feed or "=": its tokens then name other folders than the ones the user gave.
bool VeyoUninstallControl::readsFaithfully(const KsCommandLine& commandLine, const std::vector<std::string>& arguments) {
  const std::vector<std::string> intended = winport::IntendedTokens(arguments);
  if (static_cast<std::size_t>(commandLine.count()) != intended.size()) return false;
  for (int i = 0; i < commandLine.count(); ++i) {
    const KsString token = commandLine.at(i);
    const std::u16string text(token.data(), static_cast<std::size_t>(token.length()));
    if (winport::Utf16ToUtf8(text) != intended[static_cast<std::size_t>(i)]) return false;
  }
  return true;
}

// Without one the windows would be made offscreen, where no one can answer them.
bool VeyoUninstallControl::hasDisplay() { return winport::HasDisplay(); }

int VeyoUninstallControl::uninstall(const KsCommandLine& commandLine, const std::vector<std::string>& arguments,
                                    bool hasDisplay) {
  if (!readsFaithfully(commandLine, arguments)) {
    log(u"VeyoUninstallControl::uninstall, the command line cannot be read faithfully, nothing removed.");
    return kUnreadable;
  }
  return uninstall(commandLine, hasDisplay);
}

int VeyoUninstallControl::uninstall(const KsCommandLine& commandLine, bool hasDisplay) {
  RemovalFolder folder;
  const int model = readRunModel(commandLine, folder);
  // The log shows "-path" as given; the core keeps the checked folder it names, open.
  if (model == kDelete || model == kSilentDelete) m_core->setFolder(GivenPath(commandLine), std::move(folder));
  log(u"VeyoUninstallControl::uninstall, run model is %d.", model);
  if ((model == kInteractive || model == kDelete) && !hasDisplay) {
    log(u"VeyoUninstallControl::uninstall, no display for the windows, nothing removed.");
    std::fprintf(stderr, "uninstall: no display for the windows (%s), nothing removed\n", WhyNoDisplay().c_str());
    return kNoDisplay;
  }
  switch (model) {
    case kInteractive:
      _initPath();
      m_view->showPrompt();
      break;
    case kSilent:
      _initPath();
      m_core->setSilent(true);
      if (!m_core->prepareUninstall()) m_copyFailed = true;
      quit();
      break;
    case kDelete:
      m_view->showMainWindow();
      m_core->startClean(true);
      break;
    case kSilentDelete:
      m_core->setSilent(true);
      m_core->startClean(false);
      quit();
      break;
  }
  return model;
}

// The silent run models open no window, so the loop would end at once anyway; the quit message
// makes that explicit. Without an application object (driven by tests) there is no loop to end.
void VeyoUninstallControl::quit() {
  if (KsApplication* application = KsApplication::instance()) application->quit();
}

void VeyoUninstallControl::onClientRunning() { m_view->showRetry(kRetryText); }

void VeyoUninstallControl::onClientExited() {
  m_view->closePrompt();
  if (!m_core->prepareUninstall()) m_copyFailed = true;
}

// No pause per report: the view holds the cleaner back only while the window is behind.
void VeyoUninstallControl::onProgress(const std::u16string& text, int done, int total) {
  m_view->postProgress(text, done, total);
}

void VeyoUninstallControl::onCleanFinished() {
  m_core->removeRegistryEntries();
  m_core->removeShortcuts();
  // What stays is shown in the window's list, so that the user sees that the removal is not whole.
  const VeyoFileCleaner& cleaner = m_core->cleaner();
  for (const std::u16string& path : cleaner.leftPaths()) m_view->postLeft(path, cleaner.leftCount());
  m_view->postFinished();
}

int VeyoUninstallControl::finish(int loopResult) {
  m_core->stop();
  if (loopResult != 0) return loopResult;
  return m_copyFailed || m_core->cleaner().leftCount() > 0 ? 1 : 0;
}
