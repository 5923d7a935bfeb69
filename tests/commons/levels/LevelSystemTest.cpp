/*
 * Drives the level system through whole level lifecycles in a simulated engine and compares the
 * recorded events, such as "created0" or "resulting+0", with the exact expected order. Tests
 * usually make the system, set up a level, let the world settle, and then start, finish, restart
 * or clear it. The saved index in persistence is shared state that decides which level is set up,
 * so some tests also check it in memory and on disk. Others cover property lookup, the mapping of
 * indices to scene names, configuration errors, allocations per frame and teardown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "commons/levels/NoopLevel.h"
#include "commons/player/AutoPlayerEntity.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/Nrbf.h"
#include "platform/log/Log.h"
#include "tests/commons/support/CommonsTestWorld.h"
#include "tests/support/AllocationCounter.h"

namespace tarvo::testing {
namespace {

using Commons::Data::CommonData;
using Commons::Data::Persistence;
using ::testing::ElementsAre;

// Reads the value held in memory; the default of -1 separates a missing key from a saved index of
// 0.
int SavedIndex() {
  return Persistence::Instance().GetData<std::int32_t>(CommonData::LevelIndex, -1);
}

// The level index in the save file, as the next start after a crash would find it; -1 without
// a file.
int IndexOnDisk() {
  // Goes to the file itself and not through Persistence, so a value that was set but never written
  // does not count.
  const auto file = Persistence::Instance().FilePath();
  if (!platform::io::FileExists(file)) return -1;
  const auto map = platform::io::DecodeSaveMap(platform::io::ReadFile(file));
  return std::get<std::int32_t>(map.at(CommonData::LevelIndex));
}

TEST(LevelSystem, SuccessRaisesTheIndexAtTheResultAndTheNextLevelStartsByItself) {
  CommonsTestWorld w;
  auto& levels = w.MakeLevelSystem();
  // With false the level is created and then waits; the started event comes only after StartLevel
  // below.
  levels.SetupLevel(false);
  w.Settle();
  EXPECT_THAT(w.events, ElementsAre("created0"));
  levels.StartLevel();
  // 4.6 s in total: the result is due at 3 + 1.5 = 4.5 s, and the extra 0.1 s keeps the check off
  // the exact boundary.
  w.RunSeconds(3.0 + 1.5 + 0.1);  // the fixture player finishes after 3 s; success delay 1.5 s
  EXPECT_THAT(w.events, ElementsAre("created0", "started0", "resulting+0", "resulted+0"));
  EXPECT_EQ(SavedIndex(), 1) << "raised before anything is pressed";
  EXPECT_EQ(IndexOnDisk(), 1) << "saved at once, without waiting for a pause";
  // The index is already 1 here, so this call moves to the saved level and must not raise it
  // again.
  levels.StartNextLevel(true);
  w.Settle();
  EXPECT_THAT(w.events, ElementsAre("created0", "started0", "resulting+0", "resulted+0",
                                    "destroying0", "destroyed0", "created1", "started1"));
  EXPECT_EQ(levels.LevelIndex(), 1);
  EXPECT_NE(w.engine.sceneManager().GetSceneByName("Level_B"), nullptr);
  EXPECT_EQ(w.engine.sceneManager().GetSceneByName("Level_A"), nullptr);
}

TEST(LevelSystem, FailureKeepsTheIndexAndRestartReplaysIt) {
  CommonsTestWorld w;
  auto& levels = w.MakeLevelSystem();
  levels.SetupLevel(true);
  w.Settle();
  // Set after the world has settled, when a current player exists, and before its 3 s run out, so
  // that the same run ends in failure.
  dynamic_cast<Commons::Player::AutoPlayerEntity*>(Commons::Player::PlayerEntity::Current())
      ->failLevel = true;
  w.RunSeconds(3.0 + 1.0 + 0.1);  // failure delay 1 s
  EXPECT_THAT(w.events, ElementsAre("created0", "started0", "resulting-0", "resulted-0"));
  EXPECT_EQ(SavedIndex(), 0);
  // -1 means that no save file exists at all, although the index in memory reads 0.
  EXPECT_EQ(IndexOnDisk(), -1) << "nothing moved, nothing saved";
  // False again leaves the new level waiting, so the event list ends with created0 and has no
  // second started0.
  levels.RestartLevel(false);
  w.Settle();
  EXPECT_THAT(w.events, ElementsAre("created0", "started0", "resulting-0", "resulted-0",
                                    "destroying0", "destroyed0", "created0"));
  // The player is parked outside the level and placed again, waiting for the start.
  auto* player =
      dynamic_cast<Commons::Player::PlayerEntity*>(Commons::Player::PlayerEntity::Current());
  EXPECT_EQ(player->gameObject().scene().name(), "Level_A");
  EXPECT_FALSE(player->IsActive());
}

TEST(LevelSystem, ClearLevelSetsUpNothingAndTheParkedPlayerSurvives) {
  CommonsTestWorld w;
  auto& levels = w.MakeLevelSystem();
  levels.SetupLevel(false);
  w.Settle();
  // Taken before the clear, so the checks below look at this very component and not at whichever
  // player is current afterwards.
  platform::Ref<platform::Component> player(
      dynamic_cast<platform::Component*>(Commons::Player::PlayerEntity::Current()));
  levels.ClearLevel();
  w.Settle();
  EXPECT_THAT(w.events, ElementsAre("created0", "destroying0", "destroyed0"));
  ASSERT_TRUE(player);
  // The player was moved out of the level's scene before that was unloaded; otherwise it would
  // have gone with the scene.
  EXPECT_EQ(player->gameObject().scene().name(), "Main");
  EXPECT_FALSE(player->gameObject().activeSelf());
}

TEST(LevelSystem, ResultDelayRunsOnRealTimeEvenWhenTheGameIsPaused) {
  CommonsTestWorld w;
  auto& levels = w.MakeLevelSystem();
  levels.SetupLevel(true);
  w.Settle();
  Commons::Player::PlayerEntity::OnPlayerCompletedLevel.Raise();  // as the player would
  // Set after the completion signal, so the delay is already running when game time stops.
  platform::Time::SetTimeScale(0.0f);
  w.RunSeconds(1.4);
  EXPECT_THAT(w.events, ElementsAre("created0", "started0"));
  // Brings the total to 1.55 s, just past the 1.5 s success delay; the check at 1.4 s fell just
  // short of it.
  w.RunSeconds(0.15);
  EXPECT_THAT(w.events, ElementsAre("created0", "started0", "resulting+0", "resulted+0"));
}

TEST(LevelSystem, NoopLevelOnlyComplains) {
  CommonsTestWorld w;
  platform::log::Capture log;
  auto& levels = w.MakeLevelSystem("tarvo.Commons.Levels.NoopLevel");
  levels.SetupLevel(false);
  // Starts at a value other than zero, so the check below proves that a failed lookup still
  // overwrites the output with 0.
  float value = 7.0f;
  EXPECT_FALSE(levels.TryGetLevelProperty("distanceToEnd", value));
  EXPECT_EQ(value, 0.0f);
  w.Settle();
  EXPECT_TRUE(w.events.empty());
  EXPECT_TRUE(log.Contains(platform::log::Level::Error,
                           Commons::Levels::NoopLevel::LevelImplementationNotSetMessage));
  EXPECT_TRUE(log.Contains(platform::log::Level::Warning, "Calling empty ILevel.Create method"));
  EXPECT_TRUE(
      log.Contains(platform::log::Level::Warning, "Calling empty ILevel.GetLevelProperty method"));
}

TEST(LevelSystem, OperationsBeforeTheFirstSetupAreAClearError) {
  CommonsTestWorld w;
  auto& levels = w.MakeLevelSystem();
  float value = 0;
  EXPECT_THROW(levels.StartLevel(), std::logic_error);
  EXPECT_THROW(levels.RestartLevel(true), std::logic_error);
  EXPECT_THROW(levels.TryGetLevelProperty("spline", value), std::logic_error);
  // Unlike the calls above, the two requests are tolerated before a setup: they must neither throw
  // nor raise an event.
  levels.RequestRevive();
  levels.RequestSkip();
  EXPECT_TRUE(w.events.empty());
}

TEST(LevelSystem, UnknownOrWrongTypeNamesAreArgumentErrors) {
  CommonsTestWorld w;
  try {
    // An unknown name already fails while the system is being made, before any level is set up.
    w.MakeLevelSystem("tarvo.Commons.Levels.Nope");
    FAIL();
  } catch (const Commons::ArgumentError& e) {
    EXPECT_EQ(e.Message(), "ILevel implementation tarvo.Commons.Levels.Nope not found!");
  }
  // This name does resolve to a type, so making the system succeeds; that the type is no ILevel
  // comes out only when SetupLevel creates an instance.
  auto& levels = w.MakeLevelSystem("tarvo.Commons.Levels.LevelScenes");
  try {
    levels.SetupLevel(false);
    FAIL();
  } catch (const Commons::ArgumentError& e) {
    EXPECT_EQ(e.Message(), "Cannot create ILevel instance from type: LevelScenes");
  }
  // The failed setup must not leave a half-made level behind.
  EXPECT_EQ(levels.CurrentLevel(), nullptr);
}

TEST(LevelProperties, LookupIsStrict) {
  // "count" holds an int on purpose: asking for it as a float must throw, not convert 3 to 3.0.
  Commons::Levels::LevelPropertyMap map{{"startingDistance", 2.5f}, {"count", 3}};
  float f = 1;
  EXPECT_FALSE(Commons::Levels::TryGetProperty(&map, "distanceToEnd", f));
  EXPECT_EQ(f, 0.0f);
  EXPECT_TRUE(Commons::Levels::TryGetProperty(&map, "startingDistance", f));
  EXPECT_EQ(f, 2.5f);
  EXPECT_THROW(Commons::Levels::TryGetProperty(&map, "count", f), Commons::InvalidCastError);
  // A null map counts as an empty one: the lookup returns false and does not throw.
  EXPECT_FALSE(Commons::Levels::TryGetProperty<float>(nullptr, "count", f));
}

struct SceneNameCase {
  int level;
  const char* scattered;
  const char* tutorialStart;
};

TEST(LevelWorldParameters, MapIndicesToScenesLikeTheTables) {
  auto scenes = std::make_shared<Commons::Levels::LevelScenes>();
  scenes->names = {"A", "B", "C", "D", "E"};
  Commons::Levels::PerSceneLevelWorldParametersWithScatteredTutorials scattered;
  scattered.scenes = scenes;
  scattered.tutorialSceneNames = {"A", "C"};
  scattered.Initialize();
  Commons::Levels::PerSceneLevelWorldParametersWithTutorialStart start;
  start.scenes = scenes;
  start.tutorialScenesCount = 2;
  start.Initialize();
  // Indices 0 to 4 take the list as it stands. Past it the tutorials drop out and the remaining
  // three names repeat: level 1000 gives (1000 - 5) % 3 = 2, the third of B, D, E or of C, D, E,
  // so E in both variants.
  const SceneNameCase cases[] = {{0, "A", "A"}, {1, "B", "B"},   {2, "C", "C"}, {3, "D", "D"},
                                 {4, "E", "E"}, {5, "B", "C"},   {6, "D", "D"}, {7, "E", "E"},
                                 {8, "B", "C"}, {1000, "E", "E"}};
  for (const auto& c : cases) {
    EXPECT_EQ(scattered.GetSceneName(c.level), c.scattered) << "level " << c.level;
    EXPECT_EQ(start.GetSceneName(c.level), c.tutorialStart) << "level " << c.level;
  }
  EXPECT_TRUE(scattered.IsTutorialScene("C"));
  // Scene names are compared with case.
  EXPECT_FALSE(scattered.IsTutorialScene("c"));
  // The list is shared, so the change reaches the parameters made above. Both remaining scenes are
  // now tutorials, and level 2, the first past the list, has nothing left to repeat.
  scenes->names = {"A", "B"};
  start.tutorialScenesCount = 2;
  EXPECT_THROW(start.GetSceneName(2), std::out_of_range);
}

TEST(LevelWorldParameters, AnUnsetSceneListIsAnErrorNamingTheField) {
  CommonsTestWorld w;
  const std::shared_ptr<platform::content::SettingsAsset> variants[] = {
      std::make_shared<Commons::Levels::PerSceneLevelWorldParametersWithScatteredTutorials>(),
      std::make_shared<Commons::Levels::PerSceneLevelWorldParametersWithTutorialStart>()};
  for (const auto& world : variants) {
    auto* parameters = dynamic_cast<Commons::Levels::PerSceneLevelWorldParameters*>(world.get());
    // Each use must report the unset list on its own, whichever is called first, so they run
    // separately and not in one sequence.
    for (const auto& use : std::vector<std::function<void()>>{
             [&] { parameters->Initialize(); }, [&] { parameters->GetSceneName(0); },
             [&] { parameters->LevelNamePrefix(); }}) {
      try {
        use();
        // Records the failure and carries on, so the remaining uses and variants are still
        // checked.
        ADD_FAILURE() << "no error";
      } catch (const Commons::ArgumentNullError& e) {
        EXPECT_EQ(e.ParamName(), "scenes");
        EXPECT_EQ(e.Message(), "Settings asset reference not set in the level world parameters");
      }
    }
    // The level system prepares its world settings when it is built: start-up stops there.
    Commons::Levels::LevelSystemParameters p;
    p.levelWorldParameters = world;
    EXPECT_THROW(Commons::Levels::LevelSystem::Create(&p), Commons::ArgumentNullError);
  }
}

TEST(LevelSystem, WinningAtTheLargestIndexKeepsIt) {
  CommonsTestWorld w;
  // Adding one to 2147483647 would overflow a signed 32-bit integer, so a win here has to leave
  // the index as it is.
  constexpr int kLast = std::numeric_limits<std::int32_t>::max();
  // Stored before the setup, which takes its level index from the save.
  Persistence::Instance().SetData<std::int32_t>(CommonData::LevelIndex, kLast);
  auto& levels = w.MakeLevelSystem();
  levels.SetupLevel(false);
  w.Settle();
  levels.StartLevel();
  w.RunSeconds(3.0 + 1.5 + 0.1);
  EXPECT_THAT(w.events, ElementsAre("created2147483647", "started2147483647",
                                    "resulting+2147483647", "resulted+2147483647"));
  EXPECT_EQ(SavedIndex(), kLast);
}

}  // namespace
}  // namespace tarvo::testing

namespace tarvo::testing {
namespace {

TEST(LevelSystem, ARunningLevelAllocatesNothingPerFrame) {
  CommonsTestWorld w;
  auto& levels = w.MakeLevelSystem();
  levels.SetupLevel(true);
  // Gives loading and start-up work time to finish, so that their allocations fall before the
  // first count.
  w.Settle(30);
  const auto before = vantor::testing::AllocationCount();
  w.engine.RunFrames(60);  // inside the fixture player's 3 s of play
  EXPECT_EQ(vantor::testing::AllocationCount() - before, 0u);
  // No result event has arrived, so the counted frames were all ordinary play.
  EXPECT_THAT(w.events, ElementsAre("created0", "started0"));
}

TEST(LevelSystem, TheNextLevelIsSetUpOnTheFrameAfterTheOldSceneIsGone) {
  CommonsTestWorld w;
  auto& levels = w.MakeLevelSystem();
  levels.SetupLevel(true);
  w.Settle();
  // Kept only for comparing addresses; it must not be dereferenced once the level has been
  // replaced.
  const Commons::Levels::ILevel* old = levels.CurrentLevel();
  // Subscribed after the level system, so it sees what the system's own handler left.
  std::int64_t destroyedAt = -1, createdAt = -1;
  const Commons::Levels::ILevel* levelInHandler = nullptr;
  // The address of a local serves as the subscriber key, as it does for the second subscription
  // below.
  Commons::Levels::LevelEvents::OnLevelDestroyed.Subscribe(&destroyedAt, [&](int) {
    destroyedAt = platform::Time::FrameCount();
    levelInHandler = levels.CurrentLevel();
  });
  Commons::Levels::LevelEvents::OnLevelCreated.Subscribe(
      &createdAt, [&](int) { createdAt = platform::Time::FrameCount(); });
  levels.RestartLevel(true);
  w.Settle();
  EXPECT_THAT(w.events, ElementsAre("created0", "started0", "destroying0", "destroyed0", "created0",
                                    "started0"));
  // Still the old level inside the handler, which shows that the replacement is not made while the
  // unload event is being delivered.
  EXPECT_EQ(levelInHandler, old) << "set up from inside the unload handler";
  EXPECT_NE(levels.CurrentLevel(), old);
  // Set up the frame after; its scene arrives the frame after that.
  EXPECT_EQ(createdAt, destroyedAt + 2);
}

TEST(LevelSystem, ALevelSystemThatOutlivesItsEngineEndsSafely) {
  // Declared outside the inner block so that the level system is destroyed after the world and its
  // engine.
  std::unique_ptr<Commons::Levels::LevelSystem> kept;
  {
    CommonsTestWorld w;
    w.MakeLevelSystem().SetupLevel(false);
    w.Settle();
    ASSERT_THAT(w.events, ElementsAre("created0"));
    // Cleared, with a new setup asked for, and the engine ends before it runs.
    w.levels->RestartLevel(false);
    // Two frames are enough for the old level to go but not for the new setup, so the request is
    // still pending when the block ends.
    w.engine.RunFrames(2);
    ASSERT_THAT(w.events, ElementsAre("created0", "destroying0", "destroyed0"));
    kept = std::move(w.levels);
  }
  // Its level, world and subscriptions belonged to an engine that is gone.
  EXPECT_EQ(platform::Engine::TryCurrent(), nullptr);
  // Checked while the level system still exists: the subscriptions must have gone with the engine,
  // not with this object.
  EXPECT_FALSE(Commons::Levels::LevelEvents::OnLevelDestroyed.HasSubscribers());
  // The destructor runs here with no current engine and has to cope without one.
  kept.reset();
}

}  // namespace
}  // namespace tarvo::testing
