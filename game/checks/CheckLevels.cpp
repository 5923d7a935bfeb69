/*
 * Plays the game's levels one after another and reports, for each, whether it can be cleared and
 * how its layout holds up. CheckLevel calls Play with the autopilot, which also inspects the
 * layout, and then with a finger that never moves; it condenses both rides into a LevelCheck.
 * CheckLevels runs the whole list, compares difficulties between neighbours and prints, and
 * CheckLevelsMain turns the result into an exit code. Play works through process-wide state (the
 * save, the level and player events, the game systems), so rides in one process must not overlap
 * and each has to undo its set-up.
 */
#include "game/checks/CheckLevels.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commons/data/CommonData.h"
#include "commons/data/Persistence.h"
#include "commons/init/BaseGameSystems.h"
#include "commons/levels/Level.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelSystem.h"
#include "commons/player/PlayerEntity.h"
#include "commons/utility/MathUtility.h"
#include "game/autoplay/Autopilot.h"
#include "game/autoplay/TrackView.h"
#include "game/damageables/DamageableBase.h"
#include "game/gameplay/GameLayers.h"
#include "game/gameplay/GameplayEvents.h"
#include "game/init/GameInitializer.h"
#include "game/init/GameSystems.h"
#include "game/levels/SceneList.h"
#include "game/player/PhaseChanger.h"
#include "game/player/Rocket.h"
#include "game/player/VantorPlayerEntity.h"
#include "platform/app/Application.h"
#include "platform/content/Json.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Transform.h"
#include "platform/input/InputModule.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/time/Clock.h"

namespace vantor::app {
namespace {

namespace fs = std::filesystem;
using tarvo::Commons::Data::Persistence;
using tarvo::Commons::Init::BaseGameSystems;
using tarvo::Commons::Levels::LevelEvents;
using tarvo::Commons::Player::PlayerEntity;
using tarvo::Vantor::Gameplay::BezierSpline;
using tarvo::Vantor::Gameplay::DamageableBase;
using tarvo::Vantor::Gameplay::GameLayers;
using tarvo::Vantor::Gameplay::GameplayEvents;
using tarvo::Vantor::Gameplay::PhaseChanger;
using tarvo::Vantor::Gameplay::Rocket;
using tarvo::Vantor::Gameplay::VantorPlayerEntity;

// Nearer than this the margin is measured; farther, nothing is close.
constexpr float kMeasureRange = 6.0f;
// Half the width of the rider's obstacle collider, and room for the finger's rounding.
constexpr float kRiderHalfWidth = 0.35f;
// Added to the half width wherever an obstacle is tested for being in the way, which makes 0.40 in
// all.
constexpr float kMiddleLineSlack = 0.05f;
// The rider's centre keeps within this lateral offset of the track.
constexpr float kBand = 1.9f;
// Heights above the road at which the rider's body is probed for the middle line.
constexpr float kBodyHeights[] = {0.3f, 0.8f, 1.3f};
// Everything placed lies on the road: its half width and a little more.
constexpr float kRoadReach = 3.2f;
// Measured along the road's own up direction, not world y, so a climbing or banked track is judged
// fairly.
constexpr float kRoadHeightReach = 3.0f;
// Pieces of track nearer along the track than this are neighbours, not a crossing.
constexpr float kCrossingSeparation = 20.0f;
// A distance in the x-z plane. Pieces nearer than this need the vertical clearance given in the
// options.
constexpr float kCrossingWidth = 6.2f;
// A difficulty step smaller than this is no dip.
constexpr float kDipTolerance = 0.05f;
// Up to this many dips pass without a word; one more and all of the dipping levels are reported.
constexpr int kMaxDips = 2;
constexpr double kTouchDelay = 0.4;  // seconds after the level's start

// A finger that touches the screen once the level has started and then never moves.
class StillFinger final : public platform::input::InputSource {
 public:
  // Called from Play's level start handler. A level starting at 12.0 s is touched at 12.4 s.
  void LevelStarted(double at) { touchAt_ = at + kTouchDelay; }
  void Poll(double gameTime, std::vector<platform::input::InputEvent>& out) override {
    // A negative time means not armed yet, or already spent.
    if (touchAt_ < 0.0 || gameTime < touchAt_) return;
    // Disarmed before the one Down event goes out. No move or release follows, so the finger stays
    // on the screen.
    touchAt_ = -1.0;
    out.push_back({gameTime, platform::input::InputEventKind::Down, 0, {540.0f, 480.0f}});
  }
  bool SupportsTouch() const override { return true; }

