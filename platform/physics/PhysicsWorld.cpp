#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/physics/PhysicsWorldImpl.h"

namespace platform {

using detail::ToBt;

PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o) {
  world.getPairCache()->setOverlapFilterCallback(&filter);
  world.setForceUpdateAllAabbs(false);
  // Bounding boxes in the pair tree reach ahead of a moving body by half its size, so the rider,
  // its stack and spinning rockets re-enter the tree every few steps rather than every step.
  // Which colliders touch is decided as before; pairs are only made a step or so earlier, which
  // can reorder the solver's contacts, so loose pieces may come to rest slightly elsewhere.
  broadphase.m_prediction = 0.5f;
  world.setGravity(ToBt(gravity));
  overlapObject.setCollisionShape(&overlapShape);
  // Loose pieces come to rest on the track's triangle meshes, where each awake one costs a
  // concave test per step; half a second at rest (Bullet's default is two) puts them to sleep.
  gDeactivationTime = detail::kSecondsToSleep;
  // Room for a busy scene, so steady play does not grow these.
  current.reserve(2048);
  previous.reserve(2048);
  contacts.reserve(4096);
  flipped.reserve(16);
  events.reserve(2048);
  changedBodies.reserve(64);
  reassign.reserve(64);
  touchedBodies.reserve(64);
  walk.reserve(64);
  found.reserve(64);
  GrowColliderPool();
  GrowBodyPool();
  GrowWatchPool();
}

PhysicsWorld::Impl::~Impl() {
  for (auto& b : bodies)
    if (b->rb != nullptr) {
      b->rb->entry_ = nullptr;
      b->rb->world_ = nullptr;
    }
  for (auto& c : colliders)
    if (c->collider != nullptr) {
      c->collider->entry_ = nullptr;
      c->collider->world_ = nullptr;
    }
  for (auto& c : colliders)
    RemoveOwnObject(*c);
  for (auto& b : bodies)
    LeaveWorld(*b);
  std::size_t made = 0;
  for (auto& batch : watchBatches) {
    const std::size_t count = std::max(detail::kFirstColliderBatch, made);  // see GrowWatchPool
    for (std::size_t i = 0; i < count; ++i)
      if (batch[i].transform != nullptr) batch[i].transform->SetPoseListener(nullptr);
    made += count;
  }
}

void PhysicsWorld::Impl::UseSettings(std::shared_ptr<const PhysicsSettings> s) {
  settings = s ? std::move(s) : std::make_shared<PhysicsSettings>();
  matrix = settings->CollisionMatrix();
  logEvents = settings->logPairEvents;
  SetGravity(settings->gravity);
  RefilterAll();
}

void PhysicsWorld::Impl::SetGravity(const glm::vec3& g) {
  gravity = g;
  world.setGravity(ToBt(g));
  for (auto& b : bodies)
    if (b->rb != nullptr && b->body) ApplyGravity(*b);
}

void PhysicsWorld::Impl::ApplyGravity(BodyEntry& b) {
  const bool on = b.applied.useGravity && !b.kinematic;
  b.body->setGravity(on ? ToBt(gravity) : btVector3(0, 0, 0));
}

void PhysicsWorld::Impl::RefilterAll() {
  for (auto& b : bodies)
    if (b->rb != nullptr) RebuildBody(*b);
  for (auto& c : colliders)
    if (c->collider != nullptr && c->owner == nullptr) AddOwnObject(*c);
}

PhysicsWorld::PhysicsWorld(std::shared_ptr<const PhysicsSettings> settings)
    : impl_(std::make_unique<Impl>(*this)) {
  impl_->UseSettings(std::move(settings));
}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::TryGet() {
  Engine* engine = Engine::TryCurrent();
  return engine == nullptr ? nullptr : engine->GetModule<PhysicsWorld>();
}

PhysicsWorld& PhysicsWorld::Get() {
  PhysicsWorld* w = TryGet();
  if (w == nullptr) throw std::logic_error("the engine has no physics world");
  return *w;
}

glm::vec3 PhysicsWorld::gravity() const {
  return impl_->gravity;
}
void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
  impl_->SetGravity(gravity);
}

namespace {
void CheckLayer(int layer) {
  if (layer < 0 || layer > 31) throw std::out_of_range("layer must lie in 0..31");
}
}  // namespace

bool PhysicsWorld::LayersCollide(int layerA, int layerB) const {
  CheckLayer(layerA);
  CheckLayer(layerB);
  return (impl_->Row(layerA) & LayerBit(layerB)) != 0;
}

void PhysicsWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
  CheckLayer(layerA);
  CheckLayer(layerB);
  auto& m = impl_->matrix;
  if (collide) {
    m[static_cast<std::size_t>(layerA)] |= LayerBit(layerB);
    m[static_cast<std::size_t>(layerB)] |= LayerBit(layerA);
  } else {
    m[static_cast<std::size_t>(layerA)] &= ~LayerBit(layerB);
    m[static_cast<std::size_t>(layerB)] &= ~LayerBit(layerA);
  }
  impl_->RefilterAll();
}

LayerMask PhysicsWorld::CollisionMask(int layer) const {
  CheckLayer(layer);
  return impl_->Row(layer);
}

void PhysicsWorld::SetLogPairEvents(bool on) {
  impl_->logEvents = on;
}
bool PhysicsWorld::logPairEvents() const {
  return impl_->logEvents;
}

void PhysicsWorld::FixedStep(float dt) {
  impl_->Step(dt);
}

float PhysicsWorld::StageBottom() const {
  float bottom = std::numeric_limits<float>::infinity();
  const btCollisionObjectArray& objects = impl_->world.getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    const btCollisionObject& o = *objects[i];
    if (!o.isStaticOrKinematicObject() || !detail::IsSolid(o)) continue;
    btVector3 low, high;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), low, high);
    bottom = std::min(bottom, low.y());
  }
  return bottom;
}

std::uint64_t PhysicsWorld::solidChangeCount() {
  impl_->ApplyChangedBodySettings();
  return impl_->solidChanges.count();
}

bool PhysicsWorld::SolidsChangedSince(std::uint64_t since, const glm::vec3& min,
                                      const glm::vec3& max) {
  impl_->ApplyChangedBodySettings();
  return impl_->solidChanges.Touches(since, ToBt(min), ToBt(max));
}

std::size_t PhysicsWorld::bodyCount() const {
  return impl_->liveBodies;
}
void PhysicsWorld::AppendBodies(std::vector<Rigidbody*>& out) const {
  impl_->bodySlots.ForEach([&](std::size_t i) {
    if (Rigidbody* rb = impl_->bodies[i]->rb) out.push_back(rb);
  });
}
std::size_t PhysicsWorld::colliderCount() const {
  return impl_->liveColliders;
}
std::int64_t PhysicsWorld::stepCount() const {
  return impl_->steps;
}
std::int64_t PhysicsWorld::bodyBuildCount() const {
  return impl_->bodyBuilds;
}
std::size_t PhysicsWorld::lastStepSyncCount() const {
  return impl_->lastSyncCount;
}

}  // namespace platform
