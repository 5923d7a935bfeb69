#include <curl/curl.h>

#include <mutex>

#include "platform/services/HttpTransport.h"

namespace platform {
namespace {

constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
// How long one wait on the sockets lasts when nobody needs to be asked in between; curl's own
// timers (the request's timeout) end a wait sooner.
constexpr int kIdleWaitMs = 1000;

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  const std::size_t n = size * count;
  const std::size_t room = kMaxAnswerBytes - std::min(out->size(), kMaxAnswerBytes);
  out->append(data, std::min(n, room));
  return n;
}

// Runs on curl's multi interface so that the wait between socket events is ours to bound: the
// easy interface's progress hook only comes about once a second while a server is silent.
class CurlTransport final : public HttpTransport {
 public:
  CurlTransport() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
    multi_ = curl_multi_init();
  }
  ~CurlTransport() override {
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
  }
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  HttpResponse PostJson(const std::string& url, const std::string& body,
                        std::chrono::milliseconds timeout, const AbortCheck& shouldAbort) override {
    HttpResponse response;
    if (curl_ == nullptr || multi_ == nullptr) {
      response.error = "no HTTP client";
      return response;
    }
    curl_easy_reset(curl_);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Accept: */*");
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min<long long>(timeout.count(), 5000)));
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &response.body);
    const CURLcode code = Perform(shouldAbort, response.error);
    curl_slist_free_all(headers);
    if (!response.error.empty()) return response;
    if (code != CURLE_OK) {
      response.error = curl_easy_strerror(code);
      return response;
    }
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &response.status);
    curl_header* retryAfter = nullptr;
    if (curl_easy_header(curl_, "Retry-After", 0, CURLH_HEADER, -1, &retryAfter) == CURLHE_OK)
      response.retryAfter = retryAfter->value;
    return response;
  }

 private:
  // Drives the transfer to its end, asking `shouldAbort` between waits of at most
  // kAbortCheckInterval. Sets `error` when it ends without a result of curl's.
  CURLcode Perform(const AbortCheck& shouldAbort, std::string& error) {
    if (const CURLMcode added = curl_multi_add_handle(multi_, curl_); added != CURLM_OK) {
      error = curl_multi_strerror(added);
      return CURLE_FAILED_INIT;
    }
    const int waitMs = shouldAbort ? static_cast<int>(kAbortCheckInterval.count()) : kIdleWaitMs;
    CURLcode result = CURLE_OK;
    while (true) {
      int running = 0;
      if (const CURLMcode mc = curl_multi_perform(multi_, &running); mc != CURLM_OK) {
        error = curl_multi_strerror(mc);
        break;
      }
      bool done = running == 0;
      int left = 0;
      while (const CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl_) {
          result = message->data.result;
          done = true;
        }
      }
      if (done) break;
      if (shouldAbort && shouldAbort()) {
        error = "aborted";
        break;
      }
      if (const CURLMcode mc = curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
          mc != CURLM_OK) {
        error = curl_multi_strerror(mc);
        break;
      }
    }
    curl_multi_remove_handle(multi_, curl_);
    return result;
  }

  CURL* curl_ = nullptr;
  CURLM* multi_ = nullptr;
};

}  // namespace

std::unique_ptr<HttpTransport> MakeCurlTransport() {
  return std::make_unique<CurlTransport>();
}

std::unique_ptr<HttpTransport> MakeHttpTransport() {
  return MakeCurlTransport();
}

}  // namespace platform
