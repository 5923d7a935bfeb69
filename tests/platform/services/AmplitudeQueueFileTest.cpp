/*
 * Checks the text format that keeps unsent events between runs, without a client or a real file.
 * Events are made as JSON text, encoded into one document and decoded from its bytes. Decode must
 * return the same texts in the same order, or throw its own error type.
 */
#include "platform/services/AmplitudeQueueFile.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace platform::testing {
namespace {

// Decode takes raw bytes, so the text is copied unchanged, without a terminating zero.
std::vector<std::byte> Bytes(const std::string& text) {
  const auto* p = reinterpret_cast<const std::byte*>(text.data());
  return {p, p + text.size()};
}

std::string Event(int id) {
  return nlohmann::json{{"event_type", "LEVEL_STARTED"},
                        {"device_id", "device-1"},
                        {"session_id", 1700000000000},
                        {"time", 1700000000001 + id},
                        {"insert_id", "i-" + std::to_string(id)},
                        {"event_id", id},
                        {"event_properties", {{"Level", "1"}}}}
      .dump();
}

TEST(AmplitudeQueueFileTest, WhatIsWrittenReadsBack) {
  const std::vector<std::string> events = {Event(1), Event(2), Event(3)};
  EXPECT_EQ(AmplitudeQueueFile::Decode(Bytes(AmplitudeQueueFile::Encode(events))), events);
  EXPECT_TRUE(
      AmplitudeQueueFile::Decode(Bytes(AmplitudeQueueFile::Encode(std::vector<std::string>{})))
          .empty());
}

TEST(AmplitudeQueueFileTest, EveryTruncationIsRefused) {
  const std::string whole = AmplitudeQueueFile::Encode(std::vector{Event(1), Event(2)});
  // Starts with the empty input and stops one byte short of the whole, which is valid. Even the
  // last byte must therefore be essential: a trailing newline would break this test.
  for (std::size_t n = 0; n < whole.size(); ++n)
    EXPECT_THROW(AmplitudeQueueFile::Decode(Bytes(whole.substr(0, n))), AmplitudeQueueFile::Error)
        << n;
}

TEST(AmplitudeQueueFileTest, TooManyEventsAreRefused) {
  const std::vector<std::string> events(AmplitudeQueueFile::kMaxEvents + 1, Event(1));
  EXPECT_THROW(AmplitudeQueueFile::Decode(Bytes(AmplitudeQueueFile::Encode(events))),
               AmplitudeQueueFile::Error);
}

}  // namespace
}  // namespace platform::testing
