/*
 * Checks the camera rig in a running engine with fixture content and a player whose position and
 * direction the tests set. Level events switch following on and off, and rocket-stack events start
 * a tween of the camera's offset. The three effects act on separate transforms: the root takes the
 * position, the rotation base the direction and the camera its local offset, so each can be
 * checked alone. Time passes only when a test runs frames. A test that needs other settings
 * replaces them before MakeRig, which hands them to the rig.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commons/data/Persistence.h"
#include "commons/init/Errors.h"
#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "game/cameras/CameraSystemSettings.h"
#include "game/cameras/CameraTrackingSystem.h"
#include "game/cameras/CameraTypes.h"
#include "game/gameplay/GameplayEvents.h"
#include "game/gameplay/ICameraTrackable.h"
#include "game/init/GameInitializer.h"
#include "platform/app/Application.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/MathUtil.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/tween/Tweens.h"
#include "tests/support/AllocationCounter.h"

namespace tarvo::Vantor::Gameplay::testing {
namespace {

using Commons::Levels::LevelEvents;
using platform::Engine;

// A player whose track point and frame the test sets directly.
class TrackablePlayer final : public Commons::Player::PlayerEntity, public ICameraTrackable {
 public:
  glm::vec3 Position() const override { return position; }
  glm::vec3 Forward() const override { return forward; }
  glm::vec3 Upwards() const override { return upwards; }

  // The defaults look along z with y up, which is no rotation at all, so a rotation base that
  // starts unturned has nothing to do until a test changes them.
  glm::vec3 position{0.0f};
  glm::vec3 forward{0.0f, 0.0f, 1.0f};
  glm::vec3 upwards{0.0f, 1.0f, 0.0f};
};

// Compares each axis on its own and not the distance, so a point may be off by the tolerance on
// all three axes at once.
bool Near(const glm::vec3& a, const glm::vec3& b, float tolerance) {
  return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(tolerance)));
}

// The angle between two rotations in degrees. The absolute value is needed because q and -q are
// the same rotation; the limit of 1 keeps a rounding excess from making acos return NaN.
float Angle(const glm::quat& a, const glm::quat& b) {
  return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

// The rig of the main scene (root, rotation base, camera) over fixture content whose player is
// a TrackablePlayer.
class CameraTest : public ::testing::Test {
 protected:
  static constexpr glm::vec3 kRigStart{0.0f, 5.0f, -10.0f};
  static constexpr glm::vec3 kCamOffset{0.0f, 3.0f, -6.0f};

  CameraTest() {
    // Types are registered before the modules are added and content is loaded, since content names
    // its types by their registered strings.
    Init::RegisterAllTypes();
    RegisterCameraTypes();
    platform::content::TypeRegistry::Global().Register<TrackablePlayer>(
        "tarvo.Vantor.Gameplay.Testing.TrackablePlayer");
    // The fixture's address in the name keeps fixtures that are alive together apart. A later one
    // can get the same address, so the directory is cleared first.
    dataDir = std::filesystem::temp_directory_path() /
              ("vantor-camera-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(dataDir);
    platform::Application::SetPersistentDataPath(dataDir);
    // Dropped after the new path is set, so that the next instance does not carry over data from
    // an earlier test.
    Commons::Data::Persistence::ResetInstance();
    Init::AddGameModules(engine, std::string(VANTOR_SOURCE_DIR) + "/tests/game/cameras/fixtures");
    engine.sceneManager().SetActiveScene(main);
    // In order: the follow flags for x, y and z, their smooth times, the rotation speed, the
    // rockets per offset step, and what each step adds to y and z.
    settings = std::make_shared<CameraSystemSettings>(true, true, true, 0.2f, 0.2f, 0.2f, 5.0f, 5,
                                                      1.0f, -2.0f);
  }

  ~CameraTest() override {
    // The events are static, so handlers left on them would be called in the next test.
    LevelEvents::ClearAll();
    GameplayEvents::ClearAll();
    std::filesystem::remove_all(dataDir);
  }

  CameraTrackingSystem& MakeRig() {
    // Stays open until the method returns, after the settings and the three references are set.
    // Keep those assignments within it.
    Engine::LifecycleBatch batch(engine);
    platform::GameObject& root = engine.CreateGameObject("Camera Rig", &main);
    root.transform().SetPosition(kRigStart);
    platform::GameObject& base = engine.CreateGameObject("Rotation Base", &main);
    base.transform().SetParent(&root.transform(), false);
    platform::GameObject& cam = engine.CreateGameObject("Main Camera", &main);
    cam.transform().SetParent(&base.transform(), false);
    // Seen from the root this is the offset while the base is unturned: the camera starts at (0,
    // 5, -10) + (0, 3, -6) = (0, 8, -16). Turning the base swings it round the root.
    cam.transform().SetLocalPosition(kCamOffset);
    auto& rig = root.AddComponent<CameraTrackingSystem>();
    rig.settings = settings;
    rig.xform = platform::Ref<platform::Transform>(root.transform());
    rig.cameraRotationBase = platform::Ref<platform::Transform>(base.transform());
    rig.mainCam = platform::Ref<platform::Transform>(cam.transform());
    return rig;
  }

  TrackablePlayer& Player() {
    // Needs a current player, which the tests have after MakeRig. A player of another type makes
    // the cast throw.
    return dynamic_cast<TrackablePlayer&>(*Commons::Player::PlayerEntity::Current());
  }

  // Runs frames until exactly one more physics step has happened.
  void Step() {
    auto& world = platform::PhysicsWorld::Get();
    const auto before = world.stepCount();
    while (world.stepCount() == before)
      engine.RunFrame();
  }

  void RunSeconds(double seconds) {
    const double end = engine.time().time + seconds;
    // Frame times add up with rounding errors. Without the small margin a sum just short of the
    // end would cost one frame more.
    while (engine.time().time < end - 1e-9)
      engine.RunFrame();
  }

  // Declared before main, whose initialiser creates the scene in this engine; members are
  // initialised in this order.
  platform::Engine engine;
  platform::Scene& main = engine.sceneManager().CreateScene("Main");
  std::filesystem::path dataDir;
  std::shared_ptr<CameraSystemSettings> settings;
};

// ---- following ----------------------------------------------------------------------------------

struct FollowCase {
  std::string name;
  // Makes the test framework print the case's name instead of its raw bytes.
  friend void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }
  bool x, y, z;
};

class FollowFlagsTest : public CameraTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowFlagsTest, FollowedAxesCloseOnTheTargetAndTheOthersKeepTheirStart) {
  const FollowCase& c = GetParam();
  // The smooth times differ per axis, so the axes do not all close in at the same rate.
  settings =
      std::make_shared<CameraSystemSettings>(c.x, c.y, c.z, 0.2f, 0.3f, 0.4f, 5.0f, 5, 1.0f, -2.0f);
  CameraTrackingSystem& rig = MakeRig();
  TrackablePlayer& player = Player();
  LevelEvents::TriggerLevelCreated(0);
  ASSERT_TRUE(rig.CanFollow());

  // A track that bends, climbs and dips while the rig follows.
  for (int frame = 0; frame < 120; ++frame) {
    const float t = static_cast<float>(frame) / 60.0f;
    player.position = {3.0f * t, 4.0f * std::sin(3.0f * t), 20.0f * t};
    engine.RunFrame();
    const glm::vec3 at = rig.xform->position();
    if (!c.x) {
      // Exact equality: an axis that is not followed must keep its value to the last bit, even
      // while the others move.
      ASSERT_EQ(at.x, kRigStart.x) << "frame " << frame;
    }
    if (!c.y) {
      ASSERT_EQ(at.y, kRigStart.y) << "frame " << frame;
    }
    if (!c.z) {
      ASSERT_EQ(at.z, kRigStart.z) << "frame " << frame;
    }
  }
  // The target now stands still for 4 seconds, ten times the longest smooth time, so the followed
  // axes can settle within the tolerance.
  player.position = {6, -2, 40};
  RunSeconds(4.0);
  const glm::vec3 at = rig.xform->position();
  EXPECT_NEAR(at.x, c.x ? 6.0f : kRigStart.x, 1e-3f);
  EXPECT_NEAR(at.y, c.y ? -2.0f : kRigStart.y, 1e-3f);
  EXPECT_NEAR(at.z, c.z ? 40.0f : kRigStart.z, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Flags, FollowFlagsTest,
                         ::testing::Values(FollowCase{"All", true, true, true},
                                           FollowCase{"NotY", true, false, true},
                                           FollowCase{"OnlyZ", false, false, true},
                                           FollowCase{"OnlyY", false, true, false},
                                           FollowCase{"None", false, false, false}),
                         [](const ::testing::TestParamInfo<FollowCase>& info) {
                           return info.param.name;
                         });

TEST_F(CameraTest, NothingFollowsBeforeALevelIsCreated) {
  CameraTrackingSystem& rig = MakeRig();
  Player().position = {10, 10, 10};
  Player().forward = {1, 0, 0};
  RunSeconds(1.0);
  EXPECT_FALSE(rig.CanFollow());
  EXPECT_EQ(rig.xform->position(), kRigStart);
  // No tolerance is needed, since a base that was never turned still holds its first value.
  EXPECT_EQ(rig.cameraRotationBase->rotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(CameraTest, ApproachNeverOvershootsAStillTarget) {
  CameraTrackingSystem& rig = MakeRig();
  // Only z differs from the start, so the whole approach runs along one axis from -10 to 10 and
  // can be checked for never turning back.
  Player().position = {0, 5, 10};
  LevelEvents::TriggerLevelCreated(0);
  float last = rig.xform->position().z;
  for (int frame = 0; frame < 240; ++frame) {
    engine.RunFrame();
    const float z = rig.xform->position().z;
    ASSERT_GE(z, last) << "frame " << frame;
    ASSERT_LE(z, 10.0f) << "frame " << frame;
    last = z;
  }
  EXPECT_NEAR(last, 10.0f, 1e-3f);
}

TEST_F(CameraTest, RotationBaseTurnsIntoTheTracksFrame) {
  CameraTrackingSystem& rig = MakeRig();
  TrackablePlayer& player = Player();
  // The target lies on the rig's start, so only the rotation has anything to do.
  player.position = kRigStart;
  player.forward = glm::normalize(glm::vec3(1, 0.2f, 1));
  // At right angles to forward: -0.2 + 0.2 + 0 = 0. The frame therefore needs no correction of its
  // up direction.
  player.upwards = glm::normalize(glm::vec3(-0.2f, 1, 0));
  const glm::quat frame = platform::math::LookRotation(player.forward, player.upwards);
  LevelEvents::TriggerLevelCreated(0);
  const float start = Angle(rig.cameraRotationBase->rotation(), frame);
  Step();
  const float afterOneStep = Angle(rig.cameraRotationBase->rotation(), frame);
  EXPECT_LT(afterOneStep, start);
  // One physics step must take off some of the angle, but less than a fifth of it.
  EXPECT_GT(afterOneStep, start * 0.8f) << "eases in rather than snapping";
  RunSeconds(3.0);
  EXPECT_LT(Angle(rig.cameraRotationBase->rotation(), frame), 0.05f);
}

// ---- the rocket-stack offset --------------------------------------------------------------------

struct OffsetCase {
  std::string name;
  friend void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }
  // Rockets per offset step. The last case shows that 0 acts like 1.
  std::int32_t interval;
  std::vector<int> counts;
  std::vector<int> steps;  // offset steps after each count; -1: the count changes nothing
};

class OffsetStepTest : public CameraTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(OffsetStepTest, CameraMovesOneStepPerIntervalOfStackedRockets) {
  const OffsetCase& c = GetParam();
  settings = std::make_shared<CameraSystemSettings>(true, true, true, 0.2f, 0.2f, 0.2f, 5.0f,
                                                    c.interval, 1.0f, -2.0f);
  CameraTrackingSystem& rig = MakeRig();
  glm::vec3 expected = kCamOffset;
  for (std::size_t i = 0; i < c.counts.size(); ++i) {
    GameplayEvents::TriggerStackedRocketCountUpdated(c.counts[i]);
    // The wait at the end of each round has let the previous tween finish, so an active one here
    // could only come from this count.
    if (c.steps[i] < 0) {
      EXPECT_FALSE(rig.PlayerCamPosTweener().IsActive()) << "count " << c.counts[i];
    } else {
      EXPECT_TRUE(rig.PlayerCamPosTweener().IsActive()) << "count " << c.counts[i];
      const float n = static_cast<float>(c.steps[i]);
      // Computed from the starting offset and not added to the last one: with interval 5, a count
      // of 10 gives two steps, (0, 5, -10), and 5 afterwards gives (0, 4, -8). A count between
      // multiples, such as 9 after 10, leaves the camera at two steps.
      expected = kCamOffset + glm::vec3(0.0f, 1.0f * n, -2.0f * n);
    }
    // Slightly longer than the tween, so that it has certainly reached its end.
    RunSeconds(settings->CameraPositionTweenTime() + 0.05);
    EXPECT_TRUE(Near(rig.mainCam->localPosition(), expected, 1e-4f)) << "count " << c.counts[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OffsetStepTest,
    ::testing::Values(OffsetCase{"IntervalFive",
                                 5,
                                 {1, 2, 3, 4, 5, 6, 10, 9, 5, 4, 0},
                                 {-1, -1, -1, -1, 1, -1, 2, -1, 1, -1, 0}},
                      OffsetCase{"IntervalOne", 1, {1, 2, 3, 2, 1, 0}, {1, 2, 3, 2, 1, 0}},
                      OffsetCase{"IntervalThree", 3, {2, 3, 6, 7, 3}, {-1, 1, 2, -1, 1}},
                      OffsetCase{"IntervalBelowOneStepsAtEveryRocket", 0, {1, 2}, {1, 2}}),
    [](const ::testing::TestParamInfo<OffsetCase>& info) { return info.param.name; });

TEST_F(CameraTest, OffsetTweenTakesItsTimeWithTheDefaultEase) {
  CameraTrackingSystem& rig = MakeRig();
  // The waiting times below rest on this default, so a change of it fails here first.
  ASSERT_EQ(settings->CameraPositionTweenTime(), 2.0f);
  GameplayEvents::TriggerStackedRocketCountUpdated(5);
  RunSeconds(1.0);
  // OutQuad is at 0.75 of the way after half the time.
  const glm::vec3 step(0.0f, 1.0f, -2.0f);
  // One step of (0, 1, -2) is at (0, 0.75, -1.5) by then. The tolerance allows for time that
  // passes in whole frames.
  EXPECT_TRUE(Near(rig.mainCam->localPosition(), kCamOffset + 0.75f * step, 0.03f));
  RunSeconds(1.05);
  EXPECT_TRUE(Near(rig.mainCam->localPosition(), kCamOffset + step, 1e-4f));
}

TEST_F(CameraTest, NewCountStopsTheRunningTweenWhereItIsAndStartsFromThere) {
  CameraTrackingSystem& rig = MakeRig();
  GameplayEvents::TriggerStackedRocketCountUpdated(5);
  // A copy of the handle, since the rig's own one refers to the new tween after the next count.
  const platform::TweenHandle first = rig.PlayerCamPosTweener();
  RunSeconds(0.5);
  const glm::vec3 midway = rig.mainCam->localPosition();
  ASSERT_FALSE(Near(midway, kCamOffset, 1e-3f));

  GameplayEvents::TriggerStackedRocketCountUpdated(10);
  EXPECT_FALSE(first.IsActive());
  EXPECT_TRUE(rig.PlayerCamPosTweener().IsActive());
  EXPECT_EQ(rig.mainCam->localPosition(), midway) << "stopped, not completed";
  engine.RunFrame();
  const glm::vec3 next = rig.mainCam->localPosition();
  const glm::vec3 twoSteps = kCamOffset + glm::vec3(0.0f, 2.0f, -4.0f);
  EXPECT_LT(glm::distance(next, twoSteps), glm::distance(midway, twoSteps));
  // A quarter of the time covers 1 - 0.75 * 0.75 = 0.4375 of the step, so starting again from the
  // original offset would jump back by almost one unit and fail here.
  EXPECT_LT(glm::distance(next, midway), 0.1f) << "continues from where it stood";
  RunSeconds(2.05);
  EXPECT_TRUE(Near(rig.mainCam->localPosition(), twoSteps, 1e-4f));
}

// ---- level teardown -----------------------------------------------------------------------------

TEST_F(CameraTest, LevelTeardownParksTheRigAtOnceAndTheNextLevelStartsFromThere) {
  CameraTrackingSystem& rig = MakeRig();
  TrackablePlayer& player = Player();
  player.position = {4, 1, 30};
  player.forward = {1, 0, 0};
  LevelEvents::TriggerLevelCreated(0);
  GameplayEvents::TriggerStackedRocketCountUpdated(5);
  RunSeconds(1.0);
  // Makes sure that the rig and the camera have left their start; otherwise the checks after the
  // teardown would prove nothing.
  ASSERT_NE(rig.xform->position(), kRigStart);
  ASSERT_NE(rig.mainCam->localPosition(), kCamOffset);

  LevelEvents::TriggerLevelDestroying(0);
  // No frame has run since the event, so the reset has to happen inside its handler and not
  // through a tween.
  EXPECT_FALSE(rig.CanFollow());
  EXPECT_EQ(rig.xform->position(), kRigStart);
  EXPECT_EQ(rig.cameraRotationBase->rotation(), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(rig.mainCam->localPosition(), kCamOffset);
  EXPECT_FALSE(rig.PlayerCamPosTweener().IsActive());
  // Longer than the 2 seconds of the tween, so one that had survived would have moved the camera
  // by now.
  RunSeconds(2.5);
  EXPECT_EQ(rig.xform->position(), kRigStart) << "no following between levels";
  EXPECT_EQ(rig.mainCam->localPosition(), kCamOffset) << "the stopped tween stays stopped";

  LevelEvents::TriggerLevelCreated(1);
  Step();
  const glm::vec3 resumed = rig.xform->position();
  // The player is about 40 units from the start. A rig that jumped back to where it had followed
  // before would be far beyond half of that.
  EXPECT_LT(glm::distance(resumed, kRigStart), glm::distance(kRigStart, player.position) * 0.5f)
      << "resumes from the starting position";
  EXPECT_NE(resumed, kRigStart);
}

TEST_F(CameraTest, StackCountStillMovesTheCameraBetweenLevels) {
  CameraTrackingSystem& rig = MakeRig();
  // No level event comes first: the offset does not depend on whether the rig may follow.
  GameplayEvents::TriggerStackedRocketCountUpdated(5);
  EXPECT_TRUE(rig.PlayerCamPosTweener().IsActive());
}

TEST_F(CameraTest, DisabledRigIgnoresTheEvents) {
  CameraTrackingSystem& rig = MakeRig();
  rig.SetEnabled(false);
  LevelEvents::TriggerLevelCreated(0);
  GameplayEvents::TriggerStackedRocketCountUpdated(5);
  EXPECT_FALSE(rig.CanFollow());
  EXPECT_FALSE(rig.PlayerCamPosTweener().IsActive());
  rig.SetEnabled(true);
  // Raised anew after enabling, which shows that the rig listens to the event again.
  LevelEvents::TriggerLevelCreated(0);
  EXPECT_TRUE(rig.CanFollow());
}

TEST_F(CameraTest, FollowingAndOffsetTweensAllocateNothing) {
  CameraTrackingSystem& rig = MakeRig();
  TrackablePlayer& player = Player();
  LevelEvents::TriggerLevelCreated(0);
  GameplayEvents::TriggerStackedRocketCountUpdated(5);
  // Lets the first level and the first tween do their one-time setup before the count begins.
  RunSeconds(0.5);

  const std::size_t before = vantor::testing::AllocationCount();
  for (int frame = 0; frame < 240; ++frame) {
    const float t = static_cast<float>(frame) / 60.0f;
    player.position = {std::sin(t), 0.5f * t, 10.0f * t};
    player.forward = glm::normalize(glm::vec3(std::cos(t), 0.1f, 1.0f));
    // Asks for 0 to 5 steps in turn, every two thirds of a second at 60 frames a second. That is
    // shorter than the tween, so replacing a running one is measured too.
    if (frame % 40 == 0) GameplayEvents::TriggerStackedRocketCountUpdated(5 * (frame / 40));
    engine.RunFrame();
  }
  EXPECT_EQ(vantor::testing::AllocationCount() - before, 0u);
  // Proves that the rig really followed while the allocations were counted.
  EXPECT_GT(rig.xform->position().z, 10.0f);
}

TEST_F(CameraTest, PlayerThatCannotBeTrackedIsAnInvalidCast) {
  // Has to be set before the rig is made, because the rig looks up its player and casts it to a
  // trackable one while starting.
  Commons::Data::Persistence::Instance().SetData<std::string>(Commons::Data::CommonData::Player,
                                                              "Untrackable");
  EXPECT_THROW(MakeRig(), Commons::InvalidCastError);
}

TEST_F(CameraTest, SettingsReadFromContent) {
  auto loaded = platform::content::Resources::Get().LoadSettings<CameraSystemSettings>(
      "CameraSystemSettings");
  // Each smooth time has its own value, so two fields that were read in the wrong order would
  // show.
  EXPECT_TRUE(loaded->FollowX());
  EXPECT_FALSE(loaded->FollowY());
  EXPECT_TRUE(loaded->FollowZ());
  EXPECT_EQ(loaded->XSmoothTime(), 0.1f);
  EXPECT_EQ(loaded->YSmoothTime(), 0.2f);
  EXPECT_EQ(loaded->ZSmoothTime(), 0.3f);
  EXPECT_EQ(loaded->RotationSlerpSpeed(), 4.0f);
  EXPECT_EQ(loaded->RocketCountIntervalToUpdateCameraOffset(), 5);
  EXPECT_EQ(loaded->YPosToAdd(), 0.5f);
  EXPECT_EQ(loaded->ZPosToAdd(), -1.5f);
  EXPECT_EQ(loaded->CameraPositionTweenTime(), 2.0f) << "the default";
  // The registry creates the component from this string, so it has to match the name used at
  // registration.
  EXPECT_NE(platform::content::TypeRegistry::Global().CreateComponent(
                "tarvo.Vantor.Gameplay.CameraTrackingSystem"),
            nullptr);
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay::testing
