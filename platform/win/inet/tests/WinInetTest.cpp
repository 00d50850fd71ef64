/*
 * Tests the WinInet layer against a loopback HTTP server that records every request it receives.
 * Exchange opens a session, then a connection from it, then a request from that connection, and
 * closes them in the reverse order. Most tests send one request, then check what the server
 * recorded and what the status, header and read calls report. The other tests cover a refused
 * connection on a port from RefusingPort, receive and request time-outs, cancelling by closing the
 * session on another thread, refusal of bad handles, and URL splitting by InternetCrackUrlW.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "inet/WinInet.h"
#include "kernel/TextConversion.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"

using ks_testing::LoopbackHttpServer;

namespace {

// A session, connection and request on the loopback server, closed in reverse order.
struct Exchange {
  // Each handle is opened from the one before it, so a failed open leaves the later ones null. The
  // empty default agent is what the first test relies on to see no User-Agent header.
  Exchange(int port, const char16_t* verb, const char16_t* object, const char16_t* version,
           const char16_t* agent = u"") {
    session = InternetOpenW(agent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    connection = InternetConnectW(session, u"127.0.0.1", static_cast<INTERNET_PORT>(port), nullptr, nullptr,
                                  INTERNET_SERVICE_HTTP, 0, 0);
    LPCWSTR accept[] = {u"*/*", nullptr};
    request = HttpOpenRequestW(connection, verb, object, version, nullptr, accept, 0, 0);
  }
  ~Exchange() {
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
  }
  // Options go on the session handle, and the tests set them after the request is opened but
  // before it is sent.
  void setOption(DWORD option, DWORD value) { ASSERT_TRUE(InternetSetOptionW(session, option, &value, sizeof value)); }
  DWORD status() {
    DWORD code = 0;
    DWORD size = sizeof code;
    // HTTP_QUERY_FLAG_NUMBER asks for the status as a DWORD instead of text, so size is the byte
    // size of code.
    EXPECT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size, nullptr));
    return code;
  }
  std::string readAll(DWORD chunk) {
    std::string body;
    char buffer[64];
    DWORD got = 0;
    // Each read asks for at most chunk bytes, capped at the 64-byte buffer. The loop ends when a
    // read fails or returns 0 bytes, which marks the end of the body.
    while (InternetReadFile(request, buffer, std::min<DWORD>(chunk, sizeof buffer), &got) && got != 0) {
      body.append(buffer, got);
    }
    return body;
  }

  HINTERNET session;
  HINTERNET connection;
  HINTERNET request;
};

// A port on which nothing listens: bound but never listening, so the system refuses connections.
class RefusingPort {
 public:
  // The address is zeroed, so its port is 0 and bind picks a free loopback port, which getsockname
  // then reads back. The socket stays bound but never listens for the object's lifetime, so the
  // port stays taken and connects to it are refused.
  RefusingPort() {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~RefusingPort() { close(m_socket); }
  int port() const { return m_port; }

 private:
  int m_socket;
  int m_port;
};

}  // namespace

