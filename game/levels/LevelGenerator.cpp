#include "game/levels/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "game/levels/LevelKinds.h"

namespace tarvo::Vantor::Levels {
namespace {

// The generator's own random source: the same integer steps on every compiler and library, so a
// seed means the same level in the desktop and the browser build.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Between(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  // In lo..hi, both included.
  int Int(int lo, int hi) { return lo + static_cast<int>(Unit() * (hi - lo + 1)); }
  bool Chance(double p) { return Unit() < p; }
  double Sign() { return Chance(0.5) ? 1.0 : -1.0; }

 private:
  std::uint64_t state_;
};

std::uint64_t Mix(std::uint64_t seed, int number, int attempt) {
  Random r(seed ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(number)) << 32) ^
           static_cast<std::uint32_t>(attempt));
  r.Next();
  return r.Next();
}

// Coordinates and distances are kept to a tenth of a metre: the trigonometry of one maths
// library may differ from another's in the last bits, and the rounding hides it.
double Tenth(double v) {
  return std::round(v * 10.0) / 10.0;
}
double Half(double v) {
  return std::round(v * 2.0) / 2.0;
}

constexpr double kDegrees = std::numbers::pi / 180.0;

// Moves along the ground plane by heading (degrees from +z towards +x).
glm::dvec3 Step(const glm::dvec3& from, double heading, double length, double rise) {
  return {from.x + std::sin(heading * kDegrees) * length, from.y + rise,
          from.z + std::cos(heading * kDegrees) * length};
}

struct Track {
  std::vector<glm::dvec3> waypoints;
  bool crossing = false;
};

// The road climbs to 8 m, turns back over its own approach and comes down beyond it: the
// crossing of the hand-made levels, mirrored at random and a little longer or shorter.
void AddCrossing(Random& r, Track& t) {
  static constexpr double kLoop[][3] = {{0, 0, 0},    {0, 0, 40},   {0, 0, 60},   {20, 2, 85},
                                        {45, 5, 85},  {60, 8, 60},  {45, 8, 35},  {20, 8, 30},
                                        {-10, 8, 30}, {-35, 8, 45}, {-45, 6, 75}, {-45, 3, 105},
                                        {-45, 0, 135}};
  const double mirror = r.Sign();
  const double stretch = r.Between(0.85, 1.0);
  for (const auto& p : kLoop)
    t.waypoints.push_back({Tenth(p[0] * mirror * stretch), p[1], Tenth(p[2] * stretch)});
  t.crossing = true;
}

double Heading(const glm::dvec3& a, const glm::dvec3& b) {
  return std::atan2(b.x - a.x, b.z - a.z) / kDegrees;
}

double PathLength(const std::vector<glm::dvec3>& w) {
  double length = 0.0;
  for (std::size_t i = 1; i < w.size(); ++i)
    length += glm::distance(w[i - 1], w[i]);
  return length;
}

// No two stretches of road more than 25 m apart along it come nearer than 10 m across unless
// one passes 7 m or more over the other.
bool KeepsItsDistance(const std::vector<glm::dvec3>& w) {
  std::vector<std::pair<double, glm::dvec3>> samples;
  double along = 0.0;
  for (std::size_t i = 1; i < w.size(); ++i) {
    const double length = glm::distance(w[i - 1], w[i]);
    for (double d = 0.0; d < length; d += 2.0)
      samples.emplace_back(along + d, w[i - 1] + (w[i] - w[i - 1]) * (d / length));
    along += length;
  }
  for (std::size_t i = 0; i < samples.size(); ++i)
    for (std::size_t j = i + 1; j < samples.size(); ++j) {
      if (samples[j].first - samples[i].first < 25.0) continue;
      const glm::dvec3 a = samples[i].second, b = samples[j].second;
      const double across = std::hypot(a.x - b.x, a.z - b.z);
      if (across < 10.0 && std::abs(a.y - b.y) < 7.0) return false;
    }
  return true;
}

