#include "platform/ui/UiOverlay.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/content/Resources.h"
#include "platform/render/RenderModule.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempContent.h"

namespace platform::ui {
namespace {

constexpr glm::ivec2 kSize{270, 480};  // a quarter of the 1080 × 1920 reference

bool IsRed(glm::u8vec4 c) {
  return c.r > 200 && c.g < 60 && c.b < 60;
}
bool IsWhite(glm::u8vec4 c) {
  return c.r > 200 && c.g > 200 && c.b > 200;
}

// Pixel rows in the picture run top first; rects are lower-left based.
int Row(float y) {
  return kSize.y - 1 - static_cast<int>(y);
}

// The 3D frame is only sky; the UI goes over it. The canvas is the 1080 × 1920 reference drawn
// at a quarter of its size, so one pixel is four canvas units.
class UiPixelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VANTOR_REQUIRE_OFFSCREEN(context, kSize, 4);
    world.engine.AddModule<content::Resources>(world.engine,
                                               std::filesystem::path(VANTOR_SOURCE_DIR) / "assets");
    world.engine.AddModule<RenderModule>(world.engine, std::move(context));
    overlay = &AddUiOverlay(world.engine);
    world.input.SetScreenSize(kSize.x, kSize.y);
    canvas = &world.MakeCanvas("Canvas");
  }

  platform::Image Capture() {
    platform::Image image;
    CaptureImage(world.engine, kSize, image);
    return image;
  }

  // Counts pixels of a pixel-space box (x0 ≤ x < x1, rows top first) that pass `test`.
  template <class Test>
  static int Count(const platform::Image& image, int x0, int y0, int x1, int y1, Test test) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        n += test(image.At(x, y)) ? 1 : 0;
    return n;
  }

  Text& MakeText(const std::string& content, glm::vec2 position, glm::vec2 size, float fontSize) {
    RectTransform& rt = world.MakeRect(canvas->transform(), "Text", {0.5f, 0.5f}, position, size);
    auto& text = rt.gameObject().AddComponent<Text>();
    text.SetText(content);
    text.fontSize = fontSize;
    text.color = {1, 1, 1, 1};
    text.alignment = TextAnchor::MiddleCenter;
    return text;
  }

  testing::UiWorld world;
  UiOverlay* overlay = nullptr;
  Canvas* canvas = nullptr;
};

TEST_F(UiPixelTest, AButtonIsDrawnInsideItsRectAndNowhereElse) {
  Button& button = world.MakeButton(canvas->transform(), "Start", {0, -400}, {480, 160});
  button.GetComponent<Image>()->color = {1, 0, 0, 1};
  const platform::Image image = Capture();
  const Rect r = button.GetComponent<RectTransform>()->screenRect();
  ASSERT_EQ(Rect({{75, 120}, {120, 40}}), r);
  const int inside = Count(image, 76, Row(158), 194, Row(121) + 1, IsRed);
  EXPECT_EQ(118 * 38, inside);
  const int all = Count(image, 0, 0, kSize.x, kSize.y, IsRed);
  EXPECT_LE(all, 120 * 40);
  EXPECT_GE(all, 118 * 38);
}

TEST_F(UiPixelTest, APictureOfAnotherSizeLeavesTheRectsInScreenPixels) {
  world.input.SetScreenSize(1080, 1920);
  Button& button = world.MakeButton(canvas->transform(), "Start", {0, -400}, {480, 160});
  button.GetComponent<Image>()->color = {1, 0, 0, 1};
  const platform::Image image = Capture();
  EXPECT_EQ(118 * 38, Count(image, 76, Row(158), 194, Row(121) + 1, IsRed));
  EXPECT_EQ(Rect({{300, 480}, {480, 160}}), button.GetComponent<RectTransform>()->screenRect());
  int clicks = 0;
  button.onClick.Subscribe(&clicks, [&clicks] { ++clicks; });
  world.Down(0, 540, 560);
  world.Up(0, 540, 560);
  world.Frame();
  EXPECT_EQ(1, clicks);
}

TEST_F(UiPixelTest, RoundedCornersLeaveTheCornerPixelsUnpainted) {
  RectTransform& rt = world.MakeRect(canvas->transform(), "Pill", {0.5f, 0.5f}, {0, 0}, {400, 200});
  auto& image = rt.gameObject().AddComponent<Image>();
  image.color = {1, 0, 0, 1};
  image.cornerRadius = 100;  // 25 pixels
  const platform::Image picture = Capture();
  // Rect in pixels: x 85..185, rows 215..265 top first.
  EXPECT_FALSE(IsRed(picture.At(86, 216)));
  EXPECT_FALSE(IsRed(picture.At(184, 264)));
  EXPECT_TRUE(IsRed(picture.At(135, 240)));
  EXPECT_TRUE(IsRed(picture.At(86, 240)));  // the middle of the left edge is straight
  EXPECT_TRUE(IsRed(picture.At(135, 216)));
}

