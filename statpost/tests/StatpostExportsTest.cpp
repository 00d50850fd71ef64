// The seven exports of libstatpost against a real HTTP server on 127.0.0.1. The tests share one
// process, which has started and stopped the library before: what happens before the first start-up
// is seen in a helper process that has not started it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Statpost.h"
#include "support/StatpostFixture.h"
#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"
#include "testing/WaitUntil.h"
#include "vpcommon/VPCoder.h"

using namespace std::chrono_literals;

namespace {

// Bound on each wait for something another thread or process sends: background reports reaching
// the server, and lines or the exit of the helper.
constexpr auto kArrival = 20s;
// Twenty-four characters, the key length of three-key DES; the encrypted test checks that these
// characters never show up in the query on the wire.
const std::string kKey = "k3yk3yk3yk3yk3yk3yk3yk3y";

// The tests share one process, so the destructor shuts the library down and each test that needs
// the library starts it again; shutting down when nothing was started is harmless, as a later test
// checks.
class StatpostExportsTest : public ::testing::Test {
 protected:
  StatpostExportsTest() { m_environment.useServer(); }
  ~StatpostExportsTest() override { ShutDownTallyModule(); }

  // The fields later tests look for come from here: "veyo" as pas, "100" as pro and "u42" as
  // veyouid.
  static bool StartUp() { return StartUpTallyModule(u"veyo", u"desk", u"100", u"u42"); }
  ks_testing::LoopbackHttpServer& server() { return m_environment.server(); }
  // Fails the test unless exactly one request was recorded, but still returns the first query when
  // more arrived; with none it returns an empty string, which Field reports as "<absent>".
  std::string onlyQuery() {
    EXPECT_EQ(server().requestCount(), 1u);
    return server().requestCount() == 0 ? std::string() : server().requests()[0].query();
  }
  // Prepending "&" lets the first field match like the others, and searching for "&key=" keeps
  // "act" from matching inside a longer key. For "a=1&b=2" and key "b": padded is "&a=1&b=2", at
  // is 4, start is 4+1+2=7, no '&' follows, so substr runs to the end and gives "2". Values come
  // back as sent, still URL-encoded.
  static std::string Field(const std::string& query, const std::string& key) {
    const std::string padded = "&" + query;
    const std::size_t at = padded.find("&" + key + "=");
    if (at == std::string::npos) return "<absent>";
    const std::size_t start = at + key.size() + 2;
    return padded.substr(start, padded.find('&', start) - start);
  }

  statpost_test::StatpostEnvironment m_environment;
};

// Only gam and custom are filled; the three fields between them stay null.
StatpostReportInfo Info(const char16_t* gam = nullptr, const char16_t* custom = nullptr) {
  return StatpostReportInfo {gam, nullptr, nullptr, nullptr, custom};
}

}  // namespace

TEST_F(StatpostExportsTest, SendsOnePostWithTheQueryAndNoExtraHeaders) {
  ASSERT_TRUE(StartUp());
  const StatpostReportInfo info = Info(u"chess");
  // The 5 passed here comes back as error_code, and the long number as ati, unchanged.
  ASSERT_TRUE(PostErrorSync(&info, 5, 6, u"boom", 20260102030405, nullptr));
  const ks_testing::RecordedRequest request = server().requests().at(0);
  EXPECT_EQ(request.requestLine, "POST /data.do?" + request.query() + " HTTP/1.1");
  EXPECT_EQ(request.body, "");
  EXPECT_FALSE(request.hasHeader("User-Agent"));
  EXPECT_FALSE(request.hasHeader("Expect"));
  EXPECT_FALSE(request.hasHeader("Content-Type"));
  EXPECT_EQ(Field(request.query(), "act"), "%2Ferror");
  EXPECT_EQ(Field(request.query(), "gam"), "chess");
  EXPECT_EQ(Field(request.query(), "error_code"), "5");
  EXPECT_EQ(Field(request.query(), "pas"), "veyo");
  EXPECT_EQ(Field(request.query(), "pro"), "100");
  EXPECT_EQ(Field(request.query(), "veyouid"), "u42");
  EXPECT_EQ(Field(request.query(), "ati"), "20260102030405");
}

