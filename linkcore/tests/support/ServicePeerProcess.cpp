#include "support/ServicePeerProcess.h"

namespace linkcore_testing {

ServicePeerProcess::ServicePeerProcess() : process_("linkcore_service_peer", {}) {}

std::optional<int> ServicePeerProcess::Connect(int mode, const std::string& name) {
  process_.WriteLine("connect " + std::to_string(mode) + " " + name);
  std::optional<std::string> line = process_.WaitForLine("handle ", kAnswerMs);
  if (!line || *line == "handle null") return std::nullopt;
  return std::stoi(line->substr(7));
}

int ServicePeerProcess::Answer(const std::string& prefix) {
  std::optional<std::string> line = process_.WaitForLine(prefix, kAnswerMs);
  return line ? std::stoi(line->substr(prefix.size())) : -100;
}

int ServicePeerProcess::Send(int target, const std::string& text) {
  process_.WriteLine("send " + std::to_string(target) + " " + text);
  return Answer("sent ");
}

int ServicePeerProcess::SendBig(int target, unsigned int size) {
  process_.WriteLine("sendbig " + std::to_string(target) + " " + std::to_string(size));
  return Answer("sent ");
}

void ServicePeerProcess::Burst(int target, int count) {
  process_.WriteLine("burst " + std::to_string(target) + " " + std::to_string(count));
  Answer("burst ");
}

int ServicePeerProcess::ShutDown() {
  process_.WriteLine("shutdown");
  return Answer("shutdown ");
}

std::optional<std::string> ServicePeerProcess::NextMessage(int timeout_ms) {
  std::optional<std::string> line = process_.WaitForLine("msg ", timeout_ms);
  if (!line) return std::nullopt;
  return line->substr(4);
}

std::string MessageLine(int source, const std::string& text) {
  return std::to_string(source) + " " + std::to_string(text.size()) + " " + text;
}

}  // namespace linkcore_testing
