// The game's own levels played headless by the autopilot, in this process, on one core:
// - the full level (Level_4) from its start to its result: game seconds simulated per wall
//   second, the autopilot's share of the wall time, and heap allocations per frame, over all
//   frames of the ride and over the frames in which rockets were launched, hit or obstacles
//   exploded;
//   with VANTOR_ALLOCATION_BACKTRACES set, every allocation of a measured frame prints a
//   backtrace to stderr;
// - 200 levels in a row: resident memory after 10 and after 200 levels, and their ratio;
// - the game's simulation of the full level against bare Bullet stepping the same world:
//   the ride is recorded step by step (every collider's shape, filter and pose, every body's
//   state) and replayed in a plain Bullet world (BareBulletReplay.cpp, which links Bullet
//   only); vsBareBullet is the game's wall time for the ride, the autopilot's left out, over
//   the replay's.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <execinfo.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "bench/level/LevelRecording.h"
#include "game/autoplay/Autopilot.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "tests/apps/vantor/GameWorld.h"
#include "tests/support/AllocationCounter.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarvo::Vantor::Gameplay::DamageableEvents;
using tarvo::Vantor::Gameplay::RocketEvents;
using vantor::testing::AllocationCount;
using vantor::testing::GameWorld;

// VANTOR_BENCH_CONTENT plays another content root (to compare content changes in one build).
const std::string kAssets = std::getenv("VANTOR_BENCH_CONTENT") != nullptr
                                ? std::getenv("VANTOR_BENCH_CONTENT")
                                : std::string(VANTOR_SOURCE_DIR) + "/assets";
constexpr int kFullLevel = 3;  // Level_4

