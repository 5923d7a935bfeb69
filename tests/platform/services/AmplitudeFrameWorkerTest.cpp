// The analytics worker as the browser build runs it: no thread, stepped by the main loop's
// frames (AmplitudeClient::StepWorkers), over libcurl here instead of the page's fetch.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/io/AtomicFile.h"
#include "platform/services/AmplitudeClient.h"
#include "platform/services/AmplitudeQueueFile.h"
#include "tests/platform/services/LocalAmplitudeServer.h"

namespace platform::testing {
namespace {

std::vector<std::string> KeptInsertIds(const std::filesystem::path& path) {
  std::vector<std::string> ids;
  const auto bytes = io::ReadRegularFile(path, 1 << 22);
  if (!bytes) return ids;
  for (const auto& text : AmplitudeQueueFile::Decode(*bytes).events)
    ids.push_back(nlohmann::json::parse(text).at("insert_id").get<std::string>());
  return ids;
}

std::vector<std::string> InsertIds(const std::vector<nlohmann::json>& events) {
  std::vector<std::string> ids;
  for (const auto& e : events)
    ids.push_back(e.at("insert_id").get<std::string>());
  return ids;
}

class AmplitudeFrameWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("vantor-amplitude-frames-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    clock = std::make_shared<ManualServiceClock>();
  }
  void TearDown() override {
    client.reset();
    std::filesystem::remove_all(dir);
  }

  void Start(const std::string& url) {
    AmplitudeClient::Options options;
    options.dataDirectory = dir;
    options.fallbackDirectories = std::vector{dir / "state"};
    options.serverUrl = url;
    options.clock = clock;
    client = std::make_unique<AmplitudeClient>(std::move(options));
    client->SetLogging(false);
    client->Init("frame-key-91c2");
  }
  void Log(int count) {
    for (int i = 0; i < count; ++i)
      client->LogEvent("LEVEL_STARTED", {{"Level", std::to_string(i + 1)}});
  }

  // Frames until `done` holds: the server answers on its own thread, and each frame's step
  // polls the transfer without waiting. Guarded against a hang, not a wait for time to pass.
  bool FramesUntil(const std::function<bool()>& done) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > guard) return false;
      AmplitudeClient::StepWorkers();
      std::this_thread::yield();
    }
    return true;
  }
  // A few frames at the current virtual time, for what must not happen.
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      AmplitudeClient::StepWorkers();
  }
  std::filesystem::path QueueFile() const { return dir / AmplitudeQueueFile::kFileName; }

  std::filesystem::path dir;
  std::shared_ptr<ManualServiceClock> clock;
  std::unique_ptr<AmplitudeClient> client;
};

TEST_F(AmplitudeFrameWorkerTest, BatchesAndRetriesGoOnFromFrameToFrame) {
  LocalAmplitudeServer server;
  server.Script({{500, R"({"code":500})"}});
  Start(server.url());
  ASSERT_TRUE(client->SendingEnabled());
  Log(29);
  Frames(20);
  EXPECT_TRUE(server.Requests().empty()) << "29 events wait for the interval";
  Log(1);
  ASSERT_TRUE(FramesUntil([&] { return server.Requests().size() == 1; }));
  ASSERT_TRUE(FramesUntil([&] { return client->Stats().requests == 1; }));
  clock->Advance(999);
  Frames(20);
  EXPECT_EQ(server.Requests().size(), 1u) << "the 1 s back-off";
  clock->Advance(1);
  ASSERT_TRUE(FramesUntil([&] { return client->Stats().delivered == 30; }));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["events"], requests[1]["events"]) << "the same events again";
  const auto ids = InsertIds(server.Accepted());
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 30u);
  ASSERT_TRUE(FramesUntil([&] { return !std::filesystem::exists(QueueFile()); }));
}

// The page may get no frame after it is hidden: the pause writes the file itself.
TEST_F(AmplitudeFrameWorkerTest, EventsReachTheQueueFileWithinASecondAndAtAPause) {
  LocalAmplitudeServer server;
  server.Hold(true);
  Start(server.url());
  Log(3);
  clock->Advance(AmplitudeClient::kPersistDelayMs - 1);
  Frames(5);
  EXPECT_FALSE(std::filesystem::exists(QueueFile())) << "one write for a burst";
  clock->Advance(1);
  Frames(1);
  EXPECT_EQ(KeptInsertIds(QueueFile()).size(), 3u);
  Log(2);
  client->OnApplicationPause(true);
  EXPECT_EQ(KeptInsertIds(QueueFile()).size(), 5u) << "written before the next frame";
  server.Hold(false);
  ASSERT_TRUE(FramesUntil([&] { return server.Accepted().size() == 5; }));
}

// A shut-down client cannot wait in the browser: its last flush runs in the frames that follow,
// and a client that goes before it ends keeps what was not taken for the next start.
TEST_F(AmplitudeFrameWorkerTest, TheLastFlushRunsInTheFramesAfterAShutdown) {
  LocalAmplitudeServer server;
  server.Hold(true);
  Start(server.url());
  Log(4);
  client->Shutdown();
  EXPECT_FALSE(client->SendingEnabled());
  ASSERT_TRUE(FramesUntil([&] { return server.Arrivals() == 1; })) << "the last flush is under way";
  EXPECT_TRUE(AmplitudeClient::StepWorkers()) << "still at work";
  server.Hold(false);
  ASSERT_TRUE(FramesUntil([&] { return !AmplitudeClient::StepWorkers(); }));
  EXPECT_EQ(server.Accepted().size(), 4u);
  EXPECT_FALSE(std::filesystem::exists(QueueFile()));

  Start(server.url());
  server.Hold(true);
  Log(3);
  client->Shutdown();
  ASSERT_TRUE(FramesUntil([&] { return server.Arrivals() == 2; }));
  const auto kept = KeptInsertIds(QueueFile());
  EXPECT_EQ(kept.size(), 3u) << "written at the quit";
  client.reset();
  EXPECT_FALSE(AmplitudeClient::StepWorkers()) << "a destroyed client is stepped no more";
  server.Hold(false);
  EXPECT_EQ(KeptInsertIds(QueueFile()), kept);
}

}  // namespace
}  // namespace platform::testing
