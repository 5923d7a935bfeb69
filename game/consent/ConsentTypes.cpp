/*
 * Enters the consent step's manager, screen and layout switch in the global type registry. Each
 * string name is independent of the C++ class name, so renaming a class does not change the name
 * it is registered under.
 */
#include "game/consent/ConsentTypes.h"

#include "game/consent/AutoSwitchLayout.h"
#include "game/consent/ContextScreenManager.h"
#include "game/consent/ContextScreenView.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Vantor::Gameplay {

void RegisterConsentTypes() {
  auto& registry = platform::content::TypeRegistry::Global();
  registry.Register<ContextScreenManager>("tarvo.Vantor.Gameplay.ContextScreenManager");
  registry.Register<ContextScreenView>("tarvo.Vantor.Gameplay.ContextScreenView");
  registry.Register<AutoSwitchLayout>("tarvo.Vantor.Gameplay.AutoSwitchLayout");
}

}  // namespace tarvo::Vantor::Gameplay
