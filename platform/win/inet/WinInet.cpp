/*
 * Provides WinInet's HTTP calls on top of libcurl. Handles are small integer ids in a process-wide
 * table mapping to shared InternetHandle objects chained session, then connection, then request; a
 * request reads options and its closed state up that chain. The expected order is InternetOpenW,
 * InternetConnectW, HttpOpenRequestW, then HttpSendRequestW, which runs the whole transfer in
 * Perform and keeps the response in memory; HttpQueryInfoW and InternetReadFile then serve it
 * under the handle's mutex. InternetCloseHandle removes the id and marks the object closed, which
 * a transfer running on another thread sees on its next poll.
 */
#include "inet/WinInet.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "kernel/TextConversion.h"

namespace {

using Clock = std::chrono::steady_clock;

// WinInet's own defaults where the caller sets no time-out.
constexpr DWORD kDefaultConnectTimeoutMs = 60000;
constexpr DWORD kDefaultReceiveTimeoutMs = 30000;
// How often a running transfer looks at its time-out and at a close from another thread.
constexpr int kPollIntervalMs = 20;
// 64 << 20 is 67,108,864 bytes; a body that would grow past it fails the send with
// ERROR_NOT_ENOUGH_MEMORY.
constexpr std::size_t kMaxResponseBytes = 64u << 20;

// FindHandle compares this against the kind a call expects, so passing a session to
// HttpSendRequestW fails with ERROR_INTERNET_INCORRECT_HANDLE_TYPE.
enum class Kind { Session, Connection, Request };

// The whole body is held here; readOffset is how far InternetReadFile has already handed it out.
struct Response {
  long status { 0 };
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::size_t readOffset { 0 };
};

// The parent shared_ptr keeps a request's connection and session alive, and readable, after their
// ids are closed.
struct InternetHandle {
  explicit InternetHandle(Kind k, std::shared_ptr<InternetHandle> p) : kind(k), parent(std::move(p)) {}

  // Closing any ancestor counts, so closing a session cancels a transfer running on one of its
  // requests.
  bool closedInChain() const {
    for (const InternetHandle* h = this; h != nullptr; h = h->parent.get()) {
      if (h->closed.load()) return true;
    }
    return false;
  }

  // The nearest handle that set the option wins: a receive time-out of 5000 on the session applies
  // to its requests unless a request or its connection sets its own. Each level is locked only
  // while it is searched.
  std::optional<DWORD> option(DWORD id) const {
    for (const InternetHandle* h = this; h != nullptr; h = h->parent.get()) {
      std::lock_guard<std::mutex> lock(h->mutex);
      const auto found = h->options.find(id);
      if (found != h->options.end()) return found->second;
    }
    return std::nullopt;
  }

  const Kind kind;
  const std::shared_ptr<InternetHandle> parent;
  std::atomic<bool> closed { false };
  mutable std::mutex mutex;
  std::map<DWORD, DWORD> options;

  // Session.
  std::string agent;
  // Connection.
  std::string host;
  INTERNET_PORT port { 0 };
  // Request (written before the handle is published, except the response).
  std::string verb;
  std::string object;
  std::string version;
  std::vector<std::string> acceptTypes;
  DWORD flags { 0 };
  std::unique_ptr<Response> response;  // set once the request was sent, under mutex
};

// Ids come from a counter that only grows, so a closed id is never handed out again and a stale
// HINTERNET fails with ERROR_INVALID_HANDLE instead of reaching another handle.
class HandleTable {
 public:
  HINTERNET add(std::shared_ptr<InternetHandle> handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Pre-increment makes the first id 1, so a successful open never returns a null handle.
    const std::uintptr_t id = ++m_lastId;
    m_handles.emplace(id, std::move(handle));
    return reinterpret_cast<HINTERNET>(id);
  }

  std::shared_ptr<InternetHandle> find(HINTERNET handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_handles.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == m_handles.end() ? nullptr : found->second;
  }

  std::shared_ptr<InternetHandle> remove(HINTERNET handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_handles.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == m_handles.end()) return nullptr;
    // Only the table's reference goes away; a thread already holding the handle, such as one
    // inside HttpSendRequestW, keeps the object alive.
    std::shared_ptr<InternetHandle> removed = std::move(found->second);
    m_handles.erase(found);
    return removed;
  }

