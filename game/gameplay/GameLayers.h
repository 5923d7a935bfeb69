#pragma once

namespace tarvo::Vantor::Gameplay {

// The physics layers gameplay code tests.
struct GameLayers {
  // Obstacle colliders that rockets hit.
  static constexpr int DESTROYABLE = 9;
  // The player's trigger that collects rockets and fires phase changers.
  static constexpr int PLAYER_VICINITY_CHECKER = 12;
  // The player's collider whose contact with an obstacle fails the level.
  static constexpr int PLAYER_OBSTACLE_COLLIDER = 14;
  static constexpr int CONTAINER = 17;
};

}  // namespace tarvo::Vantor::Gameplay
