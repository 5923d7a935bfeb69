#include "game/autoplay/LateralPlanner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantor::app {

namespace {

constexpr float kUnreached = std::numeric_limits<float>::max();

// One step of the plan's dynamic programme: the cheapest way into each cell.
struct Moves {
  const float* cost;  // of the cells at the step's start; an unreached one adds up to kUnreached
  const float* stay;  // of ending the step in a cell
  const std::uint16_t* blocked;  // prefix count of blocked cells
  const int* pickLo;
  const int* pickHi;
  int pickups;
  float reward;
  float* best;
  int* bestFrom;

  // Offers every cell `to` in [lo, hi) the move from `to + offset`, over cells [a, b] that are
  // checked for blocks from a + skipLow to b − skipHigh.
  void Relax(int offset, int lo, int hi, int skipLow, int skipHigh, float move) const {
    if (pickups == 0)
      RelaxCells<false>(offset, lo, hi, skipLow, skipHigh, move);
    else
      RelaxCells<true>(offset, lo, hi, skipLow, skipHigh, move);
  }

  // Without pickups the loop has no branch, so the compiler can do several cells at once.
  template <bool kPickups>
  void RelaxCells(int offset, int lo, int hi, int skipLow, int skipHigh, float move) const {
    const float* __restrict in = cost;
    const float* __restrict ending = stay;
    const std::uint16_t* __restrict prefix = blocked;
    float* __restrict out = best;
    int* __restrict outFrom = bestFrom;
    // Both ends of the move as offsets from `to`.
    const int low = std::min(offset, 0) + skipLow, high = std::max(offset, 0) - skipHigh + 1;
    for (int to = lo; to < hi; ++to) {
      const int from = to + offset;
      float total = in[from] + ending[to] + move;
      // Adding 0 leaves a cost as it is, so the sum needs no branch.
      total += prefix[to + high] != prefix[to + low] ? LateralPlanner::kBlockedCost : 0.0f;
      if constexpr (kPickups) {
        const int a = std::min(from, to), b = std::max(from, to);
        for (int i = 0; i < pickups; ++i)
          if (b >= pickLo[i] && a <= pickHi[i]) total -= reward;
      }
      const float known = out[to];
      const int knownFrom = outFrom[to];
      const int better = total < known ? -1 : 0;
      out[to] = better != 0 ? total : known;
      outFrom[to] = (better & from) | (~better & knownFrom);
    }
  }
};

}  // namespace

LateralPlanner::LateralPlanner() : LateralPlanner(Settings{}) {}

LateralPlanner::LateralPlanner(Settings settings) : settings_(settings) {
  cells_ = static_cast<int>(std::lround(2.0f * settings_.band / settings_.cell)) + 1;
  maxSteps_ = static_cast<int>(std::ceil(settings_.horizon / settings_.step)) + 1;
  const auto steps = static_cast<std::size_t>(maxSteps_ + 1);
  const auto cells = static_cast<std::size_t>(cells_);
  blockedPrefix_.assign(steps * (cells + 1), 0);
  close_.assign(steps * cells, 0);
  laneLo_.assign(steps, 0);
  laneHi_.assign(steps, 0);
  reach_.assign(steps, 1);
  pickupCount_.assign(steps, 0);
  pickupS0_.assign(steps * kMaxPickupsPerStep, 0.0f);
  pickupS1_.assign(steps * kMaxPickupsPerStep, 0.0f);
  cost_.assign(cells, 0.0f);
  next_.assign(cells, 0.0f);
  stay_.assign(cells, 0.0f);
  bestFrom_.assign(cells, 0);
  parent_.assign(steps * cells, 0);
  path_.assign(steps, 0.0f);
}

int LateralPlanner::Cell(float shift) const {
  const float c = (shift + settings_.band) / settings_.cell;
  return std::clamp(static_cast<int>(std::lround(c)), 0, cells_ - 1);
}

float LateralPlanner::CellCoordinate(float shift) const {
  const float c = (shift + settings_.band) / settings_.cell;
  return std::clamp(c, -1.0f, static_cast<float>(cells_));
}

float LateralPlanner::CellShift(int j) const {
  return -settings_.band + settings_.cell * static_cast<float>(j);
}

