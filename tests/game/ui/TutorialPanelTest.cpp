/*
 * Drives a tutorial overlay through the static level, player and input events and checks when it
 * opens, shows its hints and hides. A test calls Build to create and initialize the panel with two
 * inactive child hints, then raises events by hand and reads the result at once. Being open and
 * being shown are separate states here: a hidden overlay can still be open. The events are static
 * and outlive the fixture, so its destructor clears them to keep one test's panel out of the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "game/player/SwipeInput.h"
#include "game/ui/TutorialPanel.h"
#include "game/ui/UITypes.h"
#include "platform/core/Engine.h"
#include "platform/ui/RectTransform.h"

namespace tarvo::testing {
namespace {

using Commons::Levels::LevelEvents;
using Commons::Player::PlayerEntity;
using Vantor::Gameplay::SwipeInput;
using Vantor::UI::TutorialPanel;

// A tutorial overlay with two hint objects, reacting to events the test raises.
class Tutorial : public ::testing::Test {
 protected:
  void Build(bool showTutorials) {
    Vantor::UI::RegisterUITypes();
    auto& object = engine.CreateGameObject("TutorialPanel");
    object.AddComponent<platform::ui::RectTransform>();
    for (const char* name : {"Hint", "Hand"}) {
      auto& hint = engine.CreateGameObject(name);
      hint.transform().SetParent(&object.transform());
      hint.SetActive(false);
      hints.push_back(&hint);
    }
    panel = &object.AddComponent<TutorialPanel>();
    panel->showTutorials = showTutorials;
    for (auto* hint : hints)
      panel->timedObjects.emplace_back(hint);
    panel->Initialize(nullptr, nullptr);
  }
  ~Tutorial() override {
    LevelEvents::ClearAll();
    PlayerEntity::OnPlayerCompletedLevel.Clear();
    PlayerEntity::OnPlayerFailedLevel.Clear();
    SwipeInput::OnPointerPressed.Clear();
  }
  // Not the opposite of HintsGone: with one hint active and the other not, both return false, so
  // either check pins down both objects.
  bool HintsShown() const { return hints[0]->activeSelf() && hints[1]->activeSelf(); }
  bool HintsGone() const { return !hints[0]->activeSelf() && !hints[1]->activeSelf(); }
  bool Shown() const { return panel->gameObject().activeSelf(); }

  platform::Engine engine;
  std::vector<platform::GameObject*> hints;
  TutorialPanel* panel = nullptr;
};

TEST_F(Tutorial, OpensWithItsHintsOnTheFirstThreeLevelsOnly) {
  Build(true);
  struct Case {
    int level;
    bool opens;
  };
  for (const Case c :
       {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}, Case{7, false}}) {
    for (auto* hint : hints)
      hint->SetActive(false);
    // Nothing closes the panel between cases, so the overlay and hints left active by level 2
    // would make level 3 look as if it had opened them.
    panel->SetHidden(true);
    LevelEvents::TriggerLevelStarted(c.level);
    EXPECT_EQ(Shown(), c.opens) << "level " << c.level;
    EXPECT_EQ(HintsShown(), c.opens) << "level " << c.level;
  }
}

TEST_F(Tutorial, TheFirstPressTakesTheHintsAwayAndTheOverlayStays) {
  Build(true);
  LevelEvents::TriggerLevelStarted(0);
  ASSERT_TRUE(HintsShown());
  SwipeInput::OnPointerPressed.Raise();
  EXPECT_TRUE(HintsGone());
  EXPECT_TRUE(panel->IsOpen());
  EXPECT_TRUE(Shown());
}

TEST_F(Tutorial, APressWhileClosedLeavesTheHintsAlone) {
  Build(true);
  // The panel has not been opened, so the hint is switched on by hand; a handler that ignored the
  // open state would switch it off.
  hints[0]->SetActive(true);
  SwipeInput::OnPointerPressed.Raise();
  EXPECT_TRUE(hints[0]->activeSelf());
}

TEST_F(Tutorial, CompletingOrFailingHidesTheOverlayButLeavesItOpen) {
  for (auto* event : {&PlayerEntity::OnPlayerCompletedLevel, &PlayerEntity::OnPlayerFailedLevel}) {
    engine.RunFrame();
    // Build appends to hints and then hands the whole list to the new panel, so the first pass's
    // pointers must be gone before it runs again.
    hints.clear();
    Build(true);
    LevelEvents::TriggerLevelStarted(1);
    event->Raise();
    EXPECT_TRUE(panel->IsOpen());
    EXPECT_FALSE(Shown());
    engine.Destroy(panel->gameObject());
    // The destructor clears the events just once, after both passes; clearing here as well keeps
    // the first panel's handlers from answering the events of the second pass.
    LevelEvents::ClearAll();
    PlayerEntity::OnPlayerCompletedLevel.Clear();
    PlayerEntity::OnPlayerFailedLevel.Clear();
  }
}

TEST_F(Tutorial, AnOverlayHiddenAtTheEndOfLevelTwoStaysHiddenOnLevelThree) {
  Build(true);
  LevelEvents::TriggerLevelStarted(2);
  PlayerEntity::OnPlayerCompletedLevel.Raise();
  ASSERT_FALSE(Shown());
  // Level 2 is the last one that opens the overlay. Starting level 3 must not bring the hidden
  // overlay back, even though it still counts as open.
  LevelEvents::TriggerLevelStarted(3);
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(panel->IsOpen());
}

TEST_F(Tutorial, WithTutorialsOffItNeverOpensNorReactsToPresses) {
  Build(false);
  hints[0]->SetActive(true);
  LevelEvents::TriggerLevelStarted(0);
  EXPECT_FALSE(panel->IsOpen());
  EXPECT_FALSE(Shown());
  SwipeInput::OnPointerPressed.Raise();
  EXPECT_TRUE(hints[0]->activeSelf()) << "a press changes nothing";
  EXPECT_FALSE(hints[1]->activeSelf());
}

}  // namespace
}  // namespace tarvo::testing
