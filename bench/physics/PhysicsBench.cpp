// The physics layer against bare Bullet on the same scene, measured in the same run: a world
// of 500 bodies (boxes, spheres, capsules) over a triangle-mesh floor, stepped for 10 s of game
// time; 1,000 capsule casts a frame; heap allocations per settled step.
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

#include "tests/support/AllocationCounter.h"

namespace {

// Turns one fixed scene description into two simulations, so that a difference in cost comes from
// the layer and not from the input. Specs, FloorMesh and Casts depend on constants alone and give
// both sides the same bodies, floor and casts. LayerScene and BareScene build their worlds from
// these and offer the same Step and CastAll, which the benchmarks run in turn while Seconds times
// each side apart. The figures to compare are the published counters, since the table's own time
// covers both sides together. The allocation benchmark uses the layer alone and lets it settle
// before counting.
constexpr int kBodies = 500;
constexpr int kSteps = 500;  // 10 s at 0.02 s
constexpr float kDt = 0.02f;
constexpr int kCasts = 1000;

struct BodySpec {
  int kind;  // 0 box, 1 sphere, 2 capsule
  glm::vec3 position;
};

// Five storeys of 10 by 10 bodies. Body 237 has x 7, z 3 and y 2, so it is a box at (3.2, 4.6,
// -3.2). The body directly above is 100 further on, and 100 % 3 is 1, so vertical neighbours
// always differ in kind. Two capsules 2 m tall would overlap at the 1.8 m storey height.
std::vector<BodySpec> Specs() {
  std::vector<BodySpec> specs;
  for (int i = 0; i < kBodies; ++i) {
    const int x = i % 10, z = (i / 10) % 10, y = i / 100;
    specs.push_back({i % 3, glm::vec3(x * 1.6f - 8.0f, 1.0f + y * 1.8f, z * 1.6f - 8.0f)});
  }
  return specs;
}

// A 20 × 20 quad grid, 60 m across, with a gentle bowl so bodies keep rolling a while.
void FloorMesh(std::vector<glm::vec3>& positions, std::vector<std::uint32_t>& indices) {
  // Appends 441 vertices and 800 triangles. The indices count from 0, so both vectors must come in
  // empty. The rim corners lie at 0.002 * (900 + 900) = 3.6 m.
  constexpr int n = 20;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float x = -30.0f + 3.0f * static_cast<float>(i);
      const float z = -30.0f + 3.0f * static_cast<float>(j);
      positions.emplace_back(x, 0.002f * (x * x + z * z), z);
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Relies on the vertices being stored row by row, n + 1 to a row. For j = 1 and i = 2 the
      // corners are 23, 24, 44 and 45, giving triangles (23, 44, 24) and (24, 44, 45). Both wind
      // so that their normals point up.
      const std::uint32_t a = static_cast<std::uint32_t>(j * (n + 1) + i), b = a + 1;
      const std::uint32_t c = a + (n + 1), d = c + 1;
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
}

// A capsule given by the centres of its two end spheres, and its sweep direction. dir must have
// unit length, because the bare side multiplies it by 30 to get the end point.
struct Cast {
  glm::vec3 p1, p2, dir;
};

std::vector<Cast> Casts() {
  std::vector<Cast> casts;
  // The fixed seed makes every call return the same casts. The multiplication below wraps modulo
  // 2^32, which is well defined for unsigned values.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly, so the result stays in [0, 1) and cannot round up to 1.
    return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
  };
  for (int i = 0; i < kCasts; ++i) {
    // Starts at z = -15, outside the block of bodies, which begins at z = -8. The 30 m sweep then
    // crosses the whole block.
    const glm::vec3 c(next() * 20 - 10, 0.8f + next() * 3, -15.0f);
    casts.push_back({c - glm::vec3(0, 0.5f, 0), c + glm::vec3(0, 0.5f, 0), glm::vec3(0, 0, 1)});
  }
  return casts;
}

// ---- the layer -------------------------------------------------------------------------------

struct LayerScene {
  platform::Engine engine;
  // Declared after engine because its initializer uses engine.
  platform::PhysicsWorld& world = engine.AddModule<platform::PhysicsWorld>();

