/*
 * Runs an HTTP/1.1 server on a loopback port for tests. The constructor binds the socket and
 * starts an acceptor thread, which hands each accepted connection to its own worker thread running
 * serve. serve reads one request, records it under m_mutex and wakes waitForRequests. It then
 * either holds the connection silently (status 0) or calls answer with the status, body and
 * delivery it copied under the lock. The destructor uses the wake pipe and shutdown of open
 * connections to unblock the acceptor and any waiting worker before joining them.
 */
#include "testing/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>

namespace ks_testing {

namespace {

// Caps both the header read and the body read at 1 MiB (1 << 20 = 1048576 bytes).
constexpr std::size_t kMaxRequestBytes = 1 << 20;
// An endless body still ends here, so that a client that never stops reading cannot keep a test
// running for ever.
constexpr std::uint64_t kMaxEndlessBytes = 16ULL << 30;
// 16 GiB sent in 64 KiB chunks is 262144 chunks before an endless body stops.
constexpr std::size_t kEndlessChunkBytes = 64 * 1024;

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a peer that has gone into
// a false return instead of a SIGPIPE for the whole test process.
bool SendAll(int connection, const char* data, std::size_t size) {
  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t n = send(connection, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// The lambda takes unsigned char because std::tolower is undefined for negative char values.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Any other status gets the generic phrase, so 503 is sent as "HTTP/1.1 503 Status".
const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

// With no space in the line, find gives npos and the whole line comes back.
std::string RecordedRequest::method() const { return requestLine.substr(0, requestLine.find(' ')); }

// Takes the text between the first and the last space: "GET /a?b=1 HTTP/1.1" gives "/a?b=1". A
// line with fewer than two spaces gives an empty string.
std::string RecordedRequest::target() const {
  const auto first = requestLine.find(' ');
  const auto last = requestLine.rfind(' ');
  if (first == std::string::npos || last <= first) return {};
  return requestLine.substr(first + 1, last - first - 1);
}

// Splits at the first '?', so "/a?b=1?c" gives "b=1?c".
std::string RecordedRequest::query() const {
  const std::string path = target();
  const auto mark = path.find('?');
  return mark == std::string::npos ? std::string() : path.substr(mark + 1);
}

bool RecordedRequest::hasHeader(const std::string& name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return Lower(h.first) == Lower(name); });
}

// Returns the first matching header's value. A missing header and an empty one both give "", and
// only hasHeader tells them apart.
std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& h : headers) {
    if (Lower(h.first) == Lower(name)) return h.second;
  }
  return {};
}

// Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. Each
// failure closes what is already open before it throws.
LoopbackHttpServer::LoopbackHttpServer() {
  m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listener < 0) throw std::runtime_error("socket failed");
  sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listener, 64) != 0) {
    close(m_listener);
    throw std::runtime_error("bind or listen failed");
  }
  socklen_t length = sizeof address;
  getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  // The acceptor polls the read end of this pipe, and the destructor writes to it to stop the
  // acceptor.
  if (pipe2(m_wakePipe, O_CLOEXEC) != 0) {
    close(m_listener);
    throw std::runtime_error("pipe failed");
  }
  // Started last, because acceptLoop uses the listener and the wake pipe from its first poll.
  m_acceptor = std::thread(&LoopbackHttpServer::acceptLoop, this);
}

// m_stopping is set under the same lock acceptLoop checks before it adds a worker. So once it is
// set, no new connection escapes the shutdown below.
LoopbackHttpServer::~LoopbackHttpServer() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    // Wakes workers that wait on a silent connection.
    for (int connection : m_openConnections) shutdown(connection, SHUT_RDWR);
  }
  // Only the byte's arrival matters: any readable data on the pipe makes acceptLoop return.
  const char byte = 0;
  (void)!write(m_wakePipe[1], &byte, 1);
  // The acceptor is joined first because it alone changes m_workers. After it ends, the vector
  // stays fixed while the workers are joined.
  m_acceptor.join();
  for (Worker& worker : m_workers) worker.thread.join();
  close(m_listener);
  close(m_wakePipe[0]);
  close(m_wakePipe[1]);
}

std::string LoopbackHttpServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

void LoopbackHttpServer::setResponse(int status, std::string body) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_status = status;
  m_body = std::move(body);
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

std::size_t LoopbackHttpServer::requestCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests.size();
}

bool LoopbackHttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_arrived.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

// Blocks until a connection or the wake byte arrives. A failed poll or accept is simply retried.
// The wake pipe wins even when a connection is also pending.
void LoopbackHttpServer::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // Runs without the lock because only this thread touches m_workers.
    reapFinishedWorkers();
    std::lock_guard<std::mutex> lock(m_mutex);
    // The destructor may have stopped the server between poll and here. This connection missed its
    // shutdown pass, so it is closed here instead.
    if (m_stopping) {
      close(connection);
      return;
    }
    // Registered before its worker starts, so a shutdown from the destructor always reaches it.
    m_openConnections.push_back(connection);
    // The flag is shared between the thread and its Worker entry, so it stays valid while the
    // vector moves Worker entries.
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_workers.push_back(Worker {std::thread([this, connection, done] {
                                  serve(connection);
                                  done->store(true);
                                }),
                                done});
  }
}

