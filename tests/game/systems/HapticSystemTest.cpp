/*
 * Checks how game events become haptic feedback. Settings list pairs of event and feedback kind,
 * Initialize builds a map from them, and PlayHapticFeedback looks the event up and passes its kind
 * to the shared plug-in. Playback depends on two separate gates, the system's iOS flag and the
 * plug-in's enabled switch. The plug-in and its switch are shared static state, so tests that
 * change them put them back, and a recorder stands in whenever no other plug-in is installed.
 */
#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commons/init/Errors.h"
#include "game/systems/HapticSystem.h"
#include "game/systems/ParticleSystemSettings.h"
#include "tests/game/systems/SystemsWorld.h"

namespace tarvo::Vantor::Gameplay::testing {
namespace {

using platform::HapticFeedbackType;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// Stands in for a device build where the flag holds; nothing in the game sets it.
class IOSHapticSystem : public HapticSystem {
 public:
  // Initialize leaves the flag set, even with the recorder installed, so tests can construct this
  // system and initialise it in the usual way.
  IOSHapticSystem() { isIOS = true; }
};

class HapticSystemTest : public SystemsWorld {
 protected:
  platform::RecordingHapticPlugin& Recorder() {
    // The cast is to a reference, so it throws std::bad_cast while another plug-in is installed;
    // call this only when the recorder is the shared one.
    return dynamic_cast<platform::RecordingHapticPlugin&>(platform::HapticPlugin::Shared());
  }
};

// None and TNTExploded have no entry in the "Haptics" settings, which lets the tests tell an event
// that is ignored from one that is looked up and missed.
constexpr HapticEvent kAllEvents[] = {HapticEvent::None,
                                      HapticEvent::RocketStacked,
                                      HapticEvent::RocketLaunched,
                                      HapticEvent::ObstacleDestroyed,
                                      HapticEvent::ContainerShattered,
                                      HapticEvent::TNTExploded};

TEST_F(HapticSystemTest, CreateMapsEveryListedEventToItsKind) {
  auto settings = Settings<HapticSystemSettings>("Haptics");
  ASSERT_EQ(settings->HapticHolder().size(), 4u);
  EXPECT_EQ(settings->HapticHolder()[1].HapticEvent(), HapticEvent::RocketLaunched);
  EXPECT_EQ(settings->HapticHolder()[1].FeedbackType(), HapticFeedbackType::LightImpact);

  auto system = HapticSystem::Create(settings);
  EXPECT_EQ(system->Settings(), settings);
  EXPECT_FALSE(system->IsIOS());
  // ElementsAre also checks order, so the map has to iterate in the order written here.
  EXPECT_THAT(system->HapticDictionary(),
              ElementsAre(Pair(HapticEvent::RocketStacked, HapticFeedbackType::SelectionChange),
                          Pair(HapticEvent::RocketLaunched, HapticFeedbackType::LightImpact),
                          Pair(HapticEvent::ObstacleDestroyed, HapticFeedbackType::MediumImpact),
                          Pair(HapticEvent::ContainerShattered, HapticFeedbackType::HeavyImpact)));
}

// Create takes the general parameters interface and finds the concrete type at run time. A wrong
// type and a null pointer are reported as different errors.
TEST_F(HapticSystemTest, CreateNeedsHapticSystemSettings) {
  std::shared_ptr<Commons::Init::ISystemParameters> particles =
      Settings<ParticleSystemSettings>("Particles");
  EXPECT_THROW(HapticSystem::Create(particles), Commons::InvalidCastError);
  EXPECT_THROW(HapticSystem::Create(nullptr), Commons::ArgumentNullError);
}

TEST_F(HapticSystemTest, EventListedTwiceIsADuplicateKeyErrorInCreateAndInitialize) {
  auto duplicate = Settings<HapticSystemSettings>("HapticsDuplicate");
  // The repeated event is detected while the map is being built, and the message names it, so a
  // bad settings entry can be traced.
  EXPECT_THAT([&] { HapticSystem::Create(duplicate); },
              ::testing::ThrowsMessage<Commons::DuplicateKeyError>(HasSubstr("TNTExploded")));
  auto system = HapticSystem::Create(Settings<HapticSystemSettings>("Haptics"));
  EXPECT_THROW(system->Initialize(duplicate), Commons::DuplicateKeyError);
}

TEST_F(HapticSystemTest, InitializeStoresTheSettingsAndRebuildsTheMap) {
  HapticSystem system;
  EXPECT_TRUE(system.HapticDictionary().empty());
  auto settings = Settings<HapticSystemSettings>("Haptics");
  system.Initialize(settings);
  EXPECT_EQ(system.Settings(), settings);
  // Initialising a default-constructed system must give the same map as Create, so the two ways of
  // setting up are interchangeable.
  EXPECT_EQ(system.HapticDictionary(), HapticSystem::Create(settings)->HapticDictionary());
  EXPECT_THROW(system.Initialize(nullptr), Commons::ArgumentNullError);
}

TEST_F(HapticSystemTest, NothingPlaysWhileNotIOSWhateverTheEvent) {
  auto system = HapticSystem::Create(Settings<HapticSystemSettings>("Haptics"));
  // The iOS check comes before the map lookup. Otherwise None and TNTExploded, which are not
  // mapped, would throw here.
  for (HapticEvent event : kAllEvents)
    EXPECT_NO_THROW(system->PlayHapticFeedback(event));
  EXPECT_TRUE(Recorder().Triggered().empty());
}

TEST_F(HapticSystemTest, OnIOSTheMappedKindReachesTheSharedPlugin) {
  IOSHapticSystem system;
  system.Initialize(Settings<HapticSystemSettings>("Haptics"));
  system.PlayHapticFeedback(HapticEvent::RocketLaunched);
  system.PlayHapticFeedback(HapticEvent::RocketStacked);
  system.PlayHapticFeedback(HapticEvent::RocketLaunched);
  EXPECT_THAT(Recorder().Triggered(),
              ElementsAre(HapticFeedbackType::LightImpact, HapticFeedbackType::SelectionChange,
                          HapticFeedbackType::LightImpact));

  // Under the iOS rules an unmapped event is an error, not silence. The lookup fails before the
  // plug-in is reached, so the count of three below stays as it was.
  EXPECT_THAT([&] { system.PlayHapticFeedback(HapticEvent::TNTExploded); },
              ::testing::ThrowsMessage<Commons::KeyNotFoundError>(HasSubstr("TNTExploded")));
  EXPECT_EQ(Recorder().Triggered().size(), 3u);
}

// The player's vibration switch holds for whatever plug-in is installed.
TEST_F(HapticSystemTest, VibrationSwitchedOffPlaysNothingUntilSwitchedOn) {
  IOSHapticSystem system;
  system.Initialize(Settings<HapticSystemSettings>("Haptics"));
  platform::HapticPlugin::SetEnabled(false);
  system.PlayHapticFeedback(HapticEvent::RocketLaunched);
  EXPECT_TRUE(Recorder().Triggered().empty());
  // Feedback refused while the switch was off is not queued: after switching on, the recorder
  // holds just the one new entry. Switching on also restores the shared state for later tests.
  platform::HapticPlugin::SetEnabled(true);
  system.PlayHapticFeedback(HapticEvent::RocketLaunched);
  EXPECT_THAT(Recorder().Triggered(), ElementsAre(HapticFeedbackType::LightImpact));
}

TEST_F(HapticSystemTest, InstalledPluginReplacesTheRecorderUntilReset) {
  class Counting final : public platform::HapticPlugin {
   public:
    explicit Counting(int& count) : count_(count) {}
    void Trigger(HapticFeedbackType) override { ++count_; }

   private:
    // Held by reference, because Install takes ownership of the plug-in and the test still has to
    // read the count. The counter must outlive the installed plug-in.
    int& count_;
  };
  int count = 0;
  platform::HapticPlugin::Install(std::make_unique<Counting>(count));
  IOSHapticSystem system;
  system.Initialize(Settings<HapticSystemSettings>("Haptics"));
  system.PlayHapticFeedback(HapticEvent::ObstacleDestroyed);
  EXPECT_EQ(count, 1);

  // Installing null brings the recorder back, which has to happen before Recorder() can be used
  // again. Its list is empty because the earlier event went to the counter alone.
  platform::HapticPlugin::Install(nullptr);
  EXPECT_TRUE(Recorder().Triggered().empty());
  system.PlayHapticFeedback(HapticEvent::ContainerShattered);
  EXPECT_THAT(Recorder().Triggered(), ElementsAre(HapticFeedbackType::HeavyImpact));
  EXPECT_EQ(count, 1);
}

// A plug-in that plays the iOS kinds on a motor (the browser's vibration on a phone) puts the
// system under the iOS rules; the recorder leaves it silent.
TEST_F(HapticSystemTest, APluginWithTheIosKindsMakesTheSystemPlay) {
  class Motor final : public platform::HapticPlugin {
   public:
    explicit Motor(std::vector<HapticFeedbackType>& played) : played_(played) {}
    void Trigger(HapticFeedbackType type) override { played_.push_back(type); }
    bool PlaysIosFeedback() const override { return true; }

   private:
    std::vector<HapticFeedbackType>& played_;
  };
  HapticSystem silent;
  // This system is set up while the recorder is still installed, so its flag stays false.
  silent.Initialize(Settings<HapticSystemSettings>("Haptics"));
  EXPECT_FALSE(silent.IsIOS());

  std::vector<HapticFeedbackType> played;
  // The plug-in goes in before the next system is created and initialised, so that its answer
  // about iOS kinds is there to be picked up during setup.
  platform::HapticPlugin::Install(std::make_unique<Motor>(played));
  HapticSystem system;
  system.Initialize(Settings<HapticSystemSettings>("Haptics"));
  EXPECT_TRUE(system.IsIOS());
  system.PlayHapticFeedback(HapticEvent::RocketStacked);
  EXPECT_THAT(played, ElementsAre(HapticFeedbackType::SelectionChange));
  // The plug-in refers to the local vector, so it is removed before that vector goes out of scope.
  platform::HapticPlugin::Install(nullptr);
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay::testing