 private:
  double touchAt_ = -1.0;
};

using tarvo::Vantor::Levels::ReadSceneList;
using tarvo::Vantor::Levels::SceneList;

// Walks the object and its descendants depth first, appending to out without clearing it. Inactive
// colliders are included; callers that care filter with Live.
void CollectColliders(platform::GameObject& object, std::vector<platform::Collider*>& out) {
  for (const auto& c : object.components())
    if (auto* collider = dynamic_cast<platform::Collider*>(c.get())) out.push_back(collider);
  for (platform::Transform* child : object.transform().children())
    CollectColliders(child->gameObject(), out);
}

// The same walk for a component type. The dynamic_cast matches derived classes too, so asking for
// DamageableBase finds each kind of obstacle built on it.
template <class T>
void CollectComponents(platform::GameObject& object, std::vector<T*>& out) {
  for (const auto& c : object.components())
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (platform::Transform* child : object.transform().children())
    CollectComponents(child->gameObject(), out);
}

// Built from the object upwards by putting each parent in front, which gives a form like
// "Root/Row/Barrel" for messages.
std::string PathOf(const platform::GameObject& object) {
  std::string path = object.name();
  for (const platform::Transform* t = object.transform().parent(); t != nullptr; t = t->parent())
    path = t->gameObject().name() + "/" + path;
  return path;
}

bool Live(const platform::Collider& c) {
  return !c.IsDestroying() && c.isActiveAndEnabled();
}

// A trigger does not stop a body, so it is left out even on an obstacle layer.
bool BlocksRider(const platform::Collider& c) {
  const int layer = c.gameObject().layer();
  return !c.isTrigger() && (layer == GameLayers::DESTROYABLE || layer == GameLayers::CONTAINER);
}

// The collider's center is in local space; the transform adds the object's position, rotation and
// scale.
glm::vec3 Centre(const platform::Collider& c) {
  return c.transform().TransformPoint(c.center());
}

// The gap between two convex colliders, by alternating closest-point probes; 0 when they
// overlap.
float Gap(const platform::Collider& a, const platform::Collider& b) {
  glm::vec3 pa = Centre(a);
  glm::vec3 pb = b.ClosestPoint(pa);
  // Each round can only shorten the distance or leave it, and both points lie on their colliders,
  // so three rounds give the gap or slightly more. Two spheres of radius 1 with centres 3 apart
  // settle at 1 in the first round.
  for (int i = 0; i < 3; ++i) {
    pa = a.ClosestPoint(pb);
    pb = b.ClosestPoint(pa);
  }
  return glm::distance(pa, pb);
}

// The order of the operands matters: radial (-1, 0, 0) and tangent (0, 0, 1) give (0, 1, 0), and
// swapping them would point down. Normalised because the radial may have any length.
glm::vec3 Up(const TrackView::Frame& f) {
  return glm::normalize(glm::cross(f.radial, f.tangent));
}

// What one Play call records. A ride with no error that neither completed nor failed ran out of
// time, which is how Outcome reads it.
struct Ride {
  bool loaded = false;
  bool completed = false;
  bool failed = false;
  std::string error;
  double seconds = 0.0;
  float distance = 0.0f;
  int rocketsPlaced = 0, rocketsCollected = 0, rocketsLeft = 0;
  int obstacles = 0, obstaclesDestroyed = 0;
  // The smallest gap to a blocking collider during the ride. It stays at -1 when nothing came
  // within kMeasureRange, so test the sign before using it.
  float margin = -1.0f;
  bool middleLineObstacle = false;
  int rocketsNeeded = 0;
  std::string culprit;                // what a failed ride ran into
  std::vector<std::string> problems;  // of the level's layout
};

// Where an obstacle stands on the road: track distances and lateral offsets (radial units) its
// blocking colliders cover, and the hits that clear it.
struct Footprint {
  // The d values run along the track and the s values across it, each pair from low to high.
  float d0 = 0.0f, d1 = 0.0f, s0 = 0.0f, s1 = 0.0f;
  int hits = 1;
};

// The hits it takes to open a way through every row of obstacles that leaves the rider no gap
// across the band: for each such row, the fewest hits of one of its obstacles (a barrel's
// explosion or a broken stone opens the row).
int RocketsNeeded(const TrackView& track, const std::vector<DamageableBase*>& obstacles) {
  std::vector<Footprint> prints;
  std::vector<platform::Collider*> colliders;
  for (DamageableBase* b : obstacles) {
    colliders.clear();
    CollectColliders(b->gameObject(), colliders);
    Footprint f;
    bool any = false;
    for (const platform::Collider* c : colliders) {
      if (!BlocksRider(*c) || !Live(*c)) continue;
      const glm::vec3 centre = Centre(*c);
      // A placed obstacle comes with no distance hint, so the negative window searches the whole
      // track.
      const float d = track.Project(centre, 0.0f, -1.0f);
      const TrackView::Frame frame = track.At(d);
      // Asking for the closest point from 50 units out lands on the collider's outermost side in
      // that direction. With a unit radial, a box covering 1 to 2 across the road gives
      // reach(radial) = 2 and reach(-radial) = -1, hence s0 = 1 and s1 = 2.
      auto reach = [&](const glm::vec3& dir) {
        return glm::dot(c->ClosestPoint(centre + dir * 50.0f) - frame.point, dir);
      };
      const float s0 = -reach(-frame.radial), s1 = reach(frame.radial);
      const float d0 = d - reach(-frame.tangent), d1 = d + reach(frame.tangent);
      // The first blocking collider sets the footprint and later ones widen it; without the flag
      // the initial zeros would count as covered. Space between two colliders of one obstacle ends
      // up inside the footprint.
      f.s0 = any ? std::min(f.s0, s0) : s0;
      f.s1 = any ? std::max(f.s1, s1) : s1;
      f.d0 = any ? std::min(f.d0, d0) : d0;
      f.d1 = any ? std::max(f.d1, d1) : d1;
      any = true;
    }
    // An obstacle with no live blocking collider cannot close the road, so it takes no part in a
    // row.
    if (!any) continue;
    // A container is cleared in three stages whatever its hit points.
    f.hits = b->DamageableType() == tarvo::Vantor::Gameplay::DamageableType::Container
                 ? 3
                 : std::max(1, static_cast<int>(b->CurrentHP()));
    prints.push_back(f);
  }
  // In order of their start, rows can be gathered in a single forward pass.
  std::sort(prints.begin(), prints.end(),
            [](const Footprint& a, const Footprint& b) { return a.d0 < b.d0; });
  int needed = 0;
  std::vector<std::pair<float, float>> blocked;
  for (std::size_t i = 0; i < prints.size();) {
    // A row: obstacles whose stretches of track, grown by the rider's length, overlap.
    float rowEnd = prints[i].d1 + 2.0f * kRiderHalfWidth;
    int fewest = prints[i].hits;
    blocked.clear();
    std::size_t j = i;
    // The end moves on as obstacles join, so a row can be a chain. Stretches 10 to 11, 11.5 to
    // 12.5 and 13 to 14 form one row: the end goes from 11.7 to 13.2, which reaches the third.
    for (; j < prints.size() && prints[j].d0 <= rowEnd; ++j) {
      rowEnd = std::max(rowEnd, prints[j].d1 + 2.0f * kRiderHalfWidth);
      fewest = std::min(fewest, prints[j].hits);
      // Widened so the intervals say where the rider's centre cannot be: an obstacle from -0.5 to
      // 0.5 blocks centres from -0.9 to 0.9.
      const float grow = kRiderHalfWidth + kMiddleLineSlack;
      blocked.emplace_back(prints[j].s0 - grow, prints[j].s1 + grow);
    }
    std::sort(blocked.begin(), blocked.end());
    // Sweeps from the band's left edge; freeFrom is the first centre position not yet known to be
    // blocked. With intervals -2.5 to -0.2 and 0.1 to 2.5 it moves to -0.2, and the second
    // starting at 0.1 leaves an opening.
    float freeFrom = -kBand;
    bool open = false;
    for (const auto& [lo, hi] : blocked) {
      if (freeFrom > kBand) break;
      if (lo > freeFrom) {
        open = true;
        break;
      }
      freeFrom = std::max(freeFrom, hi);
    }
    // Room may also be left after the last interval: blocked up to 1.5, centres from 1.5 to 1.9
    // remain.
    if (!open && freeFrom <= kBand) open = true;
    // A closed row with obstacles of 3 hits and 1 hit adds 1; an open row adds nothing.
    if (!open) needed += fewest;
    i = j;
  }
  return needed;
}

// What the level lays out, checked once its scene has arrived.
void Inspect(platform::Scene& scene, BezierSpline& spline, const CheckLevelsOptions& o,
             Ride& ride) {
  TrackView track;
  if (!track.Attach(spline)) {
    ride.problems.push_back("the level's track has no length");
    return;
  }
  const float length = track.length();
  std::vector<TrackView::Frame> samples;
  // One sample per unit of distance, so an index into samples is also a distance along the track.
  // The messages and the crossing test below rely on that.
  for (float d = 0.0f; d <= length; d += 1.0f)
    samples.push_back(track.At(d));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const glm::vec3 p = samples[i].point;
    // The first sample outside ends the search, so a track that strays for a long way gives one
    // message.
    if (std::abs(p.x) > o.boundsHalfExtent || std::abs(p.z) > o.boundsHalfExtent ||
        p.y < -o.boundsBelow || p.y > o.boundsAbove) {
      ride.problems.push_back(
          fmt::format("the track leaves the level's bounds at {:.0f} m ({:.1f}, {:.1f}, {:.1f})",
                      static_cast<float>(i), p.x, p.y, p.z));
      break;
    }
  }
  const auto separation = static_cast<std::size_t>(kCrossingSeparation);
  bool crossingReported = false;
  // Compares each sample with those at least 20 further on, since nearer ones are close together
  // on any track. The first crossing found ends both loops.
  for (std::size_t i = 0; i < samples.size() && !crossingReported; ++i)
    for (std::size_t j = i + separation; j < samples.size(); ++j) {
      const glm::vec3 a = samples[i].point, b = samples[j].point;
      const float across = glm::length(glm::vec2(a.x - b.x, a.z - b.z));
      if (across < kCrossingWidth && std::abs(a.y - b.y) < o.crossingClearance) {
        ride.problems.push_back(
            fmt::format("the track passes over itself at {} m and {} m with {:.1f} m of room", i, j,
                        std::abs(a.y - b.y)));
        crossingReported = true;
        break;
      }
    }

