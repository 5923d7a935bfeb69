#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/autoplay/LateralPlanner.h"
#include "game/autoplay/TrackView.h"
#include "platform/core/Ref.h"

namespace platform {
class Collider;
class Engine;
class GameObject;
}  // namespace platform
namespace tarvo::Vantor::Gameplay {
class DamageableBase;
class Container;
class PhaseChanger;
class Rocket;
class VantorPlayerEntity;
}  // namespace tarvo::Vantor::Gameplay

namespace vantor::app {

// What a player learns about the game by playing it: how fast the rider goes, how strongly a
// swipe steers it, how far ahead and how often rockets are fired. Read once per level from the
// player's settings.
struct RiderTraits {
  float speed = 8.0f;        // track units per second outside attack zones
  float speedInZone = 5.0f;  // inside them
  float gainNoRocket = 1.0f;
  float gainWithRocket = 2.0f;
  float launchSpeed = 20.0f;  // world units per second
  float launchDelay = 0.3f;   // seconds between launches
  float range = 10.0f;        // how far ahead the rider's rockets find an obstacle
  float detectorRadius = 0.25f;
  std::uint32_t detectorLayers = 0;
  int damage = 1;  // per rocket
  // The rider's body, which fails the level on touching an obstacle: half width, and reach
  // ahead of and behind its centre, world units.
  float halfWidth = 0.4f;
  float front = 0.4f;
  float back = 0.4f;
  // How far to the side of the rider's centre a rocket's centre is picked up, world units.
  float pickupReach = 1.0f;
};

// Reads a running level from the scene as a player reads the screen: the road, where the rider
// is, the rockets lying about and flying, the obstacles with their size and what is left of
// them, and the gates of the attack zones. It only reads; it calls no gameplay operation.
// Its lists are kept from level to level and start with room for a large level, so reading a
// level allocates only when it holds more than any read before; looking and describing never do.
class LevelReader {
 public:
  struct Config {
    float horizon = 24.0f;  // metres ahead described to the planner
    float margin = 0.15f;   // world units kept clear of obstacles
  };

  LevelReader();
  explicit LevelReader(Config config);
  ~LevelReader();
  LevelReader(const LevelReader&) = delete;
  LevelReader& operator=(const LevelReader&) = delete;

  // Reads the level now running. False, with the reason in `problem`, when the level has no
  // track or there is no rider.
  bool Read(platform::Engine& engine);
  void Clear();
  bool ready() const;
  const std::string& problem() const { return problem_; }

  const RiderTraits& traits() const { return traits_; }
  const TrackView& track() const { return track_; }
  // Where the ride ends: the track's length less the level's distance to the end.
  float end() const { return end_; }

  // Updates where the rider is. False when the rider or the track is gone.
  bool Look();
  float distance() const { return distance_; }
  float shift() const { return shift_; }
  glm::vec3 riderPosition() const { return riderPosition_; }

  // Describes the road ahead for the planner: attack zones, what blocks, which obstacles to
  // shoot (each a lane to keep to while rockets break it), rockets to collect. `stacked` is the
  // rider's rocket count, `inZone` whether it is in an attack zone now, `launchReadyIn` the
  // seconds until the next rocket can leave (0 when none left lately). At most `avoidableShots`
  // of the obstacles that can be ridden round are shot, the first met.
  void Describe(int stacked, bool inZone, float launchReadyIn, int avoidableShots,
                LateralPlanner::Request& request);
  // Shift units per second the finger steers at most.
  void SetSteering(float shiftPerSecond) { steering_ = shiftPerSecond; }

  // The obstacles the last description had the rider shoot, and how many of them it could ride
  // round.
  int shooting() const { return shooting_; }
  int shootingAvoidable() const { return shootingAvoidable_; }

 private:
  struct Obstacle {
    platform::Ref<tarvo::Vantor::Gameplay::DamageableBase> damageable;
    platform::Ref<tarvo::Vantor::Gameplay::Container> container;  // empty for other kinds
    std::size_t firstCollider = 0, colliderCount = 0;
    float distance = 0.0f;  // of its root, refreshed when it is described
  };
  struct RocketSeen {
    platform::Ref<tarvo::Vantor::Gameplay::Rocket> rocket;
    float distance = 0.0f;
    float shift = 0.0f;
  };
  struct Gate {
    platform::Ref<tarvo::Vantor::Gameplay::PhaseChanger> changer;
    std::size_t firstCollider = 0, colliderCount = 0;
    float distance = 0.0f;
  };
  // One obstacle as seen now.
  struct Sighting {
    std::size_t obstacle = 0;
    std::size_t firstBox = 0, boxCount = 0;  // in blocked_ before sorting out
    float nearest = 0.0f;                    // track distance of its nearest face
    float hit0 = 0.0f, hit1 = 0.0f;          // shift range rockets' detector can see
    float lane0 = 0.0f, lane1 = 0.0f;        // shifts from which the detector sees it
    float alignAt = 0.0f;                    // distance from which the rider can keep to them
    float brokenAt = 0.0f;                   // distance of the rider when it is expected to break
    float laneEnd = 0.0f;
    bool hittable = false;
    int need = 0;  // rockets still to send; < 0 when rockets cannot clear it
    bool unavoidable = false;
    bool shoot = false;
  };

  void ReadTraits(const tarvo::Vantor::Gameplay::VantorPlayerEntity& player);
  void CollectColliders(const platform::GameObject& root);
  bool ZoneCovers(float from, float to) const;
  void See(std::size_t index, Sighting& sighting);
  int RocketsInFlightAt(const Obstacle& obstacle) const;
  bool Shootable(Sighting& s, float free, float fromShift) const;
  bool Unavoidable(const Sighting& s) const;

  Config config_;
  RiderTraits traits_;
  TrackView track_;
  platform::Ref<tarvo::Vantor::Gameplay::VantorPlayerEntity> rider_;
  float end_ = 0.0f;
  float distance_ = 0.0f;
  float shift_ = 0.0f;
  glm::vec3 riderPosition_{0.0f};
  std::string problem_;

  std::vector<platform::Ref<platform::Collider>> colliders_;
  std::vector<Obstacle> obstacles_;
  std::vector<RocketSeen> rockets_;
  std::vector<Gate> gates_;
  // What the scene search of Read finds.
  std::vector<tarvo::Vantor::Gameplay::Rocket*> foundRockets_;
  std::vector<tarvo::Vantor::Gameplay::PhaseChanger*> foundChangers_;
  std::vector<tarvo::Vantor::Gameplay::DamageableBase*> foundDamageables_;

  // Scratch of Describe, sized by Read.
  std::vector<Sighting> sightings_;
  std::vector<LateralPlanner::Box> seen_;
  std::vector<LateralPlanner::Zone> zones_;
  std::vector<LateralPlanner::Box> blocked_;
  std::vector<LateralPlanner::Lane> lanes_;
  std::vector<LateralPlanner::Pickup> pickups_;
  int shooting_ = 0;
  int shootingAvoidable_ = 0;
  float steering_ = 5.0f;
  float launchReadyIn_ = 0.0f;
};

}  // namespace vantor::app