// The autopilot, timed.
class TimedAutopilot final : public platform::input::InputSource {
 public:
  // Adds the time of each inner poll to a running total. The polls happen inside the world's
  // frames, so this time is also part of the frame times measured by the rides.
  void Poll(double gameTime, std::vector<platform::input::InputEvent>& out) override {
    const auto start = Clock::now();
    pilot.Poll(gameTime, out);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  bool SupportsTouch() const override { return true; }
  vantor::app::Autopilot pilot;
  // Never reset: a ride reads it at its start and at its end and takes the difference, which
  // leaves out the polls made while waiting for the level.
  double seconds = 0.0;
};

// Called from within an allocation, so it must not make more of them: the text is built on the
// stack and backtrace_symbols_fd, unlike backtrace_symbols, writes without calling malloc. The
// first frame is this function and is skipped.
void PrintBacktrace(std::size_t size) {
  void* frames[24];
  const int depth = backtrace(frames, 24);
  // The longest text fits: 14 characters, up to 20 digits and 8 more make 42, so the length
  // snprintf returns is the length written.
  char line[64];
  const int length = std::snprintf(line, sizeof line, "allocation of %zu bytes:\n", size);
  if (write(STDERR_FILENO, line, static_cast<std::size_t>(length)) < 0) return;
  backtrace_symbols_fd(frames + 1, depth - 1, STDERR_FILENO);
}

// Returns null, meaning no hook, unless the variable is set; an empty value counts as set.
vantor::testing::AllocationHook BacktraceHook() {
  if (std::getenv("VANTOR_ALLOCATION_BACKTRACES") == nullptr) return nullptr;
  void* warm[2];
  backtrace(warm, 2);  // loads the unwinder before the first measured frame
  return &PrintBacktrace;
}

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  // The file counts in pages, and the second number is the resident part. With pages of 4096
  // bytes, 2560 pages give 10240 kB. If the file cannot be read the result is 0.
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The sums of one ride, or of several added up. The autopilot's seconds are contained in the wall
// seconds, and the busy figures in the full ones. A frame is busy when at least one rocket launch,
// rocket hit, explosion or destroyed obstacle was reported during it.
struct Ride {
  double gameSeconds = 0.0, wallSeconds = 0.0, autopilotSeconds = 0.0;
  long frames = 0, busyFrames = 0, framesWithAllocations = 0;
  std::size_t allocations = 0, busyAllocations = 0, mostInAFrame = 0;
  bool completed = false;
};

// Plays the full level once, from the frame after its start to its result.
Ride PlayFullLevel() {
  auto source = std::make_unique<TimedAutopilot>();
  // Taken before the source is moved into the world. Moving the pointer does not move the
  // autopilot, so its timer can still be read during the ride.
  TimedAutopilot& timed = *source;
  GameWorld world(kAssets, std::move(source), 1, kFullLevel);
  bool started = false, ended = false;
  int events = 0;
  tarvo::Commons::Levels::LevelEvents::OnLevelStarted.Subscribe(&world,
                                                                [&](int) { started = true; });
  auto end = [&] { ended = true; };
  tarvo::Commons::Player::PlayerEntity::OnPlayerCompletedLevel.Subscribe(&world, end);
  tarvo::Commons::Player::PlayerEntity::OnPlayerFailedLevel.Subscribe(&world, end);
  RocketEvents::OnRocketLaunched.Subscribe(&world, [&](std::int32_t) { ++events; });
  RocketEvents::OnRocketHit.Subscribe(&world, [&](auto) { ++events; });
  DamageableEvents::OnExplosion.Subscribe(&world, [&](const glm::vec3&) { ++events; });
  DamageableEvents::OnObstacleDestroyed.Subscribe(&world, [&](auto) { ++events; });
  // Loading and the wait for the start are not measured. The wait gives up after 60 game seconds.
  while (!started && world.engine.time().time < 60.0)
    world.Frame();
  Ride ride;
  const double gameStart = world.engine.time().time;
  const double autopilotStart = timed.seconds;
  const vantor::testing::AllocationHook hook = BacktraceHook();
  // The limit of 600 game seconds ends a ride that never reaches a result.
  while (!ended && world.engine.time().time < gameStart + 600.0) {
    const int eventsBefore = events;
    const std::size_t before = AllocationCount();
    const auto wallStart = Clock::now();
    // The hook is in place for the frame alone, so the bench's own work around it prints nothing.
    vantor::testing::SetAllocationHook(hook);
    world.Frame();
    vantor::testing::SetAllocationHook(nullptr);
    ride.wallSeconds += std::chrono::duration<double>(Clock::now() - wallStart).count();
    const std::size_t made = AllocationCount() - before;
    ++ride.frames;
    ride.allocations += made;
    ride.framesWithAllocations += made > 0 ? 1 : 0;
    ride.mostInAFrame = std::max(ride.mostInAFrame, made);
    // The subscriptions above only raise one shared counter, so a change across the frame marks it
    // as busy, however many events there were.
    if (events != eventsBefore) {
      ++ride.busyFrames;
      ride.busyAllocations += made;
    }
  }
  ride.gameSeconds = world.engine.time().time - gameStart;
  ride.autopilotSeconds = timed.seconds - autopilotStart;
  // A ride that ran out of time without a result is not completed, and one unsuccessful result is
  // enough to clear the flag.
  ride.completed = !world.results.empty() || ended;
  for (const auto& r : world.results)
    ride.completed = ride.completed && r.success;
  return ride;
}

// Adds up the rides first and divides at the end, so a longer ride weighs more than a short one.
// The largest count in a frame is a maximum over the rides, not a sum. One ride that is not
// completed marks the whole benchmark as an error.
void BM_FullLevel_Autopilot(benchmark::State& state) {
  Ride total;
  for (auto _ : state) {
    const Ride r = PlayFullLevel();
    total.gameSeconds += r.gameSeconds;
    total.wallSeconds += r.wallSeconds;
    total.autopilotSeconds += r.autopilotSeconds;
    total.frames += r.frames;
    total.busyFrames += r.busyFrames;
    total.framesWithAllocations += r.framesWithAllocations;
    total.allocations += r.allocations;
    total.busyAllocations += r.busyAllocations;
    total.mostInAFrame = std::max(total.mostInAFrame, r.mostInAFrame);
    if (!r.completed) state.SkipWithError("the autopilot did not complete the full level");
  }
  // At least 1, so that no frames at all gives 0 rather than a division by zero.
  const auto frames = static_cast<double>(std::max(1L, total.frames));
  state.counters["game_s_per_wall_s"] = total.gameSeconds / total.wallSeconds;
  state.counters["autopilot_share"] = total.autopilotSeconds / total.wallSeconds;
  state.counters["allocs_per_frame"] = static_cast<double>(total.allocations) / frames;
  state.counters["frames_with_allocs"] = static_cast<double>(total.framesWithAllocations) / frames;
  state.counters["allocs_per_busy_frame"] =
      total.busyFrames > 0
          ? static_cast<double>(total.busyAllocations) / static_cast<double>(total.busyFrames)
          : 0.0;
  // Quiet frames are what the busy ones leave. With 6000 frames and 900 allocations, of which 600
  // fell in 600 busy frames, a busy frame has 1.0 and a quiet one 300 / 5400, about 0.06.
  state.counters["allocs_per_quiet_frame"] =
      total.frames > total.busyFrames
          ? static_cast<double>(total.allocations - total.busyAllocations) /
                static_cast<double>(total.frames - total.busyFrames)
          : 0.0;
  state.counters["most_allocs_in_a_frame"] = static_cast<double>(total.mostInAFrame);
}
BENCHMARK(BM_FullLevel_Autopilot)->Unit(benchmark::kMillisecond)->Iterations(3);

// Records, after every physics step, what the world holds (see LevelRecording.h). Added after
// the physics world, so its step comes after the world's.
class WorldRecorder final : public platform::EngineModule {
 public:
  explicit WorldRecorder(vantor::bench::LevelRecording& out) : out_(out) {}

