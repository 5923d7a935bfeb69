#pragma once

#include <cstdint>
#include <vector>

namespace vantor::app {

// Plans where across the road to ride over the next metres: a lateral shift (in the track's
// radial units, as the player's) for every step of distance ahead, found by dynamic
// programming over a grid of shifts within the band. Blocked boxes must not be touched, lanes
// must be kept to (an obstacle being shot: the detector has to see it until it breaks),
// pickups are worth a detour, and the shift can change only as fast as a finger moves it.
// Plans allocate nothing once Reserve has sized them.
class LateralPlanner {
 public:
  // A stretch of road the player's body must not touch, already grown by the player's own
  // extent: the player's centre fails the level anywhere inside it.
  struct Box {
    float d0, d1;  // track distance
    float s0, s1;  // shift
  };
  // A stretch over which the shift must stay within [s0, s1].
  using Lane = Box;
  // A rocket: collected when the player's centre passes its distance within [s0, s1].
  struct Pickup {
    float d;
    float s0, s1;
  };
  struct Zone {
    float d0, d1;
  };

  struct Settings {
    float band = 1.9f;             // the shift stays within [-band, band]
    float cell = 0.1f;             // shift grid
    float step = 0.5f;             // distance grid, metres
    float horizon = 24.0f;         // metres planned ahead
    float moveCost = 1.0f;         // per cell moved in the first step
    float moveCostGrowth = 0.02f;  // of moveCost per step later: a move made early is cheaper
    float centreCost = 0.02f;      // per step and unit of shift off the centre
    float clearance = 0.2f;        // shift kept, where it can be, from what blocks
    float clearanceCost = 3.0f;    // per step spent closer than that
    float pickupReward = 100.0f;
  };

  struct Request {
    float distance = 0.0f;  // the player's, now
    float shift = 0.0f;     // the player's, now
    float end = 0.0f;       // where the ride ends
    // Fastest shift change, in shift units per metre travelled, outside and inside attack zones
    // (the finger's speed over the forward speed).
    float shiftPerMetre = 0.5f;
    float shiftPerMetreInZone = 0.8f;
    const std::vector<Zone>* zones = nullptr;
    const std::vector<Box>* blocked = nullptr;
    const std::vector<Lane>* lanes = nullptr;
    const std::vector<Pickup>* pickups = nullptr;
  };

  // What a plan costs beyond moving: touching a blocked box, leaving a lane.
  static constexpr float kBlockedCost = 1e6f;
  static constexpr float kLaneCost = 1e5f;

  LateralPlanner();
  explicit LateralPlanner(Settings settings);

  const Settings& settings() const { return settings_; }

  // Plans from the request's position. Returns the plan's cost: below kLaneCost when it touches
  // no blocked box and keeps every lane.
  float Plan(const Request& request);

  // The planned shift at a track distance, interpolated between steps; the last planned shift
  // beyond the plan, the request's shift before it. 0 before any plan.
  float ShiftAt(float distance) const;
  int steps() const { return steps_; }
  float StepDistance(int k) const { return start_ + settings_.step * static_cast<float>(k); }
  float StepShift(int k) const { return path_[static_cast<std::size_t>(k)]; }

 private:
  int Cell(float shift) const;
  float CellShift(int j) const;
  // A shift in cell units, held within one cell beyond either edge of the band.
  float CellCoordinate(float shift) const;
  void MarkStep(const Request& request, int k, float d0, float d1);

  Settings settings_;
  int cells_ = 0;
  int maxSteps_ = 0;
  // Per step k (transition k-1 -> k): blocked cells as a prefix count, the lane's cell range,
  // the pickups taken in it.
  std::vector<std::uint16_t> blockedPrefix_;
  std::vector<std::uint8_t> close_;  // per step and cell: within the clearance of a blocked cell
  std::vector<std::int16_t> laneLo_, laneHi_, reach_;
  std::vector<std::uint8_t> pickupCount_;
  static constexpr int kMaxPickupsPerStep = 4;
  std::vector<float> pickupS0_, pickupS1_;
  std::vector<float> cost_, next_;
  std::vector<float> stay_;    // per cell: the cost of a step ending there, before the move
  std::vector<int> bestFrom_;  // per cell: where its cheapest move so far comes from
  std::vector<std::int8_t> parent_;
  std::vector<float> path_;
  int steps_ = 0;
  float start_ = 0.0f;
};

}  // namespace vantor::app
