#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commons/advertisements/StubAdSystemExample.h"
#include "commons/advertisements/StubAdSystemView.h"
#include "commons/timer/TimerUtility.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/ui/UiTypes.h"
#include "tests/support/TempContent.h"

namespace tarvo::Commons::Advertisements {
namespace {

using ::testing::ElementsAre;

// The example scene (fixtures/scenes/AdExample.json) played headless: the stub connects, loads
// the banner and both kinds, shows the rewarded video, and a tester's "Watched" ends it.
TEST(AdExampleSceneTest, TheExampleSceneRunsTheStubThroughARewardedVideo) {
  Utility::RegisterTimerTypes();
  platform::ui::RegisterUiTypes();
  RegisterAdvertisementTypes();
  // The example's scene with the game's font beside it, for the overlay's texts.
  vantor::test::TempContent content("vantor-ad-example");
  const std::filesystem::path source(VANTOR_SOURCE_DIR);
  std::filesystem::copy(source / "tests/commons/advertisements/fixtures/scenes/AdExample.json",
                        content.root() / "scenes/AdExample.json");
  std::filesystem::copy(source / "assets/fonts", content.root() / "fonts");
  platform::Engine engine;
  engine.AddModule<platform::content::Resources>(engine, content.root());
  engine.sceneManager().LoadSceneAsync("AdExample");
  platform::log::Capture capture;
  engine.RunFrames(2);
  auto* example = engine.FindObjectOfType<StubAdSystemExample>();
  ASSERT_NE(nullptr, example);
  while (engine.time().realtimeSinceStartup < 8.0)
    engine.RunFrame();
  // Connected at 5 s: the banner loads in 1 s, both kinds in 2 s; the rewarded video shows
  // half a second after it was asked for.
  EXPECT_THAT(example->Events(),
              ElementsAre("init Success", "banner buffer Loaded", "rewarded buffer Loaded", "busy",
                          "interstitial buffer Loaded", "rewarded display Shown"));
  auto* view = static_cast<StubAdSystemView*>(example->AdSystem()->Provider().View());
  EXPECT_EQ(PanelType::Rewarded, view->CurrentPanelType());
  EXPECT_TRUE(view->RewardedMaster()->activeInHierarchy());
  view->OnButtonClick(ButtonTypes::Watched);  // the tester's press
  EXPECT_THAT(std::vector<std::string>(example->Events().end() - 3, example->Events().end()),
              ElementsAre("reward Test Reward 5.1", "not busy", "rewarded display Closed"));
  EXPECT_TRUE(capture.Contains(platform::log::Level::Info, "ads: init Success"));
}

}  // namespace
}  // namespace tarvo::Commons::Advertisements