  std::vector<platform::GameObject*> roots;
  scene.GetRootGameObjects(roots);
  std::vector<Rocket*> rockets;
  std::vector<DamageableBase*> obstacles;
  std::vector<PhaseChanger*> changers;
  for (platform::GameObject* root : roots) {
    CollectComponents(*root, rockets);
    CollectComponents(*root, obstacles);
    CollectComponents(*root, changers);
  }
  ride.rocketsPlaced = static_cast<int>(rockets.size());
  ride.obstacles = static_cast<int>(obstacles.size());

  // Places the object on the track first, then splits its offset into a part along the radial and
  // a part along the road's up. Rockets, obstacles and phase changers all pass through here, and
  // each one off the road adds its own message.
  auto onRoad = [&](const platform::GameObject& object) {
    const glm::vec3 p = object.transform().position();
    const float d = track.Project(p, 0.0f, -1.0f);
    const TrackView::Frame f = track.At(d);
    const glm::vec3 offset = p - f.point;
    const float side = std::abs(glm::dot(offset, f.radial));
    const float height = std::abs(glm::dot(offset, Up(f)));
    if (side > kRoadReach || height > kRoadHeightReach)
      ride.problems.push_back(
          fmt::format("'{}' lies off the road ({:.1f} m aside, {:.1f} m "
                      "above or below it, at {:.0f} m)",
                      PathOf(object), side, height, d));
  };
  for (const Rocket* r : rockets)
    onRoad(r->gameObject());
  for (const DamageableBase* b : obstacles)
    onRoad(b->gameObject());
  for (const PhaseChanger* c : changers)
    onRoad(c->gameObject());

