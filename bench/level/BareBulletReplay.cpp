/*
 * Rebuilds a recorded ride in a plain Bullet world and times it. A thing's Bullet objects are
 * built when a step first lists it, and kept until the replay ends. Before each simulation step
 * the recorded poses, velocities and sleep flags are written in, newly listed things are added and
 * things no longer listed are removed, so the world holds that step's set. The Bullet objects
 * point into the recording, both for mesh data and for the records the pair filter reads, so the
 * recording must stay alive and unmoved throughout.
 */
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "bench/level/LevelRecording.h"

namespace vantor::bench {

namespace {

btTransform ToBt(const RecordedPose& p) {
  return btTransform(btQuaternion(p.rotation[0], p.rotation[1], p.rotation[2], p.rotation[3]),
                     btVector3(p.position[0], p.position[1], p.position[2]));
}

// Compares bytes, not values, so the smallest change counts as a move, and so does 0.0 against
// -0.0.
bool SamePose(const RecordedPose& a, const RecordedPose& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The Bullet side of one recorded thing, kept at the same index as its record. Bullet holds plain
// pointers to shapes and triangle arrays, so they are owned here. The object is declared after
// them and therefore destroyed before the shapes it uses.
struct Live {
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btTriangleIndexVertexArray>> arrays;
  std::unique_ptr<btCollisionObject> object;
  btRigidBody* body = nullptr;  // object, when it is a body
  bool inWorld = false;
  bool sleeping = false;
  RecordedPose pose;
  // The last step that listed the thing. The sweep after each step's states compares it with the
  // current step to find what has to leave.
  int seenStep = -1;
};

// Makes one Bullet shape and leaves its ownership in live. The returned pointer stays good while
// the vector grows, since the vector moves only the owning pointers.
btCollisionShape* BuildShape(const LevelRecording& r, const RecordedShape& s, Live& live) {
  std::unique_ptr<btCollisionShape> shape;
  switch (s.kind) {
    case RecordedShape::Kind::Box:
      shape = std::make_unique<btBoxShape>(
          btVector3(s.halfExtents[0], s.halfExtents[1], s.halfExtents[2]));
      break;
    case RecordedShape::Kind::Sphere:
      shape = std::make_unique<btSphereShape>(s.radius);
      break;
    case RecordedShape::Kind::Capsule:
      // Bullet has a capsule class for each axis: 0 is X, 2 is Z, the rest fall to Y. The height
      // is the distance between the centres of the two caps, which is how the recorder stores it.
      if (s.axis == 0)
        shape = std::make_unique<btCapsuleShapeX>(s.radius, s.height);
      else if (s.axis == 2)
        shape = std::make_unique<btCapsuleShapeZ>(s.radius, s.height);
      else
        shape = std::make_unique<btCapsuleShape>(s.radius, s.height);
      break;
    case RecordedShape::Kind::Mesh: {
      const RecordedMesh& m = r.meshes[static_cast<std::size_t>(s.mesh)];
      // The array does not copy: it reads the recording's own vectors, hence the casts. Both lists
      // are flat, three numbers to a triangle or a vertex, so 6 indices make 2 triangles.
      auto array = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(m.indices.size() / 3), const_cast<int*>(m.indices.data()),
          static_cast<int>(3 * sizeof(int)), static_cast<int>(m.positions.size() / 3),
          const_cast<btScalar*>(m.positions.data()), static_cast<int>(3 * sizeof(float)));
      auto mesh = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
      // The scale is set on the shape and not on the vertices, because several shapes can read the
      // same recorded mesh at different scales.
      mesh->setLocalScaling(btVector3(s.scale[0], s.scale[1], s.scale[2]));
      live.arrays.push_back(std::move(array));
      shape = std::move(mesh);
      break;
    }
  }
  live.shapes.push_back(std::move(shape));
  return live.shapes.back().get();
}

void Build(const LevelRecording& r, const RecordedThing& t, Live& live) {
  btCollisionShape* shape = nullptr;
  // A lone static or trigger shape is used directly and its local pose is not applied. The
  // recorder makes that pose the identity and puts the collider's centre in the thing's own pose.
  if (t.shapes.size() == 1 && t.kind != RecordedThing::Kind::Dynamic &&
      t.kind != RecordedThing::Kind::Kinematic) {
    shape = BuildShape(r, t.shapes[0], live);
  } else {
    // Bodies get a compound even for one shape, since the shape may sit away from the body's
    // origin. The compound does not own its children, so they go into live as well.
    auto compound = std::make_unique<btCompoundShape>();
    for (const RecordedShape& s : t.shapes)
      compound->addChildShape(ToBt(s.local), BuildShape(r, s, live));
    shape = compound.get();
    live.shapes.push_back(std::move(compound));
  }
  if (t.kind == RecordedThing::Kind::Dynamic || t.kind == RecordedThing::Kind::Kinematic) {
    const bool dynamic = t.kind == RecordedThing::Kind::Dynamic;
    btVector3 inertia(0, 0, 0);
    if (dynamic) shape->calculateLocalInertia(t.mass, inertia);
    // There is no motion state, so the poses come from the replay's own writes. Zero mass, with
    // the inertia left at zero, keeps forces and contacts from moving a kinematic body.
    btRigidBody::btRigidBodyConstructionInfo info(dynamic ? t.mass : 0.0f, nullptr, shape, inertia);
    info.m_friction = t.friction;
    info.m_restitution = t.restitution;
    info.m_linearDamping = t.linearDamping;
    info.m_angularDamping = t.angularDamping;
    auto body = std::make_unique<btRigidBody>(info);
    if (!dynamic) {
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      body->setActivationState(DISABLE_DEACTIVATION);
    }
    body->setSleepingThresholds(0.8f, 1.0f);
    live.body = body.get();
    live.object = std::move(body);
  } else {
    live.object = std::make_unique<btCollisionObject>();
    live.object->setCollisionShape(shape);
    live.object->setFriction(t.friction);
    live.object->setRestitution(t.restitution);
    if (t.kind == RecordedThing::Kind::Trigger) {
      live.object->setCollisionFlags(live.object->getCollisionFlags() |
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                     btCollisionObject::CF_KINEMATIC_OBJECT);
      live.object->setActivationState(DISABLE_DEACTIVATION);
    } else {
      // Static, as Bullet makes a static body: only something awake makes it collide.
      live.object->setCollisionFlags(live.object->getCollisionFlags() |
                                     btCollisionObject::CF_STATIC_OBJECT);
      live.object->setActivationState(ISLAND_SLEEPING);
    }
  }
}

// The game's pair rule (see RecordedThing), over the things' records.
struct ThingFilter final : btOverlapFilterCallback {
  // Once a filter callback is set, Bullet asks it instead of doing its own group and mask test, so
  // that test is repeated here first, and both sides must accept the other.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
        (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0)
      return false;
    const auto* a = static_cast<const RecordedThing*>(
        static_cast<const btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    const auto* b = static_cast<const RecordedThing*>(
        static_cast<const btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    // Parts of one body never meet, such as a trigger riding body 7 and body 7 itself. Owner 0
    // means no body, so it must not count as a match.
    if (a->owner != 0 && a->owner == b->owner) return false;
    // A trigger pair needs a body on at least one side. A solid pair needs one side that the
    // simulation moves, so kinematic against static is dropped.
    if (a->kind == RecordedThing::Kind::Trigger || b->kind == RecordedThing::Kind::Trigger)
      return a->owner != 0 || b->owner != 0;
    return a->dynamic || b->dynamic;
  }
};

}  // namespace

// Returns the wall seconds of the replay. Building shapes and adding or removing things on the way
// is included; the final clearing of the world is not.
double ReplayInBareBullet(const LevelRecording& r) {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  broadphase.m_prediction = 0.5f;  // as the game's world: boxes reach ahead of moving bodies
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
  ThingFilter filter;
  world.getPairCache()->setOverlapFilterCallback(&filter);
  world.setGravity(btVector3(r.gravity[0], r.gravity[1], r.gravity[2]));
  std::vector<Live> live(r.things.size());
  std::vector<int> present;

  const auto started = std::chrono::steady_clock::now();
  for (std::size_t step = 0; step < r.steps.size(); ++step) {
    const int now = static_cast<int>(step);
    for (const RecordedState& s : r.steps[step]) {
      const RecordedThing& t = r.things[static_cast<std::size_t>(s.thing)];
      Live& l = live[static_cast<std::size_t>(s.thing)];
      if (l.object == nullptr) {
        Build(r, t, l);
        // Set before the object enters the world, because adding it can already bring it to the
        // pair filter, which reads the record through this pointer.
        l.object->setUserPointer(const_cast<RecordedThing*>(&t));
      }
      // A thing that is new or comes back after an absence counts as moved, so its pose is written
      // before it is added and its first bounding box is right.
      const bool moved = !l.inWorld || !SamePose(l.pose, s.pose);
      l.pose = s.pose;
      l.seenStep = now;
      if (moved) l.object->setWorldTransform(ToBt(s.pose));
      if (t.kind == RecordedThing::Kind::Dynamic) {
        // The step starts from the recorded state of the last one.
        if (moved || !s.sleeping) {
          // Setting the world transform leaves the interpolation transform as it was, so it is
          // written separately.
          l.body->setInterpolationWorldTransform(ToBt(s.pose));
          l.body->setLinearVelocity(btVector3(s.velocity[0], s.velocity[1], s.velocity[2]));
          l.body->setAngularVelocity(
              btVector3(s.angularVelocity[0], s.angularVelocity[1], s.angularVelocity[2]));
        }
        if (s.sleeping != l.sleeping || !l.inWorld)
          l.body->forceActivationState(s.sleeping ? ISLAND_SLEEPING : ACTIVE_TAG);
        l.sleeping = s.sleeping;
      } else if (t.kind == RecordedThing::Kind::Kinematic ||
                 t.kind == RecordedThing::Kind::Trigger) {
        // What kept still rests; what moved is awake for the step.
        l.object->forceActivationState(moved ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
      } else if (moved && l.inWorld) {
        // A static that moves while in the world gets its box refreshed here. One that is about to
        // be added gets its box from the add.
        world.updateSingleAabb(l.object.get());
      }
      if (!l.inWorld) {
        if (l.body != nullptr) {
          // Adding a body gives it the world's gravity, so a body without gravity has it zeroed
          // after the add, and again each time it comes back.
          world.addRigidBody(l.body, t.group, t.mask);
          if (t.kind == RecordedThing::Kind::Dynamic && !t.gravity)
            l.body->setGravity(btVector3(0, 0, 0));
        } else {
          world.addCollisionObject(l.object.get(), t.group, t.mask);
        }
        l.inWorld = true;
      }
    }
    // What the step no longer holds leaves the world.
    for (Live& l : live)
      if (l.inWorld && l.seenStep != now) {
        if (l.body != nullptr)
          world.removeRigidBody(l.body);
        else
          world.removeCollisionObject(l.object.get());
        // Only the membership ends; the objects stay built, so a thing that returns is simply
        // added again.
        l.inWorld = false;
      }
    // With zero substeps allowed, Bullet takes one step of exactly the given length instead of
    // cutting time into fixed pieces, so one recorded step is one simulated step.
    world.stepSimulation(r.step, 0, r.step);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The objects are destroyed before the world, as live was declared after it, so the world has to
  // let go of them first.
  for (Live& l : live)
    if (l.inWorld) {
      if (l.body != nullptr)
        world.removeRigidBody(l.body);
      else
        world.removeCollisionObject(l.object.get());
    }
  return seconds;
}

}  // namespace vantor::bench
