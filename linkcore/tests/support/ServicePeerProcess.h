#pragma once
// A linkcore_service_peer process driven from a test: one command per call, each answer awaited
// within a bounded time.

#include <optional>
#include <string>

#include "testing/ChildProcess.h"

namespace linkcore_testing {

constexpr int kAnswerMs = 20000;

class ServicePeerProcess {
 public:
  // Where the peer's log lines go: standard error, or its output with its answers.
  enum class Log { kOnErrorOutput, kOnOutput };

  explicit ServicePeerProcess(Log log = Log::kOnErrorOutput);

  // The communication id, or nullopt when VPIPC_Connect gave NULL (or no answer came).
  std::optional<int> Connect(int mode, const std::string& name);
  int Send(int target, const std::string& text);
  int SendBig(int target, unsigned int size);
  void Burst(int target, int count);
  int ShutDown();
  void Command(const std::string& line) { process_.writeLine(line); }
  // The next "msg <source> <size> <text>" line without its "msg ", or nullopt.
  std::optional<std::string> NextMessage(int timeout_ms = kAnswerMs);
  std::optional<std::string> WaitForLine(const std::string& prefix, int timeout_ms = kAnswerMs) {
    return process_.waitForLine(prefix, std::chrono::milliseconds(timeout_ms));
  }
  // The next line that contains the text anywhere (a log line, say), earlier lines skipped.
  std::optional<std::string> WaitForLineContaining(const std::string& text, int timeout_ms = kAnswerMs);
  ks_testing::ChildProcess& process() { return process_; }

 private:
  int Answer(const std::string& prefix);

  ks_testing::ChildProcess process_;
};

std::string MessageLine(int source, const std::string& text);

}  // namespace linkcore_testing