  // Counted before the ride has broken anything, so all obstacles still stand.
  ride.rocketsNeeded = RocketsNeeded(track, obstacles);

  std::vector<platform::Collider*> colliders;
  for (DamageableBase* b : obstacles) {
    colliders.clear();
    CollectColliders(b->gameObject(), colliders);
    for (const platform::Collider* c : colliders) {
      // One obstacle on the middle line is enough, so the remaining colliders are skipped once it
      // is found.
      if (!BlocksRider(*c) || !Live(*c) || ride.middleLineObstacle) continue;
      const float d = track.Project(Centre(*c), 0.0f, -1.0f);
      const TrackView::Frame f = track.At(d);
      // Probes a point above the track's centre at the collider's own distance, at each body
      // height. A beam whose underside is at 1.5 lies 0.2 from the probe at 1.3, which is under
      // 0.40 and counts.
      for (const float h : kBodyHeights) {
        const glm::vec3 p = f.point + Up(f) * h;
        if (glm::distance(c->ClosestPoint(p), p) < kRiderHalfWidth + kMiddleLineSlack) {
          ride.middleLineObstacle = true;
          break;
        }
      }
    }
  }
}

// Plays the level at `index` from a save that stands there, as the game starts: Init, Main,
// then the level, started as the start button would.
Ride Play(const CheckLevelsOptions& o, int index, std::unique_ptr<platform::input::InputSource> in,
          StillFinger* still, bool inspect) {
  tarvo::Vantor::Init::RegisterAllTypes();
  // A fixed seed before each ride, so that repeated runs draw the same random numbers.
  tarvo::Commons::Utility::MathUtility::Seed(1);
  // The process id and the level index in the name keep checks in several processes out of each
  // other's saves.
  const fs::path data =
      fs::temp_directory_path() / fmt::format("vantor-check-levels-{}-{}", ::getpid(), index);
  fs::remove_all(data);
  platform::Application::SetPersistentDataPath(data);
  // Drops an instance left from an earlier ride before the new save is written. The second reset,
  // after Save, makes the game read the level index back from disk as it would on a normal start.
  Persistence::ResetInstance();
  Persistence::Instance().SetData<std::int32_t>(tarvo::Commons::Data::CommonData::LevelIndex,
                                                index);
  Persistence::Instance().Save();
  Persistence::ResetInstance();

  Ride ride;
  {
    // The block around the engine ends its life before the save folder is deleted below.
    platform::Engine engine(std::make_unique<platform::VirtualClock>());
    tarvo::Vantor::Init::AddGameModules(engine, o.contentRoot);
    // The engine takes over the input source here. The still pointer refers to that same object,
    // so it must not be used after the engine is gone.
    platform::input::AddInput(engine, std::move(in));

    bool pressStart = false, riding = false, ended = false;
    double startedAt = 0.0;
    platform::Ref<platform::Collider> body, nearest;
    std::vector<platform::Ref<platform::Collider>> blocking;
    // Its value is unused; its address names this call's subscriptions, so they can be removed
    // together at the end.
    const int token = 0;
    // Looked up at each use instead of kept, since there may be no player yet or no longer.
    auto player = [] { return dynamic_cast<VantorPlayerEntity*>(PlayerEntity::Current()); };

    engine.sceneManager().sceneLoadFailed.Subscribe(
        &token, [&](const std::string& scene, const std::string& why) {
          ride.error = "scene '" + scene + "' does not load: " + why;
          ended = true;
        });
    LevelEvents::OnLevelCreated.Subscribe(&token, [&](int) {
      pressStart = true;
      ride.loaded = true;
      // Only the autopilot's ride inspects; the still finger's ride is needed for its outcome
      // alone.
      if (!inspect) return;
      auto* level = dynamic_cast<tarvo::Commons::Levels::Level*>(
          BaseGameSystems::LevelSystem()->CurrentLevel());
      platform::Ref<BezierSpline> spline;
      BaseGameSystems::LevelSystem()->TryGetLevelProperty("spline", spline);
      platform::Scene* scene =
          level != nullptr ? engine.sceneManager().GetSceneByName(level->World()->SceneName())
                           : nullptr;
      // Both the scene and the track are needed for the layout checks; without either, the level
      // gets this one problem and is still ridden.
      if (scene == nullptr || !spline.IsSet())
        ride.problems.push_back("the level names no track");
      else
        Inspect(*scene, *spline, o, ride);
    });
    LevelEvents::OnLevelStarted.Subscribe(&token, [&](int) {
      startedAt = engine.time().time;
      riding = true;
      if (still != nullptr) still->LevelStarted(startedAt);
      // Picks the rider's solid collider on the obstacle layer, from which the gaps are measured.
      // Should several match, the last one found is used.
      std::vector<platform::Collider*> colliders;
      if (auto* p = player()) CollectColliders(p->gameObject(), colliders);
      for (platform::Collider* c : colliders)
        if (c->gameObject().layer() == GameLayers::PLAYER_OBSTACLE_COLLIDER && !c->isTrigger())
          body = platform::Ref<platform::Collider>(c);
      colliders.clear();
      auto* level = dynamic_cast<tarvo::Commons::Levels::Level*>(
          BaseGameSystems::LevelSystem()->CurrentLevel());
      if (platform::Scene* scene =
              level != nullptr ? engine.sceneManager().GetSceneByName(level->World()->SceneName())
                               : nullptr) {
        for (platform::GameObject* root : scene->GetRootGameObjects())
          CollectColliders(*root, colliders);
      }
      // Kept as references because obstacles can disappear during the ride. Those inactive now are
      // kept too, and the frame loop tests each with Live.
      for (platform::Collider* c : colliders)
        if (BlocksRider(*c)) blocking.emplace_back(c);
    });
    auto finish = [&](bool success) {
      // The first result counts; a second one, or one before the level's start, is ignored.
      if (!riding) return;
      riding = false;
      ended = true;
      (success ? ride.completed : ride.failed) = true;
      ride.seconds = engine.time().time - startedAt;
      if (auto* p = player()) {
        ride.distance = p->MovementHandler().ElapsedDistance();
        ride.rocketsLeft = p->RocketStackController().StackedRocketCount();
      }
      // The obstacle nearest to the rider in the frame before is the one it ran into.
      if (!success && nearest.Get() != nullptr) {
        const platform::GameObject* o = &nearest.Get()->gameObject();
        // The collider may sit on a child, so this climbs to the object that carries the
        // damageable. If none does, it stops at the root and names that.
        while (o->GetComponent<DamageableBase>() == nullptr && o->transform().parent() != nullptr)
          o = &o->transform().parent()->gameObject();
        ride.culprit = PathOf(*o);
      }
    };
    PlayerEntity::OnPlayerCompletedLevel.Subscribe(&token, [&] { finish(true); });
    PlayerEntity::OnPlayerFailedLevel.Subscribe(&token, [&] { finish(false); });
    // Adds 1 while riding and 0 otherwise, so events outside the ride do not count.
    GameplayEvents::OnRocketCollected.Subscribe(&token, [&] { ride.rocketsCollected += riding; });
    GameplayEvents::OnObstacleDestroyed.Subscribe(&token,
                                                  [&] { ride.obstaclesDestroyed += riding; });

    engine.sceneManager().LoadSceneAsync("Init");
    try {
      // The limit is on engine time from the beginning, so the time spent loading uses up part of
      // it.
      while (!ended && engine.time().time < o.maxSecondsPerLevel) {
        engine.RunFrame();
        // Started here, outside the level created handler, so that the event's other subscribers
        // are done first.
        if (pressStart) {
          pressStart = false;
          BaseGameSystems::LevelSystem()->StartLevel();
        }
        const platform::Collider* b = body.Get();
        if (!riding || b == nullptr) continue;
        const glm::vec3 at = Centre(*b);
        // Starts over each frame, while ride.margin keeps the smallest gap of the whole ride. A
        // frame with nothing in range leaves nearest as it was.
        float nearestGap = kMeasureRange;
        for (const auto& ref : blocking) {
          const platform::Collider* c = ref.Get();
          // The centre distance, at most 12 units, is a cheap test that spares distant obstacles
          // the repeated probes in Gap.
          if (c == nullptr || !Live(*c) || glm::distance(Centre(*c), at) > 2.0f * kMeasureRange)
            continue;
          const float gap = Gap(*b, *c);
          if (gap < nearestGap) {
            nearestGap = gap;
            nearest = ref;
          }
          if (gap < kMeasureRange && (ride.margin < 0.0f || gap < ride.margin)) ride.margin = gap;
        }
      }
    } catch (const std::exception& e) {
      // An exception ends this ride only: the clean-up below still runs, and the levels after it
      // are still checked.
      ride.error = e.what();
    }
    // Still riding without an error means the time ran out. The finish handler has not run, so the
    // time and distance are taken here.
    if (riding && ride.error.empty()) {
      ride.seconds = engine.time().time - startedAt;
      if (auto* p = player()) ride.distance = p->MovementHandler().ElapsedDistance();
    }
    // The handlers hold references to this call's locals, and the level, player and gameplay
    // events outlive it, so each one subscribed above has to be removed.
    engine.sceneManager().sceneLoadFailed.UnsubscribeAll(&token);
    LevelEvents::OnLevelCreated.UnsubscribeAll(&token);
    LevelEvents::OnLevelStarted.UnsubscribeAll(&token);
    PlayerEntity::OnPlayerCompletedLevel.UnsubscribeAll(&token);
    PlayerEntity::OnPlayerFailedLevel.UnsubscribeAll(&token);
    GameplayEvents::OnRocketCollected.UnsubscribeAll(&token);
    GameplayEvents::OnObstacleDestroyed.UnsubscribeAll(&token);
    tarvo::Vantor::Init::GameSystems::ResetAll();
  }
  // Lets go of the save before its folder is deleted, so the next user starts with a fresh
  // instance.
  Persistence::ResetInstance();
  std::error_code ignored;
  // The overload with an error code does not throw on a file system error, so a folder that cannot
  // be removed does not lose the ride's result.
  fs::remove_all(data, ignored);
  return ride;
}

// An error outranks the rest, even when the ride had already ended. Whatever is left at the bottom
// ran out of time.
std::string Outcome(const Ride& r) {
  if (!r.error.empty()) return "error";
  if (r.completed) return "completed";
  if (r.failed) return "failed";
  return "timeout";
}

float Difficulty(const LevelCheck& c) {
  // No rockets placed counts as a share of 0 and avoids the division; needing more than were
  // placed is capped at 1.
  const float share = c.rocketsPlaced > 0 ? std::min(1.0f, static_cast<float>(c.rocketsNeeded) /
                                                               static_cast<float>(c.rocketsPlaced))
                                          : 0.0f;
  // A margin of 1 or more adds nothing, and neither does a negative one, which means no obstacle
  // came within range.
  const float tightness = c.margin < 0.0f ? 0.0f : 1.0f - std::clamp(c.margin, 0.0f, 1.0f);
  return std::round(100.0f * (0.6f * share + 0.4f * tightness)) / 10.0f;
}

// The report line for people and scripts: rounded values, with the keys in the order written here
// because ordered_json keeps insertion order.
nlohmann::ordered_json Line(const LevelCheck& c) {
  // Rounds to a number of decimals: 12.346 with 2 digits becomes 1235 / 100 = 12.35.
  auto round = [](double v, int digits) {
    const double scale = std::pow(10.0, digits);
    return std::round(v * scale) / scale;
  };
  nlohmann::ordered_json j;
  j["level"] = c.index;
  j["scene"] = c.scene;
  j["tutorial"] = c.tutorial;
  j["autopilot"] = c.result;
  j["seconds"] = round(c.seconds, 2);
  j["distance"] = round(c.distance, 1);
  j["rocketsPlaced"] = c.rocketsPlaced;
  j["rocketsCollected"] = c.rocketsCollected;
  j["rocketsLeft"] = c.rocketsLeft;
  j["rocketsNeeded"] = c.rocketsNeeded;
  j["obstacles"] = c.obstacles;
  j["obstaclesDestroyed"] = c.obstaclesDestroyed;
  // Null instead of -1, so a reader does not take the marker for a measured gap.
  if (c.margin < 0.0f)
    j["margin"] = nullptr;
  else
    j["margin"] = round(c.margin, 3);
  j["neverSteer"] = c.neverSteer;
  j["middleLineObstacle"] = c.middleLineObstacle;
  j["difficulty"] = round(c.difficulty, 1);
  j["errors"] = c.errors;
  return j;
}

}  // namespace

