/*
 * Makes the player's classes, their settings records and the rocket state enum known to the
 * content registry under fixed string names.
 */
#include "game/player/PlayerTypes.h"

#include "game/player/ObstacleDetector.h"
#include "game/player/PhaseChanger.h"
#include "game/player/PlayerMovementHandler.h"
#include "game/player/PlayerRocketStackController.h"
#include "game/player/Rocket.h"
#include "game/player/VantorPlayerEntity.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Vantor::Gameplay {

void RegisterPlayerTypes() {
  auto& registry = platform::content::TypeRegistry::Global();
  // Runs first because VantorPlayerEntity::Reflect names the Commons PlayerEntity as its base.
  Commons::Player::RegisterPlayerTypes();
  // The numbers repeat the enumerators of Rocket::State, so Flying is 2 in both places. A new or
  // renumbered state has to be changed here as well.
  registry.RegisterEnum<Rocket::State>(
      "tarvo.Vantor.Gameplay.Rocket.State",
      {{"Uncollected", 0}, {"Collected", 1}, {"Flying", 2}, {"Killed", 3}});
  // Settings records go ahead of the components that hold them as fields, such as Rocket and
  // VantorPlayerEntity.
  registry.Register<PlayerMovementHandler::Settings>(
      "tarvo.Vantor.Gameplay.PlayerMovementHandler.Settings");
  registry.Register<ObstacleDetector::Settings>("tarvo.Vantor.Gameplay.ObstacleDetector.Settings");
  registry.Register<PlayerRocketStackController::Settings>(
      "tarvo.Vantor.Gameplay.PlayerRocketStackController.Settings");
  registry.Register<Rocket::Settings>("tarvo.Vantor.Gameplay.Rocket.Settings");
  registry.Register<VantorPlayerEntity::Settings>(
      "tarvo.Vantor.Gameplay.VantorPlayerEntity.Settings");
  registry.Register<Rocket>("tarvo.Vantor.Gameplay.Rocket");
  registry.Register<PhaseChanger>("tarvo.Vantor.Gameplay.PhaseChanger");
  registry.Register<VantorPlayerEntity>("tarvo.Vantor.Gameplay.VantorPlayerEntity");
}

}  // namespace tarvo::Vantor::Gameplay
