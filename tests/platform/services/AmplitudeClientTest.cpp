/*
 * Drives a real AmplitudeClient against a local HTTP server, on a clock that moves only when a
 * test moves it. LogEvent queues events, a worker thread posts them and writes the queue file, and
 * the tests look at what the server got, what the file holds, the client's counters and the
 * captured log. Because two threads are involved, a test first waits for the server or for an idle
 * worker and only then checks. Restart tests build a second client over the same directory.
 */
#include "platform/services/AmplitudeClient.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/io/AtomicFile.h"
#include "platform/log/Log.h"
#include "platform/services/AmplitudeQueueFile.h"
#include "tests/platform/services/LocalAmplitudeServer.h"

namespace platform::testing {
namespace {

// The default key of Start. TheKeyIsInNoLogLine searches the captured messages for this exact
// text, so it has to be something that no ordinary message contains.
constexpr const char* kKey = "test-key-7f3a9c1e5b";

// The process id keeps test processes running side by side out of each other's files, and the
// removal clears what an earlier process with the same id left. The name of a parameterised test
// contains a slash, so the path can be two levels deep; that is why create_directories is needed.
std::filesystem::path FreshDirectory(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("vantor-amplitude-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The events of the queue file, parsed; none without a file.
std::vector<nlohmann::json> Kept(const std::filesystem::path& path) {
  std::vector<nlohmann::json> events;
  const auto bytes = io::ReadRegularFile(path, 1 << 22);
  if (!bytes) return events;
  // json::parse throws on malformed text, so an unreadable kept event fails the test instead of
  // being passed over.
  for (const auto& text : AmplitudeQueueFile::Decode(*bytes).events)
    events.push_back(nlohmann::json::parse(text));
  return events;
}

// Keeps the order of the events, so comparing two results also compares the order of sending. `at`
// throws if an event has no insert id.
std::vector<std::string> InsertIds(const std::vector<nlohmann::json>& events) {
  std::vector<std::string> ids;
  for (const auto& e : events)
    ids.push_back(e.at("insert_id").get<std::string>());
  return ids;
}

// The same for the body of one request, whose events stand under "events".
std::vector<std::string> InsertIds(const nlohmann::json& request) {
  std::vector<std::string> ids;
  for (const auto& e : request.at("events"))
    ids.push_back(e.at("insert_id").get<std::string>());
  return ids;
}

// A client on a virtual clock, posting to a local server, keeping its files in a directory of
// the test's own.
class AmplitudeClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = FreshDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
    dataDirectory = dir;
    // Named but not made: if this directory exists later, the client has used the fallback.
    fallbacks = std::vector{dir / "state"};
    clock = std::make_shared<ManualServiceClock>();
  }
  // The client goes first, so that it no longer works with the files when their directory is
  // removed. A server local to the test body is already destroyed by now, which is why tests of
  // the last flush call Shutdown themselves.
  void TearDown() override {
    client.reset();
    std::filesystem::remove_all(dir);
  }

  // Builds a client from the fixture's present settings and initialises it, so dataDirectory, the
  // fallbacks and any prepared queue file must be in place before the call. A second call starts a
  // new run over the same files and the same clock.
  AmplitudeClient& Start(const std::string& url, const std::string& key = kKey) {
    AmplitudeClient::Options options;
    options.dataDirectory = dataDirectory;
    options.fallbackDirectories = fallbacks;
    options.serverUrl = url;
    options.appVersion = "1.2.3";
    options.clock = clock;
    // The new client is built before the assignment destroys the old one. Tests that restart
    // therefore reset or shut down the old client first, or two would share one queue file.
    client = std::make_unique<AmplitudeClient>(std::move(options));
    client->SetLogging(true);
    client->Init(key);
    // Start-up work is finished before the test moves time, so waits are counted from a known
    // moment. With sending disabled this wait is skipped.
    if (client->SendingEnabled()) {
      EXPECT_TRUE(clock->WaitForIdleWorker());
    }
    return *client;
  }

  // Virtual time stands still here, so all the events of one call carry the same time. "Level"
  // counts from 1.
  void Log(int count, const std::string& type = "LEVEL_STARTED") {
    for (int i = 0; i < count; ++i)
      client->LogEvent(type, {{"Level", std::to_string(i + 1)}});
  }

  // Moves virtual time on and lets the worker do what became due.
  void Advance(std::int64_t ms) {
    // An ASSERT in a helper ends only the helper: the failure is recorded, but the calling test
    // goes on. Don't use this while the server holds a request, as the worker is not idle then;
    // move the clock directly instead.
    clock->Advance(ms);
    ASSERT_TRUE(clock->WaitForIdleWorker());
  }
  // Lets the worker finish what is due now, such as handling an answer, without moving time.
  void Settle() { ASSERT_TRUE(clock->WaitForIdleWorker()); }

  // Makes the data directory one that cannot be made, even by root: its parent is a file.
  void BlockDataDirectory() {
    // Call this before Start, which copies dataDirectory into the client's options.
    std::ofstream(dir / "blocked") << "a file where a directory should be";
    dataDirectory = dir / "blocked" / "data";
  }

  std::filesystem::path dir;
  std::filesystem::path dataDirectory;
  std::optional<std::vector<std::filesystem::path>> fallbacks;
  // Shared with each client the fixture starts, so time runs on across a restart instead of
  // beginning again.
  std::shared_ptr<ManualServiceClock> clock;
  std::unique_ptr<AmplitudeClient> client;
};

// Covers both triggers of a send: the thirtieth event at once, without any time passing, and the
// interval for a smaller batch. The counter ends at 30 + 5 = 35.
TEST_F(AmplitudeClientTest, SendsABatchAtThirtyEventsAndTheRestAfterTenSeconds) {
  LocalAmplitudeServer server;
  Start(server.url());
  Log(29);
  Settle();
  EXPECT_TRUE(server.Requests().empty()) << "29 events wait for the interval";
  Log(1);
  ASSERT_TRUE(server.WaitForRequests(1));
  // Seeing the request at the server does not mean that the client has dealt with the answer.
  // Settling first makes the count below catch a second request sent by mistake, and starts the
  // next interval from a known state.
  Settle();
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0]["events"].size(), 30u);

