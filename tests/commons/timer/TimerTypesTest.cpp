/*
 * Checks what RegisterTimerTypes puts into the global type registry: the timer service as a
 * component that can be made by name, and CountdownScope as an enum with fixed names and numbers.
 * TVUtility::ParseEnum is then tested on that enum. Each test registers the types itself, so none
 * relies on another having run first, and repeated registration has to be harmless.
 */
#include <memory>
#include <ostream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "commons/timer/TimerUtility.h"
#include "commons/utility/TVUtility.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Commons::Utility {
namespace {

using platform::content::TypeKind;
using platform::content::TypeRegistry;

TEST(TimerTypesTest, ServiceComponentIsMadeByNameWithItsTickPeriod) {
  RegisterTimerTypes();
  const auto* info = TypeRegistry::Global().Find("tarvo.Commons.Utility.TimerUtility");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->kind, TypeKind::Component);
  const auto* field = info->FindField("tickPeriod");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->visibility, platform::content::Visibility::Public);
  // Made straight from the registry, without a game object, so this sees the default of
  // tickPeriod: 1.
  auto component = TypeRegistry::Global().CreateComponent("tarvo.Commons.Utility.TimerUtility");
  auto* timers = dynamic_cast<TimerUtility*>(component.get());
  ASSERT_NE(timers, nullptr);
  EXPECT_EQ(timers->tickPeriod, 1);
}

TEST(TimerTypesTest, CountdownScopeMembersAndNumbers) {
  RegisterTimerTypes();
  const auto* info = TypeRegistry::Global().Find("tarvo.Commons.Utility.CountdownScope");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->kind, TypeKind::Enum);
  using Members = std::vector<std::pair<std::string, long long>>;
  // Compares order as well as numbers, so inserting or reordering a member fails here.
  EXPECT_EQ(info->enumMembers, (Members{{"Level", 0}, {"Menu", 1}, {"Game", 2}}));
}

struct ParseCase {
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
  const char* text;
  CountdownScope scope;
};

class ParseCountdownScopeTest : public ::testing::TestWithParam<ParseCase> {};

// Case is ignored, but the whole name has to match, as the error test below shows.
TEST_P(ParseCountdownScopeTest, NamesMatchIgnoringCase) {
  RegisterTimerTypes();
  EXPECT_EQ(TVUtility::ParseEnum<CountdownScope>(GetParam().text), GetParam().scope);
}

INSTANTIATE_TEST_SUITE_P(Names, ParseCountdownScopeTest,
                         ::testing::Values(ParseCase{"level", CountdownScope::Level},
                                           ParseCase{"Level", CountdownScope::Level},
                                           ParseCase{"MENU", CountdownScope::Menu},
                                           ParseCase{"gAmE", CountdownScope::Game}));

TEST(ParseCountdownScopeErrorTest, UnknownNamesAreArgumentErrors) {
  RegisterTimerTypes();
  // A longer text, a mere prefix and an empty text are all refused; there is no fallback to a
  // default member.
  EXPECT_THROW(TVUtility::ParseEnum<CountdownScope>("Levels"), std::invalid_argument);
  EXPECT_THROW(TVUtility::ParseEnum<CountdownScope>("Lev"), std::invalid_argument);
  EXPECT_THROW(TVUtility::ParseEnum<CountdownScope>(""), std::invalid_argument);
}

}  // namespace
}  // namespace tarvo::Commons::Utility
