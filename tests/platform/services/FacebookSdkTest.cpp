/*
 * Checks a process-wide SDK object whose initialisation finishes on an engine frame and not inside
 * the Init call. A test creates an Engine, passes Init a completion and a visibility callback, and
 * runs frames by hand to see when the completion fires. The instance is reset after each test, so
 * that no state carries over.
 */
#include "platform/services/FacebookSdk.h"

#include <gtest/gtest.h>

#include "platform/core/Engine.h"

namespace platform::testing {
namespace {

class FacebookSdkTest : public ::testing::Test {
 protected:
  void TearDown() override { FacebookSdk::ResetInstance(); }
};

TEST_F(FacebookSdkTest, InitialisationCompletesOnTheNextFrame) {
  Engine engine;
  FacebookSdk& sdk = FacebookSdk::Instance();
  int completed = 0;
  sdk.Init([&] { ++completed; }, [](bool) {});
  EXPECT_FALSE(sdk.IsInitialized());
  EXPECT_EQ(completed, 0);
  engine.RunFrame();
  EXPECT_TRUE(sdk.IsInitialized());
  EXPECT_EQ(completed, 1);
  sdk.Init([&] { ++completed; }, [](bool) {});
  engine.RunFrames(2);
  EXPECT_EQ(completed, 1) << "an initialised SDK does not initialise again";
  EXPECT_EQ(sdk.InitCount(), 1);
}

TEST_F(FacebookSdkTest, WithoutAnAppIdInitialisationEndsUninitialised) {
  Engine engine;
  FacebookSdk& sdk = FacebookSdk::Instance();
  // Completion is reported even when initialisation fails, so a caller has to ask IsInitialized
  // and not rely on the callback alone.
  sdk.SetAppId("");
  bool called = false;
  sdk.Init([&] { called = true; }, [](bool) {});
  engine.RunFrame();
  EXPECT_TRUE(called);
  EXPECT_FALSE(sdk.IsInitialized());
}

TEST_F(FacebookSdkTest, APendingInitialisationOfAnInstanceThatWentNeverCompletes) {
  Engine engine;
  bool called = false;
  FacebookSdk::Instance().Init([&] { called = true; }, [](bool) {});
  // Resets the instance while its completion still waits for a frame. The two frames below give a
  // leftover callback the chance to fire.
  FacebookSdk::ResetInstance();
  engine.RunFrames(2);
  EXPECT_FALSE(called);
}

TEST_F(FacebookSdkTest, AnInitialisationCutShortByItsEngineEndingCanStartAgain) {
  int completed = 0;
  {
    Engine first;
    FacebookSdk::Instance().Init([&] { ++completed; }, [](bool) {});
  }
  Engine second;
  FacebookSdk::Instance().Init([&] { ++completed; }, [](bool) {});
  second.RunFrame();
  // The first engine ended without running a frame, so only the second Init may complete; a late
  // first completion would make this 2.
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(FacebookSdk::Instance().IsInitialized());
}

TEST_F(FacebookSdkTest, VisibilityReachesTheCallbackAndTheTokenDescriptionHidesTheToken) {
  FacebookSdk& sdk = FacebookSdk::Instance();
  std::vector<bool> shown;
  sdk.Init([] {}, [&](bool s) { shown.push_back(s); });
  sdk.NotifyGameShown(false);
  sdk.NotifyGameShown(true);
  EXPECT_EQ(shown, (std::vector<bool>{false, true}));
  const AccessToken token{"EAAB-secret-token", "user-42", 1700000000000, {"public_profile"}};
  const std::string description = token.Describe();
  // An empty description would pass this check too, so the next one requires the user id to be
  // present.
  EXPECT_EQ(description.find("EAAB-secret-token"), std::string::npos);
  EXPECT_NE(description.find("user-42"), std::string::npos);
}

TEST_F(FacebookSdkTest, ActivationsAreCounted) {
  FacebookSdk& sdk = FacebookSdk::Instance();
  sdk.ActivateApp();
  sdk.ActivateApp();
  EXPECT_EQ(sdk.ActivationCount(), 2);
}

}  // namespace
}  // namespace platform::testing