  Log(5);
  Advance(AmplitudeClient::kFlushIntervalMs - 1);
  EXPECT_EQ(server.Requests().size(), 1u) << "not before the 10 s interval";
  Advance(1);
  ASSERT_TRUE(server.WaitForRequests(2));
  EXPECT_EQ(server.Requests()[1]["events"].size(), 5u);
  EXPECT_EQ(client->Stats().delivered, 35u);
}

// Events are stamped when they are logged, not when they are sent: both leave in one request, yet
// their times differ by the 250 ms between the two calls.
TEST_F(AmplitudeClientTest, EventsCarryIdsSessionTimeAndTheAppsFields) {
  LocalAmplitudeServer server;
  Start(server.url());
  // Time has not moved since Start, so this is also the moment of Init, which the session id must
  // equal.
  const std::int64_t start = clock->NowMs();
  client->LogEvent("LEVEL_STARTED", {{"Level", std::string("1")}});
  clock->Advance(250);
  client->LogEvent("OBSTACLE_DESTROYED", {{"Obstacle_Count", std::int64_t{4}}});
  Advance(AmplitudeClient::kFlushIntervalMs);
  ASSERT_TRUE(server.WaitForAccepted(2));
  const auto request = server.Requests().at(0);
  EXPECT_EQ(request["api_key"], kKey);
  const auto& events = request["events"];
  ASSERT_EQ(events.size(), 2u);
  for (const auto& e : events) {
    EXPECT_GE(e["device_id"].get<std::string>().size(), 5u);
    EXPECT_EQ(e["device_id"], events[0]["device_id"]);
    EXPECT_EQ(e["session_id"], start);
    EXPECT_EQ(e["app_version"], "1.2.3");
    EXPECT_EQ(e["platform"], "Linux");
    EXPECT_EQ(e["os_name"], "linux");
  }
  EXPECT_EQ(events[0]["event_type"], "LEVEL_STARTED");
  EXPECT_EQ(events[0]["event_properties"]["Level"], "1");
  EXPECT_EQ(events[1]["event_properties"]["Obstacle_Count"], 4);
  EXPECT_EQ(events[0]["time"], start);
  EXPECT_EQ(events[1]["time"], start + 250);
  // The event id gives the order within the client, so it must rise. The insert id only has to
  // differ, since it marks one event across retries.
  EXPECT_LT(events[0]["event_id"].get<std::int64_t>(), events[1]["event_id"].get<std::int64_t>());
  EXPECT_NE(events[0]["insert_id"], events[1]["insert_id"]);
}

// The parameter says whether the data directory can be written.
class DeviceIdTest : public AmplitudeClientTest, public ::testing::WithParamInterface<bool> {};

// Where the data directory cannot be written, the id is kept in the first fallback that can,
// and that is said once per run with what cannot be kept.
TEST_P(DeviceIdTest, IsMadeOnceAndKept) {
  const bool writable = GetParam();
  if (!writable) BlockDataDirectory();
  log::Capture capture;
  std::string first;
  // Each run has a new client and a new server but the same directories, so the second run can
  // only know the first id from disk.
  for (int run = 0; run < 2; ++run) {
    LocalAmplitudeServer server;
    Start(server.url());
    Log(1);
    Advance(AmplitudeClient::kFlushIntervalMs);
    ASSERT_TRUE(server.WaitForAccepted(1));
    if (run == 0)
      first = server.Accepted()[0]["device_id"];
    else
      EXPECT_EQ(server.Accepted()[0]["device_id"], first);
    // Ends this run while its server is still there and before the next run opens the same files.
    client.reset();
  }
  std::vector<std::string> warnings;
  for (const auto& e : capture.Entries())
    if (e.level == log::Level::Warning) warnings.push_back(e.message);
  // With a writable data directory the fallback must stay untouched, so it was never even created.
  // Otherwise each of the two runs gives one warning that names the directory used in its place.
  if (writable) {
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "state"));
  } else {
    ASSERT_EQ(warnings.size(), 2u) << "one a run";
    EXPECT_NE(warnings[0].find("cannot be written"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find((dir / "state").string()), std::string::npos) << warnings[0];
  }
}

INSTANTIATE_TEST_SUITE_P(DataDirectories, DeviceIdTest, ::testing::Values(true, false),
                         [](const auto& info) {
                           return std::string(info.param ? "Writable" : "NotWritable");
                         });

// Both the data directory and the only fallback lie below a plain file, so neither can be made.
// The delayed write, the pause and the quit each give the client a reason to write, and the posts
// fail too, yet only one warning may appear in the whole run.
TEST_F(AmplitudeClientTest, NoWritablePlaceIsSaidOnce) {
  BlockDataDirectory();
  fallbacks = std::vector{dir / "blocked" / "state"};
  log::Capture capture;
  Start("http://127.0.0.1:1/2/httpapi");
  Log(3);
  Advance(AmplitudeClient::kPersistDelayMs);
  client->OnApplicationPause(true);
  Settle();
  client->Shutdown();
  std::vector<std::string> warnings;
  for (const auto& e : capture.Entries())
    if (e.level == log::Level::Warning) warnings.push_back(e.message);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("unsent events and the device id cannot be kept"), std::string::npos)
      << warnings[0];
}

