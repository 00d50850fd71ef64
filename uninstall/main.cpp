// The uninstaller's entry: opens the setup log, makes the engine's application object and the
// control, starts the run model the command line asks for, and runs the message loop until the last
// window closes (at once when none is open). Ends with 1 when the command line cannot be read, the
// windows have no display, the copy could not be made or started, or the removal left something.
#include <algorithm>
#include <string>

#include "SetupLog.h"
#include "VeyoUninstallControl.h"
#include "core/KsApplication.h"
#include "core/KsCommandLine.h"
#include "kernel/CommandLine.h"

namespace {

// The text after the program name, as the entry function of a Windows program receives it.
std::u16string ParametersOf(const std::u16string& commandLine) {
  std::size_t at = 0;
  if (!commandLine.empty() && commandLine[0] == u'"') {
    at = commandLine.find(u'"', 1);
    at = at == std::u16string::npos ? commandLine.size() : at + 1;
  } else {
    at = std::min(commandLine.find_first_of(u" \t"), commandLine.size());
  }
  const std::size_t start = commandLine.find_first_not_of(u" \t", at);
  return start == std::u16string::npos ? std::u16string() : commandLine.substr(start);
}

int wWinMain(const std::u16string& commandLine) {
  SetupLog::instance().setLogName(u"unistV2.log");
  log(u"\r\n\r\nUninstall start, command line is %s", commandLine);
  KsApplication application;
  // Known once the application object has tried the display.
  const bool hasDisplay = VeyoUninstallControl::hasDisplay();
  int exitCode = 0;
  {
    VeyoUninstallControl control;
    const int model = control.uninstall(KsCommandLine(GetCommandLineW()), winport::ProcessArguments(), hasDisplay);
    // A command line that names other folders than the user gave, or windows that no one could
    // see, are failures, never a quiet run; so is a removal that left something, or a copy that
    // could not be made.
    exitCode = model < 0 ? 1 : control.finish(application.exec());
  }
  return exitCode;
}

}  // namespace

int main() { return wWinMain(ParametersOf(GetCommandLineW())); }
