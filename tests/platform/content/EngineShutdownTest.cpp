#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace platform::content {
namespace {

struct Fragment : Component {
  float mass = 1.0f;
  Ref<GameObject> anchor;
  static void Reflect(TypeBuilder<Fragment>& b) {
    b.Field("mass", &Fragment::mass).Field("anchor", &Fragment::anchor);
  }
};

// An asset root with a large main scene (a few thousand fragments with a shared template), so a
// load is still being read when the engine ends.
class EngineShutdownTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TypeRegistry::Global().Register<Fragment>("test.Fragment");
    root_ =
        std::filesystem::temp_directory_path() / ("vantor-shutdown-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "scenes");
    std::filesystem::create_directories(root_ / "templates");
    std::ofstream(root_ / "templates" / "Shard.json")
        << R"({"name": "Shard", "id": 1, "components": [{"type": "test.Fragment",
              "fields": {"mass": 0.5, "anchor": 1}}]})";
    std::ofstream scene(root_ / "scenes" / "Main.json");
    scene << "{\"objects\": [";
    for (int i = 0; i < 4000; ++i)
      scene << (i ? "," : "") << "{\"name\": \"Fragment " << i << "\", \"id\": " << i + 1
            << ", \"children\": [{\"template\": \"Shard\"}], \"components\": [{\"type\": "
            << "\"test.Fragment\", \"fields\": {\"mass\": " << i << ", \"anchor\": " << i + 1
            << "}}]}";
    scene << "]}";
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(root_); }

  static inline std::filesystem::path root_;
};

// Threads of this process.
std::size_t ThreadCount() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

// The thread count once it has come down to `expected`. A joined thread has finished, but the
// kernel takes its entry out of /proc a moment later; on a busy machine the test looks again,
// for at most two seconds.
std::size_t ThreadCountSettlingAt(std::size_t expected) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::size_t n = ThreadCount();
  while (n != expected && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
    n = ThreadCount();
  }
  return n;
}

TEST_F(EngineShutdownTest, EndingTheEngineWhileASceneIsBeingReadIsSafe) {
  // The reader runs on a worker; ending at different points of the read, many times over. No
  // reader outlives its engine (and under the sanitizers, nothing it reads goes before it).
  const std::size_t threads = ThreadCount();
  for (int run = 0; run < 25; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    {
      Engine engine;
      engine.AddModule<Resources>(engine, root_);
      engine.sceneManager().LoadSceneAsync("Main");
      if (run % 5 == 4) engine.sceneManager().LoadSceneAsync("Main");
    }
    EXPECT_EQ(ThreadCountSettlingAt(threads), threads);
  }
}

TEST_F(EngineShutdownTest, AFinishedLoadStillLoadsAndTheEngineEndsAfterIt) {
  Engine engine;
  engine.AddModule<Resources>(engine, root_);
  engine.sceneManager().LoadSceneAsync("Main");
  engine.RunFrame();
  ASSERT_NE(engine.sceneManager().GetSceneByName("Main"), nullptr);
  EXPECT_EQ(engine.sceneManager().GetSceneByName("Main")->rootCount(), 4000u);
  engine.sceneManager().LoadSceneAsync("Main");
}

TEST_F(EngineShutdownTest, ACancelledReaderGivesUpNamingTheScene) {
  Engine engine;
  auto& resources = engine.AddModule<Resources>(engine, root_);
  resources.CancelPrepares();
  EXPECT_THAT([&] { resources.Prepare("Main"); },
              ::testing::ThrowsMessage<ContentError>(
                  ::testing::HasSubstr("scenes/Main.json: reading was cancelled")));
}

}  // namespace
}  // namespace platform::content