// Joins and drops the workers whose serve has returned, so m_workers does not grow with every
// connection served. Such a join waits at most for the lambda's last store.
void LoopbackHttpServer::reapFinishedWorkers() {
  for (auto worker = m_workers.begin(); worker != m_workers.end();) {
    if (worker->done->load()) {
      worker->thread.join();
      worker = m_workers.erase(worker);
    } else {
      ++worker;
    }
  }
}

void LoopbackHttpServer::setDelivery(Delivery delivery, std::chrono::milliseconds dripInterval) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_delivery = delivery;
  m_dripInterval = dripInterval;
}

void LoopbackHttpServer::serveFile(const std::string& path, std::string body) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_files[path] = std::move(body);
}

void LoopbackHttpServer::serveRedirect(const std::string& path, std::string location) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_redirects[path] = std::move(location);
}

// Reads until the blank line that ends the headers, 1 MiB, or an error or close from the peer.
// Without a complete header nothing is recorded and the connection is just closed.
void LoopbackHttpServer::serve(int connection) {
  std::string data;
  char buffer[4096];
  std::size_t headerEnd = std::string::npos;
  while (headerEnd == std::string::npos && data.size() < kMaxRequestBytes) {
    const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    data.append(buffer, static_cast<std::size_t>(got));
    headerEnd = data.find("\r\n\r\n");
  }
  if (headerEnd != std::string::npos) {
    RecordedRequest request;
    std::size_t lineStart = 0;
    bool first = true;
    // Each line runs up to its CRLF. The first line is the request line, and lines without a colon
    // are skipped. Only leading spaces are cut from a value: "Host:  x " gives ("Host", "x ").
    while (lineStart < headerEnd) {
      std::size_t lineEnd = data.find("\r\n", lineStart);
      const std::string line = data.substr(lineStart, lineEnd - lineStart);
      lineStart = lineEnd + 2;
      if (first) {
        request.requestLine = line;
        first = false;
        continue;
      }
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      request.headers.emplace_back(line.substr(0, colon), value);
    }
    std::size_t bodyLength = 0;
    // Bytes that arrived after the blank line start the body. Reading continues up to
    // Content-Length or 1 MiB, so the body can hold more bytes than declared if a recv brought
    // them.
    if (request.hasHeader("Content-Length")) bodyLength = std::stoul(request.header("Content-Length"));
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < bodyLength && request.body.size() < kMaxRequestBytes) {
      const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.body.append(buffer, static_cast<std::size_t>(got));
    }
    int status;
    std::string body;
    Delivery delivery;
    std::chrono::milliseconds dripInterval;
    std::string location;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      status = m_status;
      body = m_body;
      delivery = m_delivery;
      dripInterval = m_dripInterval;
      const auto redirect = m_redirects.find(request.target());
      if (redirect != m_redirects.end()) {
        status = 302;
        body.clear();
        location = redirect->second;
        delivery = Delivery::Whole;
      } else if (!m_files.empty()) {
        const auto file = m_files.find(request.target());
        status = file == m_files.end() ? 404 : 200;
        body = file == m_files.end() ? std::string() : file->second;
      }
      // The request is recorded before the answer is sent, so waitForRequests can return while the
      // reply is still going out.
      m_requests.push_back(std::move(request));
    }
    m_arrived.notify_all();
    // Status 0 holds the connection; recv returns 0 or fails when the client closes or the
    // destructor shuts the socket down.
    if (status == 0) {
      // Silent: hold the connection until the client gives up or the server stops.
      while (recv(connection, buffer, sizeof buffer, 0) > 0) {
      }
    } else {
      answer(connection, status, body, location, delivery, dripInterval);
    }
  }
  // The connection is unregistered before close so the destructor never shuts down a descriptor
  // number the system may already have reused.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_openConnections.erase(std::remove(m_openConnections.begin(), m_openConnections.end(), connection),
                          m_openConnections.end());
  close(connection);
}

// 404 with an empty body and Whole delivery sends "HTTP/1.1 404 Not Found\r\nContent-Length:
// 0\r\nConnection: close\r\n\r\n". A 204 ends after the head.
void LoopbackHttpServer::answer(int connection, int status, const std::string& body, const std::string& location,
                                Delivery delivery, std::chrono::milliseconds dripInterval) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
  if (status != 204 && delivery != Delivery::Endless) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (!location.empty()) head += "Location: " + location + "\r\n";
  head += "Connection: close\r\n\r\n";
  if (!SendAll(connection, head.data(), head.size()) || status == 204) return;
  switch (delivery) {
    case Delivery::Whole:
      SendAll(connection, body.data(), body.size());
      return;
    case Delivery::PastDeclaredLength:
      if (!SendAll(connection, body.data(), body.size())) return;
      // After the declared body, the same filler bytes as Endless follow.
      [[fallthrough]];
    case Delivery::Endless: {
      const std::string chunk(kEndlessChunkBytes, 'x');
      for (std::uint64_t sent = 0; sent < kMaxEndlessBytes; sent += chunk.size()) {
        if (!SendAll(connection, chunk.data(), chunk.size())) return;
      }
      return;
    }
    case Delivery::Drip:
      for (char byte : body) {
        // Waits out the interval unless the client goes or the server stops (both wake the poll).
        pollfd gone {connection, POLLIN, 0};
        // Any event or a poll error ends the drip: data or a close from the client, or the
        // destructor's shutdown.
        if (poll(&gone, 1, static_cast<int>(dripInterval.count())) != 0) return;
        if (!SendAll(connection, &byte, 1)) return;
      }
      return;
  }
}

}  // namespace ks_testing
