/*
 * Checks the timed step from the initial scene to the main scene, and how the current player is
 * made, used and replaced. The scene tests note the game time at which each scene event fires,
 * then run the world for a set number of seconds and compare the times. The player tests go
 * through PlayerEntity::Current, which reads a template name from the store and keeps one player
 * until it is destroyed. Each test has a fresh LevelTestWorld, since the store, the events and the
 * player are shared through static access.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commons/player/AutoPlayerEntity.h"
#include "commons/scenes/Scenes.h"
#include "tests/commons/levels/LevelTestWorld.h"

namespace tarvo::testing {
namespace {

using Commons::Init::Scenes;
using Commons::Player::PlayerEntity;

// The initial scene of the fixture content: the initializer builds the systems, Scenes waits
// its 2 s and loads Main, which sets up level 0.
class ScenesTest : public ::testing::Test {
 protected:
  ScenesTest() {
    Scenes::OnMainSceneLoaded.Subscribe(this,
                                        [this] { mainArrivedAt = platform::Time::GameTime(); });
    Scenes::OnInitSceneLoaded.Subscribe(this,
                                        [this] { initArrivedAt = platform::Time::GameTime(); });
  }
  // This body runs before the world is destroyed, so no scene event raised during its shutdown can
  // reach handlers that write to this fixture.
  ~ScenesTest() override {
    Scenes::OnMainSceneLoaded.Clear();
    Scenes::OnInitSceneLoaded.Clear();
  }
  void BootInit() {
    // The world's own Main goes first, so the flow below loads it as the game does.
    w.engine.sceneManager().UnloadSceneAsync("Main");
    w.engine.sceneManager().LoadSceneAsync("Init");
    w.engine.RunFrame();
  }
  Scenes* FindScenes() { return w.engine.FindObjectOfType<Scenes>(); }

  LevelTestWorld w;
  // Stays at -1 until the event fires. A sign check then tells whether the scene has arrived, even
  // if it arrives at time 0.
  double mainArrivedAt = -1;
  double initArrivedAt = -1;
};

TEST_F(ScenesTest, MainSceneArrivesAfterTheDelayAndSetsUpTheLevel) {
  BootInit();
  EXPECT_GE(initArrivedAt, 0);
  ASSERT_NE(FindScenes(), nullptr);
  EXPECT_TRUE(FindScenes()->ShouldLoadMainScene());
  // The two runs close in on the arrival, which is due about 2.017 s after the initial scene:
  // nothing may have come at 1.9 s, and it must be there by 2.1 s.
  w.RunSeconds(1.9);
  EXPECT_LT(mainArrivedAt, 0);
  w.RunSeconds(0.2);
  // Requested once 2 s of frame steps have been counted from the initial scene's first frame,
  // arriving at the start of the next frame.
  EXPECT_NEAR(mainArrivedAt - initArrivedAt, 2.0 + 1.0 / 60.0, 1e-9);
  EXPECT_FALSE(FindScenes()->ShouldLoadMainScene());
  w.Settle(2);
  // The match is exact, so it also proves that the level was set up once and not started.
  EXPECT_THAT(w.events, ::testing::ElementsAre("created0"));
  // Every loaded scene became the active one; the level scene raises no scene event.
  EXPECT_EQ(w.engine.sceneManager().GetActiveScene()->name(), "Level_A");
}

// RunSeconds counts real time, so its loop still ends while game time stands still. Ten real
// seconds at scale 0 add nothing to the delay, which is why nearly the full 2 s are still to be
// waited once the scale is back at 1.
TEST_F(ScenesTest, TimeScaleZeroHoldsTheMainSceneBack) {
  BootInit();
  platform::Time::SetTimeScale(0.0f);
  w.RunSeconds(10);
  EXPECT_LT(mainArrivedAt, 0);
  EXPECT_TRUE(FindScenes()->ShouldLoadMainScene());
  platform::Time::SetTimeScale(1.0f);
  w.RunSeconds(2.1);
  EXPECT_GT(mainArrivedAt, 0);
}

TEST(PlayerEntity, CurrentIsMadeOnceFromTheTemplateNamedInTheStore) {
  LevelTestWorld w;
  auto* first = PlayerEntity::Current();
  auto* again = PlayerEntity::Current();
  EXPECT_EQ(first, again);
  EXPECT_EQ(Commons::Data::Persistence::Instance().GetData<std::string>(
                Commons::Data::CommonData::Player, ""),
            "PlayerDefault");
  std::vector<platform::Component*> players;
  w.engine.FindObjectsOfType<platform::Component>(players, true);
  int count = 0;
  for (auto* c : players)
    count += dynamic_cast<PlayerEntity*>(c) != nullptr ? 1 : 0;
  EXPECT_EQ(count, 1);
}

TEST(PlayerEntity, AnotherStoredTemplateNameIsUsedAndAMissingOneIsAClearError) {
  LevelTestWorld w;
  // The name must be stored before the first call to Current, because an existing player would be
  // returned without the name mattering.
  Commons::Data::Persistence::Instance().SetData<std::string>(Commons::Data::CommonData::Player,
                                                              "Players/Nobody");
  try {
    PlayerEntity::Current();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "player template 'Players/Nobody' does not exist");
  }
}

TEST(PlayerEntity, CompletingAndFailingRaiseOnlyTheirEventAndClearActive) {
  LevelTestWorld w;
  auto* player = dynamic_cast<Commons::Player::AutoPlayerEntity*>(PlayerEntity::Current());
  ASSERT_NE(player, nullptr);
  std::vector<std::string> seen;
  // The handler reads the flag while the event is being raised. The expected active=0 shows that
  // the player clears it first and raises the event afterwards.
  PlayerEntity::OnPlayerCompletedLevel.Subscribe(&seen, [&] {
    seen.push_back(std::string("completed active=") + (player->IsActive() ? "1" : "0"));
  });
  PlayerEntity::OnPlayerFailedLevel.Subscribe(&seen, [&] { seen.push_back("failed"); });
  player->StartLevel();
  player->CompleteLevel();
  player->StartLevel();
  player->FailLevel();
  EXPECT_THAT(seen, ::testing::ElementsAre("completed active=0", "failed"));
  EXPECT_FALSE(player->IsActive());
}

TEST(PlayerEntity, DestroyedPlayerIsMadeAgain) {
  LevelTestWorld w;
  auto* player = dynamic_cast<PlayerEntity*>(PlayerEntity::Current());
  // The Ref follows the object's lifetime, unlike the raw pointer, which must not be used once the
  // frame has run.
  platform::Ref<platform::Component> old(player);
  player->Destroy();
  w.engine.RunFrame();
  EXPECT_FALSE(old);
  auto* next = dynamic_cast<PlayerEntity*>(PlayerEntity::Current());
  ASSERT_NE(next, nullptr);
  EXPECT_NE(static_cast<platform::Component*>(next), old.Get());
}

}  // namespace
}  // namespace tarvo::testing
