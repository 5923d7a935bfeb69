#include <emscripten.h>

#include <cstdlib>

#include "platform/services/HttpTransport.h"

namespace platform {
namespace {

constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

// The browser's fetch, asynchronous: a request is a number; its outcome waits on the page's side
// until the next poll asks for it, so nothing of ours is written to from a callback and a request
// dropped meanwhile leaves nothing behind. Small bodies are sent with `keepalive`, so a batch
// posted as the page is being left still goes out.
// clang-format off
EM_JS(int, vantor_fetch_start, (const char* url, const char* body, int timeoutMs, int maxAnswer), {
  const requests = Module.vantorFetches || (Module.vantorFetches = { next: 1, open: new Map() });
  const id = requests.next++;
  const entry = { done: false, status: 0, body: "", error: "", retryAfter: "" };
  const controller = new AbortController();
  entry.controller = controller;
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  const text = UTF8ToString(body);
  requests.open.set(id, entry);
  fetch(UTF8ToString(url), {
    method: "POST", headers: { "Content-Type": "application/json" }, body: text,
    signal: controller.signal, keepalive: text.length < 60000, cache: "no-store",
  }).then(async (response) => {
    entry.retryAfter = response.headers.get("Retry-After") || "";
    // Cut here, so an answer of any size never reaches the module's memory whole.
    entry.body = (await response.text()).slice(0, maxAnswer);
    entry.status = response.status;
  }).catch((e) => {
    entry.status = 0;
    entry.error = String(e && e.message ? e.message : e) || "no answer";
  }).finally(() => {
    clearTimeout(timer);
    entry.done = true;
  });
  return id;
});

// 1 with the outcome (*status, and malloc'ed texts the caller frees) once request `id` has
// ended, 0 while it runs.
EM_JS(int, vantor_fetch_poll, (int id, int* status, char** body, char** error, char** retryAfter), {
  const copy = (text) => {
    const size = lengthBytesUTF8(text) + 1;
    const buffer = _malloc(size);
    stringToUTF8(text, buffer, size);
    return buffer;
  };
  const requests = Module.vantorFetches;
  const entry = requests && requests.open.get(id);
  if (!entry) {
    HEAP32[status >> 2] = 0;
    HEAPU32[body >> 2] = 0;
    HEAPU32[error >> 2] = copy("no such request");
    HEAPU32[retryAfter >> 2] = 0;
    return 1;
  }
  if (!entry.done) return 0;
  requests.open.delete(id);
  HEAP32[status >> 2] = entry.status;
  HEAPU32[body >> 2] = copy(entry.body);
  HEAPU32[error >> 2] = copy(entry.error);
  HEAPU32[retryAfter >> 2] = copy(entry.retryAfter);
  return 1;
});

EM_JS(void, vantor_fetch_abort, (int id), {
  const requests = Module.vantorFetches;
  const entry = requests && requests.open.get(id);
  if (!entry) return;
  requests.open.delete(id);
  entry.controller.abort();
});
// clang-format on

std::string TakeText(char* text) {
  std::string out = text != nullptr ? text : "";
  std::free(text);
  return out;
}

class FetchTransport final : public HttpTransport {
 public:
  ~FetchTransport() override { Abort(); }

  void Start(const std::string& url, std::string body, std::chrono::milliseconds timeout) override {
    Abort();
    id_ = vantor_fetch_start(url.c_str(), body.c_str(), static_cast<int>(timeout.count()),
                             static_cast<int>(kMaxAnswerBytes));
  }

  std::optional<HttpResponse> Poll() override {
    if (id_ == 0) return std::nullopt;
    int status = 0;
    char* body = nullptr;
    char* error = nullptr;
    char* retryAfter = nullptr;
    if (vantor_fetch_poll(id_, &status, &body, &error, &retryAfter) == 0) return std::nullopt;
    id_ = 0;
    HttpResponse response;
    response.status = status;
    response.body = TakeText(body);
    if (response.body.size() > kMaxAnswerBytes) response.body.resize(kMaxAnswerBytes);
    response.error = TakeText(error);
    response.retryAfter = TakeText(retryAfter);
    if (status == 0 && response.error.empty()) response.error = "no answer";
    return response;
  }

  void Abort() override {
    if (id_ != 0) vantor_fetch_abort(id_);
    id_ = 0;
  }

  // The page's fetch moves on between frames only.
  void Wait(std::chrono::milliseconds) override {}

 private:
  int id_ = 0;
};

}  // namespace

std::unique_ptr<HttpTransport> MakeHttpTransport() {
  return std::make_unique<FetchTransport>();
}

}  // namespace platform
