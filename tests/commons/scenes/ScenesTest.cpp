#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commons/scenes/Scenes.h"
#include "tests/commons/support/CommonsTestWorld.h"

namespace tarvo::testing {
namespace {

using Commons::Init::Scenes;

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

  CommonsTestWorld w;
  double mainArrivedAt = -1;
  double initArrivedAt = -1;
};

TEST_F(ScenesTest, MainSceneArrivesAfterTheDelayAndSetsUpTheLevel) {
  BootInit();
  EXPECT_GE(initArrivedAt, 0);
  ASSERT_NE(FindScenes(), nullptr);
  EXPECT_TRUE(FindScenes()->ShouldLoadMainScene());
  w.RunSeconds(1.9);
  EXPECT_LT(mainArrivedAt, 0);
  w.RunSeconds(0.2);
  // Requested once 2 s of frame steps have been counted from the initial scene's first frame,
  // arriving at the start of the next frame.
  EXPECT_NEAR(mainArrivedAt - initArrivedAt, 2.0 + 1.0 / 60.0, 1e-9);
  EXPECT_FALSE(FindScenes()->ShouldLoadMainScene());
  w.Settle(2);
  EXPECT_THAT(w.events, ::testing::ElementsAre("created0"));
  // Every loaded scene became the active one; the level scene raises no scene event.
  EXPECT_EQ(w.engine.sceneManager().GetActiveScene()->name(), "Level_A");
}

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

}  // namespace
}  // namespace tarvo::testing
