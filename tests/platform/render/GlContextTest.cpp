/*
 * Clears an off-screen GL target to known colours, presents it and reads it back into an Image to
 * check size, row order and colour. Drawing comes first, then Present, then ReadPixels, and the
 * tests keep that order. The PNG tests need no GL context: they build images by hand and check
 * both the bytes written and the std::runtime_error thrown on failure.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include "platform/render/EglOffscreenContext.h"
#include "platform/render/Image.h"
#include "tests/platform/render/RenderTestSupport.h"

namespace platform {
namespace {

// Leaves the framebuffer bound, so a caller's later clears hit the same target. glClear obeys the
// scissor box but not the viewport, so the scissor test must be off to fill everything.
void ClearTo(const GlContext& context, float r, float g, float b) {
  glBindFramebuffer(GL_FRAMEBUFFER, context.framebuffer());
  glViewport(0, 0, context.size().x, context.size().y);
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

class GlContextTest : public ::testing::TestWithParam<int> {};

TEST_P(GlContextTest, ClearedFrameReadsBackWithTopRowFirst) {
  VANTOR_REQUIRE_OFFSCREEN(context, glm::ivec2(64, 48), GetParam());
  ClearTo(*context, 1.0f, 0.5f, 0.0f);
  // A green band over the top quarter: GL counts rows from the bottom, the image from the top.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 36, 64, 12);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  context->Present();

  Image image;
  context->ReadPixels(image);
  ASSERT_EQ(64, image.width);
  ASSERT_EQ(48, image.height);
  ASSERT_EQ(64u * 48u * 4u, image.rgba.size());
  // GL rows 36 to 47 of 48 become image rows 0 to 11, so row 11 is the last green one and row 12
  // the first below it.
  EXPECT_EQ(glm::u8vec4(0, 255, 0, 255), image.At(10, 2));
  EXPECT_EQ(glm::u8vec4(0, 255, 0, 255), image.At(63, 11));
  const glm::u8vec4 below = image.At(10, 12);
  EXPECT_EQ(255, below.r);
  // 0.5 * 255 is 127.5, which may be stored as 127 or 128.
  EXPECT_NEAR(128, below.g, 1);
  EXPECT_EQ(0, below.b);
  EXPECT_EQ(image.At(0, 47), image.At(63, 20));
}

INSTANTIATE_TEST_SUITE_P(SingleAndMultisampled, GlContextTest, ::testing::Values(1, 4));

TEST(GlContextResizeTest, ResizeGivesATargetOfTheNewSize) {
  VANTOR_REQUIRE_OFFSCREEN(context, glm::ivec2(16, 16), 4);
  context->Resize({40, 30});
  EXPECT_EQ(glm::ivec2(40, 30), context->size());
  ClearTo(*context, 0.0f, 0.0f, 1.0f);
  context->Present();
  Image image;
  context->ReadPixels(image);
  ASSERT_EQ(40, image.width);
  ASSERT_EQ(30, image.height);
  EXPECT_EQ(glm::u8vec4(0, 0, 255, 255), image.At(39, 29));
  // Each side is raised to at least 1 separately, for zero and negative alike.
  context->Resize({0, -3});
  EXPECT_EQ(glm::ivec2(1, 1), context->size()) << "a drawable is never empty";
}

TEST(WritePngTest, WritesAPngFileAndRefusesAnEmptyImage) {
  Image image;
  image.width = 3;
  image.height = 2;
  image.rgba.assign(3 * 2 * 4, 200);
  const auto path = std::filesystem::temp_directory_path() / "vantor_write_png_test.png";
  std::filesystem::remove(path);
  WritePng(path, image);
  std::ifstream in(path, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), std::string(signature, 8));
  std::filesystem::remove(path);

  EXPECT_THROW(WritePng(path, Image{}), std::runtime_error);
  // Leaves 23 bytes where 3 x 2 RGBA pixels need 24.
  image.rgba.pop_back();
  EXPECT_THROW(WritePng(path, image), std::runtime_error) << "size and pixels disagree";
  // The 1 x 1 image is well formed, so only the path can cause this failure.
  EXPECT_THROW(WritePng(std::filesystem::path("/nonexistent-dir/x.png"), Image{1, 1, {0, 0, 0, 0}}),
               std::runtime_error);
}

// On Linux /dev/full opens normally but fails writes with ENOSPC; with output this small, a
// buffered writer may meet that only when flushing.
TEST(WritePngTest, AFullDiskIsAFailureNamingThePath) {
  const Image image{2, 2, std::vector<std::uint8_t>(2 * 2 * 4, 90)};
  try {
    WritePng("/dev/full", image);
    ADD_FAILURE() << "a write to a full device was taken as done";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("'/dev/full': No space left on device"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace platform
