/*
 * Rides a player entity through levels built in a test world and checks which events, states and
 * positions come out. A test lays a track, passes it to Prepare with a start distance and a
 * distance kept free at the end, and starts the ride with HandleDragStart; stepping the world then
 * moves the player along the track. The world records events and phase changes, while movement,
 * rocket stack and animation are read back through the player. Tests at the end check what a
 * template must contain and how its types are registered for content.
 */
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "commons/init/Errors.h"
#include "platform/content/TypeRegistry.h"
#include "tests/game/player/PlayerTestWorld.h"

namespace tarvo::Vantor::Gameplay {
namespace {

using testing::FakeObstacle;
using testing::PlayerTemplateOptions;
using testing::PlayerTestWorld;

// Goes through the child named "Model" and dereferences both lookups, so it can be used only on a
// player whose template has that child with an animator on it.
platform::Animator& AnimatorOf(VantorPlayerEntity& player) {
  return *player.transform().Find("Model")->GetComponent<platform::Animator>();
}

// A failure must be reported once per ride, however many obstacles are hit. Both contacts have to
// fall in the same step, because a player that stopped after the first one would never reach an
// obstacle placed further on.
TEST(VantorPlayerEntityTest, TwoObstacleContactsInOneStepFailTheLevelOnce) {
  PlayerTestWorld world;
  BezierSpline& track = world.MakeStraightTrack(30.0f);
  VantorPlayerEntity& player = world.Prepare(&track, 0.0f, 0.0f);
  // Side by side, so the player's obstacle collider reaches both in the same step.
  FakeObstacle& left =
      world.MakeObstacle("Left", {-0.45f, 1.4f, 4.0f}, GameLayers::DESTROYABLE, {0.3f, 2.0f, 0.3f});
  FakeObstacle& right =
      world.MakeObstacle("Right", {0.45f, 1.4f, 4.0f}, GameLayers::DESTROYABLE, {0.3f, 2.0f, 0.3f});
  player.HandleDragStart({0.0f, 0.0f});
  // Stops at the first event of any kind. The limit of 600 steps makes a ride without contact end
  // in a failed check instead of an endless loop.
  for (int i = 0; i < 600 && world.events.empty(); ++i)
    world.Step();
  // Extra frames give a second "failed" time to appear before the list is compared as a whole.
  world.engine.RunFrames(5);
  // Without one contact on each side, the equal contact steps and the single event below would
  // prove nothing.
  ASSERT_EQ(1, left.playerContacts);
  ASSERT_EQ(1, right.playerContacts);
  EXPECT_EQ(left.contactStep, right.contactStep);
  EXPECT_EQ((std::vector<std::string>{"failed"}), world.events);
  EXPECT_TRUE(player.LevelEnded());
  EXPECT_FALSE(player.IsActive());
  EXPECT_FALSE(player.MovementHandler().CanMove());
  EXPECT_EQ(PlayerAnimationController::Animations::Death, player.AnimationController().State());
  EXPECT_EQ("Death", AnimatorOf(player).currentState());
  const float stoppedAt = player.MovementHandler().ElapsedDistance();
  // The obstacles are centred at z = 4 and the ride began at distance 0, so the player has to stop
  // in front of their centres.
  EXPECT_LT(stoppedAt, 4.0f);
  // At the template's speed of 5 units a second, a ride still running would cover about 2.5 units
  // here.
  world.RunSeconds(0.5);
  EXPECT_FLOAT_EQ(stoppedAt, player.MovementHandler().ElapsedDistance());

  // Nor can the ride end after a failure.
  player.ReachedLevelEnd();
  EXPECT_EQ((std::vector<std::string>{"failed"}), world.events);
}

// The opposite order to the test above: the ride is completed first, and obstacle contacts that
// come later must neither add a "failed" event nor replace the celebration with the death
// animation.
TEST(VantorPlayerEntityTest, AnObstacleContactAfterTheEndChangesNothing) {
  PlayerTestWorld world;
  BezierSpline& track = world.MakeStraightTrack(6.0f);
  VantorPlayerEntity& player = world.Prepare(&track, 0.0f, 1.0f);
  player.HandleDragStart({0.0f, 0.0f});
  for (int i = 0; i < 600 && world.events.empty(); ++i)
    world.Step();
  EXPECT_EQ((std::vector<std::string>{"completed"}), world.events);
  // The track is 6 long and Prepare kept 1 free at its end, so the ride completes at 6 - 1 = 5.
  // The tolerance is there because the ride advances in steps and need not land on 5 exactly.
  EXPECT_NEAR(5.0f, player.MovementHandler().ElapsedDistance(), 0.11f);
  EXPECT_EQ(PlayerAnimationController::Animations::Celebrating,
            player.AnimationController().State());
  // Called directly, so no obstacle is needed on the track; the second call checks that repeating
  // it is harmless too.
  player.CollidedWithObstacle();
  player.CollidedWithObstacle();
  world.engine.RunFrames(3);
  EXPECT_EQ((std::vector<std::string>{"completed"}), world.events);
  EXPECT_EQ("Celebrate", AnimatorOf(player).currentState());
}

// One player object serves level after level, so whatever a ride changes has to be undone between
// them. The test first brings the player into a changed state, tears the level down, and prepares
// the same object on another track in another scene.
TEST(VantorPlayerEntityTest, ANewLevelAfterTeardownStartsWithAnEmptyStackOutOfTheZone) {
  PlayerTestWorld world;
  BezierSpline& track = world.MakeStraightTrack(30.0f);
  VantorPlayerEntity& player = world.Prepare(&track, 0.0f, 0.0f);
  // These references do not keep the rockets alive, so they can show later that the rockets were
  // destroyed.
  std::vector<platform::Ref<Rocket>> rockets;
  for (float z : {2.0f, 3.0f})
    rockets.emplace_back(world.MakeRocket({0.0f, 0.0f, z}));
  world.MakePhaseChanger({0.0f, 0.5f, 5.0f});
  player.HandleDragStart({0.0f, 0.0f});
  // At 5 units a second the player passes both rockets and then the phase changer at z = 5 after
  // about one second, which leaves time to rise on the stack.
  world.RunSeconds(1.6);
  // These four conditions must hold before teardown, or the checks for a clean start further down
  // would pass without anything having been reset. A level starts at height 0.5, so more than 0.6
  // shows that the stack has lifted the player.
  ASSERT_EQ(2, player.RocketStackController().StackedRocketCount());
  ASSERT_TRUE(player.RocketStackController().InWarZone());
  ASSERT_TRUE(player.MovementHandler().InAttackPhase());
  ASSERT_GT(player.MovementHandler().CurrentHeight(), 0.6f);

  // Teardown moves the player to the main scene and switches it off, so that it outlives the
  // level's own scene.
  player.PrepareForLevelDestruction();
  EXPECT_FALSE(player.gameObject().activeSelf());
  EXPECT_EQ(world.main, &player.gameObject().scene());
  EXPECT_EQ(0, player.RocketStackController().StackedRocketCount());
  // The rockets are checked only after a frame has run, which lets their destruction take effect.
  world.engine.RunFrame();
  for (const auto& r : rockets)
    EXPECT_FALSE(r.IsSet());
  world.engine.DestroyImmediate(track.gameObject());

  platform::Scene& next = world.engine.sceneManager().CreateScene("Level_Next");
  world.engine.sceneManager().SetActiveScene(next);
  platform::GameObject& go = world.engine.CreateGameObject("Track", &next);
  auto& nextTrack = go.AddComponent<BezierSpline>();
  // The points are evenly spaced along z at x = 5, so distance along the track equals z and a
  // start distance of 4 means the position (5, ?, 4). One curve has two joints, hence two modes.
  nextTrack.Load({{5, 0, 0}, {5, 0, 10}, {5, 0, 20}, {5, 0, 30}},
                 std::vector<BezierControlPointMode>(2), false);
  nextTrack.UpdateSpline();
  // The returned reference is not needed: the checks go through the old one, which shows that the
  // same player was reused.
  world.Prepare(&nextTrack, 4.0f, 0.0f, "Level_Next");
  EXPECT_EQ(&next, &player.gameObject().scene());
  EXPECT_TRUE(player.gameObject().activeSelf());
  EXPECT_EQ(0, player.RocketStackController().StackedRocketCount());
  EXPECT_FALSE(player.RocketStackController().InWarZone());
  EXPECT_FALSE(player.MovementHandler().InAttackPhase());
  EXPECT_FALSE(world.phases.back());
  EXPECT_FALSE(player.LevelEnded());
  // Current and target height must both be back at 0.5; resetting only the target would leave the
  // player at the height of the old stack.
  EXPECT_FLOAT_EQ(0.5f, player.MovementHandler().CurrentHeight());
  EXPECT_FLOAT_EQ(0.5f, player.MovementHandler().TargetHeight());
  EXPECT_EQ(nullptr, player.MovementHandler().RocketToFollow());
  EXPECT_FLOAT_EQ(0.0f, player.MovementHandler().LateralShift());
  world.engine.RunFrames(3);
  EXPECT_EQ(glm::vec3(0.0f, 0.5f, 0.0f), player.transform().Find("Model")->localPosition());
  EXPECT_NEAR(4.0f, player.transform().position().z, 1e-3f);
  EXPECT_NEAR(5.0f, player.transform().position().x, 1e-3f);
  EXPECT_EQ("Idle", AnimatorOf(player).currentState());

  // The first touch of the new level starts its ride.
  player.HandleDragStart({0.0f, 0.0f});
  world.RunSeconds(0.5);
  // Elapsed distance counts from the start of the track, not from the starting place: 4 plus about
  // 2.5 for half a second.
  EXPECT_GT(player.MovementHandler().ElapsedDistance(), 5.0f);
}

// Steering works before the ride starts, but only a drag start sets the player moving. The camera
// must get the frame of the track itself, without the sideways shift that the player's transform
// has.
TEST(VantorPlayerEntityTest, SwipesSteerAndTheCameraSeesTheTrackFrame) {
  PlayerTestWorld world;
  BezierSpline& track = world.MakeTrack({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
  VantorPlayerEntity& player = world.Prepare(&track, 3.0f, 0.0f);
  // A drag has the opposite sign to the shift it causes: -0.5 gives +0.5. Ending the drag and
  // switching input off must both leave that shift in place.
  player.HandleDrag(-0.5f);
  player.HandleDragStop({0.0f, 0.0f});
  player.HandleInputDeactivated();
  EXPECT_FLOAT_EQ(0.5f, player.MovementHandler().LateralShift());
  world.Step();
  EXPECT_NEAR(3.0f, player.Position().x, 1e-3f);
  EXPECT_FALSE(player.MovementHandler().CanMove());
  player.HandleDragStart({0.0f, 0.0f});
  world.RunSeconds(0.5);
  const ICameraTrackable& trackable = player;
  EXPECT_EQ(player.MovementHandler().Position(), trackable.Position());
  EXPECT_EQ(player.MovementHandler().Forward(), trackable.Forward());
  EXPECT_EQ(player.MovementHandler().Upwards(), trackable.Upwards());
  EXPECT_NEAR(0.0f, trackable.Position().z, 1e-4f);  // no sideways offset in it
  EXPECT_NEAR(1.0f, trackable.Forward().x, 1e-4f);
  EXPECT_NEAR(1.0f, trackable.Upwards().y, 1e-4f);
  // The shift is along the track's radial, which is horizontal and across an x track.
  const glm::vec3 radial = player.MovementHandler().Radial();
  EXPECT_NEAR(1.0f, std::abs(radial.z), 1e-4f);
  // The radial may point to either side, so the expected offset takes its sign from it: z is 0.5
  // for a radial of +1 and -0.5 for one of -1.
  EXPECT_NEAR(0.5f * radial.z, player.transform().position().z, 1e-3f);
}

// The error has to name both the field and the scene file, so that whoever built the level can
// find the place.
TEST(VantorPlayerEntityTest, ALevelWithoutATrackCannotBePrepared) {
  PlayerTestWorld world;
  try {
    world.Prepare(nullptr, 0.0f, 0.0f);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("'spline'")) << e.what();
    EXPECT_NE(std::string::npos, std::string(e.what()).find("scenes/Level_Test.json")) << e.what();
  }
}

TEST(VantorPlayerEntityTest, OnlyRocketsCanBeCollected) {
  // A collectible that reports class value 1, which CollectMe must refuse.
  struct Other : ICollectible {
    Gameplay::CollectibleClass CollectibleClass() const override {
      return static_cast<Gameplay::CollectibleClass>(1);
    }
  } other;
  PlayerTestWorld world;
  BezierSpline& track = world.MakeStraightTrack(30.0f);
  VantorPlayerEntity& player = world.Prepare(&track, 0.0f, 0.0f);
  EXPECT_THROW(player.CollectMe(other), Commons::ArgumentOutOfRangeError);
  // A refused object must not be counted as collected.
  EXPECT_EQ(0, world.collected);
}

// Each case takes one piece out of an otherwise complete template and expects the error to name
// the field that lacks it.
TEST(VantorPlayerEntityTest, ATemplateMissingAPieceNamesIt) {
  struct Case {
    const char* name;
    PlayerTemplateOptions options;
    const char* field;
  };
  std::vector<Case> cases(3);
  cases[0] = {"no animator", {}, "animator"};
  cases[0].options.withAnimator = false;
  cases[1] = {"ten slots", {}, "resourceParents"};
  cases[1].options.slotCount = 10;
  cases[2] = {"no vicinity trigger", {}, "layer"};
  // The name expected here is "layer", which is not one of the entity's own content fields listed
  // in the registration test.
  cases[2].options.withVicinityTrigger = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerTestWorld world(c.options);
    // Asked twice: the half-made player of the first try must not be handed out by the second.
    for (int attempt = 0; attempt < 2; ++attempt) {
      SCOPED_TRACE(attempt);
      try {
        world.Player();
        // Does not end the test, so the second attempt and the other cases still run.
        ADD_FAILURE() << "no error";
      } catch (const Commons::ArgumentNullError& e) {
        EXPECT_EQ(c.field, e.ParamName());
        const std::string what = e.what();
        // Position 0 means the message must begin with the template path, the component and the
        // object.
        EXPECT_EQ(0u, what.find("templates/PlayerDefault.json: VantorPlayerEntity on 'Player'"))
            << what;
      }
    }
  }
}

TEST(VantorPlayerEntityTest, ContentTypesAreRegisteredWithTheirFields) {
  PlayerTestWorld world;
  const auto& registry = platform::content::TypeRegistry::Global();
  struct Case {
    const char* type;
    std::vector<std::string> fields;
  };
  // The lists are compared as vectors, so the order of the fields counts as well as their names.
  const std::vector<Case> cases = {
      {"tarvo.Vantor.Gameplay.VantorPlayerEntity",
       {"settings", "rootModel", "rocketParent", "obstacleDetectorOrigin", "animator",
        "cameraFollowTarget", "resourceParents", "dampedTransforms"}},
      {"tarvo.Vantor.Gameplay.VantorPlayerEntity.Settings",
       {"movementSettings", "rocketSettings", "rocketControllerSettings"}},
      {"tarvo.Vantor.Gameplay.PlayerMovementHandler.Settings",
       {"movementSpeed", "riseAndFallSmoothing", "movementSpeedAttackZone",
        "dragMultiplierNoRocket", "dragMultiplierWithRocket"}},
      {"tarvo.Vantor.Gameplay.PlayerRocketStackController.Settings",
       {"rocketLaunchDelay", "endDampPosition", "obstacleDetectionSettings"}},
      {"tarvo.Vantor.Gameplay.ObstacleDetector.Settings", {"range", "radius", "obstacleLayer"}},
      {"tarvo.Vantor.Gameplay.Rocket.Settings",
       {"damageAmount", "placeDuration", "launchSpeed", "flyDuration", "rotationDirection",
        "rotationSpeed", "height"}},
      {"tarvo.Vantor.Gameplay.Rocket",
       {"collectionCollider", "hitCollider", "rocketModel", "collectedParticle", "launchedParticle",
        "settings"}},
      {"tarvo.Vantor.Gameplay.PhaseChanger", {"myTrigger"}},
  };
  for (const Case& c : cases) {
    const platform::content::TypeInfo* info = registry.Find(c.type);
    ASSERT_NE(nullptr, info) << c.type;
    std::vector<std::string> names;
    for (const auto& f : info->fields)
      names.push_back(f.name);
    EXPECT_EQ(c.fields, names) << c.type;
  }
  for (const char* e :
       {"tarvo.Vantor.Gameplay.DamageableType", "tarvo.Vantor.Gameplay.CollectibleClass",
        "tarvo.Vantor.Gameplay.Rocket.State"})
    EXPECT_NE(nullptr, registry.Find(e)) << e;
  EXPECT_EQ(6u, registry.Find("tarvo.Vantor.Gameplay.DamageableType")->enumMembers.size());

  // Defaults the constructors give, as a template that leaves them out reads them.
  const VantorPlayerEntity::Settings defaults;
  EXPECT_FLOAT_EQ(0.25f, defaults.MovementSettings().RiseAndFallSmoothing());
  EXPECT_FLOAT_EQ(1.0f, defaults.MovementSettings().DragMultiplierNoRocket());
  EXPECT_FLOAT_EQ(2.0f, defaults.MovementSettings().DragMultiplierWithRocket());
  EXPECT_EQ(1, defaults.RocketSettings().DamageAmount());
  EXPECT_FLOAT_EQ(2.0f, defaults.RocketSettings().FlyDuration());
  EXPECT_FLOAT_EQ(0.3f, defaults.RocketControllerSettings().RocketLaunchDelay());
  EXPECT_FLOAT_EQ(0.5f, defaults.RocketControllerSettings().EndDampPosition());
  EXPECT_FLOAT_EQ(10.0f, defaults.RocketControllerSettings().ObstacleDetectionSettings().Range());
  EXPECT_FLOAT_EQ(0.25f, defaults.RocketControllerSettings().ObstacleDetectionSettings().Radius());
  // And the template's values arrived.
  const auto& loaded = world.Player().GetSettings();
  EXPECT_FLOAT_EQ(5.0f, loaded.MovementSettings().MovementSpeed());
  EXPECT_FLOAT_EQ(0.4f, loaded.RocketSettings().Height());
  // Layers are bits of a mask: 9 and 17 give 512 + 131072 = 131584.
  EXPECT_EQ((1u << 9) | (1u << 17),
            loaded.RocketControllerSettings().ObstacleDetectionSettings().ObstacleLayer());
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