// `status` and `retryAfter` make up the server's first answer; `waitMs` is the virtual time that
// must pass before the batch is sent again.
struct AskedWait {
  const char* name;
  friend void PrintTo(const AskedWait& c, std::ostream* os) { *os << c.name; }
  int status;
  std::string retryAfter;
  std::int64_t waitMs;
};

class AskedWaitTest : public AmplitudeClientTest,
                      public ::testing::WithParamInterface<AskedWait> {};

TEST_P(AskedWaitTest, TheBatchIsSentAgainAfterTheWaitAndDeliveredOnceByInsertId) {
  LocalAmplitudeServer server;
  // The body says 429 in each case, also where the status is 503 or 500, so the expected waits
  // hold only if the client goes by the HTTP status and the header.
  server.Script(
      {{GetParam().status, R"({"code":429,"error":"Too many requests for some devices and users"})",
        GetParam().retryAfter}});
  Start(server.url());
  Log(30);
  ASSERT_TRUE(server.WaitForRequests(1));
  // The worker must have taken in the answer before time moves. Otherwise the wait would be
  // counted from a later moment and the check at one millisecond before its end would prove
  // nothing.
  Settle();
  Advance(GetParam().waitMs - 1);
  EXPECT_EQ(server.Requests().size(), 1u) << "no retry before the wait";
  Advance(1);
  ASSERT_TRUE(server.WaitForRequests(2));
  const auto requests = server.Requests();
  EXPECT_EQ(InsertIds(requests[0]), InsertIds(requests[1])) << "the retry sends the same events";
  const auto accepted = InsertIds(server.Accepted());
  EXPECT_EQ(accepted.size(), 30u);
  // As many distinct ids as accepted events means that none was delivered twice.
  EXPECT_EQ(std::set<std::string>(accepted.begin(), accepted.end()).size(), 30u);
}

