#pragma once
// A small HTTP server on 127.0.0.1 (a port the system picks) that records every request it gets and
// answers each with a status chosen by the test, or keeps silent, or answers as a hostile server
// would. One connection per request.

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ks_testing {

struct RecordedRequest {
  std::string requestLine;                                   // "POST /data.do?a=1 HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they came
  std::string body;
  std::string method() const;
  std::string target() const;   // path with query
  std::string query() const;    // text after the first "?", empty when none
  bool hasHeader(const std::string& name) const;  // case-insensitive name
  std::string header(const std::string& name) const;
};

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return m_port; }
  std::string baseUrl() const;  // "http://127.0.0.1:<port>"

  // Status and body of every following answer; status 0 keeps silent (the connection stays open).
  void setResponse(int status, std::string body = {});
  // How the body of the following answers is sent, to try clients that must bound what they take.
  enum class Delivery {
    Whole,               // the body, after its Content-Length
    Endless,             // no Content-Length, and bytes without end until the client goes
    PastDeclaredLength,  // the body's Content-Length, then the body and more bytes without end
    Drip,                // the body's Content-Length, then one byte of the body per drip interval
  };
  void setDelivery(Delivery delivery, std::chrono::milliseconds dripInterval = std::chrono::milliseconds(500));

  // Serves `body` with status 200 at `path`. Once any path is served, other paths answer 404.
  void serveFile(const std::string& path, std::string body);
  // Answers `path` with 302 and a Location header naming `location`.
  void serveRedirect(const std::string& path, std::string location);

  std::vector<RecordedRequest> requests() const;
  std::size_t requestCount() const;
  // Waits until at least count requests arrived or the time is up; true when they arrived.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  void acceptLoop();
  void serve(int connection);
  void reapFinishedWorkers();
  void answer(int connection, int status, const std::string& body, const std::string& location, Delivery delivery,
              std::chrono::milliseconds dripInterval);

  int m_listener { -1 };
  int m_wakePipe[2] { -1, -1 };
  int m_port { 0 };
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_arrived;
  std::vector<RecordedRequest> m_requests;
  std::vector<int> m_openConnections;
  int m_status { 200 };
  std::string m_body;
  Delivery m_delivery { Delivery::Whole };
  std::chrono::milliseconds m_dripInterval { 500 };
  std::map<std::string, std::string> m_files;
  std::map<std::string, std::string> m_redirects;
  bool m_stopping { false };
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Worker> m_workers;  // touched by the acceptor thread and, after it ends, the destructor
  std::thread m_acceptor;
};

}  // namespace ks_testing
