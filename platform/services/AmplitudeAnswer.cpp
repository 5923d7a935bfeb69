/*
 * Turns an HTTP status and body into the step the sender takes next. The status alone decides,
 * except for 400, where BadRequest reads the JSON body to see whether single events can be dropped
 * and the rest kept. A body that names no usable index drops the batch.
 */
#include "platform/services/AmplitudeAnswer.h"

#include <algorithm>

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
      if (index.is_number_integer() && index.get<long long>() < 0) continue;
      const auto i = index.get<unsigned long long>();
      // With a batch of 10, indexes 0 to 9 pass and 10 is skipped.
      if (i < batchSize) out.push_back(static_cast<std::size_t>(i));
    }
  }
}

AmplitudeAnswer BadRequest(std::string_view text, std::size_t batchSize) {
  AmplitudeAnswer answer{AmplitudeAction::DropBatch, {}};
  // A depth-limited parse: a hostile body can nest deep enough to exhaust the stack.
  int depth = 0;
  bool tooDeep = false;
  const auto json = nlohmann::json::parse(
      text,
      [&](int d, nlohmann::json::parse_event_t, nlohmann::json&) {
        depth = std::max(depth, d);
        // The expected body only reaches depth 3: root object, field object, list, index.
        if (d > 8) tooDeep = true;
        return !tooDeep;
      },
      false);
  if (tooDeep || json.is_discarded() || !json.is_object()) return answer;
  // Keeps DropBatch even when the body also lists event indexes.
  if (json.contains("missing_field")) return answer;
  CollectIndexes(json, "events_with_invalid_fields", batchSize, answer.droppedIndexes);
  CollectIndexes(json, "events_with_missing_fields", batchSize, answer.droppedIndexes);
  // An event can be listed under several names or in both fields. unique removes only equal
  // neighbours, so the sort comes first: 3, 0, 3 becomes 0, 3.
  std::sort(answer.droppedIndexes.begin(), answer.droppedIndexes.end());
  answer.droppedIndexes.erase(
      std::unique(answer.droppedIndexes.begin(), answer.droppedIndexes.end()),
      answer.droppedIndexes.end());
  if (!answer.droppedIndexes.empty()) answer.action = AmplitudeAction::DropEvents;
  return answer;
}

}  // namespace

AmplitudeAnswer ParseAmplitudeAnswer(long status, std::string_view body, std::size_t batchSize) {
  if (status >= 200 && status < 300) return {AmplitudeAction::Done, {}};
  if (status == 400) return BadRequest(body, batchSize);
  if (status == 413) return {AmplitudeAction::Split, {}};
  if (status == 429) return {AmplitudeAction::Throttled, {}};
  // 408 is a request timeout, so unlike the refusals below it may succeed when sent again.
  if (status >= 500 || status <= 0 || status == 408) return {AmplitudeAction::Retry, {}};
  // Other refusals (401, 404, ...) will not get better by sending the same batch again.
  return {AmplitudeAction::DropBatch, {}};
}

}  // namespace platform