 private:
  std::mutex m_mutex;
  std::uintptr_t m_lastId { 0 };
  std::map<std::uintptr_t, std::shared_ptr<InternetHandle>> m_handles;
};

// Never destroyed: a library's exit-time clean-up may still close handles after this one's statics
// would be gone.
HandleTable& Handles() {
  static HandleTable* const table = new HandleTable;
  return *table;
}

// Sets the last error on failure, so callers can return FALSE or nullptr at once.
std::shared_ptr<InternetHandle> FindHandle(HINTERNET handle, Kind kind) {
  std::shared_ptr<InternetHandle> found = Handles().find(handle);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (found->kind != kind) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return found;
}

// A null string becomes empty, which the callers treat as "not given".
std::string Narrow(LPCWSTR text) { return text ? winport::Utf16ToUtf8(text) : std::string(); }

void EnsureCurl() {
  static std::once_flag once;
  // call_once runs the global init only once, however many threads call InternetOpenW at the same
  // time.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Text that is all whitespace becomes empty; "  a b \r\n" becomes "a b".
std::string Trim(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Both callbacks receive a pointer to this; lastActivity is their last call time, which the
// receive time-out in Perform measures from.
struct Transfer {
  Response response;
  Clock::time_point lastActivity { Clock::now() };
  bool tooLarge { false };
};

// Lines with no colon, such as the blank line after the headers, are dropped; returning the full
// size tells curl to go on.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->lastActivity = Clock::now();
  const std::string line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    transfer->response.headers.clear();  // a new response (after 100 Continue) starts over
    return size * count;
  }
  const auto colon = line.find(':');
  if (colon != std::string::npos) {
    transfer->response.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  return size * count;
}

// Returning fewer bytes than offered makes curl abort with a write error; tooLarge lets Perform
// report that as out of memory instead.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->lastActivity = Clock::now();
  if (transfer->response.body.size() + size * count > kMaxResponseBytes) {
    transfer->tooLarge = true;
    return 0;
  }
  transfer->response.body.append(data, size * count);
  return size * count;
}

// Any curl code not listed here is reported as ERROR_INTERNET_CONNECTION_ABORTED.
DWORD ErrorFromCurl(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    default: return ERROR_INTERNET_CONNECTION_ABORTED;
  }
}

// Headers the caller passes: lines separated by CR LF.
std::vector<std::string> SplitHeaderLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    if (!line.empty()) lines.push_back(line);
    // Skips the CR LF; after the last line end is the text's size, so start passes it and the loop
    // stops. "A: 1\r\n\r\nB: 2" gives "A: 1" and "B: 2", with the blank line dropped.
    start = end + 2;
  }
  return lines;
}

// Holds the curl objects for one Perform so every early return frees them; the easy handle is
// taken out of the multi handle before either is cleaned up.
struct CurlHandles {
  CURL* easy { curl_easy_init() };
  CURLM* multi { curl_multi_init() };
  curl_slist* headers { nullptr };
  ~CurlHandles() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
  }
};