// Fills what step k (the ride from d0 to d1) needs: blocked cells, the lane's cells, the finger's
// reach, and the pickups passed.
void LateralPlanner::MarkStep(const Request& r, int k, float d0, float d1) {
  const auto ks = static_cast<std::size_t>(k);
  std::uint16_t* prefix = &blockedPrefix_[ks * static_cast<std::size_t>(cells_ + 1)];
  // Blocked cells first go in as 1s at prefix[j + 1], then are summed.
  std::fill(prefix, prefix + cells_ + 1, std::uint16_t{0});
  if (r.blocked != nullptr)
    for (const Box& b : *r.blocked) {
      if (b.d1 < d0 || b.d0 > d1) continue;
      // A collider scaled to 0 or to 1e20 measures as NaN or beyond any int: such a box has no
      // cells it could name, and a huge one is held to the band before it becomes cells.
      if (std::isnan(b.s0) || std::isnan(b.s1)) continue;
      const int lo = std::max(0, static_cast<int>(std::ceil(CellCoordinate(b.s0) - 1e-4f)));
      const int hi =
          std::min(cells_ - 1, static_cast<int>(std::floor(CellCoordinate(b.s1) + 1e-4f)));
      for (int j = lo; j <= hi; ++j)
        prefix[j + 1] = 1;
    }
  for (int j = 0; j < cells_; ++j)
    prefix[j + 1] = static_cast<std::uint16_t>(prefix[j + 1] + prefix[j]);
  // Close: a blocked cell within the clearance on either side, counted from the prefix sums.
  std::uint8_t* close = &close_[ks * static_cast<std::size_t>(cells_)];
  const int reachOut = static_cast<int>(std::lround(settings_.clearance / settings_.cell));
  for (int j = 0; j < cells_; ++j)
    close[j] =
        prefix[std::min(cells_ - 1, j + reachOut) + 1] != prefix[std::max(0, j - reachOut)] ? 1 : 0;

  int lo = 0, hi = cells_ - 1;
  if (r.lanes != nullptr)
    for (const Lane& l : *r.lanes) {
      if (l.d1 < d0 || l.d0 > d1 || std::isnan(l.s0) || std::isnan(l.s1)) continue;
      lo = std::max(lo, static_cast<int>(std::ceil(CellCoordinate(l.s0) - 1e-4f)));
      hi = std::min(hi, static_cast<int>(std::floor(CellCoordinate(l.s1) + 1e-4f)));
    }
  laneLo_[ks] = static_cast<std::int16_t>(lo);
  laneHi_[ks] = static_cast<std::int16_t>(hi);

  bool inZone = false;
  const float middle = 0.5f * (d0 + d1);
  if (r.zones != nullptr)
    for (const Zone& z : *r.zones)
      inZone = inZone || (middle >= z.d0 && middle < z.d1);
  const float perMetre = inZone ? r.shiftPerMetreInZone : r.shiftPerMetre;
  reach_[ks] = static_cast<std::int16_t>(
      std::clamp(static_cast<int>(perMetre * (d1 - d0) / settings_.cell + 1e-4f), 1, 30));

  std::uint8_t n = 0;
  if (r.pickups != nullptr)
    for (const Pickup& p : *r.pickups) {
      if (!(p.d > d0 && p.d <= d1) || n == kMaxPickupsPerStep) continue;
      pickupS0_[ks * kMaxPickupsPerStep + n] = p.s0;
      pickupS1_[ks * kMaxPickupsPerStep + n] = p.s1;
      ++n;
    }
  pickupCount_[ks] = n;
}

