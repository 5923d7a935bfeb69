#pragma once

#include <array>
#include <string_view>

namespace tarvo::Vantor::Levels {

// What a description can place on a track, and how the scene makes it.
struct LevelKind {
  const char* kind;  // the description's name for it
  const char* templateName;
  const char* objectName;  // numbered per kind in the scene: "Barrel TNT 1", "Barrel TNT 2"
  double lift;             // metres of the pivot above the road surface
  double yaw;              // degrees about the track's up: the tank faces the oncoming rider
};

inline constexpr std::array<LevelKind, 6> kKinds{{
    {"barrel", "Obstacles/BarrelTNT", "Barrel TNT", 0.0, 0.0},
    {"container", "Obstacles/Container", "Container", 0.0, 0.0},
    {"gate", "Obstacles/PhaseGate", "Phase Gate", 0.0, 0.0},
    {"rocket", "Rocket", "Rocket", 0.3, 0.0},
    {"stone", "Obstacles/Stone", "Stone", 0.0, 0.0},
    {"tank", "Obstacles/Tank", "Tank", 0.0, 180.0},
}};

inline constexpr std::string_view kAttackZone = "attackZone";

inline const LevelKind* FindKind(std::string_view kind) {
  for (const auto& k : kKinds)
    if (kind == k.kind) return &k;
  return nullptr;
}

}  // namespace tarvo::Vantor::Levels
