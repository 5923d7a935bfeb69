#pragma once

#include <cstdint>
#include <string>

#include "commons/analytics/AnalyticsParameter.h"

namespace tarvo::Commons::Analytics {

// The class of events that reach every active provider's special-event forms.
inline constexpr std::uint16_t SPECIAL_EVENT_CLASS = 99;

// Something that takes analytics events. `parameters` may be null (no parameter array); it is
// only read during the call.
class IAnalyticsTracker {
 public:
  virtual ~IAnalyticsTracker() = default;
  virtual void LogEvent(const std::string& eventID, std::uint16_t eventClass = 0) = 0;
  virtual void LogEvent(const std::string& eventID, std::uint16_t eventClass,
                        const AnalyticsParameters* parameters) = 0;
};

// Fans events out to the trackers registered with it.
class IAnalyticsDistributor {
 public:
  virtual ~IAnalyticsDistributor() = default;
  // The tracker must outlive its registration (providers live on the distributor's object).
  virtual void Register(IAnalyticsTracker& tracker) = 0;
};

}  // namespace tarvo::Commons::Analytics
