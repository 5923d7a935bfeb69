#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "commons/analytics/IAnalyticsTracker.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tarvo::Commons::Analytics {

// Takes an event once and hands it to every registered tracker, in registration order.
class GeneralAnalyticsDistributor final : public platform::Component,
                                          public IAnalyticsDistributor,
                                          public IAnalyticsTracker {
 public:
  // The first distributor among the loaded scenes, or nullptr.
  static GeneralAnalyticsDistributor* Get();

  // A tracker already registered is not added again.
  void Register(IAnalyticsTracker& tracker) override;
  void LogEvent(const std::string& eventID, std::uint16_t eventClass = 0) override;
  // Without a parameter array, the plain form of each tracker is called.
  void LogEvent(const std::string& eventID, std::uint16_t eventClass,
                const AnalyticsParameters* parameters) override;

  // Registered trackers, in order; 0 before the first registration.
  std::size_t TrackerCount() const;

  static void Reflect(platform::content::TypeBuilder<GeneralAnalyticsDistributor>& b);

 private:
  struct Entry {
    IAnalyticsTracker* tracker;
    // Set when the tracker is an engine component: a destroyed one is passed over.
    platform::Ref<platform::Component> component;
    bool isComponent;
    bool Live() const;
  };

  // Created at the first registration.
  std::optional<std::vector<Entry>> analyticsTrackers;
};

}  // namespace tarvo::Commons::Analytics