// Runs the transfer in our own loop so that an inactivity time-out and a close from another thread
// are noticed within a poll interval.
DWORD Perform(InternetHandle& request, const std::string& extraHeaders, const void* body, DWORD bodyLength,
              Response& out) {
  // Both parents are always set, because InternetConnectW and HttpOpenRequestW create their
  // handles with one, and held alive through the shared_ptr chain.
  const InternetHandle& connection = *request.parent;
  const InternetHandle& session = *connection.parent;
  const bool secure = (request.flags & INTERNET_FLAG_SECURE) != 0;
  const std::string url = std::string(secure ? "https://" : "http://") + connection.host + ":" +
                          std::to_string(connection.port) + request.object;

  CurlHandles curl;
  if (!curl.easy || !curl.multi) return ERROR_NOT_ENOUGH_MEMORY;
  Transfer transfer;
  CURL* easy = curl.easy;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // Keeps curl from using signals for its time-outs, needed when transfers run on several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");  // direct, also when proxy variables are set
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  // Any version other than "HTTP/1.0" is sent as HTTP/1.1.
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                   request.version == "HTTP/1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  if (!session.agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, session.agent.c_str());
  const DWORD connectTimeout = request.option(INTERNET_OPTION_CONNECT_TIMEOUT).value_or(kDefaultConnectTimeoutMs);
  // A connect time-out of 0 leaves curl's own connect time-out in place.
  if (connectTimeout != 0) curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout));

  if (request.verb == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // Giving the size stops curl from measuring the body up to its first zero byte, so binary
    // bodies go out whole.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(bodyLength));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body ? static_cast<const char*>(body) : "");
  } else if (request.verb == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (request.verb == "HEAD") {
    // HEAD is asked for through NOBODY, so curl sends HEAD and reads no body.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
  }

  // Only the headers WinInet would send: the accept types, the caller's own, and none of curl's
  // additions (Expect, a form content type).
  std::string accept;
  for (const std::string& type : request.acceptTypes) accept += (accept.empty() ? "" : ", ") + type;
  // A header name with nothing after the colon stops curl from sending its own Accept header;
  // curl_slist_append copies the text, so the temporary string may end right after.
  curl.headers = curl_slist_append(curl.headers, accept.empty() ? "Accept:" : ("Accept: " + accept).c_str());
  curl.headers = curl_slist_append(curl.headers, "Expect:");
  bool callerContentType = false;
  for (const std::string& line : SplitHeaderLines(extraHeaders)) {
    // Compared in lower case, so "Content-Type:" and "content-type:" both count.
    if (Lower(line).rfind("content-type:", 0) == 0) callerContentType = true;
    curl.headers = curl_slist_append(curl.headers, line.c_str());
  }
  // Without this, curl would add a form content type to POST requests.
  if (!callerContentType) curl.headers = curl_slist_append(curl.headers, "Content-Type:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, curl.headers);

  // Option 6, found anywhere up the chain, wins over option 8, which wins over the 30-second
  // default; a value of 0 turns the idle check off.
  const DWORD receiveTimeout = request.option(INTERNET_OPTION_RECEIVE_TIMEOUT)
                                   .value_or(request.option(INTERNET_OPTION_DATA_RECEIVE_TIMEOUT)
                                                 .value_or(kDefaultReceiveTimeoutMs));
  const DWORD requestTimeout = request.option(WINPORT_INTERNET_OPTION_REQUEST_TIMEOUT).value_or(0);
  // From here the multi handle drives the transfer; nothing is sent before the first
  // curl_multi_perform.
  curl_multi_add_handle(curl.multi, easy);
  transfer.lastActivity = Clock::now();
  const Clock::time_point started = transfer.lastActivity;
  // Each pass lets curl make progress, stops on completion, cancellation or either time-out, and
  // otherwise waits at most one poll interval.
  for (;;) {
    int running = 0;
    if (curl_multi_perform(curl.multi, &running) != CURLM_OK) return ERROR_INTERNET_CONNECTION_ABORTED;
    // No transfer running means curl finished, with success or failure; the result is read from
    // the message queue below.
    if (running == 0) break;
    // Both the handle and the options were read at the start, so a later InternetSetOptionW does
    // not affect this transfer, but a close does.
    if (request.closedInChain()) return ERROR_INTERNET_OPERATION_CANCELLED;
    if (receiveTimeout != 0 && Clock::now() - transfer.lastActivity > std::chrono::milliseconds(receiveTimeout)) {
      return ERROR_INTERNET_TIMEOUT;
    }
    if (requestTimeout != 0 && Clock::now() - started > std::chrono::milliseconds(requestTimeout)) {
      return ERROR_INTERNET_TIMEOUT;
    }
    long wanted = -1;
    curl_multi_timeout(curl.multi, &wanted);  // curl may need a call sooner than any socket event
    // curl asking for 5 ms gives a 5 ms wait; -1 (no deadline) or 100 gives 20; 0 skips the wait
    // so curl is called again at once.
    const int wait = wanted >= 0 && wanted < kPollIntervalMs ? static_cast<int>(wanted) : kPollIntervalMs;
    if (wait > 0) curl_multi_poll(curl.multi, nullptr, 0, wait, nullptr);
  }
  int remaining = 0;
  CURLcode result = CURLE_OK;
  // Reads every queued message; with one easy handle the DONE message carries the transfer's
  // result.
  while (CURLMsg* message = curl_multi_info_read(curl.multi, &remaining)) {
    if (message->msg == CURLMSG_DONE) result = message->data.result;
  }
  // Checked before the curl result, which in this case is the write error from OnBody.
  if (transfer.tooLarge) return ERROR_NOT_ENOUGH_MEMORY;
  if (result != CURLE_OK) return ErrorFromCurl(result);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer.response.status);
  out = std::move(transfer.response);
  return ERROR_SUCCESS;
}

