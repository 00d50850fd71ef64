// The uninstaller's entry: opens the setup log, reads the run model from the command line and runs
// it. No window is open yet in any run model, so the program ends once the run model's work is
// started (the control's destructor waits for the worker threads).
#include "CommandTokens.h"
#include "SetupLog.h"
#include "VeyoUninstallControl.h"

int main(int argc, char** argv) {
  SetupLog::instance().setLogName(u"unistV2.log");
  const std::u16string commandLine = joinArguments(argc, argv);
  const std::u16string parameters = joinArguments(argc - 1, argv + 1);
  log(u"\r\n\r\nUninstall start, command line is %s", parameters);
  VeyoUninstallControl control;
  control.uninstall(splitCommandLine(commandLine));
  return 0;
}