TEST_F(StatpostExportsTest, OnlyStatus200And206CountAsSent) {
  ASSERT_TRUE(StartUp());
  const StatpostReportInfo info = Info();
  // The response is changed before each call; four calls give four requests, so a failed status is
  // not retried.
  for (const auto& [status, expected] : {std::pair {200, true}, {206, true}, {204, false}, {500, false}}) {
    server().setResponse(status);
    EXPECT_EQ(PostErrorSync(&info, 1, 0, u"", 0, nullptr), expected) << status;
  }
  EXPECT_EQ(server().requestCount(), 4u);
}

// Port 1 on loopback is expected to refuse the connection, so the sync post fails at once.
TEST_F(StatpostExportsTest, RefusedConnectionFails) {
  m_environment.home().setEnv("STATPOST_SERVER_URL", "http://127.0.0.1:1");
  ASSERT_TRUE(StartUp());
  const StatpostReportInfo info = Info();
  EXPECT_FALSE(PostErrorSync(&info, 1, 0, u"", 0, nullptr));
}

// With an empty URL start-up still succeeds, but sync posts fail without any request reaching the
// server.
TEST_F(StatpostExportsTest, NoServerConfiguredSendsNothing) {
  m_environment.home().setEnv("STATPOST_SERVER_URL", "");
  ASSERT_TRUE(StartUp());
  const StatpostReportInfo info = Info();
  EXPECT_FALSE(PostErrorSync(&info, 1, 0, u"", 0, nullptr));
  EXPECT_EQ(server().requestCount(), 0u);
}

// A status of 0 makes the server stay silent. The 300 ms floor under the 400 ms time-out allows
// for clock slack; the 20 s ceiling shows the library did not wait its default.
TEST_F(StatpostExportsTest, SilentServerIsGivenUpAfterTheTimeOut) {
  m_environment.home().setEnv("STATPOST_TIMEOUT_MS", "400");
  server().setResponse(0);
  ASSERT_TRUE(StartUp());
  const StatpostReportInfo info = Info();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(PostErrorSync(&info, 1, 0, u"", 0, nullptr));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 20s);
}

// A byte every 200 ms restarts no clock that matters: the time-out bounds the whole request.
TEST_F(StatpostExportsTest, ADrippingServerIsGivenUpAfterTheTimeOut) {
  // 500 bytes at one every 200 ms take 100 s, far past the 1000 ms time-out.
  m_environment.home().setEnv("STATPOST_TIMEOUT_MS", "1000");
  server().setResponse(200, std::string(500, 'x'));
  server().setDelivery(ks_testing::LoopbackHttpServer::Delivery::Drip, 200ms);
  ASSERT_TRUE(StartUp());
  const StatpostReportInfo info = Info();
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> done { false };
  bool posted = true;
  // Posting on a thread lets the test bound its own wait before joining.
  std::thread poster([&] {
    posted = PostErrorSync(&info, 1, 0, u"", 0, nullptr);
    done = true;
  });
  // Unbounded, the post would take the drip's 100 s (and so would this join).
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return done.load(); }, 30s));
  poster.join();
  EXPECT_FALSE(posted);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms);
}