// A 429 with a readable header waits as asked, but no less than kMinRetryAfterMs (asked for 0) and
// no more than kMaxRetryAfterMs (asked for 86400 s); an unreadable one falls back to
// kThrottledWaitMs. A 503 honours its header too, 12 giving 12'000 ms. A 500 does not: it asks for
// 60 s and is still retried after the first back-off of 1 s.
INSTANTIATE_TEST_SUITE_P(
    Answers, AskedWaitTest,
    ::testing::Values(
        AskedWait{"Throttled", 429, "", AmplitudeClient::kThrottledWaitMs},
        AskedWait{"ThrottledForFiveSeconds", 429, "5", 5'000},
        // The manual clock starts at 2023-11-14T22:13:20Z.
        AskedWait{"ThrottledUntilADate", 429, "Tue, 14 Nov 2023 22:14:00 GMT", 40'000},
        AskedWait{"ThrottledForNoTime", 429, "0", AmplitudeClient::kMinRetryAfterMs},
        AskedWait{"ThrottledForADay", 429, "86400", AmplitudeClient::kMaxRetryAfterMs},
        AskedWait{"ThrottledUnreadably", 429, "soon", AmplitudeClient::kThrottledWaitMs},
        AskedWait{"UnavailableForTwelveSeconds", 503, "12", 12'000},
        AskedWait{"ServerErrorKeepsItsBackOff", 500, "60", 1'000}),
    [](const auto& info) { return std::string(info.param.name); });

// The pause sends the three events without waiting for the interval, and the answer asks for 60 s.
// Shutdown comes before that has passed, so it must not send; it leaves the events in the queue
// file for the next run.
TEST_F(AmplitudeClientTest, AQuitDoesNotAskAThrottlingServerAgain) {
  LocalAmplitudeServer server;
  server.Script({{429, R"({"code":429})", "60"}});
  Start(server.url());
  Log(3);
  client->OnApplicationPause(true);
  ASSERT_TRUE(server.WaitForRequests(1));
  Settle();
  client->Shutdown();
  EXPECT_EQ(server.Requests().size(), 1u) << "the final flush waits like the rest";
  EXPECT_EQ(Kept(client->QueueFilePath()).size(), 3u);
}

// The parameter is the HTTP status of the first two answers.
class ServerFaultTest : public AmplitudeClientTest, public ::testing::WithParamInterface<int> {};

// The back-off doubles: 1 s after the first failure, 2 s after the second. Each wait is checked
// one millisecond before its end and again at its end. The third request is accepted and must
// carry the same ids as the first, so that the server can tell a repeat from new events.
TEST_P(ServerFaultTest, IsRetriedAfterABackOffWithTheSameInsertIds) {
  LocalAmplitudeServer server;
  server.Script({{GetParam(), R"({"code":500})"}, {GetParam(), R"({"code":500})"}});
  Start(server.url());
  Log(30);
  ASSERT_TRUE(server.WaitForRequests(1));
  Settle();
  Advance(999);
  EXPECT_EQ(server.Requests().size(), 1u) << "first back-off is 1 s";
  Advance(1);
  ASSERT_TRUE(server.WaitForRequests(2));
  Settle();
  Advance(1999);
  EXPECT_EQ(server.Requests().size(), 2u) << "second back-off is 2 s";
  Advance(1);
  ASSERT_TRUE(server.WaitForAccepted(30));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(InsertIds(requests[0]), InsertIds(requests[2]));
  EXPECT_EQ(client->Stats().delivered, 30u);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ServerFaultTest, ::testing::Values(500, 502, 503, 504));

// Giving up on an event is not the same as dropping it. After kMaxTries answered failures the
// events count as held: they are no longer sent in this run, but stay in the queue file.
TEST_F(AmplitudeClientTest, AnsweredFailuresEndAfterABoundedNumberOfTriesAndTheEventsWait) {
  LocalAmplitudeServer server;
  std::vector<LocalAmplitudeServer::Answer> faults(AmplitudeClient::kMaxTries, {500, "{}"});
  server.Script(faults);
  Start(server.url());
  Log(30);
  for (int i = 0; i < AmplitudeClient::kMaxTries; ++i) {
    ASSERT_TRUE(server.WaitForRequests(static_cast<std::size_t>(i + 1)));
    // The longest back-off covers whatever wait is in force, so each turn of the loop brings on
    // exactly one further try until the tries run out.
    Advance(AmplitudeClient::kMaxBackoffMs);
  }
  // Time enough for one more try, which must not come.
  Advance(AmplitudeClient::kMaxBackoffMs);
  EXPECT_EQ(server.Requests().size(), static_cast<std::size_t>(AmplitudeClient::kMaxTries));
  EXPECT_EQ(client->Stats().dropped, 0u);
  EXPECT_EQ(client->Stats().held, 30u);
  EXPECT_EQ(Kept(client->QueueFilePath()).size(), 30u) << "kept for the next run";

  // A new run does not carry the used-up tries over: the restored events are sent again, and the
  // script is used up by now, so they are accepted under their first insert ids.
  client.reset();
  Start(server.url());
  EXPECT_EQ(client->Stats().restored, 30u);
  Advance(AmplitudeClient::kFlushIntervalMs);
  ASSERT_TRUE(server.WaitForAccepted(30));
  EXPECT_EQ(InsertIds(server.Accepted()), InsertIds(server.Requests()[0]));
}

// Tries count for each event: those logged late in an outage are not given up with the ones
// that have been tried since its start, and none is lost.
TEST_F(AmplitudeClientTest, AHundredSecondsOfServerErrorsLoseNoEvents) {
  LocalAmplitudeServer server;
  // Applies once the script is empty, and none is set here, so the server fails until this is
  // changed below.
  server.AnswerAfterScript({500, R"({"code":500})"});
  Start(server.url());
  Log(30);
  ASSERT_TRUE(server.WaitForRequests(1));
  for (int second = 0; second < 100; ++second) {
    Advance(1000);
    Log(1, "ROCKET_COLLECTED");
  }
  // Back to the ordinary answer, which accepts. The three long waits that follow let any back-off
  // still running end and the waiting events go out.
  server.AnswerAfterScript({});
  for (int i = 0; i < 3; ++i)
    Advance(AmplitudeClient::kMaxBackoffMs);
  // How many events used up their tries depends on how they were batched during the outage, so the
  // test reads the number and requires only that the sums agree: 130 logged, 130 - held accepted,
  // held in the file.
  const std::size_t held = client->Stats().held;
  EXPECT_EQ(client->Stats().dropped, 0u);
  EXPECT_GT(held, 0u) << "the first events used up their tries";
  ASSERT_TRUE(server.WaitForAccepted(130 - held));
  EXPECT_EQ(server.Accepted().back()["event_type"], "ROCKET_COLLECTED");
  EXPECT_EQ(Kept(client->QueueFilePath()).size(), held);

  // The next run delivers the held events. 130 distinct ids out of 130 means nothing was lost and
  // nothing sent twice to acceptance.
  client.reset();
  Start(server.url());
  Advance(AmplitudeClient::kFlushIntervalMs);
  ASSERT_TRUE(server.WaitForAccepted(130));
  const auto ids = InsertIds(server.Accepted());
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 130u);
}

// A 413 halves the batch and sends again without any time passing: 30 becomes 15 and 15. The two
// halves put together must give the first request's ids in the same order.
TEST_F(AmplitudeClientTest, TooLargeBatchIsSplitInHalvesAndTheSizeGrowsBack) {
  LocalAmplitudeServer server;
  server.Script({{413, R"({"code":413,"error":"Payload too large"})"}});
  Start(server.url());
  Log(30);
  ASSERT_TRUE(server.WaitForAccepted(30));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0]["events"].size(), 30u);
  EXPECT_EQ(requests[1]["events"].size(), 15u);
  EXPECT_EQ(requests[2]["events"].size(), 15u);
  auto ids = InsertIds(requests[1]);
  const auto second = InsertIds(requests[2]);
  ids.insert(ids.end(), second.begin(), second.end());
  EXPECT_EQ(ids, InsertIds(requests[0]));

  // The smaller size must not last: a client that stayed at 15 would need two requests here
  // instead of one.
  Log(30);
  ASSERT_TRUE(server.WaitForAccepted(60));
  ASSERT_EQ(server.Requests().size(), 4u) << "the next 30 go in one batch";
  EXPECT_EQ(server.Requests()[3]["events"].size(), 30u);
}

// A batch of one cannot be halved, so sending it again could never succeed. The second interval
// gives a mistaken retry time to show itself.
TEST_F(AmplitudeClientTest, ASingleEventStillTooLargeIsDropped) {
  LocalAmplitudeServer server;
  server.Script({{413, "{}"}});
  Start(server.url());
  Log(1);
  Advance(AmplitudeClient::kFlushIntervalMs);
  ASSERT_TRUE(server.WaitForRequests(1));
  Advance(AmplitudeClient::kFlushIntervalMs);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(client->Stats().dropped, 1u);
}

// The answer names 1 and 3, then 3, 7 and 99. Index 3 counts once and 99 lies outside the batch of
// 30, so three events are dropped and the other 27 are sent again in their old order.
TEST_F(AmplitudeClientTest, BadRequestDropsOnlyTheEventsItNames) {
  LocalAmplitudeServer server;
  server.Script({{400, R"({"code":400,"error":"Request missing required field",
                   "events_with_invalid_fields":{"time":[1,3]},
                   "events_with_missing_fields":{"event_type":[3, 7, 99]}})"}});
  Start(server.url());
  Log(30);
  ASSERT_TRUE(server.WaitForAccepted(27));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  auto expected = InsertIds(requests[0]);
  // From the highest index down, so that an erasure does not shift the positions still to be
  // erased.
  for (int i : {7, 3, 1})
    expected.erase(expected.begin() + i);
  EXPECT_EQ(InsertIds(requests[1]), expected);
  EXPECT_EQ(client->Stats().dropped, 3u);
}

// Unlike a 5xx, a 400 that names no events would only be repeated, so all 30 are dropped and no
// second request follows.
TEST_F(AmplitudeClientTest, BadRequestWithoutIndexesDropsTheBatch) {
  LocalAmplitudeServer server;
  server.Script({{400, R"({"code":400,"error":"Invalid API key"})"}});
  Start(server.url());
  Log(30);
  ASSERT_TRUE(server.WaitForRequests(1));
  Advance(AmplitudeClient::kFlushIntervalMs);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(client->Stats().dropped, 30u);
}

// The server is gone for a whole level: logging goes on (the main thread never waits on the
// worker, which keeps retrying), the events wait, and all arrive once it is back.
TEST_F(AmplitudeClientTest, EventsLoggedWhileTheServerIsDownArriveWhenItComesBack) {
  // A short-lived server supplies a port that was free a moment ago. Once it is destroyed nothing
  // listens there, and a later server can be opened at the same address.
  int port = 0;
  {
    LocalAmplitudeServer gone;
    port = gone.port();
  }
  Start("http://127.0.0.1:" + std::to_string(port) + "/2/httpapi");
  for (int second = 0; second < 90; ++second) {
    Log(1);
    Advance(1000);
  }
  EXPECT_EQ(client->Stats().delivered, 0u);
  // This differs from an answered 5xx, which uses up an event's tries: a failed connection does
  // not count against them, so after 90 s of retries no event has been dropped.
  EXPECT_EQ(client->Stats().dropped, 0u) << "a server that does not answer costs no events";
  EXPECT_GT(client->Stats().requests, 3u);
  client->OnApplicationPause(true);
  Settle();
  const auto kept = Kept(client->QueueFilePath());
  EXPECT_EQ(kept.size(), 90u);

  LocalAmplitudeServer server(port);
  // Had another program taken the port meanwhile, the client would be talking to the wrong address
  // and the checks below would mean nothing.
  ASSERT_EQ(server.port(), port);
  // The client may be in the middle of its longest back-off, and it does not learn by itself that
  // the server is back.
  Advance(AmplitudeClient::kMaxBackoffMs);
  ASSERT_TRUE(server.WaitForAccepted(90));
  const auto ids = InsertIds(server.Accepted());
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 90u);
  Settle();
  // An empty queue leaves no file at all rather than a file with an empty list.
  EXPECT_FALSE(std::filesystem::exists(client->QueueFilePath()));
}

// The first run quits with nothing listening on the port, and the second finds a server there.
// Restored events must keep the insert ids they had on disk; with new ones, an event that had got
// through before the quit could be counted twice.
TEST_F(AmplitudeClientTest, UnsentEventsAreKeptAcrossARestart) {
  int port = 0;
  {
    LocalAmplitudeServer gone;
    port = gone.port();
  }
  std::vector<std::string> ids;
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/2/httpapi";
  Start(url);
  Log(12);
  client->Shutdown();  // the last flush fails: nothing listens
  const auto kept = Kept(client->QueueFilePath());
  ASSERT_EQ(kept.size(), 12u);
  ids = InsertIds(kept);

  LocalAmplitudeServer server(port);
  Start(url);
  EXPECT_EQ(client->Stats().restored, 12u);
  Log(1, "LEVEL_COMPLETED");
  Advance(AmplitudeClient::kFlushIntervalMs);
  ASSERT_TRUE(server.WaitForAccepted(13));
  const auto accepted = InsertIds(server.Accepted());
  ASSERT_EQ(accepted.size(), 13u);
  EXPECT_EQ(std::vector<std::string>(accepted.begin(), accepted.begin() + 12), ids)
      << "the events of the last run go first, with their own insert ids";
  EXPECT_EQ(server.Accepted().back()["event_type"], "LEVEL_COMPLETED");
}

// Every queue file written, as the number of events in it, with a wait for the next one.
class QueueFileWrites {
 public:
  // The hook runs in the thread that writes the file, just before the finished temporary file gets
  // its real name, so the content can be read there in full. Other files may be written the same
  // way, such as the device id, so only temporary names that begin with the queue file's name
  // count.
  explicit QueueFileWrites(std::filesystem::path queueFile) : queueFile_(std::move(queueFile)) {
    io::testing::SetBeforeRenameHook([this](const std::filesystem::path& temp) {
      if (!temp.filename().string().starts_with(queueFile_.filename().string())) return;
      const auto events = AmplitudeQueueFile::Decode(io::ReadFile(temp)).events.size();
      {
        // The lock covers only the list; decoding is done before it, so a waiting test is not held
        // up by file reading.
        std::lock_guard lock(mutex_);
        written_.push_back(events);
      }
      cv_.notify_all();
    });
  }
  // The client lives until TearDown and may write once more; without this, the hook would then
  // call into a destroyed object. There is one hook for the whole process, so only one of these
  // objects can be in use at a time.
  ~QueueFileWrites() { io::testing::SetBeforeRenameHook({}); }
  // The hook holds `this`, so a copy would not be the object that gets notified.
  QueueFileWrites(const QueueFileWrites&) = delete;
  QueueFileWrites& operator=(const QueueFileWrites&) = delete;

  // A synchronisation with the worker, with a guard against a hang.
  bool WaitForWriteOf(std::size_t events) {
    std::unique_lock lock(mutex_);
    // The 30 s are real time, not virtual. The whole list is searched, so a write made before the
    // call counts as well. True means the write was about to be renamed; the file may not yet
    // stand under its final name.
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] {
      return std::find(written_.begin(), written_.end(), events) != written_.end();
    });
  }

 private:
  std::filesystem::path queueFile_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::size_t> written_;
};

