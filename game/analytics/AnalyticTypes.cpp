/*
 * Enters Analytics in the global type registry under its full dotted name, which must stay
 * unchanged for lookups.
 */
#include "game/analytics/AnalyticTypes.h"

#include "game/analytics/Analytics.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Vantor::Analytic {

void RegisterAnalyticTypes() {
  platform::content::TypeRegistry::Global().Register<Analytics>("tarvo.Vantor.Analytic.Analytics");
}

}  // namespace tarvo::Vantor::Analytic
