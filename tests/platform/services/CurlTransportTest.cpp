#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/services/HttpTransport.h"
#include "tests/platform/services/LocalAmplitudeServer.h"

namespace platform::testing {
namespace {

TEST(CurlTransportTest, PassesTheStatusBodyAndRetryAfterOn) {
  LocalAmplitudeServer server;
  server.Script({{429, R"({"code":429})", "17"}, {200}});
  const auto transport = MakeCurlTransport();
  const HttpResponse throttled =
      transport->PostJson(server.url(), R"({"events":[]})", std::chrono::seconds(10));
  EXPECT_EQ(throttled.status, 429);
  EXPECT_EQ(throttled.body, R"({"code":429})");
  EXPECT_EQ(throttled.retryAfter, "17");
  const HttpResponse done =
      transport->PostJson(server.url(), R"({"events":[]})", std::chrono::seconds(10));
  EXPECT_EQ(done.status, 200);
  EXPECT_EQ(done.retryAfter, "");
}

// A quit ends a request to a silent server through the abort check, so the check must come
// often. 20 checks at the promised interval take about 1 s; curl's progress hook, about once a
// second while nothing moves, would not give them before the 5 s timeout.
TEST(CurlTransportTest, ASilentServersRequestAsksItsAbortCheckEveryFewMilliseconds) {
  static_assert(HttpTransport::kAbortCheckInterval <= std::chrono::milliseconds(50));
  LocalAmplitudeServer server;
  server.Hold(true);
  const auto transport = MakeCurlTransport();
  int asked = 0;
  const HttpResponse response = transport->PostJson(
      server.url(), R"({"events":[]})", std::chrono::seconds(5), [&] { return ++asked == 20; });
  server.Hold(false);
  EXPECT_EQ(response.status, 0);
  EXPECT_EQ(response.error, "aborted") << "not ended by the abort check";
  EXPECT_EQ(asked, 20);
}

}  // namespace
}  // namespace platform::testing