  // Appends one step to the recording in two passes. The first makes each enabled trigger, and
  // each solid collider without a body, a thing of its own, and gathers the other solids under
  // their body. The second makes one thing of each body with its gathered solids. The states refer
  // to things by index, and the full description of a thing is stored only when its key is new.
  void FixedStep(float dt) override {
    using vantor::bench::RecordedState;
    out_.step = dt;
    platform::PhysicsWorld& physics = platform::PhysicsWorld::Get();
    const glm::vec3 g = physics.gravity();
    std::copy(&g.x, &g.x + 3, out_.gravity);
    colliders_.clear();
    platform::Engine::Current().FindObjectsOfType(colliders_);
    auto& states = out_.steps.emplace_back();
    bodies_.clear();
    for (platform::Collider* c : colliders_) {
      if (!c->isActiveAndEnabled()) continue;
      platform::Rigidbody* rb = c->attachedRigidbody();
      // A body that is switched off counts as none, so its solid colliders are recorded as static.
      if (rb != nullptr && !rb->isActiveAndEnabled()) rb = nullptr;
      if (rb == nullptr || c->isTrigger()) {
        const int riding = rb == nullptr ? 0 : (rb->isKinematic() ? 1 : 2);
        // The role is part of the key, because a description is stored once and not updated. A
        // collider that turns into a trigger, or whose body turns kinematic, becomes a new thing,
        // and the old one drops out of the steps.
        const auto key = std::make_tuple(c->GetInstanceID(), c->isTrigger() ? 1 : 0, riding);
        const int thing = Thing(key, [&](vantor::bench::RecordedThing& t) {
          t.kind = c->isTrigger() ? vantor::bench::RecordedThing::Kind::Trigger
                                  : vantor::bench::RecordedThing::Kind::Static;
          if (rb != nullptr) {
            // A trigger on a body is a separate thing but keeps the body's id, so that the
            // replay's filter can tell it belongs to that body.
            t.owner = rb->GetInstanceID();
            t.dynamic = !rb->isKinematic();
          }
          Filter(physics, *c, t);
          // The local pose is the identity because the state below already holds the collider's
          // full pose, centre included.
          t.shapes.push_back(Shape(*c, glm::mat4(1.0f)));
        });
        states.push_back(RecordedState{thing, Pose(ColliderPose(*c)), {}, {}, false});
      } else {
        bodies_[rb].push_back(c);
      }
    }
    for (auto& [rb, solids] : bodies_) {
      // The 2 or 3 keeps body keys apart from collider keys, which have 0 or 1 there. The number
      // of solids is included because the stored shapes are fixed: body 42 going from three solids
      // to two changes from (42, 2, 3) to (42, 2, 2) and is described anew.
      const auto key = std::make_tuple(rb->GetInstanceID(), rb->isKinematic() ? 3 : 2,
                                       static_cast<int>(solids.size()));
      // A body whose pose is not synced any more is where the world has it.
      const glm::mat4 bodyPose =
          rb->poseSynced()
              ? ObjectPose(rb->transform())
              : glm::translate(glm::mat4(1.0f), rb->position()) * glm::mat4_cast(rb->rotation());
      const int thing = Thing(key, [&](vantor::bench::RecordedThing& t) {
        t.kind = rb->isKinematic() ? vantor::bench::RecordedThing::Kind::Kinematic
                                   : vantor::bench::RecordedThing::Kind::Dynamic;
        t.owner = rb->GetInstanceID();
        t.dynamic = !rb->isKinematic();
        t.mass = rb->mass();
        t.gravity = rb->useGravity();
        t.linearDamping = Damping(rb->drag());
        t.angularDamping = Damping(rb->angularDrag());
        // A thing has one filter and one surface, so the whole body takes the layer, friction and
        // bounciness of its first solid.
        Filter(physics, *solids.front(), t);
        // Brings each collider from world space into the body's frame. With an unrotated body at
        // (10, 0, 0), a collider at (10, 1, 0) gets the local position (0, 1, 0).
        const glm::mat4 inverse = glm::inverse(bodyPose);
        for (platform::Collider* c : solids)
          t.shapes.push_back(Shape(*c, inverse * ColliderPose(*c)));
      });
      RecordedState s{thing, Pose(bodyPose), {}, {}, rb->IsSleeping()};
      // A kinematic body is driven by its recorded poses alone, so its velocities are stored as
      // zero.
      const glm::vec3 v = rb->isKinematic() ? glm::vec3(0.0f) : rb->velocity();
      const glm::vec3 w = rb->isKinematic() ? glm::vec3(0.0f) : rb->angularVelocity();
      std::copy(&v.x, &v.x + 3, s.velocity);
      std::copy(&w.x, &w.x + 3, s.angularVelocity);
      states.push_back(s);
    }
  }

