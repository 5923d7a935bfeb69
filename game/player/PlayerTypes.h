#pragma once

namespace tarvo::Vantor::Gameplay {

// Registers the player's content types: VantorPlayerEntity (after its Commons base) with its
// nested settings records, Rocket and PhaseChanger. Safe to call more than once.
void RegisterPlayerTypes();

}  // namespace tarvo::Vantor::Gameplay
