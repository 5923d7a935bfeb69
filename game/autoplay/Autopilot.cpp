/*
 * Steers a ride by turning game events and the reader's view of the level into one finger's
 * pointer events. The event handlers only update flags, counts and times, or clear the reader;
 * touches are sent from Poll, which alone has the event list. A level moves the phase from
 * Starting through Riding to Ending and back to Idle, at most one change per poll. While riding,
 * each poll reads the rider, replans when due, and slides the finger by the gap between planned
 * and present shift.
 */
#include "game/autoplay/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "game/gameplay/GameplayEvents.h"
#include "game/player/PlayerMovementHandler.h"
#include "game/player/RocketEvents.h"
#include "game/player/SwipeInput.h"
#include "platform/core/Engine.h"
#include "platform/input/InputModule.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/time/Time.h"

namespace vantor::app {

using platform::input::InputEvent;
using tarvo::Commons::Levels::LevelEvents;
using tarvo::Commons::Player::PlayerEntity;
using tarvo::Vantor::Gameplay::GameplayEvents;
using tarvo::Vantor::Gameplay::PlayerMovementHandler;
using tarvo::Vantor::Gameplay::RocketEvents;

namespace {
constexpr float kBand = PlayerMovementHandler::LATERAL_LIMIT;
// A shift error this small is left alone: under a pixel at the usual radius.
constexpr float kDeadZone = 0.005f;
// A resting finger: the error it leaves is below this.
constexpr float kResting = 0.02f;
// How much faster than plans assume the finger may slide to catch up with one.
constexpr float kCatchUp = 1.5f;
}  // namespace

Autopilot::Autopilot() : Autopilot(Settings{}) {}

Autopilot::Autopilot(Settings settings) : settings_(settings) {
  reader_.SetSteering(settings_.lateralSpeed);
  LevelEvents::OnLevelStarted.Subscribe(this, [this](int) {
    phase_ = Phase::Starting;
    touchAt_ = platform::Time::GameTime() + settings_.reactionTime;
    stacked_ = 0;
    planDue_ = true;
  });
  // A handler has no event list to put an Up in, so it marks the phase and the next Poll lifts the
  // finger.
  auto end = [this] {
    if (phase_ != Phase::Idle) phase_ = Phase::Ending;
  };
  PlayerEntity::OnPlayerCompletedLevel.Subscribe(this, end);
  PlayerEntity::OnPlayerFailedLevel.Subscribe(this, end);
  LevelEvents::OnLevelDestroying.Subscribe(this, [this](int) {
    // Leaving Riding along with the clear keeps Ride from looking through a reader that has been
    // emptied.
    reader_.Clear();
    if (phase_ != Phase::Idle) phase_ = Phase::Ending;
  });
  GameplayEvents::OnStackedRocketCountUpdated.Subscribe(this, [this](int count) {
    stacked_ = count;
    planDue_ = true;
  });
  GameplayEvents::OnAttackPhaseUpdated.Subscribe(this, [this](bool active) {
    inZone_ = active;
    planDue_ = true;
  });
  GameplayEvents::OnObstacleDestroyed.Subscribe(this, [this] { planDue_ = true; });
  RocketEvents::OnRocketHit.Subscribe(this, [this](auto) { planDue_ = true; });
  RocketEvents::OnRocketLaunched.Subscribe(this, [this](std::int32_t) {
    lastLaunch_ = platform::Time::GameTime();
    planDue_ = true;
  });
}

// The handlers capture `this`, so each event subscribed to in the constructor needs its line here,
// or it could call into a destroyed object.
Autopilot::~Autopilot() {
  LevelEvents::OnLevelStarted.UnsubscribeAll(this);
  PlayerEntity::OnPlayerCompletedLevel.UnsubscribeAll(this);
  PlayerEntity::OnPlayerFailedLevel.UnsubscribeAll(this);
  LevelEvents::OnLevelDestroying.UnsubscribeAll(this);
  GameplayEvents::OnStackedRocketCountUpdated.UnsubscribeAll(this);
  GameplayEvents::OnAttackPhaseUpdated.UnsubscribeAll(this);
  GameplayEvents::OnObstacleDestroyed.UnsubscribeAll(this);
  RocketEvents::OnRocketHit.UnsubscribeAll(this);
  RocketEvents::OnRocketLaunched.UnsubscribeAll(this);
}

void Autopilot::ReadScreen() {
  Finger::Screen screen;
  if (const auto* input = platform::input::InputModule::TryGet()) {
    screen.size = glm::vec2(input->screenSize());
    screen.dragThreshold = input->dragThreshold();
  }
  // Fallback when no SwipeInput is found: a tenth of the shorter side, 108 pixels on a 1080 by
  // 1920 screen.
  screen.radius = 0.1f * std::min(screen.size.x, screen.size.y);
  if (const auto* engine = platform::Engine::TryCurrent())
    if (const auto* swipe = engine->FindObjectOfType<tarvo::Vantor::Gameplay::SwipeInput>())
      screen.radius = swipe->JoystickRadius();
  finger_.SetScreen(screen);
}

float Autopilot::Gain() const {
  const RiderTraits& t = reader_.traits();
  return stacked_ > 0 ? t.gainWithRocket : t.gainNoRocket;
}

void Autopilot::Poll(double now, std::vector<InputEvent>& out) {
  switch (phase_) {
    case Phase::Idle:
      break;
    case Phase::Starting: {
      // The small tolerance keeps rounding in the clock from putting the touch off by a whole
      // poll.
      if (now + 1e-9 < touchAt_) break;
      platform::Engine* engine = platform::Engine::TryCurrent();
      if (engine == nullptr || !reader_.Read(*engine)) {
        if (!warned_)
          platform::log::Warning("autopilot: not riding this level: {}",
                                 engine == nullptr ? "no engine" : reader_.problem());
        // Not reset per level, so only the first refusal is logged.
        warned_ = true;
        phase_ = Phase::Idle;
        break;
      }
      ReadScreen();
      const Finger::Screen& screen = finger_.screen();
      finger_.Press({0.5f * screen.size.x, settings_.pressHeight * screen.size.y}, now, out);
      // Start values for a new ride: no shift is outstanding, and a last plan far in the past
      // makes the first Ride plan at once.
      pending_ = 0.0f;
      lastPhysicsStep_ = -1;
      repressAt_ = -1.0;
      lastPlan_ = -1e9;
      phase_ = Phase::Riding;
      break;
    }
    case Phase::Riding:
      Ride(now, out);
      break;
    case Phase::Ending:
      finger_.Lift(now, out);
      phase_ = Phase::Idle;
      break;
  }
  // Set after the switch, because Ride measures its time step from the previous poll.
  lastPoll_ = now;
}

void Autopilot::Replan(double now) {
  // Seconds until the next launch is possible: launched at 10.0 with a delay of 0.5, at 10.2 this
  // gives 0.3. Before any launch it is 0.
  const float readyIn =
      std::max(0.0f, static_cast<float>(lastLaunch_ + reader_.traits().launchDelay - now));
  reader_.Describe(stacked_, inZone_, readyIn, std::numeric_limits<int>::max(), request_);
  const RiderTraits& t = reader_.traits();
  // A finger speed of 5 at a forward speed of 10 allows 0.5 shift per metre; the floor of 0.1
  // avoids dividing by zero when the rider stands still.
  request_.shiftPerMetre = settings_.lateralSpeed / std::max(0.1f, t.speed);
  request_.shiftPerMetreInZone = settings_.lateralSpeed / std::max(0.1f, t.speedInZone);
  float cost = planner_.Plan(request_);
  // Shooting everything in reach cannot be done cleanly: shoot fewer of what can be ridden round.
  for (int shots = reader_.shootingAvoidable() - 1; cost >= LateralPlanner::kLaneCost && shots >= 0;
       --shots) {
    // Each try overwrites the request and the planner's path, so ShiftAt follows the last plan
    // made. With 3 avoidable targets the limits tried are 2, 1 and 0, stopping at the first plan
    // that keeps its lanes and touches nothing.
    reader_.Describe(stacked_, inZone_, readyIn, shots, request_);
    cost = planner_.Plan(request_);
  }
  if (cost >= LateralPlanner::kBlockedCost) ++blockedPlans_;
}

void Autopilot::Ride(double now, std::vector<InputEvent>& out) {
  if (!reader_.Look()) {
    finger_.Lift(now, out);
    phase_ = Phase::Idle;
    return;
  }
  if (const auto* physics = platform::PhysicsWorld::TryGet()) {
    const long long steps = physics->stepCount();
    // The rider's position shows every slide made before the last physics step.
    if (steps != lastPhysicsStep_) pending_ = 0.0f;
    lastPhysicsStep_ = steps;
  }
  // What happened since the last plan is planned for a little later, so that a launch, its hit
  // and the stack's new count a few frames apart make one plan.
  if ((planDue_ && now + 1e-9 >= lastPlan_ + settings_.eventPlanDelay) ||
      now + 1e-9 >= lastPlan_ + settings_.planInterval) {
    Replan(now);
    planDue_ = false;
    lastPlan_ = now;
  }

  const Finger::Screen& screen = finger_.screen();
  if (!finger_.down()) {
    if (now + 1e-9 >= repressAt_)
      finger_.Press({0.5f * screen.size.x, settings_.pressHeight * screen.size.y}, now, out);
    return;
  }

  const RiderTraits& t = reader_.traits();
  const float speed = inZone_ ? t.speedInZone : t.speed;
  // Several polls can fall between two physics steps. Without pending_ each would see the old
  // position and send the same correction again.
  const float shift = std::clamp(reader_.shift() + pending_, -kBand, kBand);
  const float target = planner_.ShiftAt(reader_.distance() + speed * settings_.lead);
  const float error = target - shift;
  // Capped so that a long gap between polls cannot cause a jump: 0.1 seconds allows at most 5 *
  // 1.5 * 0.1 = 0.75 shift.
  const double dt = std::clamp(now - lastPoll_, 0.0, 0.1);
  const float most = settings_.lateralSpeed * kCatchUp * static_cast<float>(dt);
  const float x = finger_.position().x;
  const float centre = 0.5f * screen.size.x;

  // Re-centring waits until the error is small, since nothing steers while the finger is up. On a
  // 1080 pixel width it starts beyond 324 pixels from the centre.
  if (std::abs(error) < kResting &&
      std::abs(x - centre) > settings_.recentreOffset * screen.size.x) {
    finger_.Lift(now, out);
    repressAt_ = now + settings_.repressDelay;
    return;
  }
  if (std::abs(error) < kDeadZone || most <= 0.0f) return;
  const float gain = Gain();
  const float wanted = std::clamp(error, -most, most);
  // The inverse of what Slide returns, negative because a slide to the right lowers the shift: 0.1
  // wanted at radius 108 and gain 1 gives -10.8 pixels.
  const float dx = -wanted * screen.radius / std::max(0.01f, gain);
  const float margin = settings_.edge * screen.size.x;
  // Only the edge being approached counts, so a finger already inside a margin can still slide
  // back out.
  if ((dx < 0.0f && x + dx < margin) || (dx > 0.0f && x + dx > screen.size.x - margin)) {
    // Out of room at the screen's edge: lift, and put the finger down again in the middle.
    finger_.Lift(now, out);
    repressAt_ = now + settings_.repressDelay;
    return;
  }
  // Adds the shift Slide really made, not the one wanted, as whole pixels and limits change it.
  // What is left shows up as error in the next poll.
  pending_ += finger_.Slide(dx, gain, now, out);
}

}  // namespace vantor::app