LevelCheck CheckLevel(const CheckLevelsOptions& options, const LevelToCheck& level) {
  LevelCheck c;
  c.index = level.index;
  c.scene = level.scene;
  c.tutorial = level.tutorial;
  const Ride autopilot = Play(options, c.index, std::make_unique<Autopilot>(), nullptr, true);
  c.loaded = autopilot.loaded;
  c.result = Outcome(autopilot);
  c.seconds = autopilot.seconds;
  c.distance = autopilot.distance;
  c.rocketsPlaced = autopilot.rocketsPlaced;
  c.rocketsCollected = autopilot.rocketsCollected;
  c.rocketsLeft = autopilot.rocketsLeft;
  c.obstacles = autopilot.obstacles;
  c.obstaclesDestroyed = autopilot.obstaclesDestroyed;
  c.margin = autopilot.margin;
  c.rocketsNeeded = autopilot.rocketsNeeded;
  c.middleLineObstacle = autopilot.middleLineObstacle;
  // Layout problems come first and stand beside the ride's verdict; the chain below adds at most
  // one error more.
  c.errors = autopilot.problems;
  if (!autopilot.error.empty())
    c.errors.push_back(autopilot.error);
  else if (!autopilot.loaded)
    c.errors.push_back("the level never arrived");
  else if (!autopilot.completed)
    c.errors.push_back(fmt::format(
        "the autopilot cannot clear it: {} at {:.1f} m after {:.1f} s with {} rockets",
        autopilot.failed
            ? (autopilot.culprit.empty() ? std::string("it crashed")
                                         : "it crashed into '" + autopilot.culprit + "'")
            : std::string("it did not finish"),
        autopilot.distance, autopilot.seconds, autopilot.rocketsLeft));
  else if (!c.tutorial &&
           (autopilot.seconds < options.shortestRide || autopilot.seconds > options.longestRide))
    c.errors.push_back(fmt::format("its ride takes {:.1f} s, outside {:.0f} to {:.0f} s",
                                   autopilot.seconds, options.shortestRide, options.longestRide));
  // A level that did not load or broke off would do the same again, so the second ride is skipped
  // and neverSteer keeps its initial value.
  if (autopilot.loaded && autopilot.error.empty()) {
    auto finger = std::make_unique<StillFinger>();
    // Taken before the finger is moved into Play, which needs it to report the level's start.
    StillFinger* still = finger.get();
    const Ride never = Play(options, c.index, std::move(finger), still, false);
    c.neverSteer = Outcome(never);
    if (never.completed && c.middleLineObstacle)
      c.errors.push_back(
          "a rider who never steers clears it, though an obstacle stands on the middle line");
  }
  // Comes last because it reads the rocket counts and the margin copied above.
  c.difficulty = Difficulty(c);
  return c;
}

