#pragma once
// One HTTP exchange through WinInet: open a session, make one request, read the whole answer, close.
// Used by one thread at a time; Abort may come from any thread and makes a running request fail.

#include <memory>
#include <mutex>
#include <string>

#include "base/WinTypes.h"
#include "inet/WinInet.h"

namespace vp::tally {

class IWinInetHttpCallback {
 public:
  // Whether to read the body.
  virtual bool OnHeadersReceived(DWORD contentLength, DWORD statusCode, const char16_t* contentType, int context) = 0;
  // Whether to go on reading.
  virtual bool OnDataReceived(const BYTE* data, DWORD count, int context) = 0;
  virtual void OnFinished(bool result, const char16_t* url, int context) = 0;

 protected:
  ~IWinInetHttpCallback() = default;
};

class CWinInetHttpBase {
 public:
  // Request flags that SetCacheFlags and SetSecure change.
  static constexpr DWORD kNoCacheFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
  static constexpr DWORD kSecureFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE | INTERNET_FLAG_KEEP_CONNECTION |
                                        INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH |
                                        INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP | INTERNET_FLAG_NO_UI;

  CWinInetHttpBase();
  // The slot order below is the class's interface.
  virtual ~CWinInetHttpBase();
  virtual void SetCallback(IWinInetHttpCallback* callback);
  virtual void SetContext(int context);
  virtual void SetCacheFlags(bool useCache);
  virtual bool Open();
  virtual void Close();
  // True when the server answered 200 or 206 and the whole answer was read. A callback is told the
  // result and the URL however the request ends.
  virtual bool Request(const char16_t* url, const char16_t* headers, const BYTE* body, DWORD bodyLength, bool post);
  virtual void SetSecure(bool secure);
  virtual void SetTimeOut(DWORD milliseconds);

  void Abort();
  DWORD requestFlags() const;

 private:
  struct Settings;
  void closeRequestHandles();
  bool exchange(const std::u16string& address, const char16_t* headers, const BYTE* body, DWORD bodyLength,
                bool post);
  bool readResponse();

  std::unique_ptr<Settings> m_settings;
  mutable std::mutex m_handleMutex;  // the handles, which Abort reads from another thread
};

}  // namespace vp::tally
