/*
 * Drives GeneratedLevelSupply inside a real engine, with child programs as its jobs and a data
 * folder on disk. Tests ask for levels with RequestScene or Prepare, then run frames, since a
 * job's end is noticed only when it is polled. Both calls take an index one below the level's
 * number: RequestScene(20) starts job 21 and answers "Level_21", the number that Running() and
 * Made() use. The waiting loops are bounded, so a job that never ends fails a check instead of
 * hanging the run.
 */
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/checks/GeneratedLevelSupply.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/render/MeshResource.h"
#include "tests/support/AllocationCounter.h"

namespace vantor::app {
namespace {

namespace fs = std::filesystem;

struct JobCase {
  const char* name;
  const char* program;
  bool made;  // a level comes out of it
};

// gtest finds this by argument-dependent lookup, so it has to stay in JobCase's namespace.
void PrintTo(const JobCase& c, std::ostream* os) {
  *os << c.name;
}

// An engine over the game's content with the supply in it, in a data folder of its own.
class Supply : public ::testing::Test {
 protected:
  explicit Supply(const std::string& program = VANTOR_EXE) {
    platform::log::SetConsoleLevel(platform::log::Level::Error);
    // The process id keeps test processes running side by side apart. Tests within one process
    // share the path, hence the clearing before each use.
    data = fs::temp_directory_path() / ("vantor-supply-" + std::to_string(::getpid()));
    fs::remove_all(data);
    platform::RegisterMeshResourceLoader(engine.AddModule<platform::content::Resources>(
        engine, fs::path(VANTOR_SOURCE_DIR) / "assets"));
    GeneratedLevelSupplyOptions options;
    options.program = program;
    options.contentRoot = fs::path(VANTOR_SOURCE_DIR) / "assets";
    options.dataDir = data;
    // The data folder starts empty, so the supply has no stored seed and takes this one; the job
    // tests expect seed() to be 7.
    options.freshSeed = 7;
    supply = &engine.AddModule<GeneratedLevelSupply>(options);
  }
  ~Supply() override {
    // This body runs before the engine member is destroyed, so the pointer is still valid. One
    // test has already called Shutdown itself, so a second call must do no harm.
    supply->Shutdown();  // no job writes there any more
    // With an error code remove_all reports a failure instead of throwing, and an exception
    // leaving a destructor would end the process.
    std::error_code ec;
    fs::remove_all(data, ec);
  }

