/*
 * Plays scripted touches against small UI worlds and checks who receives them: a button, a pointer
 * handler or the full-screen input that stands for the game. Each test builds canvases, calls
 * Down, Drag and Up with a finger number and a pixel position, and runs a Frame before it looks at
 * the outcome. Buttons report through click counters, while the logs record a letter per event: d
 * for a press, m for a drag, u for a release. A press is given to one receiver, and its later
 * drags and release stay with that receiver wherever the finger goes.
 */
#include "platform/ui/EventSystem.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace platform::ui {
namespace {

using testing::PointerLog;
using testing::UiWorld;

// A canvas with one 200 × 100 button in the middle of a 1080 × 1920 screen (540, 960).
struct ButtonWorld : UiWorld {
  ButtonWorld() {
    canvas = &MakeCanvas("Canvas");
    // The button is given the address of `clicks`, so a ButtonWorld has to stay where it was
    // built; a copy's counter would not be the one that counts.
    button = &MakeButton(canvas->transform(), "Start", {0, 0}, {200, 100}, &clicks);
  }
  Canvas* canvas = nullptr;
  Button* button = nullptr;
  int clicks = 0;
};

TEST(EventSystemTest, APressOnAButtonClicksItAndNeverReachesTheFullScreenInput) {
  ButtonWorld w;
  w.Down(0, 540, 960);
  w.Frame();
  EXPECT_TRUE(w.button->pressed());
  // The button covers 440..640 by 910..1010, so (545, 990) is still on it. Dragging alone does not
  // cancel a click.
  w.Drag(0, 545, 990);  // past the drag threshold, still inside
  w.Up(0, 545, 990);
  w.Frame();
  EXPECT_EQ(1, w.clicks);
  EXPECT_FALSE(w.button->pressed());
  EXPECT_EQ("", w.fullScreen->kinds);
  // A press beside the button is the full-screen input's, drags and all.
  w.Down(0, 100, 100);
  w.Drag(0, 200, 100);
  w.Up(0, 200, 100);
  w.Frame();
  EXPECT_EQ("dmu", w.fullScreen->kinds);
  EXPECT_EQ(1, w.clicks);
}

TEST(EventSystemTest, AClickNeedsTheReleaseInsideTheButton) {
  struct Case {
    const char* what;
    // The first point is the press and the last the release; points between them are drags, so a
    // two-point path has none.
    std::vector<glm::vec2> path;  // down, drags…, up
    int clicks;
  };
  // The edge counts as inside: (640, 1010) is the button's upper right corner and still clicks,
  // while (700, 960) is 60 px past the right side. What matters is where the press began and where
  // it ended, so leaving and coming back still clicks.
  const std::vector<Case> cases = {
      {"released where pressed", {{540, 960}, {540, 960}}, 1},
      {"released on the edge", {{540, 960}, {640, 1010}}, 1},
      {"released outside", {{540, 960}, {700, 960}}, 0},
      {"dragged out and back in", {{540, 960}, {900, 960}, {560, 970}, {560, 970}}, 1},
      {"dragged in from outside", {{100, 100}, {540, 960}, {540, 960}}, 0},
  };
  for (const auto& c : cases) {
    ButtonWorld w;
    w.Down(0, c.path.front().x, c.path.front().y);
    // Writing `i + 1 < size` stops before the release point without subtracting from an unsigned
    // size.
    for (std::size_t i = 1; i + 1 < c.path.size(); ++i)
      w.Drag(0, c.path[i].x, c.path[i].y);
    w.Up(0, c.path.back().x, c.path.back().y);
    w.Frame();
    EXPECT_EQ(c.clicks, w.clicks) << c.what;
  }
}

TEST(EventSystemTest, TheButtonLooksPressedOnlyWhileHeldInside) {
  ButtonWorld w;
  auto* image = w.button->GetComponent<Image>();
  EXPECT_EQ(w.button->normalColor, image->tint);
  w.Down(0, 540, 960);
  w.Frame();
  EXPECT_EQ(w.button->pressedColor, image->tint);
  // The finger is still down here, but off the button, so the normal colour returns; coming back
  // inside shows the pressed colour again without a new press.
  w.Drag(0, 900, 960);
  w.Frame();
  EXPECT_EQ(w.button->normalColor, image->tint);
  w.Drag(0, 540, 960);
  w.Frame();
  EXPECT_EQ(w.button->pressedColor, image->tint);
  w.Up(0, 540, 960);
  w.Frame();
  EXPECT_EQ(w.button->normalColor, image->tint);
  // The disabled colour has to show at once, as no Frame runs between this call and the check.
  w.button->SetInteractable(false);
  EXPECT_EQ(w.button->disabledColor, image->tint);
}

TEST(EventSystemTest, TheTopMostElementTakesThePress) {
  struct Case {
    const char* what;
    int lowerOrder;
    int upperOrder;
    // When set, both buttons go on the first canvas and upperOrder is not used.
    bool upperIsLaterSibling;  // both on one canvas
    const char* winner;
  };
  const std::vector<Case> cases = {
      {"higher sorting order wins", 0, 5, false, "upper"},
      {"sorting order beats creation order", 5, 0, false, "lower"},
      {"equal orders: the canvas enabled later", 2, 2, false, "upper"},
      {"one canvas: the later sibling", 0, 0, true, "upper"},
  };
  for (const auto& c : cases) {
    UiWorld w;
    int lowerClicks = 0;
    int upperClicks = 0;
    Canvas& first = w.MakeCanvas("First", c.lowerOrder);
    w.MakeButton(first.transform(), "lower", {0, 0}, {300, 300}, &lowerClicks);
    Canvas& second = c.upperIsLaterSibling ? first : w.MakeCanvas("Second", c.upperOrder);
    w.MakeButton(second.transform(), "upper", {50, 0}, {300, 300}, &upperClicks);
    // The lower button spans x 390..690 and the upper one 440..740. The point at 560 is on both,
    // so the stacking order alone decides.
    w.Down(0, 560, 960);
    w.Up(0, 560, 960);
    w.Frame();
    // Both counters are checked, so a press delivered to both buttons, or to neither, fails as
    // well.
    EXPECT_EQ(std::string(c.winner) == "upper" ? 1 : 0, upperClicks) << c.what;
    EXPECT_EQ(std::string(c.winner) == "lower" ? 1 : 0, lowerClicks) << c.what;
    EXPECT_EQ("", w.fullScreen->kinds) << c.what;
  }
}

TEST(EventSystemTest, AChildIsAboveItsParent) {
  UiWorld w;
  int parentClicks = 0;
  int childClicks = 0;
  Canvas& canvas = w.MakeCanvas("Canvas");
  Button& parent = w.MakeButton(canvas.transform(), "Parent", {0, 0}, {600, 600}, &parentClicks);
  w.MakeButton(parent.transform(), "Child", {0, 0}, {100, 100}, &childClicks);
  w.Down(0, 540, 960);
  w.Up(0, 540, 960);
  // x = 740 is inside the parent (240..840) but outside the child (490..590).
  w.Down(0, 540 + 200, 960);
  w.Up(0, 540 + 200, 960);
  w.Frame();
  EXPECT_EQ(1, childClicks);
  // One, not two: the press on the child is not passed up to the parent as well.
  EXPECT_EQ(1, parentClicks);
}

TEST(EventSystemTest, InactiveDisabledAndNonInteractableElementsArePassedOver) {
  struct Case {
    const char* what;
    // Puts the top button out of action in one way before the press; a plain function pointer is
    // enough because the lambdas capture nothing.
    void (*spoil)(Button& top);
  };
  const std::vector<Case> cases = {
      {"inactive object", [](Button& b) { b.gameObject().SetActive(false); }},
      {"inactive parent", [](Button& b) { b.transform().parent()->gameObject().SetActive(false); }},
      {"disabled button", [](Button& b) { b.SetEnabled(false); }},
      {"not interactable", [](Button& b) { b.SetInteractable(false); }},
  };
  for (const auto& c : cases) {
    UiWorld w;
    int lowerClicks = 0;
    int topClicks = 0;
    Canvas& low = w.MakeCanvas("Low", 0);
    w.MakeButton(low.transform(), "Lower", {0, 0}, {300, 300}, &lowerClicks);
    Canvas& high = w.MakeCanvas("High", 1);
    // The holder sits between canvas and button so that the "inactive parent" case turns off the
    // holder and leaves the High canvas itself active.
    RectTransform& holder =
        w.MakeRect(high.transform(), "Holder", {0.5f, 0.5f}, {0, 0}, {400, 400});
    Button& top = w.MakeButton(holder.transform(), "Top", {0, 0}, {300, 300}, &topClicks);
    c.spoil(top);
    w.Down(0, 540, 960);
    w.Up(0, 540, 960);
    w.Frame();
    EXPECT_EQ(0, topClicks) << c.what;
    EXPECT_EQ(1, lowerClicks) << c.what;
  }
  // With nothing below, the press goes on to the full-screen input.
  UiWorld w;
  Canvas& canvas = w.MakeCanvas("Canvas");
  Button& off = w.MakeButton(canvas.transform(), "Off", {0, 0}, {300, 300});
  off.SetInteractable(false);
  w.Down(0, 540, 960);
  w.Up(0, 540, 960);
  w.Frame();
  EXPECT_EQ("du", w.fullScreen->kinds);
}

TEST(EventSystemTest, AGraphicThatCatchesPressesBlocksWhatLiesBelow) {
  // Without catching, the first press clicks the button and the second, over empty space, reaches
  // the game as "du". With catching, the cover swallows both, although it has no button or pointer
  // handler.
  for (bool catches : {false, true}) {
    UiWorld w;
    int clicks = 0;
    Canvas& low = w.MakeCanvas("Low", 0);
    w.MakeButton(low.transform(), "Below", {0, 0}, {300, 300}, &clicks);
    Canvas& high = w.MakeCanvas("High", 1);
    // Centred at full reference size, the cover lies over both press points.
    RectTransform& cover =
        w.MakeRect(high.transform(), "Cover", {0.5f, 0.5f}, {0, 0}, {1080, 1920});
    cover.gameObject().AddComponent<Image>().raycastTarget = catches;
    w.Down(0, 540, 960);
    w.Up(0, 540, 960);
    w.Down(0, 100, 100);
    w.Up(0, 100, 100);
    w.Frame();
    EXPECT_EQ(catches ? 0 : 1, clicks);
    EXPECT_EQ(catches ? "" : "du", w.fullScreen->kinds);
  }
}

TEST(EventSystemTest, AUiPointerHandlerGetsItsPressDragsPastTheThresholdAndRelease) {
  UiWorld w;
  Canvas& canvas = w.MakeCanvas("Canvas");
  RectTransform& area = w.MakeRect(canvas.transform(), "Stick", {0.5f, 0.5f}, {0, 0}, {400, 400});
  auto& handler = area.gameObject().AddComponent<PointerLog>();
  w.input.SetDragThreshold(10.0f);
  w.Down(0, 540, 960);
  w.Drag(0, 545, 963);  // 5.8 px: below the threshold
  w.Drag(0, 552, 960);  // 12 px from the press
  w.Drag(0, 900, 960);  // outside the area: still this press's
  w.Up(0, 900, 960);
  w.Frame();
  // Three drags went in and two came out: the one below the threshold is dropped, not held back
  // and sent later.
  EXPECT_EQ("dmmu", handler.kinds);
  // Entry 0 is the press, so entry 1 is the first drag passed on. It carries the finger's real
  // position, with no threshold distance taken off.
  EXPECT_EQ(glm::vec2(552, 960), handler.positions[1]);
  EXPECT_EQ("", w.fullScreen->kinds);
}

TEST(EventSystemTest, TheFullScreenInputKeepsItsDragThresholdBesideTheUi) {
  ButtonWorld w;
  w.input.SetDragThreshold(10.0f);
  w.Down(0, 100, 100);
  w.Drag(0, 106, 100);
  // This is 11 px from the press but just 5 px from the previous drag, so it passes because
  // distance is measured from the press point.
  w.Drag(0, 111, 100);
  w.Up(0, 111, 100);
  w.Frame();
  EXPECT_EQ("dmu", w.fullScreen->kinds);
}

TEST(EventSystemTest, TwoFingersOnTwoButtonsClickBothOnce) {
  UiWorld w;
  int left = 0;
  int right = 0;
  Canvas& canvas = w.MakeCanvas("Canvas");
  w.MakeButton(canvas.transform(), "Left", {-300, 0}, {200, 200}, &left);
  w.MakeButton(canvas.transform(), "Right", {300, 0}, {200, 200}, &right);
  // The button centres are 540 - 300 = 240 and 540 + 300 = 840.
  w.Down(0, 240, 960);
  w.Down(1, 840, 960);
  w.Up(1, 840, 960);
  w.Down(2, 240, 960);  // a second finger on a held button does not take it over
  w.Up(2, 240, 960);
  w.Up(0, 240, 960);
  w.Frame();
  EXPECT_EQ(1, left);
  EXPECT_EQ(1, right);
  // Finger 2's press is swallowed too: it neither clicks the held button nor falls through to the
  // game.
  EXPECT_EQ("", w.fullScreen->kinds);
}

TEST(EventSystemTest, AButtonHiddenWhileHeldDoesNotClickAndItsPressStaysAwayFromTheGame) {
  ButtonWorld w;
  w.Down(0, 540, 960);
  w.Frame();
  // The press belongs to the button, which is hidden before the release. The release must then go
  // nowhere: no click, and no lone "u" for the game.
  w.button->gameObject().SetActive(false);
  w.Up(0, 540, 960);
  w.Frame();
  // Shown again before the checks, so a pressed state kept through hiding would be caught here.
  w.button->gameObject().SetActive(true);
  EXPECT_EQ(0, w.clicks);
  EXPECT_FALSE(w.button->pressed());
  EXPECT_EQ("", w.fullScreen->kinds);
}

TEST(EventSystemTest, ClickSubscribersRunBeforeContentCallsAndAClickCanHideItsPanel) {
  ButtonWorld w;
  std::string order;
  w.button->onClick.Subscribe(&order, [&] {
    order += "s";
    // The canvas goes inactive while its own button is still delivering the click; the counter
    // must still reach 1.
    w.canvas->gameObject().SetActive(false);
  });
  w.Down(0, 540, 960);
  w.Up(0, 540, 960);
  // All three events come before a single Frame, so each one is matched against the UI as the
  // events before it left it.
  w.Down(0, 540, 960);  // the panel is gone: the game gets this press
  w.Frame();
  EXPECT_EQ("s", order);
  EXPECT_EQ(1, w.clicks);
  EXPECT_EQ("d", w.fullScreen->kinds);
}

TEST(EventSystemTest, WithoutAnEventSystemTheFullScreenInputGetsEverything) {
  ButtonWorld w;
  // Disabling the event system takes it off the input as router, and enabling it again both
  // reinstalls it and makes it current().
  w.events->SetEnabled(false);
  EXPECT_EQ(nullptr, w.input.pointerRouter());
  w.Down(0, 540, 960);
  w.Up(0, 540, 960);
  w.Frame();
  EXPECT_EQ(0, w.clicks);
  EXPECT_EQ("du", w.fullScreen->kinds);
  w.events->SetEnabled(true);
  EXPECT_EQ(w.events, EventSystem::current());
  w.Down(0, 540, 960);
  w.Up(0, 540, 960);
  w.Frame();
  EXPECT_EQ(1, w.clicks);
}

TEST(EventSystemTest, AnEventSystemDestroyedMidPressKeepsThatPressFromTheGame) {
  ButtonWorld w;
  w.Down(0, 540, 960);
  w.Frame();
  w.engine.Destroy(w.events->gameObject());
  w.Frame();
  EXPECT_EQ(nullptr, w.input.pointerRouter());
  // The UI took this press before the event system was destroyed. Its drag and release are
  // dropped, as the game never saw the press they belong to.
  w.Drag(0, 100, 100);
  w.Up(0, 100, 100);
  w.Down(0, 540, 960);  // with no event system the game gets the next press
  w.Frame();
  EXPECT_EQ("d", w.fullScreen->kinds);
  EXPECT_EQ(0, w.clicks);
}

TEST(EventSystemTest, RaycastAllListsTheElementsTopMostFirstAtTheScaledPoint) {
  UiWorld w;
  Canvas& low = w.MakeCanvas("Low", 0);
  Button& a = w.MakeButton(low.transform(), "A", {0, 0}, {400, 400});
  Button& b = w.MakeButton(a.transform(), "B", {0, 0}, {200, 200});
  Canvas& high = w.MakeCanvas("High", 3);
  Button& c = w.MakeButton(high.transform(), "C", {0, 0}, {100, 100});
  // A half-size screen: the canvas point is twice the pixel point.
  w.input.SetScreenSize(540, 960);
  std::vector<UiHit> hits;
  w.events->RaycastAll({270, 480}, hits);
  // ASSERT, because the entries are indexed next. C leads through its canvas's higher order; B
  // precedes A because a child lies above its parent.
  ASSERT_EQ(3u, hits.size());
  EXPECT_EQ(&c, hits[0].element);
  EXPECT_EQ(&b, hits[1].element);
  EXPECT_EQ(&a, hits[2].element);
  EXPECT_EQ(&high, hits[0].canvas);
  // Pixel 345 is canvas x 690, inside A (340..740) but outside B (440..640) and C (490..590). The
  // same vector is passed again, so a size of 1 also shows that old hits are not kept.
  w.events->RaycastAll({270 + 75, 480}, hits);  // 150 canvas units right of the centre
  ASSERT_EQ(1u, hits.size());
  EXPECT_EQ(&a, hits[0].element);
}

}  // namespace
}  // namespace platform::ui