float LateralPlanner::Plan(const Request& r) {
  start_ = r.distance;
  const float ahead = std::min(settings_.horizon, std::max(0.0f, r.end - r.distance));
  steps_ = std::clamp(static_cast<int>(std::ceil(ahead / settings_.step)), 1, maxSteps_);
  const auto cells = static_cast<std::size_t>(cells_);
  path_[0] = std::clamp(r.shift, -settings_.band, settings_.band);

  std::fill(cost_.begin(), cost_.end(), kUnreached);
  cost_[static_cast<std::size_t>(Cell(r.shift))] = 0.0f;
  for (int k = 1; k <= steps_; ++k) {
    const float d0 = StepDistance(k - 1), d1 = StepDistance(k);
    MarkStep(r, k, d0, d1);
    const auto ks = static_cast<std::size_t>(k);
    const std::uint16_t* prefix = &blockedPrefix_[ks * (cells + 1)];
    const std::uint8_t* close = &close_[ks * cells];
    const int reach = reach_[ks], lo = laneLo_[ks], hi = laneHi_[ks];
    // Pickups as cell ranges: a move over cells [a, b] takes one when the ranges meet.
    int pickups = 0;
    int pickLo[kMaxPickupsPerStep], pickHi[kMaxPickupsPerStep];
    for (int i = 0; i < pickupCount_[ks]; ++i) {
      const int plo = static_cast<int>(std::ceil(
          (pickupS0_[ks * kMaxPickupsPerStep + static_cast<std::size_t>(i)] + settings_.band) /
              settings_.cell -
          1e-4f));
      const int phi = static_cast<int>(std::floor(
          (pickupS1_[ks * kMaxPickupsPerStep + static_cast<std::size_t>(i)] + settings_.band) /
              settings_.cell +
          1e-4f));
      if (plo > phi || phi < 0 || plo >= cells_) continue;
      pickLo[pickups] = plo;
      pickHi[pickups] = phi;
      ++pickups;
    }
    const float moveCost =
        settings_.moveCost * (1.0f + settings_.moveCostGrowth * static_cast<float>(k - 1));
    // Leaving a cell outside this step's lane costs as much as arriving in one.
    for (int j = 0; j < cells_; ++j) {
      float& c = cost_[static_cast<std::size_t>(j)];
      if (c != kUnreached && (j < lo || j > hi)) c += kLaneCost;
    }
    float* best = next_.data();
    int* bestFrom = bestFrom_.data();
    float* stay = stay_.data();
    for (int to = 0; to < cells_; ++to) {
      stay[to] = settings_.centreCost * std::abs(CellShift(to)) +
                 (close[to] != 0 ? settings_.clearanceCost : 0.0f) +
                 ((to < lo || to > hi) ? kLaneCost : 0.0f);
      best[to] = kUnreached;
      bestFrom[to] = to;
    }
    const Moves moves{.cost = cost_.data(),
                      .stay = stay,
                      .blocked = prefix,
                      .pickLo = pickLo,
                      .pickHi = pickHi,
                      .pickups = pickups,
                      .reward = settings_.pickupReward,
                      .best = best,
                      .bestFrom = bestFrom};
    // Candidates go in one move length at a time for every cell, nearest first and the left one
    // before the right, so each cell sees them in the order it would one by one: ties keep the
    // finger still. The rider is where it starts; only where it goes from there can be helped.
    const int first = k == 1 ? 1 : 0;
    moves.Relax(0, 0, cells_, 0, 0, moveCost * 0.0f);
    for (int m = 1; m <= reach; ++m) {
      const float move = moveCost * static_cast<float>(m);
      moves.Relax(-m, m, cells_, first, 0, move);
      moves.Relax(m, 0, cells_ - m, 0, first, move);
    }
    for (int to = 0; to < cells_; ++to)
      parent_[ks * cells + static_cast<std::size_t>(to)] =
          static_cast<std::int8_t>(bestFrom[to] - to);
    std::swap(cost_, next_);
  }

  int end = 0;
  float best = kUnreached;
  for (int j = 0; j < cells_; ++j) {
    const float c = cost_[static_cast<std::size_t>(j)];
    if (c < best || (c == best && std::abs(CellShift(j)) < std::abs(CellShift(end)))) {
      best = c;
      end = j;
    }
  }
  for (int k = steps_, j = end; k >= 1; --k) {
    path_[static_cast<std::size_t>(k)] = CellShift(j);
    j += parent_[static_cast<std::size_t>(k) * cells + static_cast<std::size_t>(j)];
  }
  return best;
}

float LateralPlanner::ShiftAt(float distance) const {
  if (steps_ == 0) return 0.0f;
  const float x = (distance - start_) / settings_.step;
  if (x <= 0.0f) return path_[0];
  if (x >= static_cast<float>(steps_)) return path_[static_cast<std::size_t>(steps_)];
  const auto k = static_cast<std::size_t>(x);
  const float f = x - static_cast<float>(k);
  return path_[k] + (path_[k + 1] - path_[k]) * f;
}

}  // namespace vantor::app
