/*
 * Checks CompactJson by exact string comparison: each table row holds an input text and the layout
 * it must come back as. The rows fix how numbers are written, that key order survives, when a
 * value is broken over lines with two-space indents, and which characters are escaped. A separate
 * test covers input that does not parse.
 */
#include "game/levels/CompactJson.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace tarvo::Vantor::Levels {
namespace {

struct LayoutCase {
  const char* name;
  std::string json;
  std::string laid;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case prints its name instead of
// a dump of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

class CompactJsonLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(CompactJsonLayout, LaysValuesOutAsTheLevelFiles) {
  EXPECT_EQ(CompactJson(GetParam().json), GetParam().laid);
}

const std::string kLong(100, 'a');

// The width rule shows in the two cases with arrays of objects: the one with 90 letters is 99
// characters laid out and keeps to one line, the one with 100 letters is 109 and gets broken. A
// flat array is exempt and stays on one line even at 128 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompactJsonLayout,
    testing::Values(LayoutCase{"NumbersKeepTheirKind", R"([2, 2.0, -0.0, 1e-05, 0.1, 1.5e16])",
                               "[2, 2.0, -0.0, 1e-05, 0.1, 1.5e+16]"},
                    LayoutCase{"ShortObjectOnOneLine", R"({"a":1,"b":[1,2],"c":{"d":true}})",
                               R"({"a": 1, "b": [1, 2], "c": {"d": true}})"},
                    LayoutCase{"KeyOrderKept", R"({"z":1,"a":2})", R"({"z": 1, "a": 2})"},
                    LayoutCase{"LongObjectIndented", R"({"a":")" + kLong + R"(","b":{"c":1}})",
                               "{\n  \"a\": \"" + kLong + "\",\n  \"b\": {\"c\": 1}\n}"},
                    LayoutCase{
                        "FlatArrayStaysOnOneLineHoweverLong",
                        "[\"" + std::string(60, '1') + "\", \"" + std::string(60, '2') + "\"]",
                        "[\"" + std::string(60, '1') + "\", \"" + std::string(60, '2') + "\"]"},
                    LayoutCase{"ArrayOfObjectsBrokenWhenLong",
                               R"([{"a":")" + std::string(90, 'a') + R"("},{"b":2}])",
                               "[\n  {\"a\": \"" + std::string(90, 'a') + "\"},\n  {\"b\": 2}\n]"},
                    LayoutCase{"NestedValueBrokenWhereItPassesTheWidth",
                               R"([{"a":")" + kLong + R"("},{"b":2}])",
                               "[\n  {\n    \"a\": \"" + kLong + "\"\n  },\n  {\"b\": 2}\n]"},
                    LayoutCase{"TextEscapedOnlyWhereJsonNeeds", "[\"\\u00e9\\n\\u0001\"]",
                               "[\"\xc3\xa9\\n\\u0001\"]"}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(CompactJson, RefusesTextThatIsNotJson) {
  EXPECT_THROW(CompactJson("{\"a\": "), std::invalid_argument);
}

}  // namespace
}  // namespace tarvo::Vantor::Levels