// The name must be given in lower case; the first header that matches wins.
std::optional<std::string> ResponseHeader(const Response& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (Lower(key) == name) return value;
  }
  return std::nullopt;
}

// Fills one component as InternetCrackUrlW does.
bool SetComponent(const char16_t* start, std::size_t length, LPWSTR& pointer, DWORD& capacity) {
  // A zero length with a null pointer means the caller does not want this component; it is left as
  // is and counts as fitting.
  if (capacity == 0 && pointer == nullptr) return true;
  if (pointer == nullptr) {
    pointer = const_cast<LPWSTR>(start);
    capacity = static_cast<DWORD>(length);
    return true;
  }
  // The buffer needs room for the terminator: host "srv" with capacity 3 sets capacity to 4 and
  // fails; with capacity 8 it is copied and capacity becomes 3.
  if (length + 1 > capacity) {
    capacity = static_cast<DWORD>(length + 1);
    return false;
  }
  std::memcpy(pointer, start, length * sizeof(char16_t));
  pointer[length] = 0;
  capacity = static_cast<DWORD>(length);
  return true;
}

}  // namespace

// The access type, proxy arguments and flags are ignored; every session connects directly.
HINTERNET InternetOpenW(LPCWSTR agent, DWORD /*accessType*/, LPCWSTR /*proxy*/, LPCWSTR /*proxyBypass*/,
                        DWORD /*flags*/) {
  EnsureCurl();
  auto session = std::make_shared<InternetHandle>(Kind::Session, nullptr);
  session->agent = Narrow(agent);
  SetLastError(ERROR_SUCCESS);
  return Handles().add(std::move(session));
}

BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength) {
  std::shared_ptr<InternetHandle> found = Handles().find(handle);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Only a DWORD is read, so any bytes past the first four are ignored; a later call with the same
  // option id replaces the earlier value.
  if (buffer == nullptr || bufferLength < sizeof(DWORD)) {
    SetLastError(ERROR_INTERNET_INVALID_OPTION);
    return FALSE;
  }
  DWORD value;
  std::memcpy(&value, buffer, sizeof value);
  std::lock_guard<std::mutex> lock(found->mutex);
  found->options[option] = value;
  return TRUE;
}

