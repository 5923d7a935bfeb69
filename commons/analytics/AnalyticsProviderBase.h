#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "commons/analytics/IAnalyticsTracker.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace tarvo::Commons::Analytics {

// Base of an analytics provider: a tracker that takes the events of its own class (when it tracks
// custom events) and the special class 99, and turns parameters into the map its service wants.
// On creation it registers with the distributor on its own scene object.
class AnalyticsProviderBase : public platform::Component, public IAnalyticsTracker {
 public:
  void LogEvent(const std::string& eventID, std::uint16_t eventClass = 0) override;
  void LogEvent(const std::string& eventID, std::uint16_t eventClass,
                const AnalyticsParameters* parameters) override;

  // The object map of ToObjectDict as T when T is a map of text to value, else nullopt.
  template <class T>
  std::optional<T> ConvertParameters(const AnalyticsParameters* parameters) const;
  // Id to the value's plain text (the number's own text, not the two-decimal form). Missing
  // parameters and parameters without a value are left out; a repeated id throws
  // DuplicateKeyError.
  virtual StringDict ToStringDict(const AnalyticsParameters* parameters) const;
  // Id to value, with the same rules as ToStringDict.
  virtual ObjectDict ToObjectDict(const AnalyticsParameters* parameters) const;
  virtual void LogSpecialEvent(const std::string& eventID);
  virtual void LogSpecialEvent(const std::string& eventID, const AnalyticsParameters* parameters);

  bool IsActive() const { return isActive; }
  bool IsTrackingCustomAnalyticsEvents() const { return isTrackingCustomAnalyticsEvents; }
  std::uint16_t EventClass() const { return eventClass; }

  static void Reflect(platform::content::TypeBuilder<AnalyticsProviderBase>& b);

  bool isActive = false;
  bool isTrackingCustomAnalyticsEvents = false;
  std::uint16_t eventClass = 0;

 protected:
  AnalyticsProviderBase() = default;

  virtual void LogEventInternal(const std::string& eventID) = 0;
  virtual void LogEventInternal(const std::string& eventID,
                                const AnalyticsParameters* parameters) = 0;
  virtual void InitializeOnAwake() = 0;

  void Awake() override;
  void RegisterToDistributor();
};

template <class T>
std::optional<T> AnalyticsProviderBase::ConvertParameters(
    const AnalyticsParameters* parameters) const {
  if constexpr (std::is_same_v<T, ObjectDict>) {
    return ToObjectDict(parameters);
  } else if constexpr (std::is_same_v<T, std::map<std::string, AnalyticsValue>> ||
                       std::is_same_v<T, std::unordered_map<std::string, AnalyticsValue>>) {
    T out;
    for (const auto& [key, value] : ToObjectDict(parameters))
      out.emplace(key, value);
    return out;
  } else {
    return std::nullopt;
  }
}

}  // namespace tarvo::Commons::Analytics
