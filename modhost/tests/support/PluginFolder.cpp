#include "support/PluginFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "testing/BuildPaths.h"

extern char** environ;

namespace modhost_testing {
namespace {

constexpr int kHostTimeoutMs = 50000;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace

PluginFolder::PluginFolder(const std::string& programSubfolder) : m_programFolder(m_home.path() / programSubfolder) {
  std::filesystem::create_directories(pluginFolder());
  std::filesystem::copy_file(ks_testing::BinDir() / "modhost_test_host", m_programFolder / "modhost_test_host");
  m_home.setEnv("MODHOST_TEST_PLUGIN_LOG", logPath().string());
}

void PluginFolder::addPlugin(const std::string& kind, const std::string& fileName, bool besideProgram) {
  std::filesystem::path source = ks_testing::LibDir() / "modhost-test-plugins" / ("libtestplugin_" + kind + ".so");
  std::filesystem::copy_file(source, (besideProgram ? m_programFolder : pluginFolder()) / fileName,
                             std::filesystem::copy_options::overwrite_existing);
}

void PluginFolder::writeDescriptions(const std::string& xml) {
  std::ofstream(pluginFolder() / "plugins.xml", std::ios::binary) << xml;
}

std::vector<std::string> PluginFolder::runHost(const std::vector<std::string>& commands) {
  return finishHost(startHost(commands));
}

PluginFolder::RunningHost PluginFolder::startHost(const std::vector<std::string>& commands,
                                                  const std::string& logName) {
  std::string program = (m_programFolder / "modhost_test_host").string();
  std::vector<char*> arguments { program.data() };
  std::vector<std::string> copies(commands);
  for (std::string& command : copies) arguments.push_back(command.data());
  arguments.push_back(nullptr);

  std::string logVariable = "MODHOST_TEST_PLUGIN_LOG=" + logPath(logName).string();
  std::vector<char*> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "MODHOST_TEST_PLUGIN_LOG=", 24) != 0) environment.push_back(*variable);
  }
  environment.push_back(logVariable.data());
  environment.push_back(nullptr);

  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe for the test host";
    return RunningHost();
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  pid_t child = 0;
  int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  if (spawned != 0) {
    close(output[0]);
    ADD_FAILURE() << "the test host did not start";
    return RunningHost();
  }
  return RunningHost { child, output[0] };
}

std::vector<std::string> PluginFolder::finishHost(RunningHost host) {
  if (host.pid < 0) return {};
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHostTimeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(host.pid, SIGKILL);
      ADD_FAILURE() << "the test host did not finish in time";
      break;
    }
    pollfd ready { host.output, POLLIN, 0 };
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t got = read(host.output, buffer, sizeof(buffer));
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(host.output);
  int status = 0;
  waitpid(host.pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "host status " << status << "\n" << text;
  return Lines(text);
}

std::vector<std::string> PluginFolder::log(const std::string& logName) const {
  std::ifstream file(logPath(logName));
  std::stringstream text;
  text << file.rdbuf();
  return Lines(text.str());
}

std::string PluginElement(const std::string& uuid, const std::string& base, const std::string& module,
                          const std::string& displayFile, const std::string& name) {
  return "<Plugin uuid=\"" + uuid + "\" base=\"" + base + "\"><Module file=\"" + module +
         "\"/><Display name=\"" + name + "\" file=\"" + displayFile +
         "\" layout=\"L\" extra=\"E\"/><Content type=\"game\"/></Plugin>";
}

}  // namespace modhost_testing
