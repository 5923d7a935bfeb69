#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/levels/LevelDescription.h"
#include "platform/render/Mesh.h"

namespace tarvo::Vantor::Levels {

// A level scene made from its description, with the two meshes it references.
struct BuiltLevel {
  std::string scene;                               // the scene's name
  std::string sceneText;                           // the scene file, assets/scenes/<scene>.json
  std::shared_ptr<const platform::Mesh> road;      // assets/meshes/<scene>/Road.glb
  std::shared_ptr<const platform::Mesh> collider;  // assets/meshes/<scene>/Road_Collider.glb
  double length = 0.0;                             // the track's length, metres

  // The three files' paths under a content root, scene first.
  std::vector<std::filesystem::path> Files() const;
};

// Lays the track through the waypoints, sweeps its road and collider, and places the
// description's objects, a finish arch `distanceToEnd` before the end, and its attack zones.
// Throws LevelError naming the description's file and the field (an object outside the track,
// a track too short for a road).
BuiltLevel BuildLevel(const LevelDescription& description);

// Writes the three files under `assets` (creating folders). Throws LevelError.
void WriteBuiltLevel(const BuiltLevel& level, const std::filesystem::path& assets);

}  // namespace tarvo::Vantor::Levels
