/*
 * Builds a throwaway program folder for plug-in tests and runs the test host in it. The
 * constructor creates the program folder and its "plugin" child inside the temporary home, copies
 * the built host there, and points MODHOST_TEST_PLUGIN_LOG at the default log. addPlugin and
 * writeDescriptions then fill the folder. runHost, or startHost followed later by finishHost, runs
 * the copy and splits its standard output into lines. Each started host is given a
 * MODHOST_TEST_PLUGIN_LOG naming the file for its logName, and log() reads that same file back.
 */
#include "support/PluginFolder.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "testing/BuildPaths.h"

namespace modhost_testing {
namespace {

// Each of the two waits in finishHost, for the output and then for the exit code, gets this limit
// separately.
constexpr std::chrono::seconds kHostDeadline { 50 };

// Splits on '\n' only. A last line without a newline still becomes an entry, an empty text gives
// no lines, and a '\r' stays part of its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// m_programFolder is initialised from m_home, so m_home must stay declared before it.
// create_directories makes the program folder and its "plugin" child in one call, and copy_file
// without options throws if the host copy already exists.
PluginFolder::PluginFolder(const std::string& programSubfolder) : m_programFolder(m_home.path() / programSubfolder) {
  std::filesystem::create_directories(pluginFolder());
  std::filesystem::copy_file(ks_testing::BinDir() / "modhost_test_host", m_programFolder / "modhost_test_host");
  m_home.setEnv("MODHOST_TEST_PLUGIN_LOG", logPath().string());
}

// overwrite_existing lets a test replace a plug-in that already has the same file name.
void PluginFolder::addPlugin(const std::string& kind, const std::string& fileName, bool besideProgram) {
  std::filesystem::path source = ks_testing::LibDir() / "modhost-test-plugins" / ("libtestplugin_" + kind + ".so");
  std::filesystem::copy_file(source, (besideProgram ? m_programFolder : pluginFolder()) / fileName,
                             std::filesystem::copy_options::overwrite_existing);
}

void PluginFolder::writeDescriptions(const std::string& xml) {
  std::ofstream(pluginFolder() / "plugins.xml", std::ios::binary) << xml;
}

std::vector<std::string> PluginFolder::runHost(const std::vector<std::string>& commands) {
  ks_testing::ChildProcess host = startHost(commands);
  return finishHost(host);
}

ks_testing::ChildProcess PluginFolder::startHost(const std::vector<std::string>& commands, const std::string& logName) {
  ks_testing::ChildProcess::Options options;
  // Each host gets its own log variable, so hosts started with different logName values write to
  // separate files.
  options.environment = {"MODHOST_TEST_PLUGIN_LOG=" + logPath(logName).string()};
  return ks_testing::ChildProcess((m_programFolder / "modhost_test_host").string(), commands, options);
}

// A host whose output does not end in time is killed before its exit code is awaited. It then
// yields no lines, and the EXPECT failures are recorded without ending the test.
std::vector<std::string> PluginFolder::finishHost(ks_testing::ChildProcess& host) {
  const std::optional<std::string> text = host.readToEnd(kHostDeadline);
  EXPECT_TRUE(text) << "the test host did not finish in time";
  if (!text) host.kill();
  const int code = host.exitCode(kHostDeadline);
  EXPECT_EQ(code, 0) << text.value_or("");
  return Lines(text.value_or(""));
}

std::vector<std::string> PluginFolder::log(const std::string& logName) const {
  std::ifstream file(logPath(logName));
  std::stringstream text;
  text << file.rdbuf();
  return Lines(text.str());
}

// The arguments are pasted in without escaping, so they must not hold quotes or angle brackets.
// layout and extra are always "L" and "E".
std::string PluginElement(const std::string& uuid, const std::string& base, const std::string& module,
                          const std::string& displayFile, const std::string& name) {
  return "<Plugin uuid=\"" + uuid + "\" base=\"" + base + "\"><Module file=\"" + module +
         "\"/><Display name=\"" + name + "\" file=\"" + displayFile +
         "\" layout=\"L\" extra=\"E\"/><Content type=\"game\"/></Plugin>";
}

}  // namespace modhost_testing
