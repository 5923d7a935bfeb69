// The stub's three ads drawn off-screen (skipped where no GLES 3 context can be made). With
// VANTOR_DOCS_IMAGES set to a folder, the pictures are also written there (docs/images).

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "commons/advertisements/AdSystemBase.h"
#include "commons/advertisements/StubAdSystemExample.h"
#include "commons/advertisements/StubAdSystemView.h"
#include "commons/timer/TimerUtility.h"
#include "platform/content/Resources.h"
#include "platform/input/InputModule.h"
#include "platform/render/Image.h"
#include "platform/render/RenderModule.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiOverlay.h"
#include "tests/platform/render/RenderTestSupport.h"

namespace tarvo::Commons::Advertisements {
namespace {

// Portrait size shared by the off-screen context, the input module's screen and each capture, so a
// position in screen units is also a pixel position in the image.
constexpr glm::ivec2 kSize{540, 960};

class StubAdPicture : public ::testing::Test {
 protected:
  // Returns false before anything is added to the engine when no context can be made, leaving the
  // reason in whyNot for the skip message. Otherwise the timer component gets one frame before the
  // ads are initialized, since their delays run on timers. The 7.5 s cover 5 s to connect and 2 s
  // to load both video kinds, with half a second to spare.
  bool Boot() {
    auto context = platform::testing::TryOffscreen(kSize, 4, whyNot);
    if (context == nullptr) return false;
    engine.AddModule<platform::content::Resources>(engine,
                                                   std::string(VANTOR_SOURCE_DIR) + "/assets");
    platform::input::AddInput(engine, std::make_unique<platform::input::NullInputSource>())
        .SetScreenSize(kSize.x, kSize.y);
    engine.AddModule<platform::RenderModule>(engine, std::move(context));
    platform::ui::AddUiOverlay(engine);
    auto& scene = engine.sceneManager().CreateScene("Init");
    engine.CreateGameObject("Timers", &scene).AddComponent<Utility::TimerUtility>();
    engine.RunFrame();
    ads.Listeners();
    ads.Initialize();
    RunSeconds(7.5);
    return true;
  }
  void RunSeconds(double seconds) {
    const double end = engine.time().realtimeSinceStartup + seconds;
    // The small slack keeps rounding in the summed frame times from adding one more frame.
    while (engine.time().realtimeSinceStartup < end - 1e-9)
      engine.RunFrame();
  }
  platform::Image Capture(const char* name) {
    platform::Image image;
    platform::CaptureImage(engine, kSize, image);
    // The variable is read on each capture; when it is unset the picture stays in memory only.
    if (const char* folder = std::getenv("VANTOR_DOCS_IMAGES"))
      platform::WritePng(std::filesystem::path(folder) / name, image);
    return image;
  }
  static glm::vec3 At(const platform::Image& image, glm::vec2 p) {
    // Flips y, because screen positions count up from the bottom and image rows count down from
    // the top: p.y = 3 reads row 960 - 1 - 3 = 956. Fractions are cut off, and p must lie inside
    // kSize.
    const glm::u8vec4 c = image.At(static_cast<int>(p.x), kSize.y - 1 - static_cast<int>(p.y));
    return glm::vec3(c.r, c.g, c.b) / 255.0f;
  }
  static float Brightness(const glm::vec3& c) { return (c.r + c.g + c.b) / 3.0f; }
  static glm::vec2 Centre(platform::GameObject& o) {
    // Brings the layout up to date first, so that the rectangle read next reflects the panel as it
    // is now shown.
    platform::ui::Canvas::ForceUpdateCanvases();
    return o.GetComponent<platform::ui::RectTransform>()->screenRect().center();
  }
  StubAdSystemView& View() { return *static_cast<StubAdSystemView*>(ads.Provider().View()); }

  platform::Engine engine;
  // Declared after the engine, so it is destroyed first, while the engine still exists.
  StubAdSystem ads;
  std::string whyNot;
};

TEST_F(StubAdPicture, EachAdIsDrawnOverTheScreenAsItsPanel) {
  if (!Boot()) GTEST_SKIP() << "no off-screen OpenGL ES 3: " << whyNot;
  const glm::vec2 corner(3, 3);  // outside every panel's 10-unit inset
  struct Shot {
    const char* file;
    std::function<void()> show;
    PanelType panel;
  };
  const Shot shots[] = {
      {"stub-ad-rewarded.png", [&] { ads.RewardedVideo().Show(); }, PanelType::Rewarded},
      {"stub-ad-interstitial.png", [&] { ads.Interstitial().Show(); }, PanelType::Interstitial},
      {"stub-ad-banner.png",
       [&] { ads.Banner().LoadAndShowBanner(BannerPositionType::BottomCenter); },
       PanelType::Banner},
  };
  // The baseline has to be taken before the first ad is shown, since each later picture is
  // compared with it.
  const platform::Image blank = Capture("unused-blank.png");
  for (const Shot& s : shots) {
    s.show();
    // Long enough for the banner's 1 s load as well as the half second before a video appears.
    RunSeconds(1.2);
    ASSERT_EQ(s.panel, View().CurrentPanelType()) << s.file;
    const platform::Image image = Capture(s.file);
    platform::GameObject* panel = s.panel == PanelType::Rewarded       ? View().RewardedMaster()
                                  : s.panel == PanelType::Interstitial ? View().InterstitialMaster()
                                                                       : View().BannerMaster();
    // The limit is half the baseline plus 0.02. A baseline of 0.4 gives 0.22, while black at 80 %
    // leaves about 0.08; the added 0.02 lets the strict comparison hold even over a black
    // background.
    const glm::vec2 inside = Centre(panel->transform().GetChild(0).gameObject());
    // The panel darkens the screen (black at 80 %); its corners stay as they were.
    EXPECT_LT(Brightness(At(image, inside + glm::vec2(0, 12))),
              Brightness(At(blank, inside + glm::vec2(0, 12))) * 0.5f + 0.02f)
        << s.file;
    EXPECT_NEAR(Brightness(At(blank, corner)), Brightness(At(image, corner)), 0.02f) << s.file;
    if (s.panel != PanelType::Banner) {
      // The first button is a light bar.
      const glm::vec2 button = Centre(panel->transform().GetChild(1).gameObject());
      EXPECT_GT(Brightness(At(image, button + glm::vec2(0, 14))), 0.6f) << s.file;
      // Ends the ad so that the next shot starts without it; the banner is taken down by
      // HideBanner instead.
      View().OnButtonClick(ButtonTypes::Skipped);
    } else {
      ads.Banner().HideBanner();
    }
  }
  // Capture wrote the baseline to the folder too, so it is deleted there and only the three ad
  // pictures remain.
  if (std::getenv("VANTOR_DOCS_IMAGES") != nullptr)
    std::filesystem::remove(std::filesystem::path(std::getenv("VANTOR_DOCS_IMAGES")) /
                            "unused-blank.png");
}

}  // namespace
}  // namespace tarvo::Commons::Advertisements
