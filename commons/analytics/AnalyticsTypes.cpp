/*
 * Enters the distributor in the process-wide type registry under a fixed dotted name, separate
 * from the C++ type name.
 */
#include "commons/analytics/AnalyticsTypes.h"

#include "commons/analytics/GeneralAnalyticsDistributor.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Commons::Analytics {

void RegisterAnalyticsTypes() {
  platform::content::TypeRegistry::Global().Register<GeneralAnalyticsDistributor>(
      "tarvo.Commons.Analytics.GeneralAnalyticsDistributor");
}

}  // namespace tarvo::Commons::Analytics