  LayerScene() {
    auto& scene = engine.sceneManager().CreateScene("Bench");
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
    FloorMesh(positions, indices);
    engine.CreateGameObject("Floor", &scene)
        .AddComponent<platform::MeshCollider>()
        .SetMesh(std::move(positions), std::move(indices));
    for (const BodySpec& s : Specs()) {
      auto& go = engine.CreateGameObject("Body", &scene);
      go.transform().SetPosition(s.position);
      // CastAll filters on this layer. The floor is not put on it.
      go.SetLayer(9);
      // The capsule keeps its collider's default size while BareScene spells its own out, so the
      // comparison is like for like only while the two agree.
      if (s.kind == 0)
        go.AddComponent<platform::BoxCollider>().SetSize({1, 1, 1});
      else if (s.kind == 1)
        go.AddComponent<platform::SphereCollider>().SetRadius(0.5f);
      else
        go.AddComponent<platform::CapsuleCollider>();
      go.AddComponent<platform::Rigidbody>();
    }
  }
  void Step() { world.FixedStep(kDt); }
  int CastAll(const std::vector<Cast>& casts) {
    int hits = 0;
    platform::RaycastHit hit;
    for (const Cast& c : casts)
      hits +=
          world.CapsuleCast(c.p1, c.p2, 0.25f, c.dir, hit, 30.0f, platform::LayerBit(9)) ? 1 : 0;
    return hits;
  }
};

// ---- bare Bullet -----------------------------------------------------------------------------

struct BareScene {
  // Bullet's world keeps pointers to these parts, so they are declared before it and destroyed
  // after it.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  // Bullet's mesh interface points into these two vectors without copying, so they must outlive it
  // and must not grow once it is built.
  std::vector<glm::vec3> positions;
  std::vector<std::uint32_t> indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btDefaultMotionState>> states;

  BareScene() {
    world.setGravity(btVector3(0, -9.81f, 0));
    FloorMesh(positions, indices);
    mesh = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(indices.size() / 3), reinterpret_cast<int*>(indices.data()),
        static_cast<int>(3 * sizeof(std::uint32_t)), static_cast<int>(positions.size()),
        &positions[0].x, static_cast<int>(sizeof(glm::vec3)));
    shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true));
    // Zero mass makes the floor static. Its group is bit 0, so casts that ask for bit 9 pass it
    // by.
    Add(shapes.back().get(), 0.0f, glm::vec3(0), 1, -1);
    // btBoxShape takes half extents, so this is a 1 m cube. The capsule's height below covers only
    // the straight part, making it 1.0 + 2 * 0.5 = 2 m tall.
    btCollisionShape* box = Shape(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    btCollisionShape* sphere = Shape(std::make_unique<btSphereShape>(0.5f));
    btCollisionShape* capsule = Shape(std::make_unique<btCapsuleShape>(0.5f, 1.0f));
    for (const BodySpec& s : Specs())
      Add(s.kind == 0 ? box : s.kind == 1 ? sphere : capsule, 1.0f, s.position, 1 << 9, -1);
  }
  // Takes ownership and returns a pointer that stays valid when the vector grows, since only the
  // owning pointers move.
  btCollisionShape* Shape(std::unique_ptr<btCollisionShape> s) {
    shapes.push_back(std::move(s));
    return shapes.back().get();
  }
  // Bodies of mass 0 keep zero inertia, as Bullet expects of static ones. Bullet scales angular
  // velocity by (1 - damping)^dt, so the damping set here, about 0.0488, leaves a factor of
  // exp(-0.05) after one second.
  void Add(btCollisionShape* shape, float mass, const glm::vec3& p, int group, int mask) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    states.push_back(std::make_unique<btDefaultMotionState>(
        btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z))));
    bodies.push_back(std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(mass, states.back().get(), shape, inertia)));
    bodies.back()->setFriction(0.6f);
    // The layer's defaults: no linear drag, angular drag 0.05 per second.
    bodies.back()->setDamping(0.0f, 1.0f - std::exp(-0.05f));
    world.addRigidBody(bodies.back().get(), group, mask);
  }
  // Bodies are declared after world and so die first. They must leave it here, or its destructor
  // would reach freed bodies.
  ~BareScene() {
    for (auto& b : bodies)
      world.removeRigidBody(b.get());
  }
  void Step() {
    // With zero substeps Bullet advances by exactly the time given, without accumulating or
    // interpolating, so one call is one step as on the layer's side.
    world.stepSimulation(kDt, 0, kDt);
    // What a game does with bare Bullet too: read every awake body's pose.
    btTransform t;
    for (auto& b : bodies)
      if (b->isActive()) {
        b->getMotionState()->getWorldTransform(t);
        benchmark::DoNotOptimize(t);
      }
  }
  int CastAll(const std::vector<Cast>& casts) {
    int hits = 0;
    // The straight part is 1 m because p1 and p2 lie 1 m apart. Bullet's capsule stands along y
    // around its centre, so the midpoint and no rotation are enough.
    btCapsuleShape capsule(0.25f, 1.0f);
    for (const Cast& c : casts) {
      const glm::vec3 centre = (c.p1 + c.p2) * 0.5f;
      const btVector3 from(centre.x, centre.y, centre.z);
      const btVector3 to = from + btVector3(c.dir.x, c.dir.y, c.dir.z) * 30.0f;
      btCollisionWorld::ClosestConvexResultCallback cb(from, to);
      // Bullet tests the filter both ways. All group bits are set so that each body's mask accepts
      // the cast, and the mask below then picks the bodies.
      cb.m_collisionFilterGroup = -1;
      cb.m_collisionFilterMask = 1 << 9;
      world.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), from),
                            btTransform(btQuaternion::getIdentity(), to), cb, 0.0f);
      hits += cb.hasHit() ? 1 : 0;
    }
    return hits;
  }
};