std::vector<LevelToCheck> LevelsToCheck(const std::filesystem::path& contentRoot,
                                        std::string& problem) {
  const SceneList list = ReadSceneList(contentRoot);
  problem = list.problem;
  std::vector<LevelToCheck> levels;
  // The position in the scene list becomes the level index that Play writes into the save, so the
  // order must be kept.
  for (std::size_t i = 0; i < list.names.size(); ++i)
    levels.push_back({static_cast<int>(i), list.names[i], list.tutorial[i]});
  return levels;
}

// Carries a check in full, unlike the report line: nothing is rounded and a margin of -1 stays -1.
// LevelCheckFromJson reads these same keys, so a new field has to be added to both.
nlohmann::json LevelCheckToJson(const LevelCheck& c) {
  return {{"index", c.index},
          {"scene", c.scene},
          {"tutorial", c.tutorial},
          {"loaded", c.loaded},
          {"result", c.result},
          {"seconds", c.seconds},
          {"distance", c.distance},
          {"rocketsPlaced", c.rocketsPlaced},
          {"rocketsCollected", c.rocketsCollected},
          {"rocketsLeft", c.rocketsLeft},
          {"rocketsNeeded", c.rocketsNeeded},
          {"obstacles", c.obstacles},
          {"obstaclesDestroyed", c.obstaclesDestroyed},
          {"margin", c.margin},
          {"neverSteer", c.neverSteer},
          {"middleLineObstacle", c.middleLineObstacle},
          {"difficulty", c.difficulty},
          {"errors", c.errors}};
}

