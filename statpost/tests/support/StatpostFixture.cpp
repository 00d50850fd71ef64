/*
 * Builds the environment each statpost test runs in, names shared blocks uniquely and decodes
 * encrypted report parameters. The constructor sets every variable before any library code in the
 * test reads it, and the destructor removes the test's shared block by name.
 */
#include "support/StatpostFixture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "vpcommon/VPCoder.h"

namespace statpost_test {

StatpostEnvironment::StatpostEnvironment() {
  // Each environment gets its own name, so tests and their helpers never meet a block left by
  // another test.
  m_shmName = UniqueName("shm");
  m_home.setEnv("STATPOST_SHM_NAME", m_shmName);
  m_home.setEnv("STATPOST_CONFIG", (m_home.path() / "statpost.conf").string());
  m_home.setEnv("WINPORT_SYSFS_NET", (m_home.path() / "no-net").string());
  for (const char* name : {"STATPOST_SERVER_URL", "STATPOST_DES3_KEY", "STATPOST_TIMEOUT_MS", "STATPOST_SCREEN",
                           "VPCOMMON_HOST_VERSION"}) {
    // An empty value is treated as unset: the settings test expects defaults with these left
    // empty.
    m_home.setEnv(name, "");
  }
}

// The result is ignored, so it makes no difference whether the block still exists.
StatpostEnvironment::~StatpostEnvironment() { shm_unlink(m_shmName.c_str()); }

void StatpostEnvironment::useServer() { m_home.setEnv("STATPOST_SERVER_URL", m_server.baseUrl()); }

std::string StatpostEnvironment::UniqueName(const char* what) {
  static std::atomic<int> counter { 0 };
  // Example: "/statpost-test-shm-1234-1"; the pid sets processes apart, and the counter, shared by
  // every kind of name, sets calls within one process apart.
  return "/statpost-test-" + std::string(what) + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

std::string DecryptParam(const std::string& query, const std::string& key) {
  const std::string prefix = "param=";
  // The query must start with "param="; the bracketed answers are texts no decrypted report is
  // compared against in these tests.
  if (query.rfind(prefix, 0) != 0) return "<no param>";
  std::string cipher;
  if (!vp::VPCoder::decode_from_base64(vp::VPCoder::URLDecode(query.substr(prefix.size())), cipher)) {
    return "<not base64>";
  }
  // The decoder gets room for as many bytes as the cipher text has.
  std::vector<unsigned char> plain(cipher.size());
  const int length = vp::VPCoder::Des3Decode(reinterpret_cast<const unsigned char*>(cipher.data()),
                                             static_cast<int>(cipher.size()),
                                             reinterpret_cast<const unsigned char*>(key.data()),
                                             static_cast<int>(key.size()), plain.data(), static_cast<int>(plain.size()));
  if (length < 0) return "<cannot decrypt>";
  // Only the length the decoder returned is kept.
  return std::string(reinterpret_cast<char*>(plain.data()), static_cast<std::size_t>(length));
}

}  // namespace statpost_test
