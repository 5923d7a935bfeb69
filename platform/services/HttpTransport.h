#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct HttpResponse {
  long status = 0;  // 0 when no answer came (refused, unreachable, timed out)
  std::string body;
  std::string error;  // why no answer came
};

// Posts JSON to a URL and waits for the answer. Used from a worker thread only.
class HttpTransport {
 public:
  using AbortCheck = std::function<bool()>;
  virtual ~HttpTransport() = default;
  // `shouldAbort`, when set, is asked while the request runs; true ends it with no answer.
  virtual HttpResponse PostJson(const std::string& url, const std::string& body,
                                std::chrono::milliseconds timeout,
                                const AbortCheck& shouldAbort = {}) = 0;
};

// The libcurl transport; at most the first 64 KiB of an answer are kept.
std::unique_ptr<HttpTransport> MakeCurlTransport();

}  // namespace platform