 private:
  using Key = std::tuple<std::int32_t, int, int>;

  // Turns a drag rate into Bullet's damping, the share of velocity lost in one second. Bullet
  // multiplies velocity by (1 - damping) to the power of the step, which makes this exp(-drag *
  // step). Drag 0.5 gives about 0.393, leaving about 0.607 of the speed after a second. Negative
  // drag counts as 0.
  static float Damping(float drag) {
    return std::clamp(1.0f - std::exp(-std::max(drag, 0.0f)), 0.0f, 1.0f);
  }
  // The scale is left out on purpose: the matrix stays a pure rotation and translation, which Pose
  // needs to read a quaternion from it. Scale goes into the shapes' sizes instead.
  static glm::mat4 ObjectPose(const platform::Transform& t) {
    return glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  }
  // The centre is scaled first and then turned with the object: a centre of (0, 1, 0) at scale 2
  // lies 2 units along the object's own up axis.
  static glm::mat4 ColliderPose(const platform::Collider& c) {
    return ObjectPose(c.transform()) *
           glm::translate(glm::mat4(1.0f), c.center() * c.transform().lossyScale());
  }
  static vantor::bench::RecordedPose Pose(const glm::mat4& m) {
    vantor::bench::RecordedPose p;
    // Normalised to take out the rounding of the matrix products. The parts are stored as x, y, z,
    // w, the order the replay hands to Bullet's quaternion.
    const glm::quat q = glm::normalize(glm::quat_cast(m));
    p.position[0] = m[3][0];
    p.position[1] = m[3][1];
    p.position[2] = m[3][2];
    p.rotation[0] = q.x;
    p.rotation[1] = q.y;
    p.rotation[2] = q.z;
    p.rotation[3] = q.w;
    return p;
  }
  static void Filter(const platform::PhysicsWorld& physics, const platform::Collider& c,
                     vantor::bench::RecordedThing& t) {
    const int layer = c.gameObject().layer();
    // The group is the single bit of the collider's own layer, the mask the set of layers it may
    // meet.
    t.group = static_cast<int>(platform::LayerBit(layer));
    t.mask = static_cast<int>(physics.CollisionMask(layer));
    t.friction = c.friction();
    t.restitution = c.bounciness();
  }
  // The collider's shape at its object's scale, as the physics layer builds it.
  vantor::bench::RecordedShape Shape(const platform::Collider& c, const glm::mat4& local) {
    using Kind = vantor::bench::RecordedShape::Kind;
    vantor::bench::RecordedShape shape;
    shape.local = Pose(local);
    // A mirrored object has negative scale; sizes need its magnitude.
    const glm::vec3 s = glm::abs(c.transform().lossyScale());
    const float most = std::max({s.x, s.y, s.z});
    switch (c.shape()) {
      case platform::ColliderShape::Box: {
        shape.kind = Kind::Box;
        // Half the scaled size, with a floor so that a flat box keeps some thickness: size (2, 1,
        // 0) at scale (1, 3, 1) gives (1, 1.5, 0.0001).
        const glm::vec3 half =
            glm::max(glm::abs(static_cast<const platform::BoxCollider&>(c).size()) * s * 0.5f,
                     glm::vec3(1e-4f));
        std::copy(&half.x, &half.x + 3, shape.halfExtents);
        break;
      }
      case platform::ColliderShape::Sphere:
        shape.kind = Kind::Sphere;
        // A sphere cannot be stretched, so the largest scale decides: radius 0.5 at scale (1, 2,
        // 1) becomes 1.
        shape.radius = std::max(
            std::abs(static_cast<const platform::SphereCollider&>(c).radius()) * most, 1e-4f);
        break;
      case platform::ColliderShape::Capsule: {
        const auto& capsule = static_cast<const platform::CapsuleCollider&>(c);
        shape.kind = Kind::Capsule;
        shape.axis = capsule.direction();
        // The radius follows the larger of the two scales across the axis, the height the scale
        // along it. The caps are then taken off: height 2 and radius 0.5 along Y at scale (1, 3,
        // 2) give radius 1 and height 6 - 2 = 4. A capsule shorter than its caps ends at height 0,
        // a sphere.
        float radial = 0.0f;
        for (int i = 0; i < 3; ++i)
          if (i != shape.axis) radial = std::max(radial, s[i]);
        shape.radius = std::max(std::abs(capsule.radius()) * radial, 1e-4f);
        shape.height =
            std::max(std::abs(capsule.height()) * s[shape.axis] - 2 * shape.radius, 0.0f);
        break;
      }
      case platform::ColliderShape::Mesh: {
        shape.kind = Kind::Mesh;
        const auto& mesh = static_cast<const platform::MeshCollider&>(c).mesh();
        // Meshes are told apart by address, so colliders sharing one store its vertices and
        // indices once and keep only its index. Their scale is stored with each shape.
        auto found = meshes_.find(mesh.get());
        if (found == meshes_.end()) {
          vantor::bench::RecordedMesh& m = out_.meshes.emplace_back();
          for (const glm::vec3& p : mesh->positions)
            m.positions.insert(m.positions.end(), {p.x, p.y, p.z});
          for (const std::uint32_t i : mesh->indices)
            m.indices.push_back(static_cast<std::int32_t>(i));
          found = meshes_.emplace(mesh.get(), static_cast<int>(out_.meshes.size()) - 1).first;
        }
        shape.mesh = found->second;
        std::copy(&s.x, &s.x + 3, shape.scale);
        break;
      }
    }
    return shape;
  }
  // Returns the index of the thing with this key, calling make to fill a new record if there is
  // none. Indices are handed out because the vector of things moves its records as it grows. For
  // the same reason make must not add things itself; adding meshes is fine.
  template <class Make>
  int Thing(const Key& key, Make make) {
    auto found = things_.find(key);
    if (found != things_.end()) return found->second;
    make(out_.things.emplace_back());
    const int index = static_cast<int>(out_.things.size()) - 1;
    things_.emplace(key, index);
    return index;
  }

