/*
 * Plays the game headless with an API key in the environment and an endpoint on this machine, then
 * checks what the server accepted against the trace, the console output and the queue file. The
 * kill test joins two runs through one port number and one data directory, so its order matters: a
 * run with nobody listening, the kill, then a server on that port and a second run that delivers
 * what was kept.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/io/AtomicFile.h"
#include "platform/services/AmplitudeQueueFile.h"
#include "tests/apps/vantor/HeadlessRun.h"
#include "tests/apps/vantor/KillAfterTrace.h"
#include "tests/platform/services/LocalAmplitudeServer.h"

namespace vantor::testing {
namespace {

constexpr const char* kKey = "run-key-5e8d1b2c";

// In the order one level sends them. With `session_start` at index 0, the first level takes
// indexes 1 to 5 and the second 6 to 10, which is why events 1 and 6 are read for `Level`.
const std::vector<std::string> kLevelEvents = {"LEVEL_STARTED", "LEVEL_COMPLETED",
                                               "OBSTACLE_DESTROYED", "ROCKET_COLLECTED",
                                               "ROCKET_COUNT_ON_LEVEL_END"};

// The game's runs with a key, against a local Amplitude endpoint.
class AnalyticsRun : public HeadlessRun {
 protected:
  // A game started from this process inherits the variable; the destructor removes it so that it
  // does not stay set for later tests.
  AnalyticsRun() { ::setenv("VANTOR_AMPLITUDE_API_KEY", kKey, 1); }
  ~AnalyticsRun() override { ::unsetenv("VANTOR_AMPLITUDE_API_KEY"); }

  static std::string Url(int port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/2/httpapi";
  }
  // The number is read while `gone` exists, and `gone` is destroyed on return. The kill test later
  // opens a server on the same number.
  static int ClosedPort() {
    platform::testing::LocalAmplitudeServer gone;
    return gone.port();
  }
  // Events in file order. The result is empty both when the file cannot be read and when it holds
  // no events.
  std::vector<nlohmann::json> QueueFile() {
    const auto bytes =
        platform::io::ReadRegularFile(dir / "data" / platform::AmplitudeQueueFile::kFileName,
                                      platform::AmplitudeQueueFile::kMaxBytes);
    if (!bytes) return {};
    std::vector<nlohmann::json> events;
    for (const auto& text : platform::AmplitudeQueueFile::Decode(*bytes).events)
      events.push_back(nlohmann::json::parse(text));
    return events;
  }
};

TEST_F(AnalyticsRun, AutoplayedLevelsArriveInOrderInOneSessionWithRisingEventIds) {
  platform::testing::LocalAmplitudeServer server;
  const auto run = Vantor("--headless --autoplay --levels 2 --seconds 600 --trace " +
                          (dir / "trace.jsonl").string() + " --analytics-endpoint " + server.url());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto events = server.Accepted();
  std::vector<std::string> types;
  for (const auto& e : events)
    types.push_back(e["event_type"]);
  std::vector<std::string> expected = {"session_start"};
  for (int level = 0; level < 2; ++level)
    expected.insert(expected.end(), kLevelEvents.begin(), kLevelEvents.end());
  EXPECT_EQ(types, expected);
  ASSERT_EQ(events.size(), expected.size());
  EXPECT_EQ(events[1]["event_properties"]["Level"], "1");
  EXPECT_EQ(events[6]["event_properties"]["Level"], "2");
  for (std::size_t i = 1; i < events.size(); ++i) {
    EXPECT_EQ(events[i]["session_id"], events[0]["session_id"]);
    EXPECT_GT(events[i]["event_id"].get<long long>(), events[i - 1]["event_id"].get<long long>());
  }
  // Each comparison adds 0 or 1, so this counts the analytics lines: 1 + 2 * 5 = 11 for two
  // levels.
  int traced = 0;
  for (const auto& line : run.trace)
    traced += line["event"] == "analytics";
  EXPECT_EQ(traced, static_cast<int>(expected.size()));
  std::ifstream trace(dir / "trace.jsonl");
  const std::string traceText(std::istreambuf_iterator<char>(trace), {});
  EXPECT_EQ(traceText.find(kKey), std::string::npos);
  EXPECT_EQ(run.output.find(kKey), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "data" / platform::AmplitudeQueueFile::kFileName));
}

TEST_F(AnalyticsRun, WithoutAKeyNothingIsSentAndOneLineSaysSo) {
  ::unsetenv("VANTOR_AMPLITUDE_API_KEY");
  platform::testing::LocalAmplitudeServer server;
  const auto run = Vantor("--headless --autoplay --levels 1 --analytics-endpoint " + server.url());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_NE(run.output.find("No API key is set"), std::string::npos);
}

// Kills the game with SIGKILL once it has announced `results` level results. False when it
// ended by itself first.
bool KillAfterResults(const std::vector<std::string>& args, int results) {
  // Matches the raw text of a line, so it relies on the trace putting no space around the colon.
  return KillAfterTraceLines(
      args,
      [](const std::string& line) {
        return line.find(R"("event":"levelResulted")") != std::string::npos;
      },
      results);
}

TEST_F(AnalyticsRun, EventsQueuedWhenTheGameIsKilledAreSentAfterTheNextStart) {
  // With no server on this port during the first run, its events cannot be delivered and have to
  // stay in the queue file.
  const int port = ClosedPort();
  const fs::path data = dir / "data";
  ASSERT_TRUE(KillAfterResults(
      {VANTOR_EXE, "--headless", "--autoplay", "--levels", "5", "--data-dir", data.string(),
       "--pause-every", "30", "--trace", "/dev/stdout", "--analytics-endpoint", Url(port)},
      3));
  // Written atomically: whole, and holding at least the first two levels (the pauses of the
  // third level's play wrote it again since).
  const auto kept = QueueFile();
  // At least 1 + 2 * 5 = 11 events. It is a lower bound because the kill may land at different
  // moments of the play.
  ASSERT_GE(kept.size(), 1u + 2 * kLevelEvents.size());
  EXPECT_EQ(kept[0]["event_type"], "session_start");
  std::vector<std::string> keptIds;
  for (const auto& e : kept)
    keptIds.push_back(e["insert_id"]);

  platform::testing::LocalAmplitudeServer server(port);
  ASSERT_EQ(server.port(), port);
  const auto run =
      Vantor("--headless --autoplay --levels 1 --analytics-endpoint " + Url(port), data);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::set<std::string> delivered;
  // The second run sends events of its own too, so the kept ids only have to be among the
  // delivered ones.
  for (const auto& e : server.Accepted())
    delivered.insert(e["insert_id"]);
  for (const auto& id : keptIds)
    EXPECT_TRUE(delivered.count(id)) << id;
  EXPECT_TRUE(QueueFile().empty());
}

}  // namespace
}  // namespace vantor::testing
