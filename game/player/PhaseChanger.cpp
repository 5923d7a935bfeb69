/*
 * Handles one trigger contact: filters it by layer, switches the trigger off, then tells the
 * current player entity.
 */
#include "game/player/PhaseChanger.h"

#include "commons/init/Errors.h"
#include "commons/player/PlayerEntity.h"
#include "game/gameplay/GameLayers.h"
#include "game/player/VantorPlayerEntity.h"
#include "platform/content/TypeBuilder.h"

namespace tarvo::Vantor::Gameplay {

void PhaseChanger::Reflect(platform::content::TypeBuilder<PhaseChanger>& b) {
  b.Field("myTrigger", &PhaseChanger::myTrigger);
}

void PhaseChanger::OnTriggerEnter(platform::Collider& other) {
  if (other.gameObject().layer() != GameLayers::PLAYER_VICINITY_CHECKER) return;
  if (platform::Collider* trigger = myTrigger.Get()) trigger->SetEnabled(false);
  // The cast also yields null for a null pointer, so having no current player throws the same
  // error as having one of another type. An assigned trigger is already off by then.
  auto* player = dynamic_cast<VantorPlayerEntity*>(Commons::Player::PlayerEntity::Current());
  if (player == nullptr)
    throw Commons::InvalidCastError("the current player entity is not a VantorPlayerEntity");
  player->EnteredPhaseChanger();
}

}  // namespace tarvo::Vantor::Gameplay