// Bends, climbs and drops after the start or the crossing, up to about `length` metres.
Track LayTrack(Random& r, int number, double length) {
  Track t;
  if (r.Chance(number < 30 ? 0.25 : 0.4)) {
    AddCrossing(r, t);
  } else {
    t.waypoints = {{0, 0, 0}, {0, 0, Tenth(r.Between(35, 50))}};
  }
  const std::size_t n = t.waypoints.size();
  double heading = Heading(t.waypoints[n - 2], t.waypoints[n - 1]);
  const double startHeading = heading;
  while (PathLength(t.waypoints) < (t.crossing ? 0.0 : length)) {
    const double kind = r.Unit();
    double turn = 0.0;
    if (kind < 0.3) {
      turn = r.Between(-5, 5);
    } else if (kind < 0.75) {
      turn = r.Sign() * r.Between(15, 30);
    } else {
      turn = r.Sign() * r.Between(35, 50);
    }
    // Bends that keep turning one way would bring the road back onto itself.
    if (std::abs(heading + turn - startHeading) > 100.0) turn = -turn;
    heading += turn;
    const glm::dvec3& last = t.waypoints.back();
    double rise = 0.0;
    const double lift = r.Unit();
    if (lift < 0.2 && last.y < 9.0) rise = r.Between(1.5, 3.0);
    if (lift > 0.8 && last.y > 1.0) rise = -std::min(last.y, r.Between(1.5, 3.0));
    const glm::dvec3 next = Step(last, heading, r.Between(24, 34), rise);
    t.waypoints.push_back({Tenth(next.x), Tenth(std::max(0.0, next.y)), Tenth(next.z)});
  }
  // The last stretch runs level into the finish.
  const glm::dvec3& last = t.waypoints.back();
  const glm::dvec3 end = Step(last, heading, t.crossing ? 15.0 : 30.0, -last.y);
  t.waypoints.push_back({Tenth(end.x), 0.0, Tenth(end.z)});
  return t;
}

struct Zone {
  double from, to;
};

void Put(std::vector<LevelObject>& objects, const char* kind, double at, double side) {
  LevelObject o;
  o.kind = kind;
  o.at = Half(at);
  o.side = side;
  objects.push_back(o);
}

// A row of obstacles across the whole band that only rockets open, and the hits it takes.
int AddWall(Random& r, double at, double harder, std::vector<LevelObject>& objects) {
  const auto put = [&objects](const char* kind, double at, double side) {
    Put(objects, kind, at, side);
  };
  // Containers and gates take more rockets than the barrel and stone walls, so they come more
  // often as the levels get harder.
  const double hard = std::min(1.0, 0.5 + harder);
  const double pick = r.Unit();
  switch (pick < hard * 0.5 ? 0 : pick < hard ? 1 : pick < (1.0 + hard) / 2 ? 2 : 3) {
    case 0:
      put("container", at, 0.0);
      return 3;
    case 1:
      put("gate", at, 0.0);
      return 2;
    case 2:
      put("barrel", at, 0.0);
      put("stone", at + 2.0, -1.9);
      put("stone", at + 2.0, 1.9);
      return 1;
    default:
      put("stone", at, -1.6);
      put("stone", at, 0.0);
      put("stone", at, 1.6);
      return 1;
  }
}

// Stones, a barrel or a tank to ride round, at `at`.
void AddHazard(Random& r, double at, std::vector<LevelObject>& objects) {
  const auto put = [&objects](const char* kind, double at, double side) {
    Put(objects, kind, at, side);
  };
  const double side = r.Sign();
  switch (r.Int(0, 4)) {
    case 0:  // a gap in the middle
      put("stone", at, -1.8);
      put("stone", at, 1.8);
      break;
    case 1:  // a slalom
      put("stone", at, side * r.Between(0.8, 1.4));
      put("stone", at + r.Between(9, 13), -side * r.Between(0.8, 1.4));
      break;
    case 2:
      put("stone", at, 0.0);
      break;
    case 3:
      put("tank", at, side * 1.2);
      break;
    default:
      put("barrel", at, side * 1.2);
      put("stone", at + 1.5, side * 1.9);
      break;
  }
}

void AddRockets(double at, double side, int count, std::vector<LevelObject>& objects) {
  LevelObject o;
  o.kind = "rocket";
  o.at = Half(at);
  o.side = side;
  o.count = count;
  objects.push_back(o);
}

}  // namespace

double DifficultyCurve::At(int number) const {
  if (number < firstNumber) return start;
  return start + (ceiling - start) * (1.0 - std::exp(-(number - firstNumber + 1) / levelsToRise));
}

std::string GeneratedSceneName(int number) {
  return fmt::format("Level_{}", number);
}

