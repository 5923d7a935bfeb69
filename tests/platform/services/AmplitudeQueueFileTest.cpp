/*
 * Checks the queue file's format by passing text through Encode and Decode, with no file on disk.
 * Two kinds of damage are kept apart: a truncated file or too many events makes Decode throw,
 * while a single unusable event is skipped with a reason and its neighbours survive. Event builds
 * the valid entries and Bytes turns text into Decode's input.
 */
#include "platform/services/AmplitudeQueueFile.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace platform::testing {
namespace {

std::vector<std::byte> Bytes(const std::string& text) {
  const auto* p = reinterpret_cast<const std::byte*>(text.data());
  return {p, p + text.size()};
}

// The id keeps events distinct: Event(2) has time 1700000000003 and insert_id "i-2". dump() writes
// compact JSON with sorted keys, and the tests compare that exact text.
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
  EXPECT_EQ(AmplitudeQueueFile::Decode(Bytes(AmplitudeQueueFile::Encode(events))).events, events);
  EXPECT_TRUE(
      AmplitudeQueueFile::Decode(Bytes(AmplitudeQueueFile::Encode(std::vector<std::string>{})))
          .events.empty());
}

// Starts at the empty file and ends one byte short, so even the last byte Encode writes must
// matter: a trailing newline would break this test.
TEST(AmplitudeQueueFileTest, EveryTruncationIsRefused) {
  const std::string whole = AmplitudeQueueFile::Encode(std::vector{Event(1), Event(2)});
  for (std::size_t n = 0; n < whole.size(); ++n)
    EXPECT_THROW(AmplitudeQueueFile::Decode(Bytes(whole.substr(0, n))), AmplitudeQueueFile::Error)
        << n;
}

TEST(AmplitudeQueueFileTest, TooManyEventsAreRefused) {
  const std::vector<std::string> events(AmplitudeQueueFile::kMaxEvents + 1, Event(1));
  EXPECT_THROW(AmplitudeQueueFile::Decode(Bytes(AmplitudeQueueFile::Encode(events))),
               AmplitudeQueueFile::Error);
}

struct UnusableEvent {
  const char* name;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
  // object's raw bytes.
  friend void PrintTo(const UnusableEvent& c, std::ostream* os) { *os << c.name; }
  std::string event;
  std::string reason;
};

class UnusableEventTest : public ::testing::TestWithParam<UnusableEvent> {};

TEST_P(UnusableEventTest, IsLeftOutAloneWithItsReason) {
  // Joined by hand to put the bad event between two good ones. Its zero-based index is 1, hence
  // the "event 1: " prefix expected below.
  const std::string file = R"({"format":"vantor-analytics-queue","version":1,"events":[)" +
                           Event(1) + "," + GetParam().event + "," + Event(3) + "]}";
  const auto decoded = AmplitudeQueueFile::Decode(Bytes(file));
  EXPECT_EQ(decoded.events, (std::vector<std::string>{Event(1), Event(3)}));
  EXPECT_EQ(decoded.skipped, std::vector<std::string>{"event 1: " + GetParam().reason});
}

// The names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Events, UnusableEventTest,
    ::testing::Values(
        UnusableEvent{
            "WithoutInsertId",
            R"({"event_type":"A","device_id":"abcdef","session_id":1,"time":2,"event_id":3})",
            "'insert_id' is not a non-empty text"},
        UnusableEvent{
            "EventIdAsText",
            R"({"event_type":"A","device_id":"abcdef","insert_id":"x","session_id":1,"time":2,"event_id":"3"})",
            "'event_id' is not an integer"},
        UnusableEvent{
            "PropertiesNotAnObject",
            R"({"event_type":"A","device_id":"abcdef","insert_id":"x","session_id":1,"time":2,"event_id":3,"event_properties":[]})",
            "'event_properties' is not an object"},
        UnusableEvent{"NotAnObject", "7", "not an object"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::testing
