/*
 * Drives the linkcore_service_peer binary through text lines on its input and output. Each command
 * method writes one line, then waits up to kAnswerMs for a reply line with a known prefix and
 * parses what follows it. Commands wait for their own answers, so calls run one after another from
 * the test.
 */
#include "support/ServicePeerProcess.h"

#include "testing/BuildPaths.h"

namespace linkcore_testing {

ServicePeerProcess::ServicePeerProcess(Log log)
    : process_((ks_testing::BinDir() / "linkcore_service_peer").string(),
               log == Log::kOnOutput ? std::vector<std::string> { "log-on-output" } : std::vector<std::string> {}) {}

std::optional<int> ServicePeerProcess::Connect(int mode, const std::string& name) {
  process_.writeLine("connect " + std::to_string(mode) + " " + name);
  std::optional<std::string> line = process_.waitForLine("handle ", std::chrono::milliseconds(kAnswerMs));
  if (!line || *line == "handle null") return std::nullopt;
  // Strips the 7 characters of "handle ", so "handle 10000" yields 10000.
  return std::stoi(line->substr(7));
}

int ServicePeerProcess::Answer(const std::string& prefix) {
  std::optional<std::string> line = process_.waitForLine(prefix, std::chrono::milliseconds(kAnswerMs));
  // Strips the prefix, so "sent 0" with prefix "sent " yields 0; -100 means no answer arrived in
  // time.
  return line ? std::stoi(line->substr(prefix.size())) : -100;
}

int ServicePeerProcess::Send(int target, const std::string& text) {
  process_.writeLine("send " + std::to_string(target) + " " + text);
  return Answer("sent ");
}

int ServicePeerProcess::SendBig(int target, unsigned int size) {
  process_.writeLine("sendbig " + std::to_string(target) + " " + std::to_string(size));
  return Answer("sent ");
}

void ServicePeerProcess::Burst(int target, int count) {
  process_.writeLine("burst " + std::to_string(target) + " " + std::to_string(count));
  // The answer is awaited only so the burst completes before the next command; its number is
  // dropped.
  Answer("burst ");
}

int ServicePeerProcess::ShutDown() {
  process_.writeLine("shutdown");
  return Answer("shutdown ");
}

std::optional<std::string> ServicePeerProcess::NextMessage(int timeout_ms) {
  std::optional<std::string> line = process_.waitForLine("msg ", std::chrono::milliseconds(timeout_ms));
  if (!line) return std::nullopt;
  // Strips the 4 characters of "msg ", leaving "<source> <size> <text>".
  return line->substr(4);
}

std::optional<std::string> ServicePeerProcess::WaitForLineContaining(const std::string& text, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
    // Each read gets only the time left before the one shared deadline, so skipped lines never
    // stretch the total wait; a read that times out ends the search.
    std::optional<std::string> line =
        process_.readLine(std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
    if (!line) return std::nullopt;
    if (line->find(text) != std::string::npos) return line;
  }
  return std::nullopt;
}

std::string MessageLine(int source, const std::string& text) {
  // Builds the same form NextMessage returns, for comparison: source 10000 and text "hi" give
  // "10000 2 hi".
  return std::to_string(source) + " " + std::to_string(text.size()) + " " + text;
}

}  // namespace linkcore_testing