// A crash loses at most the last second: events reach the queue file a second after they are
// logged, before they are sent, and also while a request waits for its answer.
TEST_F(AmplitudeClientTest, LoggedEventsReachTheQueueFileWithinASecond) {
  LocalAmplitudeServer server;
  server.Hold(true);
  Start(server.url());
  QueueFileWrites writes(client->QueueFilePath());
  Log(3);
  Advance(AmplitudeClient::kPersistDelayMs - 1);
  EXPECT_FALSE(std::filesystem::exists(client->QueueFilePath())) << "one write for a burst";
  Advance(1);
  EXPECT_EQ(Kept(client->QueueFilePath()).size(), 3u);

  Log(30);
  // A held request has arrived but has no answer yet, so this waits for arrivals and not for
  // accepted events.
  ASSERT_TRUE(server.WaitForArrivals(1));
  // 3 + 30 = 33. The file can be read without settling, because the write must be complete before
  // the request leaves.
  EXPECT_EQ(Kept(client->QueueFilePath()).size(), 33u) << "written before they are sent";
  Log(2);
  // The clock is moved directly: the fixture's Advance would wait for an idle worker, which cannot
  // come while the request is held.
  clock->Advance(AmplitudeClient::kPersistDelayMs);
  EXPECT_TRUE(writes.WaitForWriteOf(35)) << "written while the request waits";

  server.Hold(false);
  ASSERT_TRUE(server.WaitForAccepted(33));
  Advance(AmplitudeClient::kFlushIntervalMs);
  ASSERT_TRUE(server.WaitForAccepted(35));
  Settle();
  EXPECT_FALSE(std::filesystem::exists(client->QueueFilePath()));
}

