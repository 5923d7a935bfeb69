#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct HttpResponse {
  long status = 0;  // 0 when no answer came (refused, unreachable, timed out, aborted)
  std::string body;
  std::string error;       // why no answer came
  std::string retryAfter;  // the answer's Retry-After header as sent, empty without one
};

// Posts JSON to a URL and waits for the answer. Used from a worker thread only.
class HttpTransport {
 public:
  using AbortCheck = std::function<bool()>;
  // The longest a request in flight goes without asking its AbortCheck.
  static constexpr std::chrono::milliseconds kAbortCheckInterval{50};

  virtual ~HttpTransport() = default;
  // `shouldAbort`, when set, is asked on the calling thread at least every kAbortCheckInterval
  // while the request runs, so the caller can do its own work meanwhile; true ends the request
  // with no answer.
  virtual HttpResponse PostJson(const std::string& url, const std::string& body,
                                std::chrono::milliseconds timeout,
                                const AbortCheck& shouldAbort = {}) = 0;
};

// The libcurl transport; at most the first 64 KiB of an answer are kept.
std::unique_ptr<HttpTransport> MakeCurlTransport();
// The build's transport: libcurl on the desktop, the browser's own request in the browser build.
std::unique_ptr<HttpTransport> MakeHttpTransport();

}  // namespace platform
