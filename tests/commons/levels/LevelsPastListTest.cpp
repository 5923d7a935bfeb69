/*
 * Checks what happens at the end of the scene list, where a LevelsPastList module supplies scenes
 * made on demand. The fixture registers a recording module that notes requests and holds the
 * callback until the test answers, which lets a test stop in the middle of a request. Each test
 * saves an index, sets up the level from it, and then checks the events, the loaded scenes and the
 * module's calls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>

#include "commons/levels/LevelsPastList.h"
#include "tests/commons/support/CommonsTestWorld.h"

namespace tarvo::testing {
namespace {

using Commons::Data::CommonData;
using Commons::Data::Persistence;
using Commons::Levels::LevelsPastList;
using ::testing::ElementsAre;

// Records what the world asks and answers when the test says so.
class RecordingPastList final : public LevelsPastList {
 public:
  // Holds a single callback, so a second request would replace the one still waiting.
  void RequestScene(int levelIndex, SceneReady ready) override {
    requested.push_back(levelIndex);
    ready_ = std::move(ready);
  }
  void Prepare(int levelIndex) override { prepared.push_back(levelIndex); }
  void CancelRequest() override { ready_ = {}; }
  bool Waiting() const { return static_cast<bool>(ready_); }
  void Answer(const std::string& scene) {
    // Moved out and the slot emptied before the call, so a request made from inside the callback
    // is stored and not wiped afterwards.
    auto ready = std::move(ready_);
    ready_ = {};
    ready(scene);
  }

  std::vector<int> requested, prepared;

 private:
  SceneReady ready_;
};

// The fixture lists Level_A and Level_B; a made scene is laid in a scene root of its own.
class LevelsPastListTest : public ::testing::Test {
 protected:
  LevelsPastListTest() {
    // Apart from the world's data folder, which is named by an address another process may share.
    made = std::filesystem::temp_directory_path() / ("vantor-made-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder left by an earlier run may carry the same name.
    std::filesystem::remove_all(made);
    std::filesystem::create_directories(made / "scenes");
    // The content is that of Level_A, but the new name lets a test tell that this copy was loaded.
    std::filesystem::copy_file(
        std::filesystem::path(VANTOR_COMMONS_FIXTURE) / "scenes" / "Level_A.json",
        made / "scenes" / "Made_3.json");
    w.resources->AddSceneRoot(made);
    // The engine owns the module; this pointer is only borrowed and is valid as long as the world
    // is.
    pastList = &w.engine.AddModule<RecordingPastList>();
  }
  ~LevelsPastListTest() override { std::filesystem::remove_all(made); }

  // Sets up the level at `index` from the save.
  void PlayFrom(int index) {
    Persistence::Instance().SetData<std::int32_t>(CommonData::LevelIndex, index);
    w.MakeLevelSystem().SetupLevel(false);
    w.Settle();
  }
  bool Loaded(const std::string& scene) {
    return w.engine.sceneManager().GetSceneByName(scene) != nullptr;
  }

  CommonsTestWorld w;
  std::filesystem::path made;
  RecordingPastList* pastList = nullptr;
};

TEST_F(LevelsPastListTest, TheLastListedLevelPlaysItsSceneAndHasTheNextMadeAhead) {
  PlayFrom(1);
  EXPECT_THAT(w.events, ElementsAre("created1"));
  EXPECT_TRUE(Loaded("Level_B"));
  EXPECT_TRUE(pastList->requested.empty()) << "a listed level is the list's";
  EXPECT_THAT(pastList->prepared, ElementsAre(2));
}

TEST_F(LevelsPastListTest, AnIndexPastTheListWaitsForItsMadeSceneThenPlaysIt) {
  PlayFrom(2);
  EXPECT_THAT(pastList->requested, ElementsAre(2));
  EXPECT_THAT(w.events, ElementsAre()) << "no level before its scene is made";
  EXPECT_TRUE(pastList->prepared.empty());
  pastList->Answer("Made_3");
  w.Settle();
  EXPECT_THAT(w.events, ElementsAre("created2"));
  EXPECT_THAT(pastList->prepared, ElementsAre(3)) << "made while this one is played";
  EXPECT_TRUE(Loaded("Made_3")) << "found in the scene root after the content";
}

TEST_F(LevelsPastListTest, NoMadeScenePlaysTheListsCycle) {
  PlayFrom(3);
  pastList->Answer("");
  w.Settle();
  EXPECT_THAT(w.events, ElementsAre("created3"));
  // The list has two scenes, and 3 % 2 = 1 is the zero-based position of Level_B.
  EXPECT_TRUE(Loaded("Level_B")) << "index 3 cycles to the list's second scene";
}

TEST_F(LevelsPastListTest, ALevelClearedWhileItsSceneIsMadeGoesAndIgnoresALateAnswer) {
  PlayFrom(2);
  w.levels->ClearLevel();
  w.Settle();
  // The level never got as far as created2, yet clearing it still raises both destroy events.
  EXPECT_THAT(w.events, ElementsAre("destroying2", "destroyed2"));
  EXPECT_FALSE(pastList->Waiting()) << "the request was withdrawn";
}

}  // namespace
}  // namespace tarvo::testing