// No time passes between logging and the pause, so the delayed write cannot be what makes the
// file. Nothing listens on the port, so the events are still unsent when the file is read.
TEST_F(AmplitudeClientTest, PauseWritesTheQueueFile) {
  int port = 0;
  {
    LocalAmplitudeServer gone;
    port = gone.port();
  }
  Start("http://127.0.0.1:" + std::to_string(port) + "/2/httpapi");
  Log(3);
  EXPECT_FALSE(std::filesystem::exists(client->QueueFilePath()));
  client->OnApplicationPause(true);
  Settle();
  const auto kept = Kept(client->QueueFilePath());
  EXPECT_EQ(kept.size(), 3u);
}

// Four events are below the batch size and no time passes, so only Shutdown can have sent them. It
// returns after delivery, which is why the accepted events are read without waiting.
TEST_F(AmplitudeClientTest, QuitFlushDeliversWhatIsQueued) {
  LocalAmplitudeServer server;
  Start(server.url());
  Log(4);
  client->Shutdown();
  EXPECT_EQ(server.Accepted().size(), 4u);
  EXPECT_FALSE(std::filesystem::exists(client->QueueFilePath()));
}

TEST_F(AmplitudeClientTest, AQuitWaitsAtMostTwoSecondsForAServerThatDoesNotAnswer) {
  LocalAmplitudeServer server;
  server.Hold(true);
  Start(server.url());
  Log(30);
  ASSERT_TRUE(server.WaitForArrivals(1)) << "the batch is under way when the game quits";
  // Real time, since what is measured is how long the player would wait at quitting. The two
  // seconds added to the limit below leave room for a slow machine.
  const auto start = std::chrono::steady_clock::now();
  client->Shutdown();
  const auto waited = std::chrono::steady_clock::now() - start;
  server.Hold(false);
  EXPECT_LT(waited, AmplitudeClient::kQuitFlushLimit + std::chrono::seconds(2));
  // A request without an answer does not count as delivered, so its events stay in the file.
  EXPECT_EQ(Kept(client->QueueFilePath()).size(), 30u) << "what was not taken is kept";
}

// `content` is the whole of a queue file that cannot be used as a file, as opposed to one that
// holds a single unusable event.
struct HostileFile {
  const char* name;
  friend void PrintTo(const HostileFile& c, std::ostream* os) { *os << c.name; }
  std::string content;
};

class HostileQueueFileTest : public AmplitudeClientTest,
                             public ::testing::WithParamInterface<HostileFile> {};

// The bad file is moved to a copy and not deleted, one Error line says where to, and the client
// then works as if there had been no file.
TEST_P(HostileQueueFileTest, IsSetAsideAndTheClientStartsEmpty) {
  // Written before Start, as the client reads the queue file while it starts.
  std::ofstream(dir / AmplitudeQueueFile::kFileName, std::ios::binary) << GetParam().content;
  LocalAmplitudeServer server;
  log::Capture capture;
  Start(server.url());
  EXPECT_EQ(client->Stats().restored, 0u);
  EXPECT_FALSE(std::filesystem::exists(client->QueueFilePath()));
  int aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().starts_with("analytics-queue.json.corrupt-")) ++aside;
  EXPECT_EQ(aside, 1);
  bool logged = false;
  for (const auto& e : capture.Entries())
    logged |= e.level == log::Level::Error && e.message.find("moved it to") != std::string::npos;
  EXPECT_TRUE(logged);
  Log(1);
  Advance(AmplitudeClient::kFlushIntervalMs);
  ASSERT_TRUE(server.WaitForAccepted(1));
}

// A complete event, so that the Truncated case fails only because the closing brackets are
// missing.
const std::string kGoodEvent =
    R"({"event_type":"A","device_id":"abcdef","insert_id":"x-1","session_id":1,"time":2,"event_id":3})";

