#pragma once

#include <cstdint>
#include <vector>

// What the physics world of a level held at every fixed step, in plain numbers, so a replay can
// build and step the same world in Bullet alone (BareBulletReplay links nothing of the game).
namespace vantor::bench {

struct RecordedPose {
  float position[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};  // x, y, z, w
};

struct RecordedShape {
  enum class Kind { Box, Sphere, Capsule, Mesh } kind = Kind::Box;
  float halfExtents[3] = {0, 0, 0};  // box, scaled
  float radius = 0;                  // sphere, capsule, scaled
  float height = 0;                  // capsule: between the cap centres, scaled
  int axis = 1;                      // capsule
  int mesh = -1;                     // index into LevelRecording::meshes
  float scale[3] = {1, 1, 1};        // mesh
  RecordedPose local;                // in the owning body's frame (compound parts)
};

struct RecordedMesh {
  std::vector<float> positions;  // x, y, z per vertex
  std::vector<std::int32_t> indices;
};

// One Bullet object: a body (its solid shapes, a compound when more than one) or a collider of
// its own (static, or a trigger).
struct RecordedThing {
  enum class Kind { Static, Trigger, Kinematic, Dynamic } kind = Kind::Static;
  // Pairs are made as the game's physics layer makes them: by layer, never between two
  // things of one body, a trigger only with something of a body, two solids only when one
  // of them is dynamic.
  std::int32_t owner = 0;  // the body's instance id, 0 for none
  bool dynamic = false;    // a solid of a dynamic body, or a trigger riding one
  int group = 0;
  int mask = 0;
  float mass = 0;
  float friction = 0.6f;
  float restitution = 0;
  float linearDamping = 0;
  float angularDamping = 0;
  bool gravity = true;
  std::vector<RecordedShape> shapes;
};

struct RecordedState {
  int thing = 0;
  RecordedPose pose;
  float velocity[3] = {0, 0, 0};
  float angularVelocity[3] = {0, 0, 0};
  bool sleeping = false;
};

// The things present after each step, with their poses and speeds then.
struct LevelRecording {
  float step = 0.02f;
  float gravity[3] = {0, -9.81f, 0};
  std::vector<RecordedMesh> meshes;
  std::vector<RecordedThing> things;
  std::vector<std::vector<RecordedState>> steps;
};

// Builds the recorded world in a plain Bullet world and steps it through the recording: each
// step, things appear and leave as recorded, what moves when told (kinematic bodies, triggers,
// static colliders) takes its recorded pose when it changed, and dynamic bodies start the step
// from their recorded state. Returns the wall seconds of the replay.
double ReplayInBareBullet(const LevelRecording& recording);

}  // namespace vantor::bench
