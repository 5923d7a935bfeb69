#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// What the analytics client does with the answer to one batch.
enum class AmplitudeAction {
  Done,        // taken: the batch leaves the queue
  DropBatch,   // refused as a whole (bad key, malformed request): the batch leaves the queue
  DropEvents,  // some events refused: those leave the queue, the rest is sent again at once
  Split,       // too large: send half as many events at a time (a single event is dropped)
  Throttled,   // too many events: wait 30 s, then send the same events again
  Retry,       // server fault or no answer: send the same events again after a back-off
};

struct AmplitudeAnswer {
  AmplitudeAction action = AmplitudeAction::Retry;
  // For DropEvents: indexes into the batch, ascending, each once, all below the batch size.
  std::vector<std::size_t> droppedIndexes;
};

// Reads the service's answer to a batch of `batchSize` events. `status` 0 means no answer (the
// connection failed). The body is untrusted: anything it does not say clearly counts as the
// status alone says, and indexes outside the batch are ignored.
AmplitudeAnswer ParseAmplitudeAnswer(long status, std::string_view body, std::size_t batchSize);

// The wait a Retry-After header asks for, in ms from `nowMs` (ms since the Unix epoch): whole
// seconds ("120") or an HTTP date ("Wed, 21 Oct 2026 07:28:00 GMT"; one in the past is 0).
// nullopt for anything else. Untrusted: a huge number of seconds saturates rather than
// overflowing, the caller bounds the result.
std::optional<std::int64_t> ParseRetryAfter(std::string_view value, std::int64_t nowMs);

}  // namespace platform
