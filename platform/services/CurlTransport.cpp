/*
 * Sends JSON bodies with libcurl, one blocking request at a time, and returns either a status with
 * the answer's text or an error text. One easy handle is kept per transport and reset before each
 * request, so an instance must not be used by two threads at once. During the transfer libcurl
 * calls back into Collect for the answer and into Progress for the abort check.
 */
#include <curl/curl.h>

#include <mutex>

#include "platform/services/HttpTransport.h"

namespace platform {
namespace {

constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  const std::size_t n = size * count;
  // With 60,000 bytes held and 10,000 arriving, 5,536 are kept.
  const std::size_t room = kMaxAnswerBytes - std::min(out->size(), kMaxAnswerBytes);
  out->append(data, std::min(n, room));
  // Reports the full size even when bytes were cut off; a smaller number would make libcurl fail
  // the transfer.
  return n;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return (*static_cast<const HttpTransport::AbortCheck*>(user))() ? 1 : 0;
}

class CurlTransport final : public HttpTransport {
 public:
  CurlTransport() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
  }
  ~CurlTransport() override {
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
  }
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  HttpResponse PostJson(const std::string& url, const std::string& body,
                        std::chrono::milliseconds timeout, const AbortCheck& shouldAbort) override {
    HttpResponse response;
    if (curl_ == nullptr) {
      response.error = "no HTTP client";
      return response;
    }
    // Clears the last request's options, whose pointers to its body, response and abort check are
    // stale by now, but keeps open connections for reuse.
    curl_easy_reset(curl_);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Accept: */*");
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    // libcurl does not copy the body, so it must outlive the perform call. The explicit size lets
    // it contain zero bytes.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min<long long>(timeout.count(), 5000)));
    // Keeps libcurl from using signals for timeouts, which do not suit a process with several
    // threads.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &response.body);
    if (shouldAbort) {
      curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &Progress);
      curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, &shouldAbort);
    }
    const CURLcode code = curl_easy_perform(curl_);
    curl_slist_free_all(headers);
    // Leaves before the status is read, so a transfer cut off halfway does not pass for an answer.
    // HTTP errors such as 429 do not come here; they are completed transfers.
    if (code != CURLE_OK) {
      response.error = curl_easy_strerror(code);
      return response;
    }
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
  }

 private:
  CURL* curl_ = nullptr;
};

}  // namespace

std::unique_ptr<HttpTransport> MakeCurlTransport() {
  return std::make_unique<CurlTransport>();
}

}  // namespace platform
