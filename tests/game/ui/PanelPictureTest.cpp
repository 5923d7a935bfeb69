/*
 * Renders the game's interface off-screen and compares single pixels with the colours of the start
 * button and the loading cover. Boot adds a renderer to the PanelWorld and runs until the window
 * exists; the tests then take points from the panels' screen rectangles, capture a picture and
 * read it at those points. Where no off-screen context can be made, the tests are skipped.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/ui/HomePanel.h"
#include "game/ui/LevelLoadingPanel.h"
#include "game/ui/LevelPanel.h"
#include "game/ui/LevelSuccessPanel.h"
#include "platform/render/Image.h"
#include "platform/render/RenderModule.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiOverlay.h"
#include "tests/game/ui/PanelWorld.h"
#include "tests/platform/render/RenderTestSupport.h"

namespace tarvo::testing {
namespace {

// Half of the scaler's 1080 x 1920 reference in both directions, so one canvas unit covers half a
// pixel.
constexpr glm::ivec2 kSize{540, 960};

// The game's interface drawn off-screen at half a phone's size.
class PanelPicture : public ::testing::Test {
 protected:
  bool Boot() {
    auto context = platform::testing::TryOffscreen(kSize, 4, whyNot);
    if (context == nullptr) return false;
    // This callback runs inside world.Boot, after the input module exists and before the first
    // scene loads. That lets it set the screen size and take the context by reference.
    world.Boot([&](platform::Engine& engine) {
      engine.AddModule<platform::RenderModule>(engine, std::move(context));
      platform::ui::AddUiOverlay(engine);
      engine.Module<platform::input::InputModule>().SetScreenSize(kSize.x, kSize.y);
    });
    // Stops as soon as the window appears, which is before the consent step has shown the start
    // button.
    return world.RunUntil([&] { return world.window() != nullptr; }, 5.0);
  }
  platform::Image Capture() {
    platform::Image image;
    platform::CaptureImage(world.engine(), kSize, image);
    return image;
  }
  // The pixel at a screen point (pixels, origin bottom left).
  static glm::u8vec4 At(const platform::Image& image, glm::vec2 p) {
    return image.At(static_cast<int>(p.x), kSize.y - 1 - static_cast<int>(p.y));
  }
  // Allows less than 12 of 255 steps per channel. A green of 0.78 is 198.9, so 187 to 210 pass.
  static bool Near(glm::u8vec4 c, glm::vec3 expected) {
    const glm::vec3 got(c.r, c.g, c.b);
    return glm::all(glm::lessThan(glm::abs(got - expected * 255.0f), glm::vec3(12.0f)));
  }
  static platform::ui::Rect ScreenRect(const platform::GameObject& o) {
    // Without this, an object activated a moment ago could still report its old rectangle.
    platform::ui::Canvas::ForceUpdateCanvases();
    return o.GetComponent<platform::ui::RectTransform>()->screenRect();
  }

  PanelWorld world;
  std::string whyNot;
};

// The start button's colour in the home panel's template.
const glm::vec3 kStartGreen{0.22f, 0.78f, 0.38f};
// The loading cover's colour.
const glm::vec3 kCoverBlue{0.14f, 0.36f, 0.86f};

TEST_F(PanelPicture, TheStartButtonIsDrawnInsideItsRectOnlyOnceConsentIsDone) {
  if (!Boot()) GTEST_SKIP() << "no off-screen OpenGL ES 3: " << whyNot;
  auto& home = *world.window()->Home();
  ASSERT_FALSE(home.startButton->activeSelf());
  // Active for a moment only to measure where it goes.
  home.startButton->SetActive(true);
  const platform::ui::Rect rect = ScreenRect(*home.startButton);
  home.startButton->SetActive(false);
  // Guards against a rectangle that was never laid out, where the points inside and outside would
  // nearly coincide.
  ASSERT_GT(rect.width(), 50.0f);
  // Inside, away from the label and the rounded corners.
  const glm::vec2 inside = rect.min() + glm::vec2(0.12f, 0.5f) * rect.size;
  // Six pixels past the edge, to catch a button drawn larger than its rectangle or shifted.
  const glm::vec2 below = rect.center() - glm::vec2(0.0f, rect.height() * 0.5f + 6.0f);
  const glm::vec2 right = rect.center() + glm::vec2(rect.width() * 0.5f + 6.0f, 0.0f);

  const platform::Image before = Capture();
  EXPECT_FALSE(Near(At(before, inside), kStartGreen)) << "drawn before the consent step";

  ASSERT_TRUE(world.RunUntil([&] { return home.startButton->activeSelf(); }, 5.0));
  const platform::Image after = Capture();
  EXPECT_TRUE(Near(At(after, inside), kStartGreen));
  EXPECT_FALSE(Near(At(after, below), kStartGreen)) << "drawn below its rect";
  EXPECT_FALSE(Near(At(after, right), kStartGreen)) << "drawn right of its rect";
}

TEST_F(PanelPicture, TheLoadingCoverIsDrawnAboveEveryOtherPanel) {
  if (!Boot()) GTEST_SKIP() << "no off-screen OpenGL ES 3: " << whyNot;
  // Waits for the start-up to finish, so the home panel is complete when the others open over it.
  ASSERT_TRUE(world.RunUntil([&] { return world.window()->Home()->startButton->activeSelf(); }));
  auto& success = *world.window()->LevelSuccess();
  auto& level = *world.window()->Level();
  auto& loading = *world.window()->LevelLoading();
  // The level panel is made after the cover, so it starts above it.
  success.Open();
  level.Open();
  const platform::ui::Rect badge = ScreenRect(level.levelIndex->gameObject());
  // Close to the badge's left edge at half its height, to stay off the text.
  const glm::vec2 onBadge = badge.min() + glm::vec2(0.06f, 0.5f) * badge.size;
  const glm::vec2 centre = glm::vec2(kSize) * 0.5f;
  const platform::ui::Rect start = ScreenRect(*world.window()->Home()->startButton);
  const platform::Image open = Capture();
  // Neither point may be blue beforehand, or the check under the cover would prove nothing.
  EXPECT_FALSE(Near(At(open, centre), kCoverBlue));
  EXPECT_FALSE(Near(At(open, onBadge), kCoverBlue));
  loading.Open();
  const platform::Image covered = Capture();
  // The last two points, (3, 3) and (537, 957), are opposite corners, so the cover has to span the
  // whole screen and not just the panels.
  for (const glm::vec2 p :
       {centre, onBadge, start.center(), glm::vec2(3.0f), glm::vec2(kSize) - 3.0f})
    EXPECT_TRUE(Near(At(covered, p), kCoverBlue)) << "at " << p.x << ", " << p.y;
}

}  // namespace
}  // namespace tarvo::testing
