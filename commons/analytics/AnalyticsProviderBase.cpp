/*
 * Filters analytics events for one provider and turns their parameters into maps keyed by id. On
 * waking, the component registers with the distributor on its own scene object; after that the
 * flags and the event class decide whether a LogEvent call goes to the derived class's
 * LogEventInternal, to LogSpecialEvent or nowhere. Both map conversions share one loop and differ
 * only in how they convert a value.
 */
#include "commons/analytics/AnalyticsProviderBase.h"

#include <charconv>

#include "platform/content/TypeBuilder.h"
#include "platform/core/FloatText.h"
#include "platform/core/GameObject.h"

namespace tarvo::Commons::Analytics {
namespace {

// The shortest text that reads back as the same float.
std::string PlainFloat(float value) {
  char buffer[32];
  return std::string(buffer, platform::ShortestText(buffer, buffer + sizeof buffer, value));
}

template <class V, class Convert>
AnalyticsDict<V> ToDict(const AnalyticsParameters* parameters, Convert convert) {
  // Null parameters give an empty map. Missing and valueless entries are skipped before Add sees
  // their id, so only entries with a value can collide and throw.
  AnalyticsDict<V> dict;
  if (parameters == nullptr) return dict;
  for (const auto& parameter : *parameters) {
    if (!parameter || !parameter->HasValue()) continue;
    AnalyticsValueType type{};
    dict.Add(parameter->Id(), convert(parameter->Get(type)));
  }
  return dict;
}

}  // namespace

void AnalyticsProviderBase::Reflect(platform::content::TypeBuilder<AnalyticsProviderBase>& b) {
  b.Field("isActive", &AnalyticsProviderBase::isActive);
  b.Field("isTrackingCustomAnalyticsEvents",
          &AnalyticsProviderBase::isTrackingCustomAnalyticsEvents);
  b.Field("eventClass", &AnalyticsProviderBase::eventClass);
}

void AnalyticsProviderBase::Awake() {
  RegisterToDistributor();
  if (isActive) InitializeOnAwake();
}

void AnalyticsProviderBase::RegisterToDistributor() {
  // Both flags are read at this moment; setting them later does not by itself register the
  // provider.
  if (!isTrackingCustomAnalyticsEvents || !isActive) return;
  if (auto* distributor = gameObject().GetComponent<IAnalyticsDistributor>())
    distributor->Register(*this);
}

void AnalyticsProviderBase::LogEvent(const std::string& eventID, std::uint16_t eventClass_) {
  // The provider's own class is tested first: with eventClass 99, an event of class 99 goes to
  // LogEventInternal and needs both flags, while with eventClass 0 it goes to LogSpecialEvent and
  // needs isActive alone.
  if (eventClass_ == eventClass) {
    if (isTrackingCustomAnalyticsEvents && isActive) LogEventInternal(eventID);
  } else if (eventClass_ == SPECIAL_EVENT_CLASS && isActive) {
    LogSpecialEvent(eventID);
  }
}

void AnalyticsProviderBase::LogEvent(const std::string& eventID, std::uint16_t eventClass_,
                                     const AnalyticsParameters* parameters) {
  if (eventClass_ == eventClass) {
    if (isTrackingCustomAnalyticsEvents && isActive) LogEventInternal(eventID, parameters);
  } else if (eventClass_ == SPECIAL_EVENT_CLASS && isActive) {
    LogSpecialEvent(eventID, parameters);
  }
}

StringDict AnalyticsProviderBase::ToStringDict(const AnalyticsParameters* parameters) const {
  return ToDict<std::string>(parameters, [](const AnalyticsValue& value) -> std::string {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (const auto* i = std::get_if<std::int32_t>(&value)) return std::to_string(*i);
    // ToDict skips parameters without a value, so what is left here is a float; an empty variant
    // would make std::get throw.
    return PlainFloat(std::get<float>(value));
  });
}

ObjectDict AnalyticsProviderBase::ToObjectDict(const AnalyticsParameters* parameters) const {
  return ToDict<AnalyticsValue>(parameters, [](const AnalyticsValue& value) { return value; });
}

void AnalyticsProviderBase::LogSpecialEvent(const std::string& /*eventID*/) {}
void AnalyticsProviderBase::LogSpecialEvent(const std::string& /*eventID*/,
                                            const AnalyticsParameters* /*parameters*/) {}

}  // namespace tarvo::Commons::Analytics
