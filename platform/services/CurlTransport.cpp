/*
 * Carries one HTTP POST at a time over libcurl without blocking the caller. Start sets up the easy
 * handle and puts it on the multi handle, repeated Poll calls drive it, and the answer is handed
 * out once. Errors from setup, transfer or waiting are stored in the response and come out through
 * the next Poll. A new Start or an Abort drops whatever was in flight.
 */
#include <curl/curl.h>

#include <mutex>

#include "platform/services/HttpTransport.h"

namespace platform {
namespace {

constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

// Keeps at most kMaxAnswerBytes of the answer but reports every byte as taken, because curl fails
// a transfer whose callback returns a smaller count. With 65,000 bytes held and 1,000 arriving,
// 536 are appended and 1,000 returned.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  const std::size_t n = size * count;
  const std::size_t room = kMaxAnswerBytes - std::min(out->size(), kMaxAnswerBytes);
  out->append(data, std::min(n, room));
  return n;
}

// Runs on curl's multi interface, which moves a transfer on without blocking (Poll) and waits
// on its sockets for as long as the caller says (Wait).
class CurlTransport final : public HttpTransport {
 public:
  CurlTransport() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
    multi_ = curl_multi_init();
  }
  ~CurlTransport() override {
    // The easy handle has to leave the multi handle before either is cleaned up.
    Abort();
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
  }
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  void Start(const std::string& url, std::string body, std::chrono::milliseconds timeout) override {
    Abort();
    response_ = HttpResponse{};
    started_ = true;
    if (curl_ == nullptr || multi_ == nullptr) {
      response_.error = "no HTTP client";
      return;
    }
    // curl reads the body and the headers while the transfer runs.
    body_ = std::move(body);
    // Clears the previous request's options, so it has to come before the ones set below.
    curl_easy_reset(curl_);
    headers_ = curl_slist_append(nullptr, "Content-Type: application/json");
    headers_ = curl_slist_append(headers_, "Accept: */*");
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body_.data());
    // With an explicit size curl doesn't measure the body by its first null byte.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // Connecting gets at most 5 seconds of the total: a timeout of 30,000 ms gives 5,000, one of
    // 3,000 gives 3,000.
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min<long long>(timeout.count(), 5000)));
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &response_.body);
    if (const CURLMcode added = curl_multi_add_handle(multi_, curl_); added != CURLM_OK) {
      response_.error = curl_multi_strerror(added);
      return;
    }
    running_ = true;
  }

  std::optional<HttpResponse> Poll() override {
    if (!started_) return std::nullopt;
    if (running_) {
      int running = 0;
      if (const CURLMcode mc = curl_multi_perform(multi_, &running); mc != CURLM_OK) {
        response_.error = curl_multi_strerror(mc);
        End();
      } else {
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi_, &left)) {
          if (message->msg == CURLMSG_DONE && message->easy_handle == curl_) {
            // Finish removes the handle, which invalidates message, so the result goes by value
            // and the loop ends here.
            Finish(message->data.result);
            break;
          }
        }
        // Without a completion message for an idle handle, Poll would otherwise keep returning
        // nothing.
        if (running_ && running == 0) Finish(CURLE_OK);
      }
      if (running_) return std::nullopt;
    }
    started_ = false;
    return std::move(response_);
  }

  void Abort() override {
    End();
    started_ = false;
  }

  // Moves no data itself; Poll must follow. On failure started_ stays set, so that Poll delivers
  // the error.
  void Wait(std::chrono::milliseconds most) override {
    if (!running_) return;
    if (const CURLMcode mc =
            curl_multi_poll(multi_, nullptr, 0, static_cast<int>(most.count()), nullptr);
        mc != CURLM_OK) {
      response_.error = curl_multi_strerror(mc);
      End();
    }
  }

 private:
  // An HTTP error such as 503 still arrives as CURLE_OK and shows only in the status. Status and
  // header are read before End, and the header value is copied because curl owns it.
  void Finish(CURLcode code) {
    if (code != CURLE_OK) {
      response_.error = curl_easy_strerror(code);
    } else {
      curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &response_.status);
      curl_header* retryAfter = nullptr;
      if (curl_easy_header(curl_, "Retry-After", 0, CURLH_HEADER, -1, &retryAfter) == CURLHE_OK)
        response_.retryAfter = retryAfter->value;
    }
    End();
  }

  // Takes the transfer off the multi handle; the answer read so far stays.
  void End() {
    // The headers may be freed only once the transfer no longer uses them. Repeated calls do
    // nothing more.
    if (running_) curl_multi_remove_handle(multi_, curl_);
    running_ = false;
    if (headers_ != nullptr) curl_slist_free_all(headers_);
    headers_ = nullptr;
  }

  CURL* curl_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string body_;
  HttpResponse response_;
  bool started_ = false;  // a request was started and its answer not yet taken
  bool running_ = false;  // the transfer is on the multi handle
};

}  // namespace

std::unique_ptr<HttpTransport> MakeCurlTransport() {
  return std::make_unique<CurlTransport>();
}

std::unique_ptr<HttpTransport> MakeHttpTransport() {
  return MakeCurlTransport();
}

}  // namespace platform