template <class Fn>
double Seconds(Fn&& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration steps both worlds through 10 s of game time from a fresh scene.
void BM_Step500Bodies(benchmark::State& state) {
  double layer = 0.0, bare = 0.0;
  for (auto _ : state) {
    // Building and tearing down the worlds stays out of the table's time. The counters exclude it
    // anyway, since Seconds wraps only the stepping.
    state.PauseTiming();
    auto a = std::make_unique<LayerScene>();
    auto b = std::make_unique<BareScene>();
    state.ResumeTiming();
    layer += Seconds([&] {
      for (int i = 0; i < kSteps; ++i)
        a->Step();
    });
    bare += Seconds([&] {
      for (int i = 0; i < kSteps; ++i)
        b->Step();
    });
    state.PauseTiming();
    a.reset();
    b.reset();
    state.ResumeTiming();
  }
  // Three iterations give 1,500 steps for each world, so 0.9 s in total would read as 600 us per
  // step.
  const double steps = static_cast<double>(state.iterations()) * kSteps;
  state.counters["layer_us_per_step"] = layer / steps * 1e6;
  state.counters["bullet_us_per_step"] = bare / steps * 1e6;
  state.counters["layer_cost_ratio"] = layer / bare;
}
BENCHMARK(BM_Step500Bodies)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_1000CapsuleCasts(benchmark::State& state) {
  LayerScene a;
  BareScene b;
  // Two seconds of game time let the bodies fall and spread before the casts. Neither world is
  // stepped again, so every iteration repeats the same queries.
  for (int i = 0; i < 100; ++i) {
    a.Step();
    b.Step();
  }
  const auto casts = Casts();
  double layer = 0.0, bare = 0.0;
  int hitsA = 0, hitsB = 0;
  for (auto _ : state) {
    layer += Seconds([&] { hitsA = a.CastAll(casts); });
    bare += Seconds([&] { hitsB = b.CastAll(casts); });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["layer_us_per_frame"] = layer / n * 1e6;
  state.counters["bullet_us_per_frame"] = bare / n * 1e6;
  state.counters["layer_cost_ratio"] = layer / bare;
  // Hit counts of the last iteration, published so that a reader can see whether both sides found
  // about as much.
  state.counters["hits_layer"] = hitsA;
  state.counters["hits_bullet"] = hitsB;
}
BENCHMARK(BM_1000CapsuleCasts)->Unit(benchmark::kMillisecond);

void BM_AllocationsPerSettledStep(benchmark::State& state) {
  LayerScene a;
  for (int i = 0; i < kSteps; ++i)
    a.Step();  // settle
  const auto casts = Casts();
  // One batch before counting, so that memory taken on first use is not charged to the settled
  // steps.
  a.CastAll(casts);
  long allocations = 0;
  long steps = 0;
  for (auto _ : state) {
    const auto before = vantor::testing::AllocationCount();
    for (int i = 0; i < 50; ++i)
      a.Step();
    // A batch of casts is counted along with the 50 steps and spread over them. One allocation per
    // cast would add 1000 / 50 = 20 to the figure.
    a.CastAll(casts);
    allocations += static_cast<long>(vantor::testing::AllocationCount() - before);
    steps += 50;
  }
  state.counters["allocations_per_step"] =
      static_cast<double>(allocations) / static_cast<double>(steps);
}
BENCHMARK(BM_AllocationsPerSettledStep)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