// Twenty-five actions with pids "pA" to "pY"; the server must record them in the order they were
// queued.
TEST_F(StatpostExportsTest, BackgroundReportsArriveInOrder) {
  ASSERT_TRUE(StartUp());
  constexpr int kReports = 25;
  for (int i = 0; i < kReports; ++i) {
    const std::u16string pid = u"p" + std::u16string(1, static_cast<char16_t>(u'A' + i));
    ASSERT_TRUE(PostAction(u"chess", pid.c_str(), 0, nullptr));
  }
  ASSERT_TRUE(server().waitForRequests(kReports, kArrival));
  const auto requests = server().requests();
  for (int i = 0; i < kReports; ++i) {
    EXPECT_EQ(Field(requests[i].query(), "pid"), "p" + std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(Field(requests[i].query(), "act"), "%2Fclick");
  }
}

// The helper has never started the library; its lines show which post was taken and when each one
// went out.
TEST_F(StatpostExportsTest, BeforeStartUpSyncReportsGoOutAndQueuedOnesWait) {
  ks_testing::ChildProcess helper((ks_testing::BinDir() / "statpost_helper").string(), {"early"});
  EXPECT_EQ(helper.readLine(kArrival), "queued 1");  // taken, but nothing runs it yet
  EXPECT_EQ(helper.readLine(kArrival), "sync 1");
  ASSERT_EQ(server().requestCount(), 1u);  // sent on the caller's thread before the call returned
  EXPECT_EQ(Field(server().requests()[0].query(), "content"), "sync");
  EXPECT_EQ(Field(server().requests()[0].query(), "pas"), "<absent>");  // no start-up fields yet
  ASSERT_TRUE(helper.writeLine("start"));
  EXPECT_EQ(helper.readLine(kArrival), "started 1");
  ASSERT_TRUE(server().waitForRequests(2, kArrival));
  EXPECT_EQ(Field(server().requests()[1].query(), "content"), "queued");
  helper.closeInput();
  EXPECT_EQ(helper.exitCode(kArrival), 0);
}

// Inside the cipher text the query is written out as it is, in UTF-8; the plain report sends the
// same query URL-encoded.
TEST_F(StatpostExportsTest, EncryptedReportDecryptsToTheWrittenOutQuery) {
  m_environment.home().setEnv("STATPOST_DES3_KEY", kKey);
  ASSERT_TRUE(StartUp());
  ShutDownTallyModule();  // the machine id is known from here on, so both reports carry it
  ASSERT_TRUE(StartUp());
  // The two non-ASCII characters of gam must appear as raw UTF-8 in the decrypted text but
  // URL-encoded in the plain report.
  const StatpostReportInfo info = Info(u"\u56f4\u68cb", u"{\"duration\":\"9\"}");
  ASSERT_TRUE(PostCustomInfo(&info, u"/pay", true, 20260101000000, nullptr));
  ASSERT_TRUE(PostCustomInfo(&info, u"/pay", false, 20260101000000, nullptr));
  ASSERT_TRUE(server().waitForRequests(2, kArrival));
  const auto requests = server().requests();
  // The encrypted report sends a single param field and never the key itself.
  EXPECT_EQ(requests[0].query().rfind("param=", 0), 0u);
  EXPECT_EQ(requests[0].query().find(kKey), std::string::npos);
  const std::string decrypted = statpost_test::DecryptParam(requests[0].query(), kKey);
  EXPECT_EQ(Field(decrypted, "act"), "/pay");
  EXPECT_EQ(Field(decrypted, "gam"), "\xe5\x9b\xb4\xe6\xa3\x8b");
  // Both reports carry the same fields, so the decrypted text equals the plain query once
  // URL-decoded.
  EXPECT_EQ(decrypted, vp::VPCoder::URLDecode(requests[1].query()));
  EXPECT_EQ(Field(requests[1].query(), "act"), "%2Fpay");
  // The duration in the custom JSON is sent as dur.
  EXPECT_EQ(Field(requests[1].query(), "dur"), "9");
}

// Neither a missing key nor a short one yields a request: after both failures, the marker action
// is the only request the server sees.
TEST_F(StatpostExportsTest, EncryptedReportWithoutKeyFailsAndSendsNothing) {
  ASSERT_TRUE(StartUp());
  const StatpostReportInfo info = Info();
  EXPECT_FALSE(PostCustomInfo(&info, u"/pay", true, 0, nullptr));
  m_environment.home().setEnv("STATPOST_DES3_KEY", "too short");
  ShutDownTallyModule();
  ASSERT_TRUE(StartUp());
  EXPECT_FALSE(PostCustomInfo(&info, u"/pay", true, 0, nullptr));
  ASSERT_TRUE(PostAction(u"g", u"marker", 0, nullptr));
  ASSERT_TRUE(server().waitForRequests(1, kArrival));
  EXPECT_EQ(Field(onlyQuery(), "pid"), "marker");
}

// A null game and an empty pid are both refused before anything is queued; a null info is accepted
// and sends a report without act.
TEST_F(StatpostExportsTest, PostActionRefusesEmptyGameOrPid) {
  ASSERT_TRUE(StartUp());
  EXPECT_FALSE(PostAction(nullptr, u"p", 0, nullptr));
  EXPECT_FALSE(PostAction(u"g", u"", 0, nullptr));
  EXPECT_TRUE(PostCustomInfo(nullptr, nullptr, false, 0, nullptr));  // a NULL info is allowed
  ASSERT_TRUE(server().waitForRequests(1, kArrival));
  EXPECT_EQ(Field(onlyQuery(), "act"), "<absent>");
}

TEST_F(StatpostExportsTest, StartUpIsIdempotentAndShutDownWithoutStartUpIsHarmless) {
  ShutDownTallyModule();
  ShutDownTallyModule();
  EXPECT_TRUE(StartUp());
  // A second start-up while running returns true but keeps the first values, as pas shows.
  EXPECT_TRUE(StartUpTallyModule(u"other", u"other", u"1", u"other"));  // changes nothing
  const StatpostReportInfo info = Info();
  ASSERT_TRUE(PostErrorSync(&info, 1, 0, u"", 0, nullptr));
  EXPECT_EQ(Field(onlyQuery(), "pas"), "veyo");
  ShutDownTallyModule();
  // After shutdown a background report is refused instead of being queued for a later start-up.
  EXPECT_FALSE(PostAction(u"g", u"p", 0, nullptr));  // stopped: nothing is taken
  EXPECT_TRUE(StartUp());                            // and it starts again
  EXPECT_TRUE(PostAction(u"g", u"p", 0, nullptr));
}

// The silent server holds p1 in the sender while p2 waits; shutdown must interrupt p1 and drop p2,
// so only one request is ever recorded.
TEST_F(StatpostExportsTest, ShutDownCancelsASendInProgressAndReturnsSoon) {
  server().setResponse(0);  // would hold the sender for the default 300 s
  ASSERT_TRUE(StartUp());
  ASSERT_TRUE(PostAction(u"g", u"p1", 0, nullptr));
  ASSERT_TRUE(PostAction(u"g", u"p2", 0, nullptr));
  ASSERT_TRUE(server().waitForRequests(1, kArrival));
  const auto start = std::chrono::steady_clock::now();
  ShutDownTallyModule();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  EXPECT_EQ(server().requestCount(), 1u);  // the waiting report was dropped
}

// "os" is a common field the library fills itself, so the forged value is ignored while "chan" is
// added; passing null clears the extension for later reports.
TEST_F(StatpostExportsTest, ExtendParametersJoinReportsButNeverReplaceCommonFields) {
  ASSERT_TRUE(StartUp());
  SetGlobalExtendParam(u"chan=5&os=forged");
  const StatpostReportInfo info = Info();
  ASSERT_TRUE(PostErrorSync(&info, 1, 0, u"", 0, nullptr));
  SetGlobalExtendParam(nullptr);
  ASSERT_TRUE(PostErrorSync(&info, 1, 0, u"", 0, nullptr));
  const auto requests = server().requests();
  EXPECT_EQ(Field(requests[0].query(), "chan"), "5");
  EXPECT_EQ(Field(requests[0].query(), "os"), "WindowsGetFailed");
  EXPECT_EQ(Field(requests[1].query(), "chan"), "<absent>");
}

// With the environment URL empty, the server can only come from the file; "screen = 1280x1024x24"
// is split into sre "1280.1024" and sco "24".
TEST_F(StatpostExportsTest, SettingsComeFromTheConfigurationFile) {
  m_environment.home().setEnv("STATPOST_SERVER_URL", "");
  std::ofstream(m_environment.home().path() / "statpost.conf")
      << "# statistics\nserver_url = " << server().baseUrl() << "/\nscreen = 1280x1024x24\n";
  ASSERT_TRUE(StartUp());
  const StatpostReportInfo info = Info();
  ASSERT_TRUE(PostErrorSync(&info, 1, 0, u"", 0, nullptr));
  EXPECT_EQ(Field(onlyQuery(), "sre"), "1280.1024");
  EXPECT_EQ(Field(onlyQuery(), "sco"), "24");
}

// A fake sysfs tree with one adapter whose device link exists; the expected mid is the MD5 of the
// address in upper case without colons.
TEST_F(StatpostExportsTest, ReportsCarryTheMachineIdOnceKnown) {
  const std::filesystem::path net = m_environment.home().path() / "net";
  std::filesystem::create_directories(net / "eth0");
  std::ofstream(net / "eth0" / "address") << "8c:16:45:aa:bb:cc\n";
  std::filesystem::create_directory_symlink(m_environment.home().path(), net / "eth0" / "device");
  m_environment.home().setEnv("WINPORT_SYSFS_NET", net.string());
  ASSERT_TRUE(StartUp());
  ShutDownTallyModule();  // joins the machine-id thread
  const StatpostReportInfo info = Info();
  ASSERT_TRUE(PostErrorSync(&info, 1, 0, u"", 0, nullptr));
  EXPECT_EQ(Field(onlyQuery(), "mid"), vp::VPCoder::encode_to_md5("8C1645AABBCC"));
}
