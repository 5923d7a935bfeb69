#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

struct HttpResponse {
  long status = 0;  // 0 when no answer came (refused, unreachable, timed out, aborted)
  std::string body;
  std::string error;       // why no answer came
  std::string retryAfter;  // the answer's Retry-After header as sent, empty without one
};

// Posts JSON to a URL, one request at a time, without blocking: Start, then Poll until it gives
// the answer. The analytics worker drives it from its thread on the desktop and from the main
// loop's frames in the browser build; the owner of a thread may also Wait for progress.
class HttpTransport {
 public:
  using AbortCheck = std::function<bool()>;
  // The longest a blocking post goes without asking its AbortCheck.
  static constexpr std::chrono::milliseconds kAbortCheckInterval{50};

  virtual ~HttpTransport() = default;
  // Starts posting `body`; a request still in flight is aborted first.
  virtual void Start(const std::string& url, std::string body,
                     std::chrono::milliseconds timeout) = 0;
  // The answer once the request has ended (then no request is in flight), nullopt while it runs
  // or when none was started. Never blocks.
  virtual std::optional<HttpResponse> Poll() = 0;
  // Ends the request in flight, if any, with no answer.
  virtual void Abort() = 0;
  // Blocks for at most `most`, returning early when the request in flight may have moved on.
  // Only for a caller that owns a thread: the browser build returns at once.
  virtual void Wait(std::chrono::milliseconds most) = 0;

  // Start, then Wait and Poll until the answer, on a caller's own thread. `shouldAbort`, when
  // set, is asked at least every kAbortCheckInterval while the request runs, so the caller can
  // do its own work meanwhile; true ends the request with the error "aborted".
  HttpResponse PostJson(const std::string& url, const std::string& body,
                        std::chrono::milliseconds timeout, const AbortCheck& shouldAbort = {});
};

// The libcurl transport; at most the first 64 KiB of an answer are kept.
std::unique_ptr<HttpTransport> MakeCurlTransport();
// The build's transport: libcurl on the desktop, the browser's fetch in the browser build.
std::unique_ptr<HttpTransport> MakeHttpTransport();

}  // namespace platform