  fs::path data;
  platform::Engine engine;
  GeneratedLevelSupply* supply = nullptr;
};

// The parameter is set before gtest constructs the test, so the constructor can already pass the
// case's program on to the fixture.
class SupplyJobs : public Supply, public ::testing::WithParamInterface<JobCase> {
 protected:
  SupplyJobs() : Supply(GetParam().program) {}
};

TEST_P(SupplyJobs, ALevelAskedForIsMadeInTheBackgroundOrFallsBackToTheList) {
  const JobCase& c = GetParam();
  std::optional<std::string> answer;
  supply->RequestScene(20, [&](const std::string& scene) { answer = scene; });
  // A job that fails may have ended by the time it is first polled.
  if (c.made) {
    EXPECT_FALSE(answer.has_value()) << "no frame waits for the job";
  }
  // The job's end is polled once a frame; bounded, as a child process's wall time is.
  for (int frame = 0; frame < 100000 && !answer; ++frame) {
    engine.RunFrame();
    // One millisecond per frame while a job runs gives it at least 100 seconds over the 100000
    // frames.
    if (supply->Running()) usleep(1000);
  }
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, c.made ? "Level_21" : "") << "an empty name plays the list's cycle";
  EXPECT_EQ(supply->Made(21), c.made);
  EXPECT_EQ(supply->seed(), 7u) << "the seed of a new player, now in the data folder";
  EXPECT_TRUE(fs::exists(data / "LevelSeed.txt"));
  if (c.made) {
    EXPECT_TRUE(fs::exists(supply->cache() / "meshes" / "Level_21" / "Road.glb"));
    // The name is relative to the content's meshes, although the file lies in the cache and
    // Resources was opened on the assets folder.
    EXPECT_TRUE(platform::content::Resources::Get().LoadResource("mesh", "Level_21/Road.glb"))
        << "the made meshes are content";
  }
  // A failed level is not tried again this run; a made one is answered at once.
  std::optional<std::string> again;
  // No frame runs before the comparison, so the callback must come within the call. After a
  // failure it must deliver an empty name: an optional still unset would differ from the first
  // answer.
  supply->RequestScene(20, [&](const std::string& scene) { again = scene; });
  EXPECT_EQ(again, answer);
  EXPECT_FALSE(supply->Running().has_value());
}

// The second program starts and exits with a failure, the third cannot be started at all; both
// must end in the same fallback.
INSTANTIATE_TEST_SUITE_P(Programs, SupplyJobs,
                         ::testing::Values(JobCase{"TheGame", VANTOR_EXE, true},
                                           JobCase{"AJobThatFails", "/bin/false", false},
                                           JobCase{"NoSuchProgram", "/nonexistent/vantor", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Supply, TheNextLevelIsMadeAheadAndTheOnesBeforeTheLevelAskedForGo) {
  supply->Prepare(20);
  ASSERT_EQ(supply->Running(), 21);
  supply->Prepare(21);  // waits for the job in hand
  EXPECT_EQ(supply->Running(), 21);
  // Both conditions count: Running() alone could end the loop between job 21 finishing and job 22
  // starting.
  for (int frame = 0; frame < 100000 && (supply->Running() || !supply->Made(22)); ++frame) {
    engine.RunFrame();
    usleep(1000);
  }
  ASSERT_TRUE(supply->Made(21));
  ASSERT_TRUE(supply->Made(22)) << "started once the first was done";
  std::string answer;
  supply->RequestScene(21, [&](const std::string& scene) { answer = scene; });
  EXPECT_EQ(answer, "Level_22") << "made already: answered at once";
  EXPECT_FALSE(supply->Made(21)) << "a level before the one asked for is not played again";
  EXPECT_FALSE(fs::exists(supply->cache() / "meshes" / "Level_21"));
}

TEST_F(Supply, ALevelAskedForGoesBeforeOneBeingMadeAheadWhichFollowsIt) {
  supply->Prepare(21);
  ASSERT_EQ(supply->Running(), 22);
  std::optional<std::string> answer;
  supply->RequestScene(20, [&](const std::string& scene) { answer = scene; });
  // The switch happens within the request: job 22 gives way to job 21 without a frame in between.
  EXPECT_EQ(supply->Running(), 21);
  // The answer arrives when 21 is done, but the loop goes on until the displaced 22 has been made
  // too, without a second Prepare.
  for (int frame = 0; frame < 100000 && (supply->Running() || !answer); ++frame) {
    engine.RunFrame();
    usleep(1000);
  }
  EXPECT_EQ(answer, "Level_21");
  EXPECT_TRUE(supply->Made(22));
}

TEST_F(Supply, PollingARunningJobEachFrameAllocatesNothing) {
  supply->Prepare(20);
  int polls = 0;
  while (supply->Running() && polls < 1000) {
    const std::size_t before = vantor::testing::AllocationCount();
    // EndFrame is called directly, so that the count covers the supply's poll and not the rest of
    // an engine frame.
    supply->EndFrame();
    // The poll that finds the job ended does more than look, so it is left out of the comparison.
    if (!supply->Running()) break;
    EXPECT_EQ(vantor::testing::AllocationCount(), before);
    ++polls;
  }
  // Without this, a job that was over before the first poll would let the test pass with nothing
  // measured.
  EXPECT_GT(polls, 0);
}

TEST_F(Supply, AJobStoppedMidwayLeavesNothingInTheCache) {
  supply->Prepare(20);
  ASSERT_EQ(supply->Running(), 21);
  // Polled until the job has work files in the cache, so the stop has something to clear.
  const auto workFiles = [&] {
    // The cache folder may not exist yet; with an error code the iterator is then simply at its
    // end and the answer is false.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(supply->cache(), ec))
      if (e.path().filename().string().starts_with(".")) return true;
    return false;
  };
  for (int wait = 0; wait < 20000 && !workFiles(); ++wait)
    usleep(1000);
  ASSERT_TRUE(workFiles());
  supply->Shutdown();
  std::vector<std::string> left;
  // Read straight after Shutdown, so the clearing must be finished when that call returns. The
  // folder itself must remain, as this iterator throws on a missing one.
  for (const auto& e : fs::directory_iterator(supply->cache()))
    left.push_back(e.path().filename().string());
  EXPECT_THAT(left, ::testing::IsEmpty());
  EXPECT_FALSE(supply->Made(21));
}

}  // namespace
}  // namespace vantor::app
