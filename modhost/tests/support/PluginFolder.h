#pragma once
// A temporary program folder for plug-in tests: a copy of the test host program, a "plugin" folder
// beside it with copies of the test plug-ins and a "plugins.xml", and the log the plug-ins write.

#include <filesystem>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/TempHome.h"

namespace modhost_testing {

class PluginFolder {
 public:
  // programSubfolder: where the program copy goes inside the temporary folder.
  explicit PluginFolder(const std::string& programSubfolder = "app");

  const std::filesystem::path& programFolder() const { return m_programFolder; }
  std::filesystem::path pluginFolder() const { return m_programFolder / "plugin"; }
  // Copies libtestplugin_<kind>.so into the plug-in folder (or beside the program) as fileName.
  void addPlugin(const std::string& kind, const std::string& fileName, bool besideProgram = false);
  void writeDescriptions(const std::string& xml);
  // Runs the copied host with the commands; its output lines. The plug-ins log into log(logName).
  std::vector<std::string> runHost(const std::vector<std::string>& commands);
  // Starts the copied host; finishHost reads its output to the end and expects it to exit with 0.
  ks_testing::ChildProcess startHost(const std::vector<std::string>& commands,
                                     const std::string& logName = "plugin-calls");
  std::vector<std::string> finishHost(ks_testing::ChildProcess& host);
  std::vector<std::string> log(const std::string& logName = "plugin-calls") const;
  std::filesystem::path logPath(const std::string& logName = "plugin-calls") const {
    return m_home.path() / (logName + ".log");
  }
  std::filesystem::path path(const std::string& name) const { return m_home.path() / name; }
  // A variable for this process and the hosts it starts, until the folder goes.
  void setEnv(const std::string& name, const std::string& value) { m_home.setEnv(name, value); }

 private:
  ks_testing::TempHome m_home;
  std::filesystem::path m_programFolder;
};

// One "Plugin" element of a description file.
std::string PluginElement(const std::string& uuid, const std::string& base, const std::string& module,
                          const std::string& displayFile = "d.xml", const std::string& name = "Name");

}  // namespace modhost_testing
