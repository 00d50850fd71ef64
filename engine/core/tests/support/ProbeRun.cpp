#include "support/ProbeRun.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "testing/BuildPaths.h"

extern char** environ;

namespace engine_testing {

std::vector<std::string> RunCoreProbe(const std::vector<std::string>& arguments) {
  return RunProbe("engine_core_probe", arguments).lines;
}

ProbeResult RunProbe(const std::string& name, const std::vector<std::string>& arguments) {
  return RunProgram((ks_testing::BinDir() / name).string(), arguments);
}

ProbeResult RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> all {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string output;
  char buffer[4096];
  ssize_t got = 0;
  while (spawned == 0 && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) output.append(buffer, got);
  close(pipeEnds[0]);
  if (spawned != 0) return {};
  int status = 0;
  waitpid(child, &status, 0);

  ProbeResult result;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) result.lines.push_back(line);
  return result;
}

}  // namespace engine_testing