// Truncated holds one whole event, yet nothing of it is restored. OtherFormat and FutureVersion
// are well-formed JSON, refused for their header alone. DeepNesting would exhaust the stack of a
// parser that recurses without a limit, and TooLarge is exactly one byte over kMaxBytes.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileQueueFileTest,
    ::testing::Values(HostileFile{"Truncated",
                                  R"({"format":"vantor-analytics-queue","version":1,"events":[)" +
                                      kGoodEvent},
                      HostileFile{"NotJson", "\x01\x02garbage"},
                      HostileFile{"OtherFormat", R"({"format":"other","version":1,"events":[]})"},
                      HostileFile{"FutureVersion",
                                  R"({"format":"vantor-analytics-queue","version":2,"events":[]})"},
                      HostileFile{"EventsNotAList",
                                  R"({"format":"vantor-analytics-queue","version":1,"events":{}})"},
                      HostileFile{"DeepNesting", std::string(100000, '[')},
                      HostileFile{"TooLarge", std::string(AmplitudeQueueFile::kMaxBytes + 1, ' ')}),
    [](const auto& info) { return std::string(info.param.name); });

// Four old copies and the one this start makes are five; the oldest go until kKeptCorruptCopies
// are left. The stamps are written from year to second, so comparing them as text puts them in
// order of time.
TEST_F(AmplitudeClientTest, OnlyTheNewestCopiesOfUnusableQueueFilesAreKept) {
  const std::string copy = std::string(AmplitudeQueueFile::kFileName) + ".corrupt-";
  for (const char* stamp :
       {"20200101T000000Z", "20200101T000000Z-2", "20210101T000000Z", "20220101T000000Z"})
    std::ofstream(dir / (copy + stamp)) << "{";
  std::ofstream(dir / AmplitudeQueueFile::kFileName) << "{";
  LocalAmplitudeServer server;
  Start(server.url());
  std::set<std::string> copies;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().starts_with(copy))
      copies.insert(entry.path().filename().string().substr(copy.size()));
  ASSERT_EQ(copies.size(), AmplitudeQueueFile::kKeptCorruptCopies);
  EXPECT_TRUE(copies.contains("20210101T000000Z"));
  EXPECT_TRUE(copies.contains("20220101T000000Z"));
  // The last element of the sorted set is the newest. The exact stamp of the new copy is not fixed
  // here, only that it is later than the old ones.
  EXPECT_TRUE(copies.rbegin()->starts_with("20"));
  EXPECT_GT(*copies.rbegin(), "20230101") << "the copy just made is kept";
}

// The file is sound but its middle event has an insert id that cannot be used. Only that event is
// dropped: the two around it are restored in order, and the file is not set aside.
TEST_F(AmplitudeClientTest, AnUnusableEventInTheQueueFileIsDroppedAlone) {
  const auto event = [](const std::string& insertId) {
    return R"({"event_type":"A","device_id":"abcdef","insert_id":")" + insertId +
           R"(","session_id":1,"time":2,"event_id":3})";
  };
  std::ofstream(dir / AmplitudeQueueFile::kFileName)
      << R"({"format":"vantor-analytics-queue","version":1,"events":[)" << event("x-1") << ","
      << event("") << "," << event("x-3") << "]}";
  LocalAmplitudeServer server;
  log::Capture capture;
  Start(server.url());
  EXPECT_EQ(client->Stats().restored, 2u);
  EXPECT_EQ(client->Stats().dropped, 1u);
  bool logged = false;
  // The warning must name both the file and the event. Positions count from 0, so the second event
  // is "event 1".
  for (const auto& e : capture.Entries())
    logged |= e.level == log::Level::Warning &&
              e.message.find(client->QueueFilePath().string()) != std::string::npos &&
              e.message.find("event 1: 'insert_id'") != std::string::npos;
  EXPECT_TRUE(logged);
  // Read straight after Start, before any event is logged, so the cleaned file comes from starting
  // up.
  EXPECT_EQ(InsertIds(Kept(client->QueueFilePath())), (std::vector<std::string>{"x-1", "x-3"}))
      << "written again without it";
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos);
  Advance(AmplitudeClient::kFlushIntervalMs);
  ASSERT_TRUE(server.WaitForAccepted(2));
  EXPECT_EQ(InsertIds(server.Accepted()), (std::vector<std::string>{"x-1", "x-3"}));
}

TEST_F(AmplitudeClientTest, AQueueFileThatIsADirectoryIsSetAside) {
  // The inner directory matters: a directory that is not empty cannot be removed with a plain
  // remove, so the client has to move it out of the way to be able to write its file.
  std::filesystem::create_directories(dir / AmplitudeQueueFile::kFileName / "inner");
  LocalAmplitudeServer server;
  Start(server.url());
  Log(1);
  client->Shutdown();
  EXPECT_EQ(server.Accepted().size(), 1u);
  EXPECT_FALSE(std::filesystem::is_directory(dir / AmplitudeQueueFile::kFileName));
}