  vantor::bench::LevelRecording& out_;
  // Working lists of a single step, members so that their storage can be used again. The two maps
  // below last for the whole recording, as they tie keys and meshes to indices already stored.
  std::vector<platform::Collider*> colliders_;
  std::map<platform::Rigidbody*, std::vector<platform::Collider*>> bodies_;
  std::map<Key, int> things_;
  std::map<const platform::CollisionMesh*, int> meshes_;
};

// Plays the full level from the frame after its start to its result; with `recording`, the
// world is recorded after every step. Returns the wall seconds of the ride's frames, the
// autopilot's left out.
double RideFullLevel(vantor::bench::LevelRecording* recording) {
  auto source = std::make_unique<TimedAutopilot>();
  TimedAutopilot& timed = *source;
  GameWorld world(kAssets, std::move(source), 1, kFullLevel);
  bool started = false, ended = false;
  tarvo::Commons::Levels::LevelEvents::OnLevelStarted.Subscribe(&world,
                                                                [&](int) { started = true; });
  auto end = [&] { ended = true; };
  tarvo::Commons::Player::PlayerEntity::OnPlayerCompletedLevel.Subscribe(&world, end);
  tarvo::Commons::Player::PlayerEntity::OnPlayerFailedLevel.Subscribe(&world, end);
  while (!started && world.engine.time().time < 60.0)
    world.Frame();
  // Added only once the level has started, so the recording begins with the measured ride and the
  // waiting frames are not in it.
  if (recording != nullptr) world.engine.AddModule<WorldRecorder>(*recording);
  const double gameStart = world.engine.time().time;
  const double autopilotStart = timed.seconds;
  double wall = 0.0;
  while (!ended && world.engine.time().time < gameStart + 600.0) {
    const auto wallStart = Clock::now();
    world.Frame();
    wall += std::chrono::duration<double>(Clock::now() - wallStart).count();
  }
  // The polls ran inside the timed frames, so their share comes off: 1.2 s of frames with 0.3 s of
  // autopilot give 0.9 s.
  return wall - (timed.seconds - autopilotStart);
}

// The recording ride comes before the loop and its time is dropped, since recording slows it. Each
// iteration then pairs a fresh ride without the recorder with one replay, and the ratio is taken
// over the sums. It compares like with like as far as the fresh rides go the way the recorded one
// did.
void BM_FullLevel_VsBareBullet(benchmark::State& state) {
  vantor::bench::LevelRecording recording;
  RideFullLevel(&recording);
  double game = 0.0, bare = 0.0;
  for (auto _ : state) {
    game += RideFullLevel(nullptr);
    bare += vantor::bench::ReplayInBareBullet(recording);
  }
  state.counters["vsBareBullet"] = game / bare;
  state.counters["steps"] = static_cast<double>(recording.steps.size());
  state.counters["things"] = static_cast<double>(recording.things.size());
}
BENCHMARK(BM_FullLevel_VsBareBullet)->Unit(benchmark::kMillisecond)->Iterations(5);

// Resident memory once every level of the cycle has been played (the first 40 results cover
// the twenty levels at least once), and again 200 levels later.
void BM_Levels_Memory(benchmark::State& state) {
  for (auto _ : state) {
    // One world plays both stretches, so what it keeps from level to level shows up in the second
    // reading.
    GameWorld world(kAssets);
    world.Play(40, 1e9);
    const long warm = ResidentKilobytes();
    world.Play(240, 1e9);
    const long later = ResidentKilobytes();
    int completed = 0;
    for (const auto& r : world.results)
      completed += r.success ? 1 : 0;
    state.counters["levels"] = static_cast<double>(world.results.size());
    state.counters["completed"] = completed;
    state.counters["rss_kb_after_40"] = static_cast<double>(warm);
    state.counters["rss_kb_after_240"] = static_cast<double>(later);
    // Growth shows as a value above 1: 52000 kB over 50000 kB is 1.04, within the goal of 1.05.
    state.counters["rss_240_over_40"] = static_cast<double>(later) / static_cast<double>(warm);
  }
}
BENCHMARK(BM_Levels_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Set before anything runs, so that lesser messages do not spend time on the console during the
  // measured frames.
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Printed after the results whichever benchmarks were selected, as a key to the counters' names
  // and goals.
  std::printf(
      "\nratios: game_s_per_wall_s is game time over wall time (goal >= 500), rss_240_over_40 "
      "resident memory after 240 levels over after 40 (goal <= 1.05), vsBareBullet the game's "
      "simulation of the full level over bare Bullet stepping the same world (goal <= 1.5)\n");
  benchmark::Shutdown();
  return 0;
}
