/*
 * Keeps an ordered list of trackers and passes a logged event to those still alive. Register
 * creates the list on first use and stores a reference for trackers that are engine components,
 * through which Live later tells whether the component still exists. Both LogEvent forms check
 * Live right before the call. Entries are not removed, so TrackerCount includes destroyed
 * components.
 */
#include "commons/analytics/GeneralAnalyticsDistributor.h"

#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"

namespace tarvo::Commons::Analytics {

void GeneralAnalyticsDistributor::Reflect(
    platform::content::TypeBuilder<GeneralAnalyticsDistributor>& /*b*/) {}

GeneralAnalyticsDistributor* GeneralAnalyticsDistributor::Get() {
  return platform::Engine::Current().FindObjectOfType<GeneralAnalyticsDistributor>();
}

bool GeneralAnalyticsDistributor::Entry::Live() const {
  // A tracker that is not a component always counts as live, so its owner must keep it in
  // existence.
  return !isComponent || component.Get() != nullptr;
}

void GeneralAnalyticsDistributor::Register(IAnalyticsTracker& tracker) {
  if (!analyticsTrackers) analyticsTrackers.emplace();
  for (const Entry& e : *analyticsTrackers)
    if (e.tracker == &tracker) return;
  // Null for a tracker that is not a component. The separate flag is needed because an empty
  // reference alone could also mean a destroyed component.
  auto* component = dynamic_cast<platform::Component*>(&tracker);
  analyticsTrackers->push_back(
      Entry{&tracker, platform::Ref<platform::Component>(component), component != nullptr});
}

void GeneralAnalyticsDistributor::LogEvent(const std::string& eventID, std::uint16_t eventClass) {
  if (!analyticsTrackers) return;
  // Indexes, so a tracker that registers another one during the call does not invalidate the walk.
  for (std::size_t i = 0; i < analyticsTrackers->size(); ++i) {
    // Copied because a registration during the call can reallocate the vector. The size is read
    // again on each round, so a tracker added that way still gets this event.
    const Entry e = (*analyticsTrackers)[i];
    if (e.Live()) e.tracker->LogEvent(eventID, eventClass);
  }
}

void GeneralAnalyticsDistributor::LogEvent(const std::string& eventID, std::uint16_t eventClass,
                                           const AnalyticsParameters* parameters) {
  if (parameters == nullptr) {
    LogEvent(eventID, eventClass);
    return;
  }
  if (!analyticsTrackers) return;
  for (std::size_t i = 0; i < analyticsTrackers->size(); ++i) {
    const Entry e = (*analyticsTrackers)[i];
    if (e.Live()) e.tracker->LogEvent(eventID, eventClass, parameters);
  }
}

std::size_t GeneralAnalyticsDistributor::TrackerCount() const {
  return analyticsTrackers ? analyticsTrackers->size() : 0;
}

}  // namespace tarvo::Commons::Analytics