TEST(WinInet, PostWithoutBodySendsOnlyWinInetHeaders) {
  ks_testing::TempHome home;
  // Both spellings are set, and the request still reaching the loopback server shows that
  // INTERNET_OPEN_TYPE_DIRECT ignores them.
  home.setEnv("http_proxy", "http://127.0.0.1:9");  // a proxy that would swallow the request
  home.setEnv("HTTP_PROXY", "http://127.0.0.1:9");
  LoopbackHttpServer server;
  server.setResponse(200, "thanks");
  Exchange exchange(server.port(), u"POST", u"/data.do?act=%2Fclick&gam=1", u"HTTP/1.1");
  ASSERT_TRUE(HttpSendRequestW(exchange.request, nullptr, 0, nullptr, 0)) << GetLastError();

  ASSERT_EQ(server.requestCount(), 1u);
  const ks_testing::RecordedRequest request = server.requests()[0];
  EXPECT_EQ(request.requestLine, "POST /data.do?act=%2Fclick&gam=1 HTTP/1.1");
  EXPECT_FALSE(request.hasHeader("User-Agent"));
  EXPECT_FALSE(request.hasHeader("Expect"));
  EXPECT_FALSE(request.hasHeader("Content-Type"));
  EXPECT_EQ(request.header("Accept"), "*/*");
  EXPECT_EQ(request.header("Content-Length"), "0");
  EXPECT_EQ(request.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(exchange.status(), 200u);
  // A chunk of 4 makes the 6-byte body arrive over two reads, 4 and then 2 bytes, before a read of
  // 0 ends the loop.
  EXPECT_EQ(exchange.readAll(4), "thanks");
}

TEST(WinInet, AgentAndCallerHeadersAreSentAndGetUsesTheGivenVersion) {
  LoopbackHttpServer server;
  Exchange exchange(server.port(), u"GET", u"/page", u"HTTP/1.0", u"VeyoAgent");
  const std::u16string headers = u"X-One: 1\r\nX-Two: 2\r\n";
  // A length of (DWORD)-1 tells the call that the header text is null-terminated, so it measures
  // the text itself.
  ASSERT_TRUE(HttpSendRequestW(exchange.request, headers.c_str(), static_cast<DWORD>(-1), nullptr, 0));
  const ks_testing::RecordedRequest request = server.requests().at(0);
  EXPECT_EQ(request.requestLine, "GET /page HTTP/1.0");
  EXPECT_EQ(request.header("User-Agent"), "VeyoAgent");
  EXPECT_EQ(request.header("X-One"), "1");
  EXPECT_EQ(request.header("X-Two"), "2");
}

TEST(WinInet, PostCarriesItsBody) {
  LoopbackHttpServer server;
  Exchange exchange(server.port(), u"POST", u"/in", u"HTTP/1.1");
  char body[] = "a=1&b=2";
  ASSERT_TRUE(HttpSendRequestW(exchange.request, nullptr, 0, body, 7));
  EXPECT_EQ(server.requests().at(0).body, "a=1&b=2");
}

TEST(WinInet, ReportsTheServersStatusAndHeaders) {
  LoopbackHttpServer server;
  for (DWORD status : {200u, 204u, 206u, 500u}) {
    // A 204 reply carries no body, and no Content-Length header is expected for it. The other
    // statuses send "body", so their length is 4.
    server.setResponse(static_cast<int>(status), status == 204 ? "" : "body");
    Exchange exchange(server.port(), u"POST", u"/s", u"HTTP/1.1");
    ASSERT_TRUE(HttpSendRequestW(exchange.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(exchange.status(), status);
    DWORD length = 0;
    DWORD size = sizeof length;
    const BOOL hasLength = HttpQueryInfoW(exchange.request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER,
                                          &length, &size, nullptr);
    if (status == 204) {
      EXPECT_FALSE(hasLength);
      EXPECT_EQ(GetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);
    } else {
      EXPECT_TRUE(hasLength);
      EXPECT_EQ(length, 4u);
    }
  }
}

TEST(WinInet, TextQueryAsksForALargerBuffer) {
  LoopbackHttpServer server;
  Exchange exchange(server.port(), u"POST", u"/s", u"HTTP/1.1");
  ASSERT_TRUE(HttpSendRequestW(exchange.request, nullptr, 0, nullptr, 0));
  // One char16_t is 2 bytes, too small for "200". The call then reports 8 bytes needed: three
  // characters plus a terminator, times 2.
  char16_t small[1];
  DWORD size = sizeof small;
  EXPECT_FALSE(HttpQueryInfoW(exchange.request, HTTP_QUERY_STATUS_CODE, small, &size, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 4 * sizeof(char16_t));
  char16_t text[8];
  size = sizeof text;
  ASSERT_TRUE(HttpQueryInfoW(exchange.request, HTTP_QUERY_STATUS_CODE, text, &size, nullptr));
  EXPECT_EQ(std::u16string(text), u"200");
  // On success the size counts the 3 characters without the terminator, which is 6 bytes.
  EXPECT_EQ(size, 3 * sizeof(char16_t));
}

TEST(WinInet, RefusedConnectionFails) {
  RefusingPort refusing;
  Exchange exchange(refusing.port(), u"POST", u"/data.do", u"HTTP/1.1");
  EXPECT_FALSE(HttpSendRequestW(exchange.request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
  DWORD code = 0;
  DWORD size = sizeof code;
  // No response was ever read, so querying the request's status fails because of the handle's
  // state, not because the handle is unknown.
  EXPECT_FALSE(HttpQueryInfoW(exchange.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
}

TEST(WinInet, SilentServerIsGivenUpAfterTheReceiveTimeout) {
  LoopbackHttpServer server;
  server.setResponse(0);
  Exchange exchange(server.port(), u"POST", u"/data.do", u"HTTP/1.1");
  exchange.setOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 300);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(HttpSendRequestW(exchange.request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
  const auto took = std::chrono::steady_clock::now() - start;
  // The 250 ms floor, a little under the 300 ms time-out, leaves room for timer granularity. The
  // 20 s ceiling only catches a hang.
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::seconds(20));
}

// One byte every 200 ms keeps the receive time-out from ever running out; the request's own bound ends it.
TEST(WinInet, ADrippingServerIsGivenUpAfterTheRequestTimeout) {
  LoopbackHttpServer server;
  server.setResponse(200, std::string(500, 'x'));
  server.setDelivery(LoopbackHttpServer::Delivery::Drip, std::chrono::milliseconds(200));
  Exchange exchange(server.port(), u"POST", u"/data.do", u"HTTP/1.1");
  // At 1000 ms the receive time-out is longer than the 200 ms gap between bytes, so only the 1500
  // ms request time-out can end the send.
  exchange.setOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 1000);
  exchange.setOption(WINPORT_INTERNET_OPTION_REQUEST_TIMEOUT, 1500);
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> done { false };
  BOOL sent = TRUE;
  DWORD error = 0;
  // The send runs on its own thread so the test can bound its wait. The last error is read there,
  // on the thread whose call set it. sent and error are read only after join, which orders them
  // after the writes.
  std::thread sender([&] {
    sent = HttpSendRequestW(exchange.request, nullptr, 0, nullptr, 0);
    error = GetLastError();
    done = true;
  });
  // Unbounded, the drip would take 100 s.
  const bool ended = ks_testing::WaitUntil([&] { return done.load(); }, std::chrono::seconds(30));
  // If the send never finished, closing the session unblocks it; without this, join would wait
  // forever.
  if (!ended) InternetCloseHandle(exchange.session);
  sender.join();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(sent);
  EXPECT_EQ(error, ERROR_INTERNET_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

TEST(WinInet, ClosingTheSessionFromAnotherThreadCancelsARequest) {
  LoopbackHttpServer server;
  server.setResponse(0);
  Exchange exchange(server.port(), u"POST", u"/data.do", u"HTTP/1.1");
  exchange.setOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 60000);
  std::thread closer([&] {
    // Waiting until the server has the request makes the close land while HttpSendRequestW waits
    // for a reply, not before sending starts.
    server.waitForRequests(1, std::chrono::seconds(10));
    InternetCloseHandle(exchange.session);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(HttpSendRequestW(exchange.request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
  // The 60 s receive time-out cannot have fired within 20 s, so a fast failure here can only come
  // from the close.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  closer.join();
}

TEST(WinInet, UnknownOrWrongHandlesAreRefused) {
  DWORD read = 0;
  char buffer[4];
  HINTERNET bogus = reinterpret_cast<HINTERNET>(static_cast<std::uintptr_t>(0x7fffffff));
  // Reading from and closing a handle value the library never issued both fail.
  EXPECT_FALSE(InternetReadFile(bogus, buffer, sizeof buffer, &read));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(InternetCloseHandle(bogus));
  HINTERNET session = InternetOpenW(nullptr, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_NE(session, nullptr);
  // HttpOpenRequestW needs a connection handle, so passing a session is refused by type.
  EXPECT_EQ(HttpOpenRequestW(session, u"GET", u"/", nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  EXPECT_TRUE(InternetCloseHandle(session));
  // The first close ended the handle, so a second close of the same value fails.
  EXPECT_FALSE(InternetCloseHandle(session));
}

TEST(WinInet, CrackUrlSplitsHostPortAndPathWithQuery) {
  struct Case {
    const char16_t* url;
    const char16_t* host;
    INTERNET_PORT port;
    const char16_t* path;
    int scheme;
  };
  const Case cases[] = {
      {u"http://stats.example.test:8080/data.do?a=1&b=2", u"stats.example.test", 8080, u"/data.do?a=1&b=2",
       INTERNET_SCHEME_HTTP},
      {u"http://127.0.0.1/data.do", u"127.0.0.1", 80, u"/data.do", INTERNET_SCHEME_HTTP},
      {u"HTTPS://host", u"host", 443, u"", INTERNET_SCHEME_HTTPS},
  };
  // The host and path buffers are 256 characters each, and their lengths are given in characters.
  // The second case shows the default port 80, and the third shows an upper-case scheme, the
  // default port 443 and an empty path.
  for (const Case& c : cases) {
    char16_t host[256];
    char16_t path[256];
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 256;
    ASSERT_TRUE(InternetCrackUrlW(c.url, 0, 0, &parts)) << winport::Utf16ToUtf8(c.url);
    EXPECT_EQ(std::u16string(host), c.host);
    EXPECT_EQ(parts.nPort, c.port);
    EXPECT_EQ(std::u16string(path), c.path);
    EXPECT_EQ(parts.nScheme, c.scheme);
  }
}

TEST(WinInet, CrackUrlRefusesBrokenUrlsAndShortBuffers) {
  // The four URLs have no scheme, a port above 65535, an empty host, and a port with a non-digit.
  // A nonzero host length with no buffer asks for the host without a copy, so each failure comes
  // from the URL itself.
  for (const char16_t* url : {u"no-scheme", u"http://host:99999/", u"http://:80/", u"http://host:8a/"}) {
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = 1;
    EXPECT_FALSE(InternetCrackUrlW(url, 0, 0, &parts)) << winport::Utf16ToUtf8(url);
  }
  char16_t host[4];
  URL_COMPONENTSW parts {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 4;
  EXPECT_FALSE(InternetCrackUrlW(u"http://longhost/", 0, 0, &parts));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // "longhost" is 8 characters, so the 4-character buffer is too small, and the length reported
  // back is 9, which counts the terminator.
  EXPECT_EQ(parts.dwHostNameLength, 9u);
}
