/*
 * Runs the swinging tutorial hand on engine frames and reads back the position it writes to its
 * RectTransform. The fixture rests the hand at x = 10 with an amplitude of 200 and a period of 1
 * s, so the swing spans -190 to 210 while y stays put. Waking the object already moves the hand to
 * the left end, before a frame runs, and deactivating it restores the rest position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/ui/SwipeHandAnimator.h"
#include "platform/core/Engine.h"
#include "platform/ui/RectTransform.h"

namespace tarvo::testing {
namespace {

using Vantor::UI::SwipeHandAnimator;

// The tutorial's hand on a virtual clock of 1/60 s frames.
class SwipeHand : public ::testing::Test {
 protected:
  SwipeHand() {
    // Set up inactive, as content sets fields before the object wakes.
    auto& object = engine.CreateGameObject("Hand");
    object.SetActive(false);
    rect = &object.AddComponent<platform::ui::RectTransform>();
    rect->anchoredPosition = {10.0f, 50.0f};
    hand = &object.AddComponent<SwipeHandAnimator>();
    hand->amplitude = {200.0f, 0.0f};
    hand->period = 1.0f;
    object.SetActive(true);
  }
  platform::Engine engine;
  platform::ui::RectTransform* rect = nullptr;
  SwipeHandAnimator* hand = nullptr;
};

TEST_F(SwipeHand, SwingsFromTheLeftEndToTheRightAndBackOncePerPeriod) {
  EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 10.0f - 200.0f) << "shown at the left end";
  float lowest = 1e9f, highest = -1e9f;
  // Sixty frames of 1/60 s add up to one whole period, so both ends must be met on the way; the
  // tolerance of 1 allows for a frame not landing exactly on an end.
  for (int frame = 0; frame < 60; ++frame) {
    engine.RunFrame();
    lowest = std::min(lowest, rect->anchoredPosition.x);
    highest = std::max(highest, rect->anchoredPosition.x);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, 50.0f);
  }
  EXPECT_NEAR(highest, 10.0f + 200.0f, 1.0f);
  EXPECT_NEAR(lowest, 10.0f - 200.0f, 1.0f);
  EXPECT_NEAR(rect->anchoredPosition.x, 10.0f - 200.0f, 1.0f) << "back at the left after a period";
}

TEST_F(SwipeHand, HidingPutsItBackAtRestAndShowingStartsAgainFromTheLeft) {
  engine.RunFrames(20);
  hand->gameObject().SetActive(false);
  EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 10.0f);
  hand->gameObject().SetActive(true);
  EXPECT_FLOAT_EQ(hand->Elapsed(), 0.0f);
  EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 10.0f - 200.0f);
}

TEST_F(SwipeHand, ATinyPeriodIsFloored) {
  hand->period = 0.0f;
  engine.RunFrames(3);
  EXPECT_TRUE(std::isfinite(rect->anchoredPosition.x));
  // A finite position is not enough: the offset must also stay within the amplitude, with 1e-3 for
  // float rounding.
  EXPECT_LE(std::abs(rect->anchoredPosition.x - 10.0f), 200.0f + 1e-3f);
}

}  // namespace
}  // namespace tarvo::testing
