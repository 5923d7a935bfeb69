/*
 * Enters the UI base types in the global content type registry under full dotted names, which
 * Panel::Describe prints for registered types.
 */
#include "commons/ui/UITypes.h"

#include "commons/ui/Panel.h"
#include "commons/ui/UIFactory.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Commons::UI {

void RegisterUITypes() {
  auto& registry = platform::content::TypeRegistry::Global();
  registry.Register<Panel>("tarvo.Commons.UI.Panel");
  registry.Register<UIFactory>("tarvo.Commons.UI.UIFactory");
}

}  // namespace tarvo::Commons::UI
