/*
 * Runs one HTTP exchange at a time over WinInet. Open creates the session and applies the stored
 * time-out. Request parses the URL, connects, opens and sends a request, and readResponse then
 * checks the status, reports the headers and streams the body to the callback in chunks;
 * OnFinished closes every Request. The session, connection and request handles live in Settings
 * and are swapped under m_handleMutex, so Abort on another thread reads a whole session handle.
 * Open must come before Request, while a time-out set earlier is kept and applied when Open runs.
 */
#include "CWinInetHttpBase.h"

#include <vector>

#include "StatpostLog.h"
#include "base/LastError.h"
#include "base/ScopedHandle.h"
#include "kernel/TextConversion.h"

namespace vp::tally {

namespace {

// Time-outs that one value sets, in the order they are set: connect, data receive, data send, and
// three more the session keeps for the connection, then receive and send; last the bound of the
// whole request, without which a server that sends a byte now and then holds a request for ever.
constexpr DWORD kTimeOutOptions[] = {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT,
                                     INTERNET_OPTION_DATA_SEND_TIMEOUT, 63, 128, INTERNET_OPTION_RECEIVE_TIMEOUT,
                                     INTERNET_OPTION_SEND_TIMEOUT, WINPORT_INTERNET_OPTION_REQUEST_TIMEOUT};
// Host name length in characters; the buffer holds one more for the terminator.
constexpr std::size_t kMaxHostName = 255;

// For example a length of 5000 gives 1024-byte reads, 20000 gives 8192 and a megabyte gives 16384;
// an unknown length, passed as 0, gives 1024.
DWORD ChunkSize(DWORD contentLength) {
  if (contentLength <= 8192) return 1024;
  if (contentLength <= 65536) return 8192;
  return 16384;
}

}  // namespace

using InternetHandle = winport::BasicScopedHandle<InternetCloseHandle>;

struct CWinInetHttpBase::Settings {
  InternetHandle internet;
  InternetHandle connection;
  InternetHandle request;
  // Handed to every callback and to HttpOpenRequestW as the request's context value.
  int context { 0 };
  IWinInetHttpCallback* callback { nullptr };
  // Passed unchanged to HttpOpenRequestW for each request.
  DWORD requestFlags { 0 };
  bool secure { false };
  // Kept so that Open can apply it to a new session.
  DWORD timeOutMs { 0 };
};

CWinInetHttpBase::CWinInetHttpBase() : m_settings(std::make_unique<Settings>()) {}

CWinInetHttpBase::~CWinInetHttpBase() { Close(); }

void CWinInetHttpBase::SetCallback(IWinInetHttpCallback* callback) { m_settings->callback = callback; }

void CWinInetHttpBase::SetContext(int context) { m_settings->context = context; }

void CWinInetHttpBase::SetCacheFlags(bool useCache) {
  if (useCache) {
    // INTERNET_FLAG_RELOAD is in both kNoCacheFlags and kSecureFlags, so turning the cache on also
    // clears the reload bit that SetSecure set.
    m_settings->requestFlags &= ~kNoCacheFlags;
  } else {
    m_settings->requestFlags |= kNoCacheFlags;
  }
}

void CWinInetHttpBase::SetSecure(bool secure) {
  m_settings->secure = secure;
  if (secure) m_settings->requestFlags |= kSecureFlags;
}

DWORD CWinInetHttpBase::requestFlags() const { return m_settings->requestFlags; }

void CWinInetHttpBase::SetTimeOut(DWORD milliseconds) {
  // Stored before the session check, so a value set before Open still takes effect when Open calls
  // this again.
  m_settings->timeOutMs = milliseconds;
  std::lock_guard<std::mutex> lock(m_handleMutex);
  if (!m_settings->internet) return;
  // The same milliseconds go to every option; the result of each call is not checked.
  for (DWORD option : kTimeOutOptions) {
    InternetSetOptionW(m_settings->internet.get(), option, &milliseconds, sizeof milliseconds);
  }
}

bool CWinInetHttpBase::Open() {
  // A direct connection with no proxy and an empty agent name.
  HINTERNET internet = InternetOpenW(u"", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  if (internet == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(m_handleMutex);
    m_settings->internet.reset(internet);
  }
  // Called after the lock block ends, since SetTimeOut takes the same mutex and std::mutex cannot
  // be locked twice by one thread.
  SetTimeOut(m_settings->timeOutMs);
  return true;
}

void CWinInetHttpBase::closeRequestHandles() {
  std::lock_guard<std::mutex> lock(m_handleMutex);
  m_settings->request.reset();
  m_settings->connection.reset();
}

void CWinInetHttpBase::Close() {
  // Request and connection handles go before the session they were opened on; closeRequestHandles
  // releases the lock on return, so it is taken again for the session.
  closeRequestHandles();
  std::lock_guard<std::mutex> lock(m_handleMutex);
  m_settings->internet.reset();
}

void CWinInetHttpBase::Abort() {
  std::lock_guard<std::mutex> lock(m_handleMutex);
  // Closing the session cancels whatever runs on it; the owner closes the id again later, which
  // does nothing, since a closed id is never handed out again.
  if (m_settings->internet) InternetCloseHandle(m_settings->internet.get());
}

bool CWinInetHttpBase::Request(const char16_t* url, const char16_t* headers, const BYTE* body, DWORD bodyLength,
                               bool post) {
  // A null URL counts as empty: no exchange runs, but the callback is still told of the failure.
  const std::u16string address(url != nullptr ? url : u"");
  const bool result = !address.empty() && exchange(address, headers, body, bodyLength, post);
  // Told however the request ended, a failure to connect included.
  if (m_settings->callback) m_settings->callback->OnFinished(result, address.c_str(), m_settings->context);
  return result;
}

bool CWinInetHttpBase::exchange(const std::u16string& address, const char16_t* headers, const BYTE* body,
                                DWORD bodyLength, bool post) {
  std::vector<char16_t> host(kMaxHostName + 1);
  // As long as the whole URL plus a terminator, so any path InternetCrackUrlW copies out fits.
  std::vector<char16_t> path(address.size() + 1);  // as long as the URL needs
  URL_COMPONENTSW parts {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host.data();
  parts.dwHostNameLength = static_cast<DWORD>(host.size());
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = static_cast<DWORD>(path.size());
  // The component lengths are given in characters; the call fills the host and path buffers.
  if (!InternetCrackUrlW(address.c_str(), 0, 0, &parts)) {
    StatpostLog("cannot read the URL (%u)", GetLastError());
    return false;
  }
  // Handles left from an earlier request are closed before the new connection is made.
  closeRequestHandles();
  HINTERNET internet;
  {
    std::lock_guard<std::mutex> lock(m_handleMutex);
    // Copied under the lock and used after it is released.
    internet = m_settings->internet.get();
  }
  // A secure client always uses port 443; otherwise the port comes from the URL.
  const INTERNET_PORT port = m_settings->secure ? INTERNET_DEFAULT_HTTPS_PORT : parts.nPort;
  HINTERNET connection =
      InternetConnectW(internet, host.data(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (connection == nullptr) {
    StatpostLog("cannot connect (%u)", GetLastError());
    return false;
  }
  // A body makes the request a POST even when post is false.
  const bool usePost = body != nullptr || post;
  const char16_t* verb = usePost ? u"POST" : u"GET";
  const char16_t* version = usePost || m_settings->secure ? u"HTTP/1.1" : u"HTTP/1.0";
  LPCWSTR acceptTypes[] = {u"*/*", nullptr};
  const char16_t* object = path[0] != 0 ? path.data() : u"/";
  HINTERNET request = HttpOpenRequestW(connection, verb, object, version, nullptr, acceptTypes,
                                       m_settings->requestFlags, static_cast<DWORD_PTR>(m_settings->context));
  {
    std::lock_guard<std::mutex> lock(m_handleMutex);
    // Both are stored even when the request failed to open, so the connection is closed by the
    // next closeRequestHandles or Close.
    m_settings->connection.reset(connection);
    m_settings->request.reset(request);
  }
  if (request == nullptr) {
    StatpostLog("cannot open a request (%u)", GetLastError());
    return false;
  }
  // A length of -1 tells WinInet that the headers end at their null; without a body its length is
  // ignored.
  const BOOL sent = HttpSendRequestW(request, headers, headers ? static_cast<DWORD>(-1) : 0,
                                     const_cast<BYTE*>(body), body ? bodyLength : 0);
  if (!sent) {
    StatpostLog("request failed (%u)", GetLastError());
    return false;
  }
  return readResponse();
}

bool CWinInetHttpBase::readResponse() {
  HINTERNET request = m_settings->request.get();
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) return false;
  // Only 200 and 206 count as success; a 204 or a 304 makes the request fail.
  if (status != 200 && status != 206) {
    StatpostLog("server answered %u", status);
    return false;
  }
  DWORD contentLength = 0;
  size = sizeof contentLength;
  // A missing or unreadable length becomes 0, which the callback then sees.
  if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &contentLength, &size, nullptr)) {
    contentLength = 0;
  }
  std::u16string contentType;
  DWORD typeBytes = 0;
  // The first call has no buffer and fails, setting typeBytes to the size needed; the buffer gets
  // one more character so the text ends in a null.
  if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_TYPE, nullptr, &typeBytes, nullptr) && typeBytes != 0) {
    std::vector<char16_t> buffer(typeBytes / sizeof(char16_t) + 1);
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
    if (HttpQueryInfoW(request, HTTP_QUERY_CONTENT_TYPE, buffer.data(), &bytes, nullptr)) contentType = buffer.data();
  }
  IWinInetHttpCallback* callback = m_settings->callback;
  // A false answer ends the request before any of the body is read, and Request returns false.
  if (callback && !callback->OnHeadersReceived(contentLength, status, contentType.c_str(), m_settings->context)) {
    return false;
  }
  std::vector<BYTE> chunk(ChunkSize(contentLength));
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request, chunk.data(), static_cast<DWORD>(chunk.size()), &read)) return false;
    // A successful read of zero bytes marks the end of the body.
    if (read == 0) return true;
    // A false answer stops reading and makes the request fail.
    if (callback && !callback->OnDataReceived(chunk.data(), read, m_settings->context)) return false;
  }
}

}  // namespace vp::tally
