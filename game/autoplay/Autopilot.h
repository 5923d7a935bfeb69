#pragma once

#include <vector>

#include "game/autoplay/Finger.h"
#include "game/autoplay/LateralPlanner.h"
#include "game/autoplay/LevelReader.h"
#include "platform/input/InputSource.h"

namespace vantor::app {

// A player for headless runs (`vantor --headless --autoplay`): an input source whose events are
// what one finger does. When a level starts it touches the screen to ride, then keeps the
// finger down and slides it to steer: to the rockets, round what its rockets cannot break in
// time, and in line with what they can while it rides through an attack zone. It sees the level
// only as LevelReader reads it from the scene and acts only through pointer events.
// Start and result buttons are pressed by the run, not here. Polling allocates nothing once a
// level is being ridden.
class Autopilot final : public platform::input::InputSource {
 public:
  struct Settings {
    double reactionTime = 0.4;     // seconds from a level's start to the first touch
    float lateralSpeed = 5.0f;     // shift units per second the finger steers at most
    double planInterval = 0.25;    // seconds of game time between plans
    double eventPlanDelay = 0.05;  // at least this long after the last plan, one for what happened
    float lead = 0.03f;            // seconds ahead the finger aims
    float pressHeight = 0.25f;     // of the screen height, from the bottom
    float edge = 0.08f;            // of the screen width kept free at each side
    float recentreOffset =
        0.3f;                    // of the width off the centre at which a resting finger re-presses
    double repressDelay = 0.08;  // seconds the finger is off the screen when it re-presses
  };

  Autopilot();
  explicit Autopilot(Settings settings);
  ~Autopilot() override;
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;

  void Poll(double gameTime, std::vector<platform::input::InputEvent>& out) override;
  bool SupportsTouch() const override { return true; }

  // Between the first touch of a level and the rider's result.
  bool riding() const { return phase_ == Phase::Riding; }
  const LevelReader& reader() const { return reader_; }
  const LateralPlanner& planner() const { return planner_; }
  // Plans made whose cost says they touch something: what the autopilot could not get round.
  int blockedPlans() const { return blockedPlans_; }

 private:
  enum class Phase { Idle, Starting, Riding, Ending };

  void Ride(double now, std::vector<platform::input::InputEvent>& out);
  void Replan(double now);
  void ReadScreen();
  float Gain() const;

  Settings settings_;
  LevelReader reader_;
  LateralPlanner planner_;
  Finger finger_;
  LateralPlanner::Request request_;

  Phase phase_ = Phase::Idle;
  double touchAt_ = 0.0;
  double repressAt_ = -1.0;
  double lastPlan_ = -1e9;
  double lastPoll_ = 0.0;
  bool planDue_ = false;
  int stacked_ = 0;
  bool inZone_ = false;
  // Shift sent since the last physics step, which the rider's position does not show yet.
  float pending_ = 0.0f;
  long long lastPhysicsStep_ = -1;
  int blockedPlans_ = 0;
  bool warned_ = false;
  double lastLaunch_ = -1e9;
};

}  // namespace vantor::app
