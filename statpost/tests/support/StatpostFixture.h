#pragma once
// What most statpost tests need: a fresh home (HOME, XDG folders and the registry inside it), a
// shared block name of their own, no stray settings, and the loopback statistics server.

#include <string>

#include "testing/LoopbackHttpServer.h"
#include "testing/TempHome.h"

namespace statpost_test {

class StatpostEnvironment {
 public:
  StatpostEnvironment();
  ~StatpostEnvironment();  // removes the shared block a killed helper may have kept
  ks_testing::TempHome& home() { return m_home; }
  ks_testing::LoopbackHttpServer& server() { return m_server; }
  // Points the library at the loopback server.
  void useServer();
  static std::string UniqueName(const char* what);  // with the pid and a counter

 private:
  ks_testing::TempHome m_home;
  std::string m_shmName;
  ks_testing::LoopbackHttpServer m_server;
};

// Undoes URL encoding, then base64, then the Triple DES of an encrypted report's "param=" query.
std::string DecryptParam(const std::string& query, const std::string& key);

}  // namespace statpost_test
