/*
 * Plays the game's interface from start-up through success, failure, reset and quitting, and
 * checks which panels are open, visible and stacked. PanelWorld boots the content, runs frames
 * until a condition holds and logs panel and level events as short strings; the tests compare that
 * log with exact sequences. The fixture waits for the window and then for the consent step, so its
 * tests begin with the start button ready. Three states are kept apart throughout: a panel can be
 * open yet hidden, and open yet absent from the stack.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "commons/levels/LevelSystem.h"
#include "game/ui/HomePanel.h"
#include "game/ui/LevelFailurePanel.h"
#include "game/ui/LevelLoadingPanel.h"
#include "game/ui/LevelPanel.h"
#include "game/ui/LevelSuccessPanel.h"
#include "game/ui/TutorialPanel.h"
#include "platform/app/Application.h"
#include "platform/ui/Text.h"
#include "tests/game/ui/PanelWorld.h"

namespace tarvo::testing {
namespace {

using Commons::Init::BaseGameSystems;
using Commons::UI::Panel;
using ::testing::ElementsAre;
using Vantor::UI::HomePanel;
using Vantor::UI::LevelFailurePanel;
using Vantor::UI::LevelLoadingPanel;
using Vantor::UI::LevelPanel;
using Vantor::UI::LevelSuccessPanel;
using Vantor::UI::TutorialPanel;
using Vantor::UI::Window;

// Resolves the window's references to plain pointers, bottom of the stack first, so they compare
// directly with the panels' addresses.
std::vector<Panel*> Stack(const Window& window) {
  std::vector<Panel*> out;
  for (const auto& p : window.PanelStack())
    out.push_back(p.Get());
  return out;
}

// Visibility alone. A panel that is covered by another can be inactive while IsOpen still holds.
bool Shown(const Panel& panel) {
  return panel.gameObject().activeSelf();
}

// The game as a new player meets it: the interface is built, the consent step shows the start
// button, and the first level is waiting.
class GamePanels : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the bodies may use `window` without
  // a null check.
  void SetUp() override {
    world.Boot();
    ASSERT_TRUE(world.RunUntil([&] { return world.window() != nullptr; }, 5.0));
    ASSERT_TRUE(world.RunUntil([&] { return Contains("consent"); }, 5.0));
    window = world.window();
  }
  // Looks for the entry anywhere in the log since it was last cleared; it says nothing about
  // order.
  bool Contains(const std::string& entry) const {
    for (const auto& e : world.log)
      if (e == entry) return true;
    return false;
  }
  HomePanel& home() { return *window->Home(); }
  LevelPanel& level() { return *window->Level(); }
  TutorialPanel& tutorial() { return *window->Tutorial(); }
  LevelSuccessPanel& success() { return *window->LevelSuccess(); }
  LevelFailurePanel& failure() { return *window->LevelFailure(); }
  LevelLoadingPanel& loading() { return *window->LevelLoading(); }
  std::string LevelText() { return level().levelIndex->text; }
  // Returns on either result, so callers check which panel opened. A timeout's fatal failure
  // leaves just this helper and not the calling test, another reason for those checks.
  void PlayToResult() {
    ASSERT_TRUE(world.RunUntil([&] { return success().IsOpen() || failure().IsOpen(); }, 10.0));
  }

  PanelWorld world;
  // Belongs to the scene inside `world`; it is looked up once in SetUp.
  Window* window = nullptr;
};

TEST_F(GamePanels, TheBuiltInterfaceShowsOnlyTheHomePanelAndTheVersion) {
  EXPECT_TRUE(home().IsOpen());
  EXPECT_TRUE(Shown(home()));
  for (Panel* p :
       std::initializer_list<Panel*>{&level(), &tutorial(), &success(), &failure(), &loading()}) {
    EXPECT_FALSE(p->IsOpen()) << p->Describe();
    EXPECT_FALSE(Shown(*p)) << p->Describe();
  }
  EXPECT_THAT(Stack(*window), ElementsAre(&home()));
  EXPECT_EQ(home().versionText->text, std::string("v") + platform::Application::Version());
  // The panels are made in their fixed order under the canvas, so later ones draw above.
  EXPECT_LT(home().transform().GetSiblingIndex(), success().transform().GetSiblingIndex());
  // Together these comparisons fix the whole order: home, success, failure, loading, level,
  // tutorial.
  EXPECT_LT(success().transform().GetSiblingIndex(), failure().transform().GetSiblingIndex());
  EXPECT_LT(failure().transform().GetSiblingIndex(), loading().transform().GetSiblingIndex());
  EXPECT_LT(loading().transform().GetSiblingIndex(), level().transform().GetSiblingIndex());
  EXPECT_LT(level().transform().GetSiblingIndex(), tutorial().transform().GetSiblingIndex());
}

TEST_F(GamePanels, TheStartButtonAppearsWhenTheConsentStepCompletesAfterTheFirstLevelIsMade) {
  // The log of the whole start-up: the loading cover never opened for the first level.
  EXPECT_THAT(world.log, ElementsAre("+HomePanel", "created0", "consent"));
  EXPECT_TRUE(home().startButton->activeSelf());
}

// A plain test and not the fixture, whose SetUp would already have run past the moment examined
// here.
TEST(GamePanelsBeforeConsent, TheStartButtonStaysHiddenUntilTheConsentStepCompletes) {
  PanelWorld world;
  world.Boot();
  ASSERT_TRUE(world.RunUntil([&] { return world.window() != nullptr; }, 5.0));
  auto* home = world.window()->Home();
  ASSERT_NE(home, nullptr);
  // The condition is checked after each frame, so the loop stops on the very frame that logged the
  // level. The single frames below are counted from there.
  ASSERT_TRUE(
      world.RunUntil([&] { return !world.log.empty() && world.log.back() == "created0"; }, 5.0));
  EXPECT_FALSE(home->startButton->activeSelf());
  world.engine().RunFrame();
  EXPECT_FALSE(home->startButton->activeSelf()) << "one frame after the level was made";
  world.engine().RunFrame();
  EXPECT_TRUE(home->startButton->activeSelf()) << "two frames after";
}

TEST_F(GamePanels, ASuccessGoesOnToTheNextLevelAndItsNumberCountsUp) {
  world.Tap(*home().startButton);
  // The home panel stays at the bottom of the stack while a level runs. The level panel opens
  // without joining the stack, as the check below shows.
  EXPECT_TRUE(home().IsOpen()) << "hidden, not closed";
  EXPECT_FALSE(Shown(home()));
  ASSERT_TRUE(level().IsOpen());
  // The shown number is the level's index plus one: index 0 reads LEVEL 1.
  EXPECT_EQ(LevelText(), "LEVEL 1");
  EXPECT_TRUE(level().resetButton->activeSelf());
  EXPECT_THAT(Stack(*window), ElementsAre(&home()));

  PlayToResult();
  ASSERT_TRUE(success().IsOpen());
  EXPECT_FALSE(level().IsOpen());
  EXPECT_THAT(Stack(*window), ElementsAre(&home(), &success()));

  // Cleared so the sequence below starts with the tap. It shows the cover opening before the
  // result panel closes, and closing before the new level starts.
  world.log.clear();
  world.Tap(world.ButtonOf(success()));
  ASSERT_TRUE(world.RunUntil([&] { return level().IsOpen(); }, 5.0));
  EXPECT_THAT(world.log,
              ElementsAre("+LevelLoadingPanel", "-LevelSuccessPanel", "created1",
                          "-LevelLoadingPanel", "started1", "+LevelPanel", "+TutorialPanel"));
  EXPECT_EQ(LevelText(), "LEVEL 2");
  EXPECT_THAT(Stack(*window), ElementsAre(&home()));
  EXPECT_FALSE(loading().IsOpen());
}

TEST_F(GamePanels, AFailureRestartsTheSameLevel) {
  world.Tap(*home().startButton);
  // Set after the tap, once the level's player exists, and before that player finishes.
  world.player()->failLevel = true;
  PlayToResult();
  ASSERT_TRUE(failure().IsOpen());
  EXPECT_FALSE(success().IsOpen());
  EXPECT_THAT(Stack(*window), ElementsAre(&home(), &failure()));
  world.player()->failLevel = false;
  world.log.clear();
  world.Tap(world.ButtonOf(failure()));
  ASSERT_TRUE(world.RunUntil([&] { return level().IsOpen(); }, 5.0));
  // The same steps as after a success, but with index 0 again: a failure does not advance the
  // level.
  EXPECT_THAT(world.log,
              ElementsAre("+LevelLoadingPanel", "-LevelFailurePanel", "created0",
                          "-LevelLoadingPanel", "started0", "+LevelPanel", "+TutorialPanel"));
  EXPECT_EQ(LevelText(), "LEVEL 1");
  EXPECT_THAT(Stack(*window), ElementsAre(&home()));
}

TEST_F(GamePanels, ResetDuringALevelRestartsItAndTheLevelPanelReopensWithTheSameNumber) {
  world.Tap(*home().startButton);
  world.log.clear();
  world.Tap(*level().resetButton);
  // The level panel must already be closed here, or the wait below would end at once on the old
  // one.
  EXPECT_EQ(world.log.front(), "-LevelPanel");
  ASSERT_TRUE(world.RunUntil([&] { return level().IsOpen(); }, 5.0));
  EXPECT_EQ(LevelText(), "LEVEL 1");
  EXPECT_TRUE(Contains("started0"));
  EXPECT_FALSE(Contains("resulted+0")) << "the reset level never resulted";
}

// The saved index stops at the largest 32-bit value; the number shown is one more.
TEST_F(GamePanels, TheLastPossibleLevelIndexShowsItsNumber) {
  world.Tap(*home().startButton);
  // Written while level 0 runs, so the reset below is what makes the game read it. 2147483647 plus
  // one does not fit in 32 bits; a sum in that type could not give the number expected here.
  Commons::Data::Persistence::Instance().SetData<std::int32_t>(
      Commons::Data::CommonData::LevelIndex, std::numeric_limits<std::int32_t>::max());
  world.Tap(*level().resetButton);
  ASSERT_TRUE(world.RunUntil([&] { return level().IsOpen(); }, 5.0));
  EXPECT_EQ(LevelText(), "LEVEL 2147483648");
}

TEST_F(GamePanels, FinishingTheLevelHidesTheResetButtonAndTheTutorial) {
  world.Tap(*home().startButton);
  ASSERT_TRUE(tutorial().IsOpen());
  for (const auto& hint : tutorial().timedObjects)
    EXPECT_TRUE(hint->activeSelf());
  // The button goes away when the player finishes, before any result panel opens, so this catches
  // the state in between.
  ASSERT_TRUE(world.RunUntil([&] { return !level().resetButton->activeSelf(); }, 5.0));
  EXPECT_TRUE(level().IsOpen()) << "the level panel stays until the result";
  EXPECT_TRUE(tutorial().IsOpen());
  EXPECT_FALSE(Shown(tutorial()));
}

TEST_F(GamePanels, AStartedLevelLeavesAnOpenLevelPanelsTextAsItIs) {
  world.Tap(*home().startButton);
  ASSERT_TRUE(level().IsOpen());
  // A marker that differs from both LEVEL 1, the current level, and LEVEL 5, which index 4 would
  // give; a refresh from either source would change it.
  level().levelIndex->SetText("LEVEL 7");
  Commons::Levels::LevelEvents::TriggerLevelStarted(4);
  EXPECT_EQ(LevelText(), "LEVEL 7");
}

TEST_F(GamePanels, TheLoadingCoverOpensAboveEveryPanelWhileALevelIsTornDown) {
  world.Tap(*home().startButton);
  PlayToResult();
  world.Tap(world.ButtonOf(success()));
  // The level system clears the level at once: the cover is up before the next level exists.
  EXPECT_TRUE(Contains("+LevelLoadingPanel"));
  const auto& siblings = loading().transform().parent()->children();
  // The last sibling draws on top. The cover was built before the level and tutorial panels, so
  // opening it must have moved it to the end.
  EXPECT_EQ(siblings.back(), &loading().transform());
}

TEST_F(GamePanels, TheBackKeyReachesTheTopPanelAndQuitsOnlyOnAnEmptyStack) {
  world.PressBack();
  EXPECT_FALSE(platform::Application::QuitRequested()) << "the home panel is on the stack";
  world.Tap(*home().startButton);
  PlayToResult();
  world.PressBack();
  EXPECT_FALSE(platform::Application::QuitRequested()) << "home, success";
  EXPECT_TRUE(success().IsOpen());
  const auto save =
      platform::Application::PersistentDataPath() / Commons::Data::Persistence::kFileName;
  // Removed first, so that finding the file later proves that quitting wrote it.
  std::filesystem::remove(save);
  success().Close();
  home().Close();
  // With both panels closed nothing is left to take the back key, and the next press asks the
  // application to quit.
  ASSERT_TRUE(window->PanelStack().empty());
  world.PressBack();
  EXPECT_TRUE(platform::Application::QuitRequested());
  EXPECT_TRUE(std::filesystem::exists(save)) << "saved before quitting";
  // Drops the values held in memory, so the check reads the file. The success on level 0 moved the
  // index to 1; the default of -1 would reveal a missing entry.
  Commons::Data::Persistence::ResetInstance();
  EXPECT_EQ(Commons::Data::Persistence::Instance().GetData<int>(
                Commons::Data::CommonData::LevelIndex, -1),
            1)
      << "the saved file holds the progress";
}

}  // namespace
}  // namespace tarvo::testing