BOOL InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD /*flags*/, URL_COMPONENTSW* components) {
  if (url == nullptr || components == nullptr || components->dwStructSize < sizeof(URL_COMPONENTSW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A length of 0 means the URL is measured up to its terminating zero.
  const std::u16string_view text(url, urlLength == 0 ? winport::WideLength(url) : urlLength);
  const auto schemeEnd = text.find(u"://");
  if (schemeEnd == std::u16string_view::npos) {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return FALSE;
  }
  std::u16string scheme(text.substr(0, schemeEnd));
  // Only this copy is lowered for the comparison; lpszScheme below points into the URL with its
  // case as given.
  for (char16_t& c : scheme) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  // Other schemes are still split up, with nScheme unknown and the port left as 0 unless the URL
  // gives one.
  int schemeCode = INTERNET_SCHEME_UNKNOWN;
  INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER;
  if (scheme == u"http") {
    schemeCode = INTERNET_SCHEME_HTTP;
    port = INTERNET_DEFAULT_HTTP_PORT;
  } else if (scheme == u"https") {
    schemeCode = INTERNET_SCHEME_HTTPS;
    port = INTERNET_DEFAULT_HTTPS_PORT;
  }
  const std::size_t authorityStart = schemeEnd + 3;
  std::size_t authorityEnd = text.find_first_of(u"/?", authorityStart);
  if (authorityEnd == std::u16string_view::npos) authorityEnd = text.size();
  std::u16string_view authority = text.substr(authorityStart, authorityEnd - authorityStart);
  std::u16string_view user;
  std::u16string_view password;
  // The last '@' ends the credentials, and the user is the text before their first colon:
  // "u:p:q@h" gives user "u", password "p:q", host "h".
  const auto at = authority.rfind(u'@');
  if (at != std::u16string_view::npos) {
    const std::u16string_view credentials = authority.substr(0, at);
    const auto colon = credentials.find(u':');
    user = credentials.substr(0, colon);
    if (colon != std::u16string_view::npos) password = credentials.substr(colon + 1);
    authority = authority.substr(at + 1);
  }
  std::u16string_view host = authority;
  const auto portColon = authority.rfind(u':');
  if (portColon != std::u16string_view::npos) {
    host = authority.substr(0, portColon);
    const std::u16string_view digits = authority.substr(portColon + 1);
    unsigned long value = 0;
    // One to five digits, then at most 65535: "h:" and "h:65536" both fail with
    // ERROR_INTERNET_INVALID_URL.
    if (digits.empty() || digits.size() > 5) {
      SetLastError(ERROR_INTERNET_INVALID_URL);
      return FALSE;
    }
    for (char16_t c : digits) {
      if (c < u'0' || c > u'9') {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
      }
      value = value * 10 + static_cast<unsigned long>(c - u'0');
    }
    if (value > 65535) {
      SetLastError(ERROR_INTERNET_INVALID_URL);
      return FALSE;
    }
    port = static_cast<INTERNET_PORT>(value);
  }
  if (host.empty()) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return FALSE;
  }
  std::u16string_view path = text.substr(authorityEnd);
  std::u16string_view extra;
  const bool wantExtra = components->dwExtraInfoLength != 0 || components->lpszExtraInfo != nullptr;
  if (wantExtra) {
    const auto mark = path.find_first_of(u"?#");
    if (mark != std::u16string_view::npos) {
      extra = path.substr(mark);
      path = path.substr(0, mark);
    }
  }
  // Scheme and port are filled in even when a component buffer then turns out too small.
  components->nScheme = schemeCode;
  components->nPort = port;
  // Each call comes before "&& fits" so it always runs, and every component whose buffer is too
  // small reports its needed size in the same call.
  bool fits = SetComponent(text.data(), scheme.size(), components->lpszScheme, components->dwSchemeLength);
  fits = SetComponent(host.data(), host.size(), components->lpszHostName, components->dwHostNameLength) && fits;
  // An absent user or password still gets a non-null pointer into the URL, with length 0.
  fits = SetComponent(user.data() ? user.data() : text.data(), user.size(), components->lpszUserName,
                      components->dwUserNameLength) && fits;
  fits = SetComponent(password.data() ? password.data() : text.data(), password.size(), components->lpszPassword,
                      components->dwPasswordLength) && fits;
  fits = SetComponent(path.data(), path.size(), components->lpszUrlPath, components->dwUrlPathLength) && fits;
  fits = SetComponent(extra.data() ? extra.data() : text.data() + text.size(), extra.size(),
                      components->lpszExtraInfo, components->dwExtraInfoLength) && fits;
  if (!fits) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}

HINTERNET InternetConnectW(HINTERNET internet, LPCWSTR serverName, INTERNET_PORT port, LPCWSTR /*userName*/,
                           LPCWSTR /*password*/, DWORD service, DWORD /*flags*/, DWORD_PTR /*context*/) {
  std::shared_ptr<InternetHandle> session = FindHandle(internet, Kind::Session);
  if (!session) return nullptr;
  // Only the HTTP service is accepted, and the server name must not be empty.
  if (service != INTERNET_SERVICE_HTTP || serverName == nullptr || serverName[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto connection = std::make_shared<InternetHandle>(Kind::Connection, session);
  connection->host = Narrow(serverName);
  // Port 0 becomes 80.
  connection->port = port == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_HTTP_PORT : port;
  return Handles().add(std::move(connection));
}

HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
                           LPCWSTR /*referrer*/, LPCWSTR* acceptTypes, DWORD flags, DWORD_PTR /*context*/) {
  std::shared_ptr<InternetHandle> parent = FindHandle(connection, Kind::Connection);
  if (!parent) return nullptr;
  auto request = std::make_shared<InternetHandle>(Kind::Request, parent);
  request->verb = verb && verb[0] ? Narrow(verb) : "GET";
  request->object = objectName && objectName[0] ? Narrow(objectName) : "/";
  // An object name without a leading slash gets one: "index" becomes "/index".
  if (request->object[0] != '/') request->object.insert(0, "/");
  request->version = version && version[0] ? Narrow(version) : "HTTP/1.1";
  // The accept types are a null-terminated array; a null array adds none.
  for (LPCWSTR* type = acceptTypes; type != nullptr && *type != nullptr; ++type) {
    request->acceptTypes.push_back(Narrow(*type));
  }
  // Of the flags, only INTERNET_FLAG_SECURE is read, when Perform picks the URL scheme.
  request->flags = flags;
  return Handles().add(std::move(request));
}

BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional,
                      DWORD optionalLength) {
  std::shared_ptr<InternetHandle> found = FindHandle(request, Kind::Request);
  if (!found) return FALSE;
  if (found->closedInChain()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::string extraHeaders;
  if (headers != nullptr) {
    // A length of (DWORD)-1 means the headers are measured up to their terminating zero.
    const std::size_t length = headersLength == static_cast<DWORD>(-1) ? winport::WideLength(headers) : headersLength;
    extraHeaders = winport::Utf16ToUtf8(std::u16string_view(headers, length));
  }
  Response response;
  // Perform runs without holding the handle's mutex, so other threads can set options, query or
  // close the handle meanwhile.
  const DWORD error = Perform(*found, extraHeaders, optional, optionalLength, response);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(found->mutex);
  // A second send replaces the stored response, so reading starts again at offset 0.
  found->response = std::make_unique<Response>(std::move(response));
  return TRUE;
}

// Only the status code, content length and content type are known; any other level fails with
// ERROR_HTTP_HEADER_NOT_FOUND.
BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer, DWORD* bufferLength, DWORD* /*index*/) {
  std::shared_ptr<InternetHandle> found = FindHandle(request, Kind::Request);
  if (!found) return FALSE;
  if (bufferLength == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string value;
  {
    std::lock_guard<std::mutex> lock(found->mutex);
    if (!found->response) {
      SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
      return FALSE;
    }
    const Response& response = *found->response;
    // Takes the number flag off to leave the plain level for the comparisons below.
    const DWORD level = infoLevel & ~HTTP_QUERY_FLAG_NUMBER;
    std::optional<std::string> header;
    if (level == HTTP_QUERY_STATUS_CODE) {
      header = std::to_string(response.status);
    } else if (level == HTTP_QUERY_CONTENT_LENGTH) {
      header = ResponseHeader(response, "content-length");
    } else if (level == HTTP_QUERY_CONTENT_TYPE) {
      header = ResponseHeader(response, "content-type");
    }
    if (!header) {
      SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
      return FALSE;
    }
    value = *header;
  }
  if (infoLevel & HTTP_QUERY_FLAG_NUMBER) {
    if (buffer == nullptr || *bufferLength < sizeof(DWORD)) {
      *bufferLength = sizeof(DWORD);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    // The text is parsed as decimal: "1234" gives 1234, and text that does not start with a digit
    // gives 0.
    const DWORD number = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    std::memcpy(buffer, &number, sizeof number);
    *bufferLength = sizeof(DWORD);
    return TRUE;
  }
  const std::u16string wide = winport::Utf8ToUtf16(value);
  // The needed size counts the terminator, but a success reports the length without it:
  // "text/html" needs 20 bytes and returns 18.
  const DWORD needed = static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t));
  if (buffer == nullptr || *bufferLength < needed) {
    *bufferLength = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, wide.c_str(), needed);
  *bufferLength = needed - sizeof(char16_t);
  return TRUE;
}

BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead) {
  std::shared_ptr<InternetHandle> found = FindHandle(file, Kind::Request);
  if (!found) return FALSE;
  // A null buffer is allowed only when nothing is to be read.
  if (bytesRead == nullptr || (buffer == nullptr && bytesToRead != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(found->mutex);
  if (!found->response) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  Response& response = *found->response;
  // Reads are served from the stored body: a 10-byte body read 4 bytes at a time returns 4, 4, 2,
  // then 0 bytes with TRUE, which marks the end.
  const std::size_t available = response.body.size() - response.readOffset;
  const std::size_t count = std::min<std::size_t>(available, bytesToRead);
  if (count != 0) std::memcpy(buffer, response.body.data() + response.readOffset, count);
  response.readOffset += count;
  *bytesRead = static_cast<DWORD>(count);
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  std::shared_ptr<InternetHandle> removed = Handles().remove(handle);
  if (!removed) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // After removal the id is invalid for later calls; the flag tells a Perform running on this
  // handle or on a descendant to return ERROR_INTERNET_OPERATION_CANCELLED within a poll interval,
  // and the object is freed once its last shared_ptr goes.
  removed->closed = true;
  return TRUE;
}
