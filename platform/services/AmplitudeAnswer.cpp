/*
 * Turns the status, body and Retry-After text of the analytics service into decisions the client
 * can follow without knowing the wire format. ParseAmplitudeAnswer picks the action from the
 * status alone and reads the body only for a 400, where BadRequest looks for the events to drop.
 * ParseRetryAfter tries whole seconds first and an HTTP date second. The functions keep no state,
 * and unusable input leads to a fallback action or nullopt.
 */
#include "platform/services/AmplitudeAnswer.h"

#include <algorithm>
#include <array>
#include <chrono>

#include <nlohmann/json.hpp>

namespace platform {
namespace {

// The indexes listed under `field` in a 400 body: {"field": {"name": [0, 3], ...}}.
void CollectIndexes(const nlohmann::json& body, const char* field, std::size_t batchSize,
                    std::vector<std::size_t>& out) {
  const auto it = body.find(field);
  if (it == body.end() || !it->is_object()) return;
  for (const auto& [name, list] : it->items()) {
    if (!list.is_array()) continue;
    for (const auto& index : list) {
      if (!index.is_number_unsigned() && !index.is_number_integer()) continue;
      // The sign is tested before the unsigned read, which would turn -1 into a huge number. With
      // a batch of 30, the indexes 0 to 29 pass the bound below.
      if (index.is_number_integer() && index.get<long long>() < 0) continue;
      const auto i = index.get<unsigned long long>();
      if (i < batchSize) out.push_back(static_cast<std::size_t>(i));
    }
  }
}

// Starts from DropBatch and moves to DropEvents only when the body names at least one event inside
// the batch, so an unreadable 400 does not lead to sending the same batch again.
AmplitudeAnswer BadRequest(std::string_view text, std::size_t batchSize) {
  AmplitudeAnswer answer{AmplitudeAction::DropBatch, {}};
  // A depth-limited parse: a hostile body can nest deep enough to exhaust the stack.
  int depth = 0;
  bool tooDeep = false;
  const auto json = nlohmann::json::parse(
      text,
      [&](int d, nlohmann::json::parse_event_t, nlohmann::json&) {
        depth = std::max(depth, d);
        if (d > 8) tooDeep = true;
        return !tooDeep;
      },
      false);
  if (tooDeep || json.is_discarded() || !json.is_object()) return answer;
  if (json.contains("missing_field")) return answer;
  CollectIndexes(json, "events_with_invalid_fields", batchSize, answer.droppedIndexes);
  CollectIndexes(json, "events_with_missing_fields", batchSize, answer.droppedIndexes);
  // One event can be listed under several names and in both fields. Sorting brings equal indexes
  // together for unique: 3, 0, 3 becomes 0, 3. ApplyAnswer erases from the back and relies on this
  // order.
  std::sort(answer.droppedIndexes.begin(), answer.droppedIndexes.end());
  answer.droppedIndexes.erase(
      std::unique(answer.droppedIndexes.begin(), answer.droppedIndexes.end()),
      answer.droppedIndexes.end());
  if (!answer.droppedIndexes.empty()) answer.action = AmplitudeAction::DropEvents;
  return answer;
}

// Seconds beyond any wait a caller would accept; larger values saturate here.
constexpr std::int64_t kSaturatedSeconds = 1'000'000'000;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// Accepts digits only, so a sign or a space fails. There is no overflow check, which holds because
// the callers pass at most four characters.
std::optional<int> Digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// IMF-fixdate, the form every server sends today: "Sun, 06 Nov 1994 08:49:37 GMT".
std::optional<std::int64_t> ImfFixdateMs(std::string_view text) {
  static constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu",
                                                            "Fri", "Sat", "Sun"};
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Length and separators are checked first, so that each substr below cuts out a known field.
  if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' ||
      text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT")
    return std::nullopt;
  if (std::find(kDays.begin(), kDays.end(), text.substr(0, 3)) == kDays.end()) return std::nullopt;
  const auto month = std::find(kMonths.begin(), kMonths.end(), text.substr(8, 3));
  const auto day = Digits(text.substr(5, 2));
  const auto year = Digits(text.substr(12, 4));
  const auto hour = Digits(text.substr(17, 2));
  const auto minute = Digits(text.substr(20, 2));
  const auto second = Digits(text.substr(23, 2));
  if (month == kMonths.end() || !day || !year || !hour || !minute || !second) return std::nullopt;
  // A second of 60 is let through for a leap second and counts as the first second of the next
  // minute.
  if (*hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  using namespace std::chrono;
  // month is an iterator into kMonths, so its distance plus one gives the number: Nov is at 10 and
  // becomes 11. ok() then refuses days the month lacks, such as 31 in Nov.
  const year_month_day date{std::chrono::year(*year),
                            std::chrono::month(static_cast<unsigned>(month - kMonths.begin() + 1)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) return std::nullopt;
  const auto time = sys_days(date) + hours(*hour) + minutes(*minute) + seconds(*second);
  return duration_cast<milliseconds>(time.time_since_epoch()).count();
}

}  // namespace

std::optional<std::int64_t> ParseRetryAfter(std::string_view value, std::int64_t nowMs) {
  value = Trim(value);
  if (value.empty()) return std::nullopt;
  if (value.front() >= '0' && value.front() <= '9') {
    std::int64_t seconds = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return std::nullopt;
      // Capping at every digit keeps the product small: from 1'000'000'000 the next step reaches
      // at most 10'000'000'009 before it is cut back.
      seconds = std::min(kSaturatedSeconds, seconds * 10 + (c - '0'));
    }
    return seconds * 1000;
  }
  const auto at = ImfFixdateMs(value);
  if (!at) return std::nullopt;
  return std::max<std::int64_t>(0, *at - nowMs);
}

AmplitudeAnswer ParseAmplitudeAnswer(long status, std::string_view body, std::size_t batchSize) {
  if (status >= 200 && status < 300) return {AmplitudeAction::Done, {}};
  if (status == 400) return BadRequest(body, batchSize);
  if (status == 413) return {AmplitudeAction::Split, {}};
  if (status == 429) return {AmplitudeAction::Throttled, {}};
  if (status >= 500 || status <= 0 || status == 408) return {AmplitudeAction::Retry, {}};
  // Other refusals (401, 404, ...) will not get better by sending the same batch again.
  return {AmplitudeAction::DropBatch, {}};
}

}  // namespace platform
