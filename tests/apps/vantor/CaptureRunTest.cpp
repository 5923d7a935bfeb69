#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "game/levels/LevelBuilder.h"
#include "game/levels/LevelGenerator.h"
#include "tests/apps/vantor/HeadlessRun.h"

namespace vantor::testing {
namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // RGBA packed, rows top first

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Distinct colours in the rectangle [x0, x1) × [y0, y1).
  std::size_t Colours(int x0, int y0, int x1, int y1) const {
    std::set<std::uint32_t> seen;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        seen.insert(At(x, y));
    return seen.size();
  }
};

Picture Load(const fs::path& path) {
  Picture p;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 4);
  if (data == nullptr) return p;
  p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
  std::memcpy(p.pixels.data(), data, p.pixels.size() * 4);
  stbi_image_free(data);
  return p;
}

class CaptureRun : public HeadlessRun {
 protected:
  // Skips the case when this machine cannot render off-screen at all.
  RunResult Capture(const std::string& args) {
    RunResult run = Vantor("--content " + std::string(VANTOR_ASSETS) + " --capture " +
                           (dir / "frame.png").string() + " " + args);
    if (run.exitCode == 5 && run.output.find("no off-screen renderer") != std::string::npos)
      skipped = run.output;
    return run;
  }
  std::string skipped;
};

TEST_F(CaptureRun, WritesTheFrameOfARidingLevelAtTheAskedSize) {
  const RunResult run = Capture("--size 180x320 --at 4 --start-level");
  if (!skipped.empty()) GTEST_SKIP() << "no off-screen rendering here: " << skipped;
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.out.find("wrote " + (dir / "frame.png").string()), std::string::npos);
  const Picture p = Load(dir / "frame.png");
  ASSERT_EQ(p.width, 180);
  ASSERT_EQ(p.height, 320);
  // The sky above, the track and the rider below: the lower half is not a sky gradient of a
  // few shades, and no row band of the picture is flat.
  EXPECT_GT(p.Colours(0, 160, 180, 320), 40u);
  EXPECT_GT(p.Colours(0, 0, 180, 320), 80u);
}

TEST_F(CaptureRun, TwoSizesShowTheSameFraming) {
  // The same moment at two sizes: the rider's centre column is drawn alike, so the picture is
  // scaled, not cropped or stretched.
  RunResult run = Capture("--size 90x160 --at 4 --start-level");
  if (!skipped.empty()) GTEST_SKIP() << "no off-screen rendering here: " << skipped;
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Picture small = Load(dir / "frame.png");
  run = Capture("--size 180x320 --at 4 --start-level");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Picture big = Load(dir / "frame.png");
  ASSERT_EQ(small.width * 2, big.width);
  int far = 0;
  for (int y = 0; y < small.height; ++y)
    for (int x = 0; x < small.width; ++x) {
      const std::uint32_t a = small.At(x, y), b = big.At(2 * x, 2 * y);
      int d = 0;
      for (int c = 0; c < 32; c += 8)
        d = std::max(d,
                     std::abs(static_cast<int>((a >> c) & 255) - static_cast<int>((b >> c) & 255)));
      if (d > 48) ++far;
    }
  // Edges differ by a pixel; anything else means a different view.
  EXPECT_LT(far, small.width * small.height / 10);
}

TEST_F(CaptureRun, ACaptureThatCannotBeMadeSaysSoAndFails) {
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"--size 0x100", "--size"},
      {"--size 100", "--size"},
      {"--size 100x100x3", "--size"},
  };
  for (const auto& c : cases) {
    const RunResult run = Capture(c.args);
    EXPECT_NE(run.exitCode, 0) << c.args;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << ": " << run.output;
    EXPECT_FALSE(fs::exists(dir / "frame.png")) << c.args;
  }
  // A file that cannot be written: in a folder that does not exist, or on a full disk (the
  // picture must not be reported as written).
  for (const auto& [target, says] :
       {std::pair<fs::path, std::string>{dir / "missing" / "frame.png", "No such file"},
        {"/dev/full", "No space left on device"}}) {
    const RunResult run = Vantor("--content " + std::string(VANTOR_ASSETS) + " --capture " +
                                 target.string() + " --size 32x32 --at 0.5");
    if (run.output.find("no off-screen renderer") != std::string::npos) continue;
    EXPECT_EQ(run.exitCode, 5) << run.output;
    EXPECT_NE(run.output.find("cannot capture " + target.string()), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(says), std::string::npos) << run.output;
    EXPECT_EQ(run.out.find("wrote"), std::string::npos) << run.out;
  }
}

// The share of the picture in the road's surface colour, lit or shaded.
double RoadShare(const Picture& p) {
  std::size_t road = 0;
  for (const std::uint32_t c : p.pixels) {
    const int r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
    if (r > 150 && r > g + 40 && b > g && r > b) ++road;
  }
  return static_cast<double>(road) / static_cast<double>(p.pixels.size());
}

TEST_F(CaptureRun, AGeneratedLevelIsDrawnLikeAHandMadeOne) {
  namespace levels = tarvo::Vantor::Levels;
  // A copy of the content whose only level is a generated one.
  const fs::path content = dir / "content";
  fs::copy(VANTOR_ASSETS, content, fs::copy_options::recursive);
  const auto built = levels::BuildLevel(levels::GenerateLevel(5, 21));
  levels::WriteBuiltLevel(built, content);
  const auto edit = [&](const char* file, const auto& change) {
    std::ifstream in(content / file);
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(in);
    change(j["fields"]);
    std::ofstream(content / file, std::ios::trunc) << j.dump(2);
  };
  edit("settings/LevelScenes.json", [&](auto& f) { f["names"] = {built.scene}; });
  edit("settings/LevelWorldParameters.json", [](auto& f) { f["tutorialScenesCount"] = 0; });
  const auto capture = [&](const fs::path& root, const char* name) {
    return Vantor("--content " + root.string() + " --capture " + (dir / name).string() +
                  " --size 180x320 --at 9 --start-level");
  };
  RunResult run = capture(VANTOR_ASSETS, "hand-made.png");
  if (run.output.find("no off-screen renderer") != std::string::npos)
    GTEST_SKIP() << "no off-screen rendering here: " << run.output;
  ASSERT_EQ(run.exitCode, 0) << run.output;
  run = capture(content, "generated.png");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Picture hand = Load(dir / "hand-made.png"), generated = Load(dir / "generated.png");
  ASSERT_EQ(generated.width, 180);
  // The road runs ahead of the rider and the scene has the hand-made level's detail.
  EXPECT_GT(RoadShare(hand), 0.05);
  EXPECT_GT(RoadShare(generated), 0.05);
  EXPECT_GT(generated.Colours(0, 160, 180, 320), hand.Colours(0, 160, 180, 320) / 3);
}

TEST_F(CaptureRun, WithoutEglItFailsInOneLine) {
  // No EGL vendor for the loader to find: as on a machine without Mesa's EGL.
  ::setenv("__EGL_VENDOR_LIBRARY_FILENAMES", (dir / "none.json").c_str(), 1);
  const RunResult run = Capture("--size 32x32 --at 0.5");
  ::unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
  EXPECT_EQ(run.exitCode, 5) << run.output;
  EXPECT_NE(run.output.find("vantor: cannot capture"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(dir / "frame.png"));
}

}  // namespace
}  // namespace vantor::testing
