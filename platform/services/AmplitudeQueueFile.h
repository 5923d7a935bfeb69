#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// The events the analytics client had not delivered, kept in the data directory between runs:
// {"format": "vantor-analytics-queue", "version": 1, "events": [ {event}, ... ]}, each event the
// JSON object that is sent (event_type, device_id, session_id, time, insert_id, event_id, ...),
// held as its compact text.
class AmplitudeQueueFile {
 public:
  static constexpr const char* kFileName = "analytics-queue.json";
  // Larger files are refused unread.
  static constexpr std::size_t kMaxBytes = 4u << 20;
  static constexpr std::size_t kMaxEvents = 5000;
  // Copies of unusable files set aside as "<name>.corrupt-<UTC time>" that are kept; older
  // ones are removed.
  static constexpr std::size_t kKeptCorruptCopies = 3;

  // Thrown by Decode for a file the client must not use; the message says why.
  class Error : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  struct Decoded {
    // The usable events, in file order, each as compact JSON text.
    std::vector<std::string> events;
    // Why each event left out could not be used: "event 3: 'insert_id' is not a non-empty text".
    std::vector<std::string> skipped;
  };

  // `events` are JSON objects as Decode gives them.
  static std::string Encode(std::span<const std::string> events);
  // The events of a file's content. A file whose whole is not the shape above (also a
  // truncated one) throws Error; an event of the list that is not a usable event is left out
  // alone, and said so in `skipped`.
  static Decoded Decode(std::span<const std::byte> bytes);
};

}  // namespace platform
