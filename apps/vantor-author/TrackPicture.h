#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace vantor::author {

// One thing placed on a level's track, as a top view shows it.
struct PlacedThing {
  std::string kind;  // "rocket", "stone", "barrel", "container", "gate", "tank", "zone", "finish"
  std::string name;
  glm::vec3 position{0.0f};  // world, metres
  float heading = 0.0f;      // degrees from +z towards +x of the thing's forward axis
};

// A track sample: world point and distance from the track's start, metres.
struct TrackSample {
  float distance = 0.0f;
  glm::vec3 point{0.0f};
};

// The things a level scene places, found by the templates its objects instantiate; plain
// objects named "Finish" are the finish marker.
std::vector<PlacedThing> ReadPlacedThings(const nlohmann::ordered_json& scene);

// A top view of the track as SVG: the road drawn lower parts first so a crossing shows which
// road passes over, its attack zones, distance marks every 50 m, the start and the finish, the
// obstacles and rockets, and a legend. `roadHalfWidth` in metres.
std::string TrackPictureSvg(const std::vector<TrackSample>& samples,
                            const std::vector<PlacedThing>& things, const std::string& title,
                            float roadHalfWidth);

}  // namespace vantor::author
