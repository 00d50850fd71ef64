/*
 * Tests the HTTP client against a loopback server. The tests cover the request flags for the cache
 * and secure settings, chunked body reads, a callback stopping the reading, and which statuses
 * count as success. They also check that every failure still reaches OnFinished. RecordingCallback
 * stores what each callback receives, and its readBody and maxChunks answers steer the client.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CWinInetHttpBase.h"
#include "testing/LoopbackHttpServer.h"

using vp::tally::CWinInetHttpBase;

namespace {

// Records every callback, and its two answer fields let a test end a request early.
class RecordingCallback : public vp::tally::IWinInetHttpCallback {
 public:
  bool OnHeadersReceived(DWORD contentLength, DWORD statusCode, const char16_t* contentType, int context) override {
    length = contentLength;
    status = statusCode;
    type = contentType;
    contexts.push_back(context);
    // Returning false refuses the body; the test then expects Request to fail without any data
    // callback.
    return readBody;
  }
  bool OnDataReceived(const BYTE* data, DWORD count, int) override {
    chunks.push_back(count);
    body.append(reinterpret_cast<const char*>(data), count);
    // Returns false once maxChunks chunks have arrived, for example after the second when
    // maxChunks is 2.
    return chunks.size() < maxChunks;
  }
  void OnFinished(bool result, const char16_t* url, int) override {
    finished = true;
    finalResult = result;
    finalUrl = url;
  }

  bool readBody = true;
  std::size_t maxChunks = 1000;
  DWORD length = 0;
  DWORD status = 0;
  std::u16string type;
  std::vector<int> contexts;
  std::vector<DWORD> chunks;
  std::string body;
  bool finished = false;
  bool finalResult = false;
  std::u16string finalUrl;
};

std::u16string Url(const ks_testing::LoopbackHttpServer& server, const char* path) {
  const std::string text = server.baseUrl() + path;
  // Widens byte by byte, which suits ASCII text only.
  return std::u16string(text.begin(), text.end());
}

}  // namespace

TEST(CWinInetHttpBase, FlagsFollowCacheAndSecureSettings) {
  CWinInetHttpBase client;
  // The flag values are compared as plain numbers; turning caching back on restores zero.
  EXPECT_EQ(client.requestFlags(), 0u);
  client.SetCacheFlags(false);
  EXPECT_EQ(client.requestFlags(), 0x84000000u);
  client.SetCacheFlags(true);
  EXPECT_EQ(client.requestFlags(), 0u);
  client.SetSecure(true);
  EXPECT_EQ(client.requestFlags(), 0x80CC8200u);
}

TEST(CWinInetHttpBase, ReadsTheBodyInChunksSizedByItsLength) {
  ks_testing::LoopbackHttpServer server;
  struct Case {
    std::size_t bodySize;
    DWORD chunk;
  };
  // Each case pairs a body size with the size of the first chunk the client is expected to read
  // for it.
  for (const Case c : {Case {3000, 1024}, Case {20000, 8192}, Case {70000, 16384}}) {
    server.setResponse(200, std::string(c.bodySize, 'b'));
    RecordingCallback callback;
    CWinInetHttpBase client;
    client.SetCallback(&callback);
    client.SetContext(77);
    client.SetTimeOut(10000);
    ASSERT_TRUE(client.Open());
    EXPECT_TRUE(client.Request(Url(server, "/file?x=1").c_str(), nullptr, nullptr, 0, false));
    client.Close();
    EXPECT_EQ(callback.length, c.bodySize);
    EXPECT_EQ(callback.status, 200u);
    EXPECT_EQ(callback.body.size(), c.bodySize);
    EXPECT_EQ(callback.chunks.front(), c.chunk);
    // Headers arrive once per request and carry the context that was set before the request.
    EXPECT_EQ(callback.contexts, std::vector<int> {77});
    EXPECT_TRUE(callback.finished && callback.finalResult);
    EXPECT_EQ(callback.finalUrl, Url(server, "/file?x=1"));
  }
  EXPECT_EQ(server.requests().at(0).requestLine, "GET /file?x=1 HTTP/1.0");  // no body and not post
}

TEST(CWinInetHttpBase, CallbackCanStopTheReading) {
  ks_testing::LoopbackHttpServer server;
  server.setResponse(200, std::string(5000, 'b'));
  RecordingCallback callback;
  callback.maxChunks = 2;
  CWinInetHttpBase client;
  client.SetCallback(&callback);
  client.SetTimeOut(10000);
  ASSERT_TRUE(client.Open());
  // The callback stops after two chunks of the 5000 bytes, so the request fails while OnFinished
  // still reports false.
  EXPECT_FALSE(client.Request(Url(server, "/").c_str(), nullptr, nullptr, 0, true));
  EXPECT_EQ(callback.chunks.size(), 2u);
  EXPECT_TRUE(callback.finished);
  EXPECT_FALSE(callback.finalResult);

  RecordingCallback refuse;
  refuse.readBody = false;
  // The same open client is used again, with a fresh callback, for a second request.
  client.SetCallback(&refuse);
  EXPECT_FALSE(client.Request(Url(server, "/").c_str(), nullptr, nullptr, 0, true));
  EXPECT_TRUE(refuse.chunks.empty());
}

TEST(CWinInetHttpBase, OnlyStatus200And206Succeed) {
  ks_testing::LoopbackHttpServer server;
  // 204 is served with an empty body, since that status carries none, and it still counts as a
  // failure.
  for (const auto& [status, expected] : {std::pair {200, true}, {206, true}, {204, false}, {500, false}, {404, false}}) {
    server.setResponse(status, status == 204 ? "" : "x");
    CWinInetHttpBase client;
    client.SetTimeOut(10000);
    ASSERT_TRUE(client.Open());
    EXPECT_EQ(client.Request(Url(server, "/data.do?a=1").c_str(), nullptr, nullptr, 0, true), expected) << status;
  }
}

// Every way a request can fail before it is sent still tells the callback the result and the URL.
TEST(CWinInetHttpBase, FailuresBeforeSendingFailAndTellTheCallback) {
  ks_testing::LoopbackHttpServer server;
  const std::u16string reachable = Url(server, "/data.do?a=1");
  enum class Session { NeverOpened, Open, Aborted };
  struct Case {
    const char* what;
    Session session;
    const char16_t* url;
  };
  for (const Case c : {Case {"connect without a session", Session::NeverOpened, reachable.c_str()},
                       Case {"connect on an aborted session", Session::Aborted, reachable.c_str()},
                       Case {"unreadable URL", Session::Open, u"not a url"},
                       Case {"empty URL", Session::Open, u""}}) {
    RecordingCallback callback;
    CWinInetHttpBase client;
    client.SetCallback(&callback);
    // NeverOpened skips Open, Aborted opens and then aborts, and Open keeps a usable session
    // paired with a bad URL.
    if (c.session != Session::NeverOpened) {
      ASSERT_TRUE(client.Open());
    }
    if (c.session == Session::Aborted) client.Abort();
    EXPECT_FALSE(client.Request(c.url, nullptr, nullptr, 0, true)) << c.what;
    EXPECT_TRUE(callback.finished) << c.what;
    EXPECT_FALSE(callback.finalResult) << c.what;
    EXPECT_EQ(callback.finalUrl, c.url) << c.what;
    EXPECT_TRUE(callback.contexts.empty()) << c.what;  // no answer, so no headers
  }
  // None of the four cases may reach the server.
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST(CWinInetHttpBase, ARefusedConnectionTellsTheCallback) {
  RecordingCallback callback;
  CWinInetHttpBase client;
  client.SetCallback(&callback);
  client.SetTimeOut(10000);
  ASSERT_TRUE(client.Open());
  // Port 1 on loopback is expected to have no listener, so the connection is refused.
  EXPECT_FALSE(client.Request(u"http://127.0.0.1:1/data.do?a=1", nullptr, nullptr, 0, true));
  EXPECT_TRUE(callback.finished);
  EXPECT_FALSE(callback.finalResult);
  EXPECT_EQ(callback.finalUrl, u"http://127.0.0.1:1/data.do?a=1");
}
