#include <emscripten.h>

#include <cstdlib>

#include "platform/services/HttpTransport.h"

namespace platform {
namespace {

constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

// Posts through the browser's own request, waiting for the answer (the browser build has no
// threads to wait on). Returns the status (0: no answer) and sets *answer to a malloc'ed text:
// the answer's body, or why none came.
// clang-format off
EM_JS(int, vantor_post_json, (const char* url, const char* body, char** answer), {
  let status = 0;
  let text = "";
  try {
    const request = new XMLHttpRequest();
    request.open("POST", UTF8ToString(url), false);
    request.setRequestHeader("Content-Type", "application/json");
    request.send(UTF8ToString(body));
    status = request.status;
    text = status === 0 ? "no answer" : request.responseText;
  } catch (e) {
    text = String(e && e.message ? e.message : e);
  }
  const size = lengthBytesUTF8(text) + 1;
  const buffer = _malloc(size);
  stringToUTF8(text, buffer, size);
  HEAPU32[answer >> 2] = buffer;
  return status;
});
// clang-format on

class FetchTransport final : public HttpTransport {
 public:
  HttpResponse PostJson(const std::string& url, const std::string& body, std::chrono::milliseconds,
                        const AbortCheck& shouldAbort) override {
    HttpResponse response;
    if (shouldAbort && shouldAbort()) {
      response.error = "aborted";
      return response;
    }
    char* answer = nullptr;
    response.status = vantor_post_json(url.c_str(), body.c_str(), &answer);
    std::string text = answer != nullptr ? answer : "";
    std::free(answer);
    if (response.status == 0)
      response.error = text;
    else
      response.body = text.substr(0, kMaxAnswerBytes);
    return response;
  }
};

}  // namespace

std::unique_ptr<HttpTransport> MakeHttpTransport() {
  return std::make_unique<FetchTransport>();
}

}  // namespace platform