LevelDescription GenerateLevel(std::uint64_t seed, int number, int attempt,
                               const DifficultyCurve& curve) {
  Random r(Mix(seed, number, attempt));
  LevelDescription d;
  d.scene = GeneratedSceneName(number);
  d.file = fmt::format("generated level {} (seed {}, attempt {})", number, seed, attempt);
  d.startingDistance = 2.0;
  d.distanceToEnd = 10.0;

  Track track;
  for (int tries = 0;; ++tries) {
    track = LayTrack(r, number, r.Between(210, 280));
    if (KeepsItsDistance(track.waypoints) || tries == 20) break;
  }
  d.waypoints = track.waypoints;
  // The Bezier curve through the waypoints is a little shorter than their polyline.
  const double length = PathLength(d.waypoints) * 0.97;
  d.title = fmt::format("Generated: {} m{}", static_cast<int>(length),
                        track.crossing ? ", over its own road" : "");

  // Rockets needed over rockets placed sets most of the difficulty; the rest is how close the
  // rider must pass, about 2.4 at the margins the levels leave.
  const double target = curve.At(number);
  const double share = std::clamp((target - 2.4) / 6.0, 0.45, 0.88);

  // Attack zones: two, or three on a long track, each 50 to 80 m with gaps between.
  std::vector<Zone> zones;
  const int zoneCount = length > 300 && r.Chance(0.5) ? 3 : 2;
  const double first = r.Between(55, 75);
  const double room = length - 35.0 - first;
  const double each = room / zoneCount;
  // The rider slows from 8 to 5 m/s in a zone: the zones' length keeps the ride under 54 s.
  const double zoneBudget = std::max(90.0, (54.0 - length / 8.0) / (1.0 / 5.0 - 1.0 / 8.0));
  for (int z = 0; z < zoneCount; ++z) {
    const double from = Half(first + z * each);
    const double span = std::min({each - 25.0, zoneBudget / zoneCount, r.Between(50, 80)});
    zones.push_back({from, Half(from + span)});
  }

  // The first stone stands on the middle line, so a finger that never steers loses.
  LevelObject opener;
  opener.kind = "stone";
  opener.at = Half(r.Between(15, 19));
  d.objects.push_back(opener);

  double cursor = opener.at + 8.0;
  for (const Zone& zone : zones) {
    // Walls inside the zone, 14 m or more apart, and what they take.
    std::vector<LevelObject> inside;
    int needed = 0;
    const int walls = std::max(1, std::min(3, static_cast<int>((zone.to - zone.from - 16) / 18)));
    const int wallCount = r.Chance(0.6) ? walls : std::max(1, walls - 1);
    const double stride = (zone.to - zone.from - 14.0) / wallCount;
    for (int w = 0; w < wallCount; ++w)
      needed += AddWall(r, zone.from + 12.0 + w * stride + r.Between(0, stride - 14.0),
                        (target - curve.start) / (curve.ceiling - curve.start), inside);

    // Rockets for the zone come in rows before it, the last a few metres before its entry;
    // what does not fit there lies just inside the entry, before the first wall.
    int placed = std::max(needed + 1, static_cast<int>(std::lround(needed / share)));
    double open = cursor + 4.0;
    if (zone.from - cursor > 50.0) {
      AddHazard(r, cursor + r.Between(4, 8), d.objects);
      open = cursor + 30.0;
    }
    std::vector<double> rowsAt;
    for (double at = zone.from - 12.0; at > open && rowsAt.size() < 4; at -= r.Between(9, 13))
      rowsAt.push_back(at);
    std::reverse(rowsAt.begin(), rowsAt.end());
    for (std::size_t i = 0; i < rowsAt.size() && placed > 0; ++i) {
      const int left = static_cast<int>(rowsAt.size() - i);
      const int count = std::clamp((placed + left - 1) / left, 1, 5);
      AddRockets(rowsAt[i], (i % 2 ? -1.0 : 1.0) * (r.Chance(0.4) ? 0.0 : 1.2), count, d.objects);
      placed -= count;
    }
    if (placed > 0) AddRockets(zone.from + 3.0, 0.0, std::min(placed, 4), d.objects);
    LevelObject enter;
    enter.kind = std::string(kAttackZone);
    enter.from = zone.from;
    enter.to = zone.to;
    d.objects.push_back(enter);
    d.objects.insert(d.objects.end(), inside.begin(), inside.end());
    // Something to ride round soon after the zone.
    const double after = zone.to + r.Between(8, 12);
    AddHazard(r, after, d.objects);
    cursor = after + 16.0;
  }
  // A few stones after the last zone, before the finish.
  for (double at = cursor + r.Between(2, 6); at < length - 22.0; at += r.Between(11, 15))
    AddHazard(r, at, d.objects);
  return d;
}

}  // namespace tarvo::Vantor::Levels
