#pragma once

namespace tarvo::Vantor::Gameplay {

// Registers ContextScreenManager, ContextScreenView and AutoSwitchLayout.
void RegisterConsentTypes();

}  // namespace tarvo::Vantor::Gameplay