TEST_F(UiPixelTest, TextIsDrawnAsGlyphsNotBoxes) {
  // One 'W' and one 'I' side by side on black, each centred in its own box, 48 px high.
  RectTransform& backdrop = world.MakeRect(canvas->transform(), "Backdrop", {0, 0}, {0, 0}, {0, 0});
  backdrop.StretchToParent();
  backdrop.gameObject().AddComponent<Image>().color = {0, 0, 0, 1};
  Text& w = MakeText("W", {-200, 0}, {400, 400}, 192);
  Text& i = MakeText("I", {200, 0}, {400, 400}, 192);
  const platform::Image image = Capture();
  const auto litColumns = [&](int x0, int x1) {
    int columns = 0;
    for (int x = x0; x < x1; ++x)
      columns += Count(image, x, 0, x + 1, kSize.y, IsWhite) > 0 ? 1 : 0;
    return columns;
  };
  const int wWidth = litColumns(0, kSize.x / 2);
  const int iWidth = litColumns(kSize.x / 2, kSize.x);
  EXPECT_GT(wWidth, 0);
  EXPECT_GT(iWidth, 0);
  EXPECT_LT(iWidth, wWidth);
  // Inside the W's box both lit and unlit pixels: strokes with gaps between them.
  int lit = 0;
  int x0 = kSize.x, x1 = 0, y0 = kSize.y, y1 = 0;
  for (int y = 0; y < kSize.y; ++y)
    for (int x = 0; x < kSize.x / 2; ++x)
      if (IsWhite(image.At(x, y))) {
        ++lit;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x + 1);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y + 1);
      }
  const int box = (x1 - x0) * (y1 - y0);
  EXPECT_GT(lit, box / 10);
  EXPECT_LT(lit, box * 3 / 4);
  // The W is centred in its rect (x 35..135 px).
  EXPECT_NEAR(85.0, 0.5 * (x0 + x1), 3.0);
  (void)w;
  (void)i;
}

TEST_F(UiPixelTest, ASpriteFromAPngIsStretchedOverTheRectAndTinted) {
  // A 2 × 2 picture: red and green on the top row, blue and white below.
  platform::Image png;
  png.width = png.height = 2;
  png.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  vantor::test::TempContent content("vantor-ui-sprite");
  platform::WritePng(content.root() / "Quad.png", png);
  RectTransform& rt = world.MakeRect(canvas->transform(), "Quad", {0.5f, 0.5f}, {0, 0}, {400, 400});
  auto& image = rt.gameObject().AddComponent<Image>();
  image.SetSpriteImage(LoadSpritePng(content.root() / "Quad.png"));
  const platform::Image picture = Capture();
  // The rect is x 85..185 and rows 190..290 of the picture; sample each quadrant's middle.
  const glm::u8vec4 topLeft = picture.At(100, 205);
  const glm::u8vec4 topRight = picture.At(170, 205);
  const glm::u8vec4 bottomLeft = picture.At(100, 275);
  EXPECT_TRUE(IsRed(topLeft)) << glm::ivec4(topLeft).x;
  EXPECT_TRUE(topRight.g > 200 && topRight.r < 60) << glm::ivec4(topRight).g;
  EXPECT_TRUE(bottomLeft.b > 200 && bottomLeft.r < 60) << glm::ivec4(bottomLeft).b;
  EXPECT_TRUE(IsWhite(picture.At(170, 275)));
  // Tinted by the colour: the white quarter turns red.
  image.color = {1, 0, 0, 1};
  EXPECT_TRUE(IsRed(Capture().At(170, 275)));
}

TEST_F(UiPixelTest, HigherCanvasesAndLaterSiblingsDrawOnTop) {
  Canvas& high = world.MakeCanvas("High", 1);
  RectTransform& top = world.MakeRect(high.transform(), "Top", {0.5f, 0.5f}, {0, 0}, {200, 200});
  top.gameObject().AddComponent<Image>().color = {1, 1, 1, 1};
  RectTransform& low = world.MakeRect(canvas->transform(), "Low", {0.5f, 0.5f}, {0, 0}, {600, 600});
  low.gameObject().AddComponent<Image>().color = {1, 0, 0, 1};
  RectTransform& lowLater =
      world.MakeRect(canvas->transform(), "LowLater", {0.5f, 0.5f}, {-200, 0}, {100, 100});
  lowLater.gameObject().AddComponent<Image>().color = {0, 0, 1, 1};
  const platform::Image image = Capture();
  EXPECT_TRUE(IsWhite(image.At(135, 240)));  // high canvas over the low one
  const glm::u8vec4 blue = image.At(85, 240);
  EXPECT_TRUE(blue.b > 200 && blue.r < 60) << int(blue.r) << " " << int(blue.b);
  EXPECT_TRUE(IsRed(image.At(135, 180)));
}

TEST_F(UiPixelTest, AHiddenElementIsNotDrawnAndAWarmFrameAllocatesNothing) {
  Button& button = world.MakeButton(canvas->transform(), "Start", {0, 0}, {400, 200});
  button.GetComponent<Image>()->color = {1, 0, 0, 1};
  MakeText("LEVEL 12", {0, 300}, {800, 200}, 96);
  Capture();
  Capture();
  auto* module = world.engine.GetModule<RenderModule>();
  const std::size_t before = vantor::testing::AllocationCount();
  module->DrawFrame();
  EXPECT_EQ(before, vantor::testing::AllocationCount());
  EXPECT_EQ(8u, overlay->quads());  // the button and seven glyphs: a space draws nothing
  EXPECT_EQ(1u, overlay->drawCalls());
  button.gameObject().SetActive(false);
  const platform::Image image = Capture();
  EXPECT_EQ(0, Count(image, 0, 0, kSize.x, kSize.y, IsRed));
}

}  // namespace
}  // namespace platform::ui
