#include "platform/services/HttpTransport.h"

namespace platform {
namespace {

// How long one wait lasts when nobody needs to be asked in between; the request's own timeout
// ends it sooner.
constexpr std::chrono::milliseconds kIdleWait{1000};

}  // namespace

HttpResponse HttpTransport::PostJson(const std::string& url, const std::string& body,
                                     std::chrono::milliseconds timeout,
                                     const AbortCheck& shouldAbort) {
  Start(url, body, timeout);
  while (true) {
    if (auto response = Poll()) return std::move(*response);
    if (shouldAbort && shouldAbort()) {
      Abort();
      HttpResponse aborted;
      aborted.error = "aborted";
      return aborted;
    }
    Wait(shouldAbort ? kAbortCheckInterval : kIdleWait);
  }
}

}  // namespace platform