// Takes the client through the paths likeliest to log: throttling, a server error, a refused key,
// a stopped server and an unusable queue file. The capture is outside the block, so it covers both
// clients.
TEST_F(AmplitudeClientTest, TheKeyIsInNoLogLine) {
  log::Capture capture;
  {
    LocalAmplitudeServer server;
    server.Script({{429, "{}"}, {500, "{}"}, {400, R"({"error":"Invalid API key"})"}});
    Start(server.url());
    Log(30);
    ASSERT_TRUE(server.WaitForRequests(1));
    // The throttled batch is sent again and meets the 500; after the next wait it meets the 400
    // and is dropped. The second thirty events then make the fourth request.
    Advance(AmplitudeClient::kThrottledWaitMs);
    Advance(AmplitudeClient::kMaxBackoffMs);
    Log(30);
    ASSERT_TRUE(server.WaitForRequests(4));
    // Shows that the key was really in use, without which its absence from the log would mean
    // nothing.
    EXPECT_EQ(server.Requests()[0]["api_key"], kKey);
    server.Stop();
    Log(3);
    client->OnApplicationPause(true);
    Settle();
    client->Shutdown();
  }
  std::ofstream(dir / AmplitudeQueueFile::kFileName) << "{";
  Start("http://127.0.0.1:1/2/httpapi");
  client->Shutdown();
  // Guards against the loop below passing because hardly anything was logged.
  ASSERT_GT(capture.Entries().size(), 4u);
  for (const auto& e : capture.Entries())
    EXPECT_EQ(e.message.find(kKey), std::string::npos) << e.message;
}

// Forty events are more than a full batch, yet nothing is sent, no file is written and a single
// Info line is all that is logged. Observers still hear of each event, so code that listens to
// them works without a key.
TEST_F(AmplitudeClientTest, AnEmptyKeyDisablesSendingWithOneInfoLine) {
  log::Capture capture;
  Start("http://127.0.0.1:1/2/httpapi", "");
  EXPECT_FALSE(client->SendingEnabled());
  int observed = 0;
  AmplitudeClient::OnEventLogged.Subscribe(&observed,
                                           [&](const AmplitudeLoggedEvent&) { ++observed; });
  Log(40);
  client->OnApplicationPause(true);
  client->Shutdown();
  // The event list is static and outlives this test, while the callback refers to a local
  // variable, so it must be removed before the test returns.
  AmplitudeClient::OnEventLogged.Unsubscribe(&observed);
  EXPECT_EQ(observed, 40) << "events are still stamped and observed";
  ASSERT_EQ(capture.Entries().size(), 1u);
  EXPECT_EQ(capture.Entries()[0].level, log::Level::Info);
  EXPECT_FALSE(std::filesystem::exists(client->QueueFilePath()));
}

// The first absence is one millisecond short of the limit and changes nothing; the second reaches
// it exactly and ends the session.
TEST_F(AmplitudeClientTest, ANewSessionStartsAfterFiveMinutesInTheBackground) {
  LocalAmplitudeServer server;
  // Start is not used, because session events have to be switched on before Init for the first
  // session_start to be recorded.
  AmplitudeClient::Options options;
  options.dataDirectory = dir;
  options.serverUrl = server.url();
  options.clock = clock;
  client = std::make_unique<AmplitudeClient>(std::move(options));
  client->TrackSessionEvents(true);
  client->Init(kKey);
  const std::int64_t first = client->SessionId();
  client->OnApplicationPause(true);
  clock->Advance(AmplitudeClient::kSessionTimeoutMs - 1);
  client->OnApplicationPause(false);
  EXPECT_EQ(client->SessionId(), first) << "a short absence keeps the session";
  client->OnApplicationPause(true);
  // The end of the old session is stamped with the moment the player left, not the moment of
  // return, so the time away does not lengthen it. The new session's id is the time of return.
  const std::int64_t away = clock->NowMs();
  clock->Advance(AmplitudeClient::kSessionTimeoutMs);
  client->OnApplicationPause(false);
  EXPECT_EQ(client->SessionId(), clock->NowMs());
  Log(1);
  client->Shutdown();
  const auto events = server.Accepted();
  std::vector<std::string> types;
  for (const auto& e : events)
    types.push_back(e["event_type"]);
  EXPECT_EQ(types, (std::vector<std::string>{"session_start", "session_end", "session_start",
                                             "LEVEL_STARTED"}));
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1]["session_id"], first);
  EXPECT_EQ(events[1]["time"], away);
  EXPECT_EQ(events[2]["session_id"], clock->NowMs());
  EXPECT_EQ(events[3]["session_id"], clock->NowMs());
}

// Posts other than events take their own URL and go out as given; the server lists them apart from
// event requests, hence WaitForOthers.
TEST_F(AmplitudeClientTest, PostsOnTheWorkerReachTheirUrl) {
  LocalAmplitudeServer server;
  Start(server.url());
  client->PostOnWorker(server.activationUrl(), R"({"event":"activate"})");
  ASSERT_TRUE(server.WaitForOthers(1));
  EXPECT_EQ(server.Others()[0]["event"], "activate");
}

// A region name selects a fixed address, and a full URL is used as it stands. An override wins
// over either. It is static, so it must be cleared at the end or it would reach the tests that run
// later in the same process.
TEST(AmplitudeEndpointTest, SettingsAndTheOverride) {
  EXPECT_EQ(AmplitudeClient::ResolveEndpoint(""), AmplitudeClient::kDefaultEndpoint);
  EXPECT_EQ(AmplitudeClient::ResolveEndpoint("US"), AmplitudeClient::kDefaultEndpoint);
  EXPECT_EQ(AmplitudeClient::ResolveEndpoint("EU"), AmplitudeClient::kEuEndpoint);
  EXPECT_EQ(AmplitudeClient::ResolveEndpoint("http://127.0.0.1:9/x"), "http://127.0.0.1:9/x");
  AmplitudeClient::SetEndpointOverride("http://127.0.0.1:7/2/httpapi");
  EXPECT_EQ(AmplitudeClient::ResolveEndpoint("EU"), "http://127.0.0.1:7/2/httpapi");
  AmplitudeClient::SetEndpointOverride(std::nullopt);
  EXPECT_EQ(AmplitudeClient::ResolveEndpoint("EU"), AmplitudeClient::kEuEndpoint);
}

}  // namespace
}  // namespace platform::testing