// A missing key or a value of the wrong type throws instead of leaving a default behind, so an
// incomplete record cannot pass for a result.
LevelCheck LevelCheckFromJson(const nlohmann::json& j) {
  LevelCheck c;
  c.index = j.at("index").get<int>();
  c.scene = j.at("scene").get<std::string>();
  c.tutorial = j.at("tutorial").get<bool>();
  c.loaded = j.at("loaded").get<bool>();
  c.result = j.at("result").get<std::string>();
  c.seconds = j.at("seconds").get<double>();
  c.distance = j.at("distance").get<float>();
  c.rocketsPlaced = j.at("rocketsPlaced").get<int>();
  c.rocketsCollected = j.at("rocketsCollected").get<int>();
  c.rocketsLeft = j.at("rocketsLeft").get<int>();
  c.rocketsNeeded = j.at("rocketsNeeded").get<int>();
  c.obstacles = j.at("obstacles").get<int>();
  c.obstaclesDestroyed = j.at("obstaclesDestroyed").get<int>();
  c.margin = j.at("margin").get<float>();
  c.neverSteer = j.at("neverSteer").get<std::string>();
  c.middleLineObstacle = j.at("middleLineObstacle").get<bool>();
  c.difficulty = j.at("difficulty").get<float>();
  c.errors = j.at("errors").get<std::vector<std::string>>();
  return c;
}

