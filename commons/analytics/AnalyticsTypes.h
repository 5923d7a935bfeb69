#pragma once

namespace tarvo::Commons::Analytics {

// Registers GeneralAnalyticsDistributor (providers register their own concrete types).
void RegisterAnalyticsTypes();

}  // namespace tarvo::Commons::Analytics
