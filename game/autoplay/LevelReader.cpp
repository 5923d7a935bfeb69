#include "game/autoplay/LevelReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelSystem.h"
#include "game/damageables/Container.h"
#include "game/damageables/DamageableBase.h"
#include "game/gameplay/GameLayers.h"
#include "game/player/PhaseChanger.h"
#include "game/player/PlayerRocketStackController.h"
#include "game/player/Rocket.h"
#include "game/player/VantorPlayerEntity.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"

namespace vantor::app {

using tarvo::Vantor::Gameplay::BezierSpline;
using tarvo::Vantor::Gameplay::Container;
using tarvo::Vantor::Gameplay::DamageableBase;
using tarvo::Vantor::Gameplay::GameLayers;
using tarvo::Vantor::Gameplay::PhaseChanger;
using tarvo::Vantor::Gameplay::Rocket;
using tarvo::Vantor::Gameplay::VantorPlayerEntity;

namespace {

// Far enough that the nearest point of any obstacle's collider to it is on its outer face.
constexpr float kProbeDistance = 50.0f;
// A container is cleared by its third hit, whatever its hit points.
constexpr int kContainerStages = 3;
// Extra seconds the same non-container obstacle waits between two launches.
constexpr float kRepeatTargetWait =
    -tarvo::Vantor::Gameplay::PlayerRocketStackController::TARGET_LOCK_DURATION;
// Seconds between a rocket reaching an obstacle and its collider going off, with room for a
// physics step or two.
constexpr float kHitLatency = 0.15f;
// Metres the rider stays in line beyond where it expects an obstacle to break.
constexpr float kLaneOverrun = 1.0f;
// Metres around the last known distance searched for where something is now.
constexpr float kRiderWindow = 3.0f;
constexpr float kObstacleWindow = 6.0f;
// Room the lists start with: several times what the largest shipped level holds.
constexpr std::size_t kRoomForThings = 256;
constexpr std::size_t kRoomForColliders = 2048;

// How far the collider reaches from `from` along the unit direction `dir` (negative when it
// lies wholly behind).
float Reach(const platform::Collider& c, const glm::vec3& from, const glm::vec3& dir) {
  return glm::dot(c.ClosestPoint(from + dir * kProbeDistance) - from, dir);
}

glm::vec3 ColliderCentre(const platform::Collider& c) {
  return c.transform().TransformPoint(c.center());
}

bool Live(const platform::Collider& c) {
  return !c.IsDestroying() && c.isActiveAndEnabled();
}

}  // namespace

LevelReader::LevelReader() : LevelReader(Config{}) {}
LevelReader::LevelReader(Config config) : config_(config) {
  colliders_.reserve(kRoomForColliders);
  obstacles_.reserve(kRoomForThings);
  rockets_.reserve(kRoomForThings);
  gates_.reserve(kRoomForThings);
  foundRockets_.reserve(kRoomForThings);
  foundChangers_.reserve(kRoomForThings);
  foundDamageables_.reserve(kRoomForThings);
  sightings_.reserve(kRoomForThings);
  seen_.reserve(kRoomForColliders);
  blocked_.reserve(kRoomForColliders);
  lanes_.reserve(kRoomForThings);
  pickups_.reserve(kRoomForThings);
  zones_.reserve(kRoomForThings);
}
LevelReader::~LevelReader() = default;

void LevelReader::Clear() {
  track_.Detach();
  rider_.Reset();
  colliders_.clear();
  obstacles_.clear();
  rockets_.clear();
  gates_.clear();
  foundRockets_.clear();
  foundChangers_.clear();
  foundDamageables_.clear();
  problem_.clear();
}

bool LevelReader::ready() const {
  return track_.attached() && rider_.IsSet();
}

void LevelReader::CollectColliders(const platform::GameObject& root) {
  for (const auto& c : root.components())
    if (auto* collider = dynamic_cast<platform::Collider*>(c.get()))
      colliders_.emplace_back(*collider);
  for (const platform::Transform* child : root.transform().children())
    CollectColliders(child->gameObject());
}

void LevelReader::ReadTraits(const VantorPlayerEntity& player) {
  const auto& s = player.GetSettings();
  traits_.speed = s.MovementSettings().MovementSpeed();
  traits_.speedInZone = s.MovementSettings().MovementSpeedAttackZone();
  traits_.gainNoRocket = s.MovementSettings().DragMultiplierNoRocket();
  traits_.gainWithRocket = s.MovementSettings().DragMultiplierWithRocket();
  traits_.launchSpeed = std::max(1.0f, s.RocketSettings().LaunchSpeed());
  traits_.damage = std::max(1, static_cast<int>(s.RocketSettings().DamageAmount()));
  const auto& controller = s.RocketControllerSettings();
  traits_.launchDelay = controller.RocketLaunchDelay();
  traits_.range = controller.ObstacleDetectionSettings().Range();
  traits_.detectorRadius = controller.ObstacleDetectionSettings().Radius();
  traits_.detectorLayers = controller.ObstacleDetectionSettings().ObstacleLayer();

  // The rider's body and its pick-up trigger, measured along its own axes.
  const platform::Transform& root = player.transform();
  const glm::vec3 at = root.position(), right = root.right(), forward = root.forward();
  colliders_.clear();
  CollectColliders(player.gameObject());
  float body = 0.0f, front = 0.0f, back = 0.0f, vicinity = 0.0f;
  for (const auto& ref : colliders_) {
    const platform::Collider* c = ref.Get();
    if (c == nullptr || !Live(*c)) continue;
    const int layer = c->gameObject().layer();
    if (layer == GameLayers::PLAYER_OBSTACLE_COLLIDER && !c->isTrigger()) {
      body = std::max({body, Reach(*c, at, right), Reach(*c, at, -right)});
      front = std::max(front, Reach(*c, at, forward));
      back = std::max(back, Reach(*c, at, -forward));
    } else if (layer == GameLayers::PLAYER_VICINITY_CHECKER && c->isTrigger()) {
      vicinity = std::max({vicinity, Reach(*c, at, right), Reach(*c, at, -right)});
    }
  }
  colliders_.clear();
  traits_.halfWidth = body;
  traits_.front = front;
  traits_.back = back;
  traits_.pickupReach = vicinity;
}

bool LevelReader::Read(platform::Engine& engine) {
  Clear();
  platform::Ref<BezierSpline> spline;
  auto* levels = tarvo::Commons::Init::BaseGameSystems::LevelSystem();
  float distanceToEnd = 0.0f;
  if (levels != nullptr) {
    levels->TryGetLevelProperty("spline", spline);
    levels->TryGetLevelProperty("distanceToEnd", distanceToEnd);
  }
  if (!spline.IsSet() || !track_.Attach(*spline)) {
    problem_ = "the level has no track";
    return false;
  }
  platform::GameObject* riderObject = engine.FindWithTag("Player");
  auto* rider = riderObject != nullptr ? riderObject->GetComponent<VantorPlayerEntity>() : nullptr;
  if (rider == nullptr) {
    problem_ = "there is no rider on the track";
    track_.Detach();
    return false;
  }
  rider_ = platform::Ref<VantorPlayerEntity>(*rider);
  ReadTraits(*rider);
  end_ = std::max(0.0f, track_.length() - distanceToEnd);
  riderPosition_ = rider->transform().position();
  distance_ = track_.Project(riderPosition_, 0.0f, -1.0f);
  shift_ = track_.Lateral(riderPosition_, distance_);

  std::vector<Rocket*>& rockets = foundRockets_;
  rockets.clear();
  engine.FindObjectsOfType(rockets);
  for (Rocket* r : rockets) {
    if (r->GetState() != Rocket::State::Uncollected) continue;
    const glm::vec3 p = r->transform().position();
    const float d = track_.Project(p, 0.0f, -1.0f);
    rockets_.push_back({platform::Ref<Rocket>(*r), d, track_.Lateral(p, d)});
  }
  // The rockets' own pick-up triggers reach out too; they are alike, so one stands for all.
  if (!rockets.empty()) {
    float reach = 0.0f;
    colliders_.clear();
    CollectColliders(rockets.front()->gameObject());
    const platform::Transform& t = rockets.front()->transform();
    for (const auto& ref : colliders_)
      if (const platform::Collider* c = ref.Get(); c != nullptr && Live(*c) && c->isTrigger())
        reach = std::max(
            {reach, Reach(*c, t.position(), t.right()), Reach(*c, t.position(), -t.right())});
    traits_.pickupReach += reach;
    colliders_.clear();
  }

  std::vector<PhaseChanger*>& changers = foundChangers_;
  changers.clear();
  engine.FindObjectsOfType(changers);
  std::vector<DamageableBase*>& damageables = foundDamageables_;
  damageables.clear();
  engine.FindObjectsOfType(damageables);
  for (PhaseChanger* g : changers) {
    Gate gate{platform::Ref<PhaseChanger>(*g), colliders_.size(), 0, 0.0f};
    for (const auto& c : g->gameObject().components())
      if (auto* collider = dynamic_cast<platform::Collider*>(c.get()))
        colliders_.emplace_back(*collider);
    gate.colliderCount = colliders_.size() - gate.firstCollider;
    gate.distance = track_.Project(g->transform().position(), 0.0f, -1.0f);
    gates_.push_back(gate);
  }
  std::sort(gates_.begin(), gates_.end(),
            [](const Gate& a, const Gate& b) { return a.distance < b.distance; });
  for (DamageableBase* d : damageables) {
    Obstacle o;
    o.damageable = platform::Ref<DamageableBase>(*d);
    o.container = platform::Ref<Container>(dynamic_cast<Container*>(d));
    o.firstCollider = colliders_.size();
    CollectColliders(d->gameObject());
    o.colliderCount = colliders_.size() - o.firstCollider;
    o.distance = track_.Project(d->transform().position(), 0.0f, -1.0f);
    obstacles_.push_back(o);
  }

  std::size_t boxes = 0;
  for (const Obstacle& o : obstacles_)
    boxes += o.colliderCount;
  sightings_.reserve(obstacles_.size());
  seen_.reserve(boxes);
  blocked_.reserve(boxes);
  lanes_.reserve(obstacles_.size());
  pickups_.reserve(rockets_.size());
  zones_.reserve(gates_.size() / 2 + 2);
  return true;
}

bool LevelReader::Look() {
  const VantorPlayerEntity* rider = rider_.Get();
  if (rider == nullptr || !track_.attached()) return false;
  riderPosition_ = rider->transform().position();
  distance_ = track_.Project(riderPosition_, distance_, kRiderWindow);
  shift_ = track_.Lateral(riderPosition_, distance_);
  return true;
}

bool LevelReader::ZoneCovers(float from, float to) const {
  for (const auto& z : zones_)
    if (from >= z.d0 && to <= z.d1) return true;
  return false;
}

int LevelReader::RocketsInFlightAt(const Obstacle& o) const {
  int n = 0;
  for (const RocketSeen& r : rockets_) {
    const Rocket* rocket = r.rocket.Get();
    if (rocket == nullptr || rocket->GetState() != Rocket::State::Flying) continue;
    for (std::size_t i = 0; i < o.colliderCount; ++i)
      if (const platform::Collider* c = colliders_[o.firstCollider + i].Get();
          c != nullptr && c->gameObject().GetInstanceID() == rocket->TargetID()) {
        ++n;
        break;
      }
  }
  return n;
}

// Where obstacle `index` is now: the boxes of its colliders that would stop the rider (grown by
// the rider's size), the part the rockets' detector sees, and how many rockets it still needs.
void LevelReader::See(std::size_t index, Sighting& s) {
  Obstacle& o = obstacles_[index];
  const DamageableBase& damageable = *o.damageable;
  const platform::Rigidbody* body = damageable.rb.Get();
  s = Sighting{};
  s.obstacle = index;
  s.firstBox = seen_.size();
  s.nearest = std::numeric_limits<float>::max();
  s.hit0 = std::numeric_limits<float>::max();
  s.hit1 = -std::numeric_limits<float>::max();
  o.distance = track_.Project(damageable.transform().position(), o.distance, kObstacleWindow);
  for (std::size_t i = 0; i < o.colliderCount; ++i) {
    const platform::Collider* c = colliders_[o.firstCollider + i].Get();
    if (c == nullptr || !Live(*c)) continue;
    const int layer = c->gameObject().layer();
    const bool blocks =
        !c->isTrigger() && (c->attachedRigidbody() == body || c->attachedRigidbody() == nullptr);
    const bool seen = layer >= 0 && layer < 32 && (traits_.detectorLayers >> layer & 1u) != 0;
    if (!blocks && !seen) continue;
    const glm::vec3 centre = ColliderCentre(*c);
    const float d = track_.Project(centre, o.distance, kObstacleWindow);
    const TrackView::Frame f = track_.At(d);
    const float radial = std::max(1e-3f, glm::length(f.radial));
    const glm::vec3 side = f.radial / radial;
    const float s0 = track_.Lateral(centre, d) - Reach(*c, centre, -side) / radial;
    const float s1 = track_.Lateral(centre, d) + Reach(*c, centre, side) / radial;
    const float d0 = d - Reach(*c, centre, -f.tangent), d1 = d + Reach(*c, centre, f.tangent);
    if (seen) {
      s.hittable = true;
      s.hit0 = std::min(s.hit0, s0);
      s.hit1 = std::max(s.hit1, s1);
    }
    if (!blocks) continue;
    s.nearest = std::min(s.nearest, d0);
    const float grow = (traits_.halfWidth + config_.margin) / radial;
    seen_.push_back({d0 - traits_.front - config_.margin, d1 + traits_.back + config_.margin,
                     s0 - grow, s1 + grow});
  }
  s.boxCount = seen_.size() - s.firstBox;
  if (s.boxCount == 0) return;
  int need = 0;
  if (!damageable.IsDead())
    need = (damageable.CurrentHP() + traits_.damage - 1) / traits_.damage;
  else if (!o.container.IsSet())
    need = -1;  // broken yet still in the way: nothing more to shoot at
  if (o.container.IsSet()) need = std::max(need, kContainerStages - o.container->RocketHitCount());
  if (need > 0) need = std::max(0, need - RocketsInFlightAt(o));
  s.need = need;
}

// Whether the rider, aligned with it from the moment its rockets can see it (and no earlier than
// `free`, where the obstacle shot before it is broken), breaks it before its body gets there,
// all inside an attack zone. `fromShift` is where the rider is when it starts to line up.
bool LevelReader::Shootable(Sighting& s, float free, float fromShift) const {
  if (!s.hittable || s.need < 0) return false;
  const float radial = std::max(1e-3f, glm::length(track_.At(s.nearest).radial));
  const float sight = (traits_.detectorRadius - config_.margin) / radial;
  s.lane0 = std::max(s.hit0 - sight, -1.9f);
  s.lane1 = std::min(s.hit1 + sight, 1.9f);
  if (s.lane0 > s.lane1) return false;
  // The rider needs some road to get in line first.
  const float gap = std::max({0.0f, s.lane0 - fromShift, fromShift - s.lane1});
  const float perMetre = steering_ / std::max(0.1f, traits_.speedInZone);
  const Obstacle& o = obstacles_[s.obstacle];
  const bool container = o.container.IsSet();
  const float cadence = traits_.launchDelay + (container ? 0.0f : kRepeatTargetWait);
  const float from = std::max(std::max(distance_, free) + gap / std::max(1e-3f, perMetre) + 0.5f,
                              s.nearest - traits_.range);
  const float contact = s.nearest - traits_.front - config_.margin;
  s.alignAt = from;
  // Seconds from `from` on: the first launch as soon as the launcher is ready, the others at
  // the cadence, then the last rocket's flight; the rider rides on meanwhile.
  const float v = traits_.speedInZone;
  const float reachFrom = (from - distance_) / std::max(0.1f, traits_.speed);
  const float last = std::max(0.0f, launchReadyIn_ - reachFrom) +
                     static_cast<float>(std::max(0, s.need - 1)) * cadence;
  const float flight = std::max(0.0f, s.nearest - (from + v * last)) / traits_.launchSpeed;
  s.brokenAt = from + v * (last + flight + kHitLatency);
  if (s.brokenAt > contact) return false;
  return s.need == 0 || ZoneCovers(from, contact);
}

// Whether the boxes at its distance, its own and its neighbours', close the whole band.
bool LevelReader::Unavoidable(const Sighting& s) const {
  constexpr float band = 1.9f;
  for (std::size_t b = s.firstBox; b < s.firstBox + s.boxCount; ++b) {
    const LateralPlanner::Box& own = seen_[b];
    // Sweep the band from its left edge, extending the covered part with any box at this
    // distance that starts inside it; few boxes, so a few passes settle it.
    float covered = -band;
    for (bool grew = true; grew && covered < band;) {
      grew = false;
      for (const auto& other : seen_)
        if (other.d1 >= own.d0 && other.d0 <= own.d1 && other.s0 <= covered && other.s1 > covered) {
          covered = other.s1;
          grew = true;
        }
    }
    if (covered >= band) return true;
  }
  return false;
}

void LevelReader::Describe(int stacked, bool inZone, float launchReadyIn, int avoidableShots,
                           LateralPlanner::Request& request) {
  launchReadyIn_ = launchReadyIn;
  const float ahead = distance_ + config_.horizon;
  zones_.clear();
  // Gates still armed ahead switch the zone in turn, from the state the rider is in now.
  bool zone = inZone;
  float opened = zone ? distance_ - 1.0f : 0.0f;
  for (const Gate& g : gates_) {
    bool armed = false;
    for (std::size_t i = 0; i < g.colliderCount; ++i)
      if (const platform::Collider* c = colliders_[g.firstCollider + i].Get();
          c != nullptr && Live(*c))
        armed = true;
    if (!armed || g.distance < distance_) continue;
    if (zone) zones_.push_back({opened, g.distance});
    zone = !zone;
    opened = g.distance;
  }
  if (zone) zones_.push_back({opened, std::numeric_limits<float>::max()});

  pickups_.clear();
  const float reach = traits_.pickupReach - config_.margin;
  for (const RocketSeen& r : rockets_) {
    const Rocket* rocket = r.rocket.Get();
    if (rocket == nullptr || rocket->GetState() != Rocket::State::Uncollected) continue;
    if (r.distance < distance_ || r.distance > ahead) continue;
    const float radial = std::max(1e-3f, glm::length(track_.At(r.distance).radial));
    pickups_.push_back({r.distance, r.shift - reach / radial, r.shift + reach / radial});
  }

  seen_.clear();
  sightings_.clear();
  for (std::size_t i = 0; i < obstacles_.size(); ++i) {
    const Obstacle& o = obstacles_[i];
    if (!o.damageable.IsSet()) continue;
    if (o.distance < distance_ - 2.0f * kObstacleWindow || o.distance > ahead + kObstacleWindow)
      continue;
    Sighting s;
    See(i, s);
    if (s.boxCount > 0) sightings_.push_back(s);
  }
  std::sort(sightings_.begin(), sightings_.end(),
            [](const Sighting& a, const Sighting& b) { return a.nearest < b.nearest; });

  // Obstacles are shot one after the other in the order met, the rockets kept first for those
  // that cannot be ridden round.
  int reserved = 0;
  for (Sighting& s : sightings_) {
    s.unavoidable = Unavoidable(s);
    if (s.unavoidable && s.need > 0) reserved += s.need;
  }
  int budget = stacked;
  float free = distance_, fromShift = shift_;
  shootingAvoidable_ = 0;
  for (Sighting& s : sightings_) {
    if (s.unavoidable && s.need > 0) reserved -= s.need;
    const int spare = s.unavoidable ? budget : budget - reserved;
    if (!(s.unavoidable || shootingAvoidable_ < avoidableShots) || s.need > spare ||
        !Shootable(s, free, fromShift))
      continue;
    s.shoot = true;
    shootingAvoidable_ += s.unavoidable ? 0 : 1;
    budget -= s.need;
    // In line until a little after it is expected to break; the next one is lined up after.
    s.laneEnd = std::min(s.nearest - traits_.front, s.brokenAt + kLaneOverrun);
    free = s.laneEnd;
    fromShift = 0.5f * (s.lane0 + s.lane1);
  }

  blocked_.clear();
  lanes_.clear();
  shooting_ = 0;
  for (const Sighting& s : sightings_) {
    if (s.shoot) {
      lanes_.push_back({s.alignAt, s.laneEnd, s.lane0, s.lane1});
      ++shooting_;
      continue;
    }
    for (std::size_t b = s.firstBox; b < s.firstBox + s.boxCount; ++b)
      blocked_.push_back(seen_[b]);
  }

  request.distance = distance_;
  request.shift = shift_;
  request.end = end_;
  request.zones = &zones_;
  request.blocked = &blocked_;
  request.lanes = &lanes_;
  request.pickups = &pickups_;
}

}  // namespace vantor::app