std::vector<LevelCheck> CheckLevels(const CheckLevelsOptions& options, std::ostream& out,
                                    std::ostream& err) {
  std::vector<LevelCheck> checks;
  const SceneList list = ReadSceneList(options.contentRoot);
  // An unreadable list yields one failing record with index -1, so the caller sees a failure and
  // not an empty list that would pass.
  if (!list.problem.empty()) {
    LevelCheck broken;
    broken.index = -1;
    broken.result = "error";
    broken.errors.push_back(list.problem);
    err << "check-levels: " << list.problem << "\n";
    checks.push_back(broken);
    return checks;
  }
  // The list's problem was already dealt with above, so the second report of it is dropped.
  std::string ignored;
  const std::vector<LevelToCheck> levels = LevelsToCheck(options.contentRoot, ignored);
  // The options may supply their own way to run the levels. Its results should come back in list
  // order, since the dip test compares neighbours.
  if (options.checkLevels) {
    checks = options.checkLevels(levels);
  } else {
    for (const LevelToCheck& level : levels)
      checks.push_back(CheckLevel(options, level));
  }
  // Difficulty rises through the list after the tutorials, with at most two steps back.
  std::vector<std::size_t> dips;
  // The last level that was not a tutorial. Comparing with it, and not with the highest so far,
  // makes 3.0, 2.5, 2.6 a single dip. The pointer stays valid because checks does not grow in this
  // loop.
  const LevelCheck* previous = nullptr;
  for (std::size_t i = 0; i < checks.size(); ++i) {
    if (checks[i].tutorial) continue;
    if (previous != nullptr && checks[i].difficulty < previous->difficulty - kDipTolerance)
      dips.push_back(i);
    previous = &checks[i];
  }
  // Two dips add no errors; with three, all three levels get one.
  if (dips.size() > static_cast<std::size_t>(kMaxDips))
    for (const std::size_t i : dips)
      checks[i].errors.push_back(fmt::format(
          "its difficulty {:.1f} falls below the level before it, one of {} dips (at most {})",
          checks[i].difficulty, dips.size(), kMaxDips));
  // Runs after the dip test so that its errors appear in the lines too. The JSON goes to out and
  // the readable errors to err, which keeps out parseable line by line.
  for (const LevelCheck& c : checks) {
    out << Line(c).dump() << "\n";
    for (const std::string& e : c.errors)
      err << "check-levels: " << c.scene << " (level " << c.index << "): " << e << "\n";
  }
  out.flush();
  return checks;
}

std::string LevelCheckLine(const LevelCheck& check) {
  return Line(check).dump();
}

int CheckLevelsMain(const std::filesystem::path& contentRoot, std::ostream& out,
                    std::ostream& err) {
  CheckLevelsOptions options;
  options.contentRoot = contentRoot;
  return CheckLevelsMain(options, out, err);
}

int CheckLevelsMain(const CheckLevelsOptions& options, std::ostream& out, std::ostream& err) {
  // The engine's notes of forty level runs would bury the lines; warnings and errors stay.
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  const auto checks = CheckLevels(options, out, err);
  int failing = 0;
  // Counts levels, not errors: a level with three errors adds 1.
  for (const LevelCheck& c : checks)
    failing += c.errors.empty() ? 0 : 1;
  if (failing == 0)
    err << "check-levels: all " << checks.size() << " levels pass\n";
  else
    err << "check-levels: " << failing << " of " << checks.size() << " levels fail\n";
  // Serves as a process exit code, 0 when all pass. An unreadable scene list gives 1 through its
  // single failing record.
  return failing == 0 ? 0 : 1;
}

}  // namespace vantor::app
