#include "game/session/QueryOptions.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace vantor::app {
namespace {

TEST(QueryOptionsTest, MirrorsTheCommandLine) {
  const QueryOptions options =
      ParseQueryOptions("autoplay&levels=2&seed=17&trace&start-level&advance");
  EXPECT_TRUE(options.run.autoplay);
  EXPECT_EQ(options.run.levels, 2);
  EXPECT_EQ(options.run.seed, 17u);
  EXPECT_TRUE(options.trace);
  EXPECT_TRUE(options.run.startLevel);
  EXPECT_TRUE(options.run.advance);
  EXPECT_FALSE(options.analyticsEndpoint.has_value());
}

// The benchmark's timed picture: the moment in whole game seconds and the number of draws.
TEST(QueryOptionsTest, TimedDrawsTakeTheirMomentAndCount) {
  const QueryOptions options = ParseQueryOptions("autoplay&seed=1&time-draws=60&at=30");
  EXPECT_EQ(options.run.timedDraws, 60);
  EXPECT_DOUBLE_EQ(options.run.captureAt, 30.0);
  EXPECT_EQ(ParseQueryOptions("autoplay").run.timedDraws, 0);
  for (const std::string query : {"time-draws=0", "time-draws=", "time-draws=x", "at=-1", "at=1.5"})
    EXPECT_THROW(ParseQueryOptions(query), QueryOptionError) << query;
}

TEST(QueryOptionsTest, AnEmptyQueryAsksForNothing) {
  for (const std::string query : {"", "&", "&&"}) {
    const QueryOptions options = ParseQueryOptions(query);
    EXPECT_FALSE(options.run.autoplay) << query;
    EXPECT_FALSE(options.run.levels.has_value()) << query;
    EXPECT_FALSE(options.trace) << query;
  }
}

struct EndpointCase {
  friend void PrintTo(const EndpointCase& c, std::ostream* os) { *os << c.query; }
  std::string query;
  const char* expected;  // nullptr: refused
};

class QueryEndpointTest : public ::testing::TestWithParam<EndpointCase> {};

// Only a server on the player's own device: a link made by someone else must not redirect a
// player's analytics to another host, however the address is dressed up.
TEST_P(QueryEndpointTest, AcceptsOnlyLoopbackServers) {
  const EndpointCase& c = GetParam();
  if (c.expected == nullptr) {
    EXPECT_THROW(ParseQueryOptions(c.query), QueryOptionError) << c.query;
  } else {
    EXPECT_EQ(ParseQueryOptions(c.query).analyticsEndpoint, std::string(c.expected)) << c.query;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, QueryEndpointTest,
    ::testing::Values(EndpointCase{"analytics-endpoint=http://127.0.0.1:9000/2/httpapi",
                                   "http://127.0.0.1:9000/2/httpapi"},
                      EndpointCase{"analytics-endpoint=http%3A%2F%2Flocalhost%3A81%2Fa",
                                   "http://localhost:81/a"},
                      EndpointCase{"analytics-endpoint=https://[::1]/x", "https://[::1]/x"},
                      EndpointCase{"analytics-endpoint=https://example.com/2/httpapi", nullptr},
                      EndpointCase{"analytics-endpoint=http://127.0.0.1.example.com/", nullptr},
                      EndpointCase{"analytics-endpoint=http://127.0.0.1@example.com/", nullptr},
                      EndpointCase{"analytics-endpoint=http://localhost:80x/", nullptr},
                      EndpointCase{"analytics-endpoint=file:///etc/passwd", nullptr},
                      EndpointCase{"analytics-endpoint=javascript:alert(1)", nullptr},
                      EndpointCase{"analytics-endpoint", nullptr}));

// A key from a link is only used with a server on the player's device, so it can never make a
// player's events go to a project of someone else's.
TEST(QueryOptionsTest, AnAnalyticsKeyNeedsALoopbackEndpoint) {
  const QueryOptions options =
      ParseQueryOptions("analytics-key=k-1&analytics-endpoint=http://127.0.0.1:9/2/httpapi");
  EXPECT_EQ(options.analyticsKey, std::string("k-1"));
  EXPECT_FALSE(ParseQueryOptions("trace").analyticsKey.has_value());
  EXPECT_THROW(ParseQueryOptions("analytics-key=k-1"), QueryOptionError);
  EXPECT_THROW(
      ParseQueryOptions("analytics-key=k-1&analytics-endpoint=https://api2.amplitude.com/"),
      QueryOptionError);
}

class QueryErrorTest : public ::testing::TestWithParam<std::string> {};

// Each bad parameter is refused with a message that names it.
TEST_P(QueryErrorTest, NamesTheParameter) {
  const std::string query = GetParam();
  const std::string name = query.substr(0, query.find('='));
  try {
    ParseQueryOptions(query);
    FAIL() << query << " was accepted";
  } catch (const QueryOptionError& e) {
    EXPECT_NE(std::string(e.what()).find("?" + name), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Parameters, QueryErrorTest,
                         ::testing::Values("levels=0", "levels=two", "levels=", "levels=3x",
                                           "levels=99999999999", "seed=-1", "seed=4294967296",
                                           "autoplay=no", "speed=2", "trace=%zz", "analytics-key",
                                           "analytics-key=", "analytics-key=k"));

}  // namespace
}  // namespace vantor::app
