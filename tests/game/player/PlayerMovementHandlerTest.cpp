/*
 * Drives the rider's movement handler and its animation wrapper along real splines, inside an
 * engine with physics, tweens and animation running. A rig builds track, body and model, and a
 * small component passes the engine's frame and physics callbacks on to the handler. A test
 * prepares a level, usually taps to start the ride, then advances by physics steps or whole frames
 * and reads the results from handler, body, model and animator. The attack phase arrives through
 * process-wide gameplay events, which the rig clears when it is destroyed. Expected distances rest
 * on a physics step of 0.02 seconds.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "game/gameplay/GameplayEvents.h"
#include "game/player/PlayerAnimationController.h"
#include "game/player/PlayerMovementHandler.h"
#include "game/spline/BezierSpline.h"
#include "platform/animation/Animation.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/tween/Tweens.h"

namespace tarvo::Vantor::Gameplay {
namespace {

using Animations = PlayerAnimationController::Animations;

// Calls the handler from the engine's frame and physics callbacks, as the player entity does.
class HandlerDriver : public platform::Component {
 public:
  // Not owned, and dereferenced unchecked in both callbacks, so it has to be set before the first
  // frame runs.
  PlayerMovementHandler* handler = nullptr;

 protected:
  void Update() override { handler->Update(); }
  void FixedUpdate() override { handler->FixedUpdate(); }
};

// With the inner points at one and two thirds, the cubic reduces to from + t * (to - from). A
// track from the origin to z = 30 gets inner points at z 10 and 20, and the distance ridden equals
// the z reached.
std::vector<glm::vec3> Straight(const glm::vec3& from, const glm::vec3& to) {
  return {from, from + (to - from) / 3.0f, from + 2.0f * (to - from) / 3.0f, to};
}

// A rider on a track: root with a rigid body, a model child with an animator, the movement
// handler and animation wrapper, driven by the frame loop.
class MovementRig {
 public:
  // Builds everything in order of dependency: modules, track, body and model, the animator's
  // states, then the wrapper and the handler that use them. No frame runs here, so a test can
  // still prepare the level before anything moves.
  explicit MovementRig(std::vector<glm::vec3> points, float movementSpeed = 5.0f,
                       float attackSpeed = 2.5f) {
    engine.AddModule<platform::PhysicsWorld>();
    engine.AddModule<platform::Tweens>();
    engine.AddModule<platform::Animation>();
    world = platform::PhysicsWorld::TryGet();
    auto& track = engine.CreateGameObject("Track", &scene);
    spline = &track.AddComponent<BezierSpline>();
    // One mode for each point where curves meet or end: 4 points give 2 modes, 10 points give 4.
    // It is computed before the next line moves the points away, and it needs a non-empty list,
    // since size() - 1 would wrap around on an empty one.
    const std::size_t modes = (points.size() - 1) / 3 + 1;
    spline->Load(std::move(points), std::vector<BezierControlPointMode>(modes), false);
    spline->UpdateSpline();

    root = &engine.CreateGameObject("Player", &scene);
    body = &root->AddComponent<platform::Rigidbody>();
    // Without gravity and free rotation, neither falling nor tumbling mixes into the offsets the
    // tests measure.
    body->SetUseGravity(false);
    body->SetFreezeRotation(true);
    root->AddComponent<platform::SphereCollider>().SetRadius(0.3f);
    model = &engine.CreateGameObject("Model", &scene);
    model->transform().SetParent(&root->transform(), false);
    animator = &model->AddComponent<platform::Animator>();
    std::vector<platform::AnimatorState> states;
    std::vector<platform::AnimatorTransition> transitions;
    // Each state is entered by a trigger of its own name, and the empty source lets it fire from
    // whatever state is current. Firing the trigger of the current state enters it again, which
    // the guard test below counts on.
    for (const char* name : {"Idle", "Run", "Surf", "SurfUnbalanced", "Celebrate", "Death"}) {
      states.push_back({name});
      transitions.push_back({"", name, name});
    }
    animator->SetStateMachine(states, transitions, "Idle");

    animation.Initialize(*animator);
    // The callback captures this, so a rig must stay at the address where it was built. It starts
    // the celebration itself, because the handler only reports that the end was reached.
    handler.Initialize(PlayerMovementHandler::Settings(movementSpeed, attackSpeed), *body,
                       root->transform(), model->transform(), animation, [this] {
                         ++levelEnds;
                         animation.PlayerReachedLevelEnd();
                       });
    root->AddComponent<HandlerDriver>().handler = &handler;
  }

  // This body runs before the members are destroyed, so the shared hubs are emptied while the
  // handler still exists, and the next rig starts without old subscribers.
  ~MovementRig() { GameplayEvents::ClearAll(); }

  // A frame need not contain a physics step, so frames run until the step count changes. Tests
  // that count distance per step use this instead of counting frames.
  void Step() {
    const auto before = world->stepCount();
    while (world->stepCount() == before)
      engine.RunFrame();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i)
      Step();
  }
  // Distance of the body from the track point the handler stands at, along the radial.
  float SidewaysOffset() {
    // The projection drops the part along the track and keeps the sign of LateralShift: a shift of
    // -0.6 shows up here as -0.6.
    return glm::dot(body->position() - handler.Position(), handler.Radial());
  }

  // Members are destroyed in reverse order, so the handler goes first, then the animation it
  // refers to, and the engine that owns the body and transforms goes last. The scene reference
  // also needs the engine to be constructed before it.
  platform::Engine engine;
  platform::Scene& scene = engine.sceneManager().CreateScene("Level");
  platform::PhysicsWorld* world = nullptr;
  BezierSpline* spline = nullptr;
  platform::GameObject* root = nullptr;
  platform::GameObject* model = nullptr;
  platform::Rigidbody* body = nullptr;
  platform::Animator* animator = nullptr;
  PlayerAnimationController animation;
  PlayerMovementHandler handler;
  int levelEnds = 0;
};

// A swipe is subtracted from the shift, which is held within -1.9 and 1.9. In the first case two
// swipes of 1 would reach -2 but stop at -1.9, and the 0.5 after them changes nothing. The swipe
// of -0.5 then gives -1.4, counted from the edge; had the overshoot been remembered, the result
// would be -2.
TEST(PlayerMovementHandlerTest, SwipesStopAtTheBandEdgesAndComeBackFromThere) {
  struct Case {
    std::vector<float> swipes;
    std::vector<float> expected;  // lateralShift after each swipe
  };
  const std::vector<Case> cases = {
      {{1.0f, 1.0f, 0.5f, -0.5f}, {-1.0f, -1.9f, -1.9f, -1.4f}},
      {{-1.0f, -1.0f, -1.0f, 0.25f}, {1.0f, 1.9f, 1.9f, 1.65f}},
      {{0.95f, 0.95f, 0.95f, -1.0f, -1.0f, -1.0f, -1.0f},
       {-0.95f, -1.9f, -1.9f, -0.9f, 0.1f, 1.1f, 1.9f}},
      // A NaN is passed over rather than let through the clamp; an infinity stops at the edge.
      {{0.5f, std::nanf(""), -0.5f, INFINITY}, {-0.5f, -0.5f, 0.0f, -1.9f}},
  };
  for (const Case& c : cases) {
    // A new rig for each case starts the shift at zero again.
    MovementRig rig(Straight({0, 0, 0}, {0, 0, 30}));
    rig.handler.PrepareForLevel(*rig.spline, 0.0f, 0.0f);
    for (std::size_t i = 0; i < c.swipes.size(); ++i) {
      rig.handler.HandleDrag(c.swipes[i]);
      EXPECT_NEAR(c.expected[i], rig.handler.LateralShift(), 1e-5f) << "swipe " << i;
    }
  }
}

TEST(PlayerMovementHandlerTest, OneStackedRocketDoublesTheSteeringGain) {
  // The same swipe, without and with a rocket under the rider; the body's sideways offset
  // on the track follows the shift.
  for (const int rockets : {0, 1}) {
    MovementRig rig(Straight({0, 0, 0}, {0, 0, 30}));
    rig.handler.PrepareForLevel(*rig.spline, 1.0f, 0.0f);
    // The argument is a change in height, not a height. Raising the rider by 0.4 is what makes the
    // handler count as riding on a rocket, so the swipe of 0.3 gives a shift of -0.6 instead of
    // -0.3.
    if (rockets > 0) rig.handler.UpdatePlayerHeight(0.4f);
    rig.handler.HandleDrag(0.3f);
    const float expected = rockets > 0 ? -0.6f : -0.3f;
    EXPECT_NEAR(expected, rig.handler.LateralShift(), 1e-6f) << rockets << " rockets";
    // The shift is already set, but the body takes it on only in physics steps after the ride has
    // started.
    rig.handler.HandleTap();
    rig.Steps(3);
    EXPECT_NEAR(expected, rig.SidewaysOffset(), 1e-3f) << rockets << " rockets";
  }
}

TEST(PlayerMovementHandlerTest, NothingMovesBeforeTheFirstTouchButSwipesCount) {
  MovementRig rig(Straight({0, 0, 0}, {0, 0, 30}));
  rig.handler.PrepareForLevel(*rig.spline, 2.0f, 0.0f);
  const glm::vec3 start = rig.body->position();
  EXPECT_NEAR(2.0f, start.z, 1e-3f);
  rig.handler.HandleDrag(-0.5f);
  rig.Steps(25);
  // The comparison is exact: a rider who has not started may not drift at all, even over 25 steps
  // with a swipe pending.
  EXPECT_EQ(start, rig.body->position());
  EXPECT_FLOAT_EQ(2.0f, rig.handler.ElapsedDistance());
  EXPECT_TRUE(rig.body->isKinematic());
  EXPECT_FALSE(rig.handler.CanMove());
  EXPECT_FLOAT_EQ(0.5f, rig.handler.LateralShift());
  // The track frame is kept up to date while standing, for the camera.
  EXPECT_NEAR(2.0f, rig.handler.Position().z, 1e-3f);
  EXPECT_EQ(Animations::Idle, rig.animation.State());

  rig.handler.HandleTap();
  EXPECT_FALSE(rig.body->isKinematic());
  EXPECT_EQ(Animations::Running, rig.animation.State());
  rig.Steps(10);
  // Ten steps of 5 units per second at 0.02 seconds add 1, so the rider stands at 3.
  EXPECT_NEAR(2.0f + 10 * 5.0f * 0.02f, rig.handler.ElapsedDistance(), 1e-4f);
  EXPECT_NEAR(0.5f, rig.SidewaysOffset(), 1e-3f);

  // A later touch does not restart a ride that was stopped.
  rig.handler.ToggleMovement(false);
  rig.handler.HandleTap();
  EXPECT_FALSE(rig.handler.CanMove());
  const float stoppedAt = rig.handler.ElapsedDistance();
  rig.Steps(5);
  EXPECT_FLOAT_EQ(stoppedAt, rig.handler.ElapsedDistance());
}

TEST(PlayerMovementHandlerTest, TheRideEndsOnceAtTheEndDistance) {
  for (const float distanceToEnd : {0.0f, 3.0f}) {
    SCOPED_TRACE(distanceToEnd);
    // 6.25 units per second advance exactly 0.125 per physics step, so starting one unit
    // before the end the rider lands on the end distance itself in the eighth step.
    MovementRig rig(Straight({0, 0, 0}, {0, 0, 12}), 6.25f);
    // On this track of length 12 the end lies at 12 or 9 and the start at 11 or 8. Such numbers
    // and multiples of 0.125 are exact in a float, so the distance can be compared without a
    // tolerance further down.
    const float end = rig.spline->Length() - distanceToEnd;
    const float start = end - 1.0f;
    rig.handler.PrepareForLevel(*rig.spline, start, distanceToEnd);
    rig.handler.HandleTap();
    float before = rig.handler.ElapsedDistance();
    int steps = 0;
    // The limit makes a ride that does not end fail the assertion below instead of looping
    // forever.
    while (rig.levelEnds == 0 && steps < 1000) {
      before = rig.handler.ElapsedDistance();
      rig.Step();
      ++steps;
    }
    ASSERT_EQ(1, rig.levelEnds);
    // It ended in the first step that reached the end distance.
    EXPECT_EQ(8, steps);
    // before holds the distance ahead of the last step, 11.875 when the end is at 12, so the ride
    // did not run past the end unnoticed.
    EXPECT_LT(before, end);
    EXPECT_EQ(end, rig.handler.ElapsedDistance());
    EXPECT_FALSE(rig.handler.CanMove());
    EXPECT_TRUE(rig.body->isKinematic());
    EXPECT_EQ(glm::vec3(0.0f), rig.body->velocity());
    // The ending step chose no run or surf animation after the celebration.
    EXPECT_EQ(Animations::Celebrating, rig.animation.State());
    const float stoppedAt = rig.handler.ElapsedDistance();
    // More steps after the end show that the callback is not repeated and the distance stays put.
    rig.Steps(20);
    EXPECT_EQ(1, rig.levelEnds);
    EXPECT_FLOAT_EQ(stoppedAt, rig.handler.ElapsedDistance());
  }
}

TEST(PlayerMovementHandlerTest, AnAttackZoneChangesTheSpeedFromTheNextStepAndKeepsTheOffset) {
  MovementRig rig(Straight({0, 0, 0}, {0, 0, 30}), 5.0f, 2.5f);
  rig.handler.PrepareForLevel(*rig.spline, 0.0f, 0.0f);
  rig.handler.HandleDrag(0.5f);
  rig.handler.HandleTap();
  rig.Step();
  const float d0 = rig.handler.ElapsedDistance();
  EXPECT_NEAR(0.1f, d0, 1e-5f);
  // The event only switches the phase. The distance shows it at the next step, which adds 2.5 *
  // 0.02 = 0.05 instead of 0.1; after the zone is left, a step adds 0.1 again, 0.15 in all.
  GameplayEvents::TriggerPlayerEnteredOrExitedAttackZone(true);
  EXPECT_TRUE(rig.handler.InAttackPhase());
  rig.Step();
  EXPECT_NEAR(d0 + 0.05f, rig.handler.ElapsedDistance(), 1e-5f);
  EXPECT_FLOAT_EQ(-0.5f, rig.handler.LateralShift());
  GameplayEvents::TriggerPlayerEnteredOrExitedAttackZone(false);
  rig.Step();
  EXPECT_NEAR(d0 + 0.15f, rig.handler.ElapsedDistance(), 1e-5f);
}

TEST(PlayerMovementHandlerTest, TheSurfAnimationFollowsTheTrackDirection) {
  struct Case {
    const char* name;
    std::vector<glm::vec3> points;
    bool onRockets;
    Animations expected;
  };
  // On rockets, a direction along the x or z axis gives the steady surf, whichever way it points,
  // and other directions give the unbalanced one. The slight diagonal has an x part of only about
  // 0.1 in its unit direction and still counts as unbalanced. Without rockets the direction does
  // not matter.
  const std::vector<Case> cases = {
      {"along z", Straight({0, 0, 0}, {0, 0, 20}), true, Animations::Surfing},
      {"along x", Straight({0, 0, 0}, {20, 0, 0}), true, Animations::Surfing},
      {"along -x", Straight({0, 0, 0}, {-20, 0, 0}), true, Animations::Surfing},
      {"diagonal", Straight({0, 0, 0}, {14, 0, 14}), true, Animations::SurfingUnbalanced},
      {"slight diagonal", Straight({0, 0, 0}, {2, 0, 20}), true, Animations::SurfingUnbalanced},
      {"curve",
       {{0, 0, 0}, {0, 0, 6}, {8, 0, 14}, {14, 0, 14}},
       true,
       Animations::SurfingUnbalanced},
      {"diagonal without rockets", Straight({0, 0, 0}, {14, 0, 14}), false, Animations::Running},
      {"along z without rockets", Straight({0, 0, 0}, {0, 0, 20}), false, Animations::Running},
  };
  for (const Case& c : cases) {
    MovementRig rig(c.points);
    // The curve sets out straight along z, so the ride starts 5 units in, where the track has
    // already turned away from the axis.
    rig.handler.PrepareForLevel(*rig.spline, 5.0f, 0.0f);
    if (c.onRockets) rig.handler.UpdatePlayerHeight(0.4f);
    rig.handler.HandleTap();
    rig.Steps(2);
    EXPECT_EQ(c.expected, rig.animation.State()) << c.name;
    // IsPlayerSurfing tells whether the rider is on rockets, not which of the two surf animations
    // plays.
    EXPECT_EQ(c.onRockets, rig.handler.IsPlayerSurfing()) << c.name;
  }
}

// The ten points form three curves that share the points at (0, 0, 10) and (10, 0, 20). The
// handles on both sides of each shared point lie on one line, so the direction changes gradually
// without a kink.
TEST(PlayerMovementHandlerTest, LeavingABendForAStraightSurfsAgain) {
  // Straight along z, a quarter bend, straight along x.
  MovementRig rig({{0, 0, 0},
                   {0, 0, 3.33f},
                   {0, 0, 6.67f},
                   {0, 0, 10},
                   {0, 0, 15.5f},
                   {4.5f, 0, 20},
                   {10, 0, 20},
                   {13.33f, 0, 20},
                   {16.67f, 0, 20},
                   {20, 0, 20}});
  rig.handler.PrepareForLevel(*rig.spline, 0.0f, 0.0f);
  rig.handler.UpdatePlayerHeight(0.4f);
  rig.handler.HandleTap();
  // The tap itself chooses running, even on rockets; surfing is chosen in the steps after it. That
  // is why Running comes first in the expected list.
  std::vector<Animations> seen{rig.animation.State()};
  std::uint64_t animatorEntries = 0;
  std::vector<std::string> animatorStates;
  while (rig.levelEnds == 0) {
    rig.Step();
    if (rig.animation.State() != seen.back()) seen.push_back(rig.animation.State());
    if (rig.animator->stateChanges() != animatorEntries) {
      animatorEntries = rig.animator->stateChanges();
      animatorStates.push_back(rig.animator->currentState());
    }
  }
  const std::vector<Animations> expected = {Animations::Running, Animations::Surfing,
                                            Animations::SurfingUnbalanced, Animations::Surfing,
                                            Animations::Celebrating};
  EXPECT_EQ(expected, seen);
  // The celebration is triggered during a physics step, so the animator may enter it only after
  // the last poll. If the loop already saw it, the count is unchanged and nothing is recorded
  // twice.
  rig.engine.RunFrame();
  if (rig.animator->stateChanges() != animatorEntries)
    animatorStates.push_back(rig.animator->currentState());
  // Each change reached the animator once, in order, as a fired trigger.
  const std::vector<std::string> names = {"Surf", "SurfUnbalanced", "Surf", "Celebrate"};
  ASSERT_GE(animatorStates.size(), names.size());
  // Only the last four entries are compared, because the animator may have entered other states
  // before the first surf.
  EXPECT_EQ(names, std::vector<std::string>(animatorStates.end() - 4, animatorStates.end()));
}

TEST(PlayerMovementHandlerTest, TheModelFollowsTheRocketAndSnapsBackWhenItGoes) {
  MovementRig rig(Straight({0, 0, 0}, {0, 0, 30}));
  rig.handler.PrepareForLevel(*rig.spline, 4.0f, 0.0f);
  auto& rocket = rig.engine.CreateGameObject("Rocket", &rig.scene);
  // The rocket is 0.3 to the side and 0.2 ahead of the body, so following shows in x and z. Its
  // height of 5 must not be taken over: the model's y comes from the body and the handler's
  // current height.
  rocket.transform().SetPosition({0.3f, 5.0f, 4.2f});
  rig.handler.UpdatePlayerHeight(0.4f);
  rig.handler.UpdateRocketToFollow(&rocket.transform());
  rig.engine.RunFrames(3);
  const float height = rig.handler.CurrentHeight();
  // The height eases from 0.5 towards 0.9, so after three frames it lies strictly between them.
  EXPECT_GT(height, 0.5f);
  EXPECT_LT(height, 0.9f);
  const glm::vec3 p = rig.model->transform().position();
  EXPECT_NEAR(0.3f, p.x, 1e-5f);
  EXPECT_NEAR(4.2f, p.z, 1e-5f);
  EXPECT_NEAR(rig.body->position().y + height, p.y, 1e-5f);

  rig.engine.RunFrames(120);
  EXPECT_NEAR(0.9f, rig.handler.CurrentHeight(), 1e-3f);

  rig.handler.UpdatePlayerHeight(-0.4f);
  rig.handler.UpdateRocketToFollow(nullptr);
  rig.engine.RunFrame();
  // The local position returns in a single frame, while the height value below is still easing
  // down from 0.9 to 0.5.
  EXPECT_EQ(glm::vec3(0.0f, 0.5f, 0.0f), rig.model->transform().localPosition());
  EXPECT_GT(rig.handler.CurrentHeight(), 0.5f);
  EXPECT_LT(rig.handler.CurrentHeight(), 0.9f);
  rig.engine.RunFrames(120);
  EXPECT_NEAR(0.5f, rig.handler.CurrentHeight(), 1e-3f);
}

TEST(PlayerMovementHandlerTest, CleanUpResetsTheModelAndLeavesTheRideAlone) {
  MovementRig rig(Straight({0, 0, 0}, {0, 0, 30}));
  rig.handler.PrepareForLevel(*rig.spline, 0.0f, 0.0f);
  rig.handler.HandleTap();
  // The target becomes 1.3, and ten frames leave the height above its base. CleanUp must then put
  // current and target height back to 0.5 at once, without easing.
  rig.handler.UpdatePlayerHeight(0.8f);
  auto& rocket = rig.engine.CreateGameObject("Rocket", &rig.scene);
  rig.handler.UpdateRocketToFollow(&rocket.transform());
  rig.engine.RunFrames(10);
  rig.handler.CleanUp();
  EXPECT_FLOAT_EQ(0.5f, rig.handler.CurrentHeight());
  EXPECT_FLOAT_EQ(0.5f, rig.handler.TargetHeight());
  EXPECT_EQ(nullptr, rig.handler.RocketToFollow());
  EXPECT_EQ(glm::vec3(0.0f, 0.5f, 0.0f), rig.model->transform().localPosition());
  EXPECT_FALSE(rig.handler.PreparedForLevel());
  // CleanUp does not stop the ride; that is left to ToggleMovement or the end of the track.
  EXPECT_TRUE(rig.handler.CanMove());
}

TEST(PlayerMovementHandlerTest, AGoneHandlerIsNoLongerSubscribedToTheAttackPhase) {
  MovementRig rig(Straight({0, 0, 0}, {0, 0, 30}));
  const std::size_t before = GameplayEvents::OnAttackPhaseUpdated.SubscriberCount();
  {
    // The inner scope ends this handler's life while the rig's own stays subscribed. The count has
    // to rise by one and fall back, or the event raised below would call a destroyed object. The
    // null end callback is not reached, since no step runs.
    PlayerMovementHandler other;
    other.Initialize(PlayerMovementHandler::Settings(1.0f, 1.0f), *rig.body, rig.root->transform(),
                     rig.model->transform(), rig.animation, nullptr);
    EXPECT_EQ(before + 1, GameplayEvents::OnAttackPhaseUpdated.SubscriberCount());
  }
  EXPECT_EQ(before, GameplayEvents::OnAttackPhaseUpdated.SubscriberCount());
  GameplayEvents::TriggerPlayerEnteredOrExitedAttackZone(true);
  EXPECT_TRUE(rig.handler.InAttackPhase());
}

TEST(PlayerAnimationControllerTest, RunAndSurfAreGuardedTheOthersFireEveryTime) {
  MovementRig rig(Straight({0, 0, 0}, {0, 0, 30}));
  platform::Animator& animator = *rig.animator;
  PlayerAnimationController& c = rig.animation;
  // Evaluating with zero time lets the animator take the pending trigger without advancing, so the
  // difference counts the states entered by that one call.
  auto fired = [&](auto call) {
    const auto before = animator.stateChanges();
    call();
    animator.Evaluate(0.0f);
    return animator.stateChanges() - before;
  };
  EXPECT_EQ(1u, fired([&] { c.PlayRunAnimation(); }));
  EXPECT_EQ(0u, fired([&] { c.PlayRunAnimation(); }));
  EXPECT_EQ(1u, fired([&] { c.PlaySurfAnimation(false); }));
  EXPECT_EQ(0u, fired([&] { c.PlaySurfAnimation(false); }));
  EXPECT_EQ(1u, fired([&] { c.PlaySurfAnimation(true); }));
  EXPECT_EQ(Animations::SurfingUnbalanced, c.State());
  // PlaySurfAnimation(true) already set the unbalanced state, so the direct call meets the same
  // guard and fires nothing.
  EXPECT_EQ(0u, fired([&] { c.PlaySurfUnbalancedAnimation(); }));
  EXPECT_EQ(1u, fired([&] { c.PlayerFailed(); }));
  EXPECT_EQ(1u, fired([&] { c.PlayerFailed(); }));
  EXPECT_EQ("Death", animator.currentState());
  EXPECT_EQ(1u, fired([&] { c.CleanUp(); }));
  EXPECT_EQ(Animations::Idle, c.State());
  EXPECT_EQ(1u, fired([&] { c.PlayerReachedLevelEnd(); }));
  EXPECT_EQ(Animations::Celebrating, c.State());
  EXPECT_EQ(1u, fired([&] { c.PrepareForNewLevel(); }));
  EXPECT_EQ("Idle", animator.currentState());
}

TEST(PlayerAnimationControllerTest, RunningClearsPendingSurfTriggers) {
  MovementRig rig(Straight({0, 0, 0}, {0, 0, 30}));
  PlayerAnimationController& c = rig.animation;
  // No evaluation happens between these calls, so both triggers stay pending. Left there, they
  // could take the animator back into a surf state after the run has been chosen.
  c.PlaySurfAnimation(false);
  c.PlaySurfAnimation(true);
  EXPECT_TRUE(rig.animator->IsTriggerPending("Surf"));
  EXPECT_TRUE(rig.animator->IsTriggerPending("SurfUnbalanced"));
  c.PlayRunAnimation();
  EXPECT_FALSE(rig.animator->IsTriggerPending("Surf"));
  EXPECT_FALSE(rig.animator->IsTriggerPending("SurfUnbalanced"));
  EXPECT_TRUE(rig.animator->IsTriggerPending("Run"));
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
