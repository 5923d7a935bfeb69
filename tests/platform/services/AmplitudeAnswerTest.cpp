/*
 * Feeds the two answer parsers fixed inputs, with no network and no clock. One table pairs an HTTP
 * status, a body and a batch size with the action to take and the batch positions to drop. The
 * other pairs a Retry-After value with a wait in milliseconds, measured from a fixed present so
 * that dates give exact results. A new case is one more row, and its name becomes the test's name.
 */
#include "platform/services/AmplitudeAnswer.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform::testing {
namespace {

// PrintTo makes a failure show the case's name instead of its raw bytes. `dropped` is compared
// element by element, so the order of the indexes counts.
struct AnswerCase {
  const char* name;
  friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
  long status;
  std::string body;
  std::size_t batchSize;
  AmplitudeAction action;
  std::vector<std::size_t> dropped;
};

class AmplitudeAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AmplitudeAnswerTest, ActionFollowsTheAnswer) {
  const AnswerCase& c = GetParam();
  const AmplitudeAnswer answer = ParseAmplitudeAnswer(c.status, c.body, c.batchSize);
  EXPECT_EQ(answer.action, c.action);
  EXPECT_EQ(answer.droppedIndexes, c.dropped);
}

// In NamedEvents the lists [2,0] and [2] give {0, 2}: merged, sorted, each index once. With a
// batch of 3 only the integers 0 to 2 are usable, so -1, 3, 1e9, "1", 1.5 and 2^64-1 are all
// passed over; a 400 that names no usable index then costs the whole batch. TooDeep is well-formed
// JSON, 500 nested arrays, and is still treated like a body that names no events.
INSTANTIATE_TEST_SUITE_P(
    Answers, AmplitudeAnswerTest,
    ::testing::Values(
        AnswerCase{"Ok", 200, R"({"code":200})", 3, AmplitudeAction::Done, {}},
        AnswerCase{"OkWithoutBody", 200, "", 3, AmplitudeAction::Done, {}},
        AnswerCase{"NoAnswer", 0, "", 3, AmplitudeAction::Retry, {}},
        AnswerCase{"Timeout", 408, "", 3, AmplitudeAction::Retry, {}},
        AnswerCase{"TooLarge", 413, "", 3, AmplitudeAction::Split, {}},
        AnswerCase{"Throttled",
                   429,
                   R"({"throttled_devices":{"a":31}})",
                   3,
                   AmplitudeAction::Throttled,
                   {}},
        AnswerCase{"ServerError", 500, "", 3, AmplitudeAction::Retry, {}},
        AnswerCase{"Unavailable", 503, "", 3, AmplitudeAction::Retry, {}},
        AnswerCase{"Unauthorised", 401, "", 3, AmplitudeAction::DropBatch, {}},
        AnswerCase{"InvalidKey",
                   400,
                   R"({"code":400,"error":"Invalid API key: x"})",
                   3,
                   AmplitudeAction::DropBatch,
                   {}},
        AnswerCase{"MissingField",
                   400,
                   R"({"code":400,"missing_field":"api_key"})",
                   3,
                   AmplitudeAction::DropBatch,
                   {}},
        AnswerCase{
            "NamedEvents",
            400,
            R"({"events_with_invalid_fields":{"time":[2,0]},"events_with_missing_fields":{"event_type":[2]}})",
            3,
            AmplitudeAction::DropEvents,
            {0, 2}},
        AnswerCase{
            "IndexesOutsideTheBatchIgnored",
            400,
            R"({"events_with_invalid_fields":{"time":[-1,3,1e9,"1",1.5,18446744073709551615]}})",
            3,
            AmplitudeAction::DropBatch,
            {}},
        AnswerCase{"NotJson", 400, "<html>", 3, AmplitudeAction::DropBatch, {}},
        AnswerCase{"TooDeep",
                   400,
                   std::string(500, '[') + std::string(500, ']'),
                   3,
                   AmplitudeAction::DropBatch,
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

// `waitMs` without a value means the header could not be read, which is different from 0, a
// readable header that asks for no wait.
struct RetryAfterCase {
  const char* name;
  friend void PrintTo(const RetryAfterCase& c, std::ostream* os) { *os << c.name; }
  std::string value;
  std::optional<std::int64_t> waitMs;
};

class RetryAfterTest : public ::testing::TestWithParam<RetryAfterCase> {};

// 2023-11-14T22:13:20Z, a Tuesday.
constexpr std::int64_t kNowMs = 1'700'000'000'000;

TEST_P(RetryAfterTest, GivesTheWaitAsked) {
  EXPECT_EQ(ParseRetryAfter(GetParam().value, kNowMs), GetParam().waitMs);
}

// DateAhead lies 40 s after 22:13:20, hence 40'000, while a date already past gives 0 and not a
// negative wait. A number too long for 64 bits saturates at 1'000'000'000'000 ms instead of
// wrapping or failing. Space around the number is accepted, but a sign, a fraction, a unit,
// another zone name, lower-case names or a day missing from the calendar give no value.
INSTANTIATE_TEST_SUITE_P(
    Values, RetryAfterTest,
    ::testing::Values(
        RetryAfterCase{"Seconds", "120", 120'000},
        RetryAfterCase{"SecondsWithSpace", " 7\t", 7'000}, RetryAfterCase{"Zero", "0", 0},
        RetryAfterCase{"HugeSaturates", "99999999999999999999999999", 1'000'000'000'000},
        RetryAfterCase{"DateAhead", "Tue, 14 Nov 2023 22:14:00 GMT", 40'000},
        RetryAfterCase{"DatePast", "Mon, 13 Nov 2023 10:00:00 GMT", 0},
        RetryAfterCase{"Empty", "", std::nullopt}, RetryAfterCase{"Negative", "-5", std::nullopt},
        RetryAfterCase{"Fraction", "1.5", std::nullopt},
        RetryAfterCase{"WithUnit", "7 s", std::nullopt},
        RetryAfterCase{"NotGmt", "Tue, 14 Nov 2023 22:14:00 UTC", std::nullopt},
        RetryAfterCase{"NoSuchDay", "Tue, 31 Feb 2023 22:14:00 GMT", std::nullopt},
        RetryAfterCase{"LowerCase", "tue, 14 nov 2023 22:14:00 GMT", std::nullopt},
        RetryAfterCase{"Text", "soon", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::testing
