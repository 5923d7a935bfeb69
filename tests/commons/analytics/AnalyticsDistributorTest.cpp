/*
 * Checks how an analytics parameter turns into text and into a typed value, and how a distributor
 * passes events on to the providers beside it on one game object. The fixture owns an engine and
 * builds the object with its distributor. A test then adds recording providers, logs by event
 * class, and reads from their vectors which callback was reached. A provider has to be configured
 * before its awake step, because its settings decide whether it is initialised and registered.
 */
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commons/analytics/AnalyticsParameter.h"
#include "commons/analytics/AnalyticsProviderBase.h"
#include "commons/analytics/GeneralAnalyticsDistributor.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace tarvo::Commons::Analytics::testing {
namespace {

struct ParameterCase {
  const char* name;
  // GoogleTest finds this through argument-dependent lookup and prints the case name in its
  // reports; without it a failure would show the raw bytes of the struct.
  friend void PrintTo(const ParameterCase& c, std::ostream* os) { *os << c.name; }
  AnalyticsParameter parameter;
  std::string text;
};

class ParameterTextTest : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(ParameterTextTest, PrintsIdAndValue) {
  EXPECT_EQ(GetParam().parameter.ToString(), GetParam().text);
}

// Expected floats carry two decimals and comma groups, so -1234.5 becomes -1,234.50, while an
// empty text prints as Null. 1234567.25 needs 23 significant bits and fits a float exactly, so the
// expected text does not hang on rounding.
INSTANTIATE_TEST_SUITE_P(
    Values, ParameterTextTest,
    ::testing::Values(ParameterCase{"Float", {"speed", 2.5f}, "speed :: 2.50"},
                      ParameterCase{"Integer", {"count", std::int32_t{7}}, "count :: 7"},
                      ParameterCase{"Text", {"name", std::string("Level_1")}, "name :: Level_1"},
                      ParameterCase{"EmptyText", {"name", std::string()}, "name :: Null"},
                      ParameterCase{
                          "GroupedFloat", {"score", 1234567.25f}, "score :: 1,234,567.25"},
                      ParameterCase{"NegativeFloat", {"delta", -1234.5f}, "delta :: -1,234.50"},
                      ParameterCase{"NegativeInteger", {"delta", std::int32_t{-3}}, "delta :: -3"}),
    [](const auto& info) { return std::string(info.param.name); });

// The slots are filled from the lowest rank upwards and none is cleared, so the integer has to win
// over the 1.5 still set, and the text over the 3. An empty text counts as no value and gives
// monostate with the type Object.
TEST(AnalyticsParameterTest, GetPrefersTextThenIntegerThenFloat) {
  AnalyticsValueType type{};
  AnalyticsParameter p("id", std::string());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(p.Get(type)));
  EXPECT_EQ(type, AnalyticsValueType::Object);
  p.fValue = 1.5f;
  EXPECT_EQ(std::get<float>(p.Get(type)), 1.5f);
  EXPECT_EQ(type, AnalyticsValueType::Float);
  p.iValue = 3;
  EXPECT_EQ(std::get<std::int32_t>(p.Get(type)), 3);
  EXPECT_EQ(type, AnalyticsValueType::Integer);
  p.sValue = "x";
  EXPECT_EQ(std::get<std::string>(p.Get(type)), "x");
  EXPECT_EQ(type, AnalyticsValueType::Text);
}

// A provider that records what reached it.
class RecordingProvider final : public AnalyticsProviderBase {
 public:
  std::vector<std::string> internal, special, withParameters;
  int initialised = 0;

 protected:
  void LogEventInternal(const std::string& id) override { internal.push_back(id); }
  // Kept in a vector of its own so that a test can tell which overload the base class chose; the
  // parameters themselves are not recorded.
  void LogEventInternal(const std::string& id, const AnalyticsParameters*) override {
    withParameters.push_back(id);
  }
  void LogSpecialEvent(const std::string& id) override { special.push_back(id); }
  void InitializeOnAwake() override { ++initialised; }
};

class DistributorTest : public ::testing::Test {
 protected:
  DistributorTest() {
    engine.sceneManager().SetActiveScene(engine.sceneManager().CreateScene("Main"));
    object = &engine.CreateGameObject("Analytics");
    distributor = &object->AddComponent<GeneralAnalyticsDistributor>();
  }

  // The batch lives until the return, so the three settings are in place before the awake step
  // reads them. The tests depend on this: a provider added with active false must end with
  // initialised at 0.
  RecordingProvider& AddProvider(std::uint16_t eventClass, bool active = true, bool custom = true) {
    platform::Engine::LifecycleBatch batch(engine);
    auto& p = object->AddComponent<RecordingProvider>();
    p.eventClass = eventClass;
    p.isActive = active;
    p.isTrackingCustomAnalyticsEvents = custom;
    return p;
  }

  platform::Engine engine;
  platform::GameObject* object = nullptr;
  GeneralAnalyticsDistributor* distributor = nullptr;
};

// An event of the special class arrives through LogEventInternal at the provider whose own class
// matches, and through LogSpecialEvent at the other one. So "b" ends up in special.internal and in
// three.special.
TEST_F(DistributorTest, EventsReachProvidersByClassAndTheSpecialClassReachesEveryActiveOne) {
  auto& three = AddProvider(3);
  auto& special = AddProvider(SPECIAL_EVENT_CLASS);
  EXPECT_EQ(distributor->TrackerCount(), 2u);
  EXPECT_EQ(three.initialised, 1);
  distributor->LogEvent("a", 3);
  EXPECT_EQ(three.internal, std::vector<std::string>{"a"});
  // The special class widens where an event goes, not what its provider hears: a class 3 event
  // must pass that provider by.
  EXPECT_TRUE(special.internal.empty());
  EXPECT_TRUE(special.special.empty());
  distributor->LogEvent("b", SPECIAL_EVENT_CLASS);
  EXPECT_EQ(special.internal, std::vector<std::string>{"b"});
  EXPECT_EQ(three.special, std::vector<std::string>{"b"});
  EXPECT_EQ(three.internal, std::vector<std::string>{"a"});
}

// The two settings act differently: an inactive provider is neither initialised nor registered,
// while one that tracks no custom events is initialised and merely left out of the trackers.
TEST_F(DistributorTest, InactiveOrNonCustomProvidersAreNotRegisteredNorInitialised) {
  auto& inactive = AddProvider(3, false, true);
  auto& notCustom = AddProvider(3, true, false);
  EXPECT_EQ(distributor->TrackerCount(), 0u);
  EXPECT_EQ(inactive.initialised, 0);
  EXPECT_EQ(notCustom.initialised, 1);
  // Called on the provider directly, since the distributor does not know it; this shows the
  // provider filters for itself as well.
  notCustom.LogEvent("x", 3);
  EXPECT_TRUE(notCustom.internal.empty()) << "its own class, but it does not track custom events";
  notCustom.LogEvent("y", SPECIAL_EVENT_CLASS);
  EXPECT_EQ(notCustom.special, std::vector<std::string>{"y"});
  inactive.LogEvent("z", SPECIAL_EVENT_CLASS);
  EXPECT_TRUE(inactive.special.empty());
}

// AddProvider has already led to one registration, so these calls are the second and third; a
// duplicate entry would deliver "once" more than one time.
TEST_F(DistributorTest, RegisteringTwiceLeavesOneEntry) {
  auto& p = AddProvider(1);
  distributor->Register(p);
  distributor->Register(p);
  EXPECT_EQ(distributor->TrackerCount(), 1u);
  distributor->LogEvent("once", 1);
  EXPECT_EQ(p.internal.size(), 1u);
}

TEST_F(DistributorTest, WithoutAParameterArrayEachTrackerGetsThePlainFormOnce) {
  auto& p = AddProvider(1);
  distributor->LogEvent("plain", 1, nullptr);
  EXPECT_EQ(p.internal, std::vector<std::string>{"plain"});
  EXPECT_TRUE(p.withParameters.empty());
  const AnalyticsParameters parameters{AnalyticsParameter("k", std::int32_t{1})};
  distributor->LogEvent("full", 1, &parameters);
  EXPECT_EQ(p.withParameters, std::vector<std::string>{"full"});
}

// Logging with no tracker at all has to return quietly, and the static accessor must still find
// the fixture's distributor.
TEST_F(DistributorTest, NoTrackerNoDelivery) {
  distributor->LogEvent("nobody", 0);
  EXPECT_EQ(distributor->TrackerCount(), 0u);
  EXPECT_EQ(GeneralAnalyticsDistributor::Get(), distributor);
}

// Of five entries, the missing one and the one with empty text drop out, which leaves three.
TEST_F(DistributorTest, MapsSkipMissingAndEmptyParametersKeepOrderAndRefuseRepeatedIds) {
  auto& p = AddProvider(1);
  const AnalyticsParameters parameters{
      AnalyticsParameter("b", 2.5f), std::nullopt, AnalyticsParameter("a", std::int32_t{7}),
      AnalyticsParameter("empty", std::string()), AnalyticsParameter("c", std::string("t"))};
  const StringDict strings = p.ToStringDict(&parameters);
  // Copied into a vector to compare the order of iteration: b, a, c is the order of insertion,
  // where sorting would put a first. The float reads "2.5" here, not "2.50" as in ToString.
  std::vector<std::pair<std::string, std::string>> got(strings.begin(), strings.end());
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"b", "2.5"}, {"a", "7"}, {"c", "t"}}));
  const ObjectDict objects = p.ToObjectDict(&parameters);
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(std::get<std::int32_t>(*objects.Find("a")), 7);
  EXPECT_EQ(objects.Find("empty"), nullptr);
  const auto asMap = p.ConvertParameters<std::map<std::string, AnalyticsValue>>(&parameters);
  ASSERT_TRUE(asMap.has_value());
  EXPECT_EQ(asMap->size(), 3u);
  // A target type that cannot hold the parameters yields an empty optional instead of an
  // exception.
  EXPECT_FALSE(p.ConvertParameters<std::vector<int>>(&parameters).has_value());
  const AnalyticsParameters repeated{AnalyticsParameter("a", std::int32_t{1}),
                                     AnalyticsParameter("a", std::int32_t{2})};
  // A repeated id must throw; letting the second value overwrite the first would lose data
  // unnoticed.
  EXPECT_THROW(p.ToObjectDict(&repeated), DuplicateKeyError);
  EXPECT_THROW(p.ToStringDict(&repeated), DuplicateKeyError);
}

TEST_F(DistributorTest, ADestroyedProviderIsPassedOver) {
  auto& gone = AddProvider(1);
  auto& kept = AddProvider(1);
  engine.Destroy(gone);
  // A frame is run so that the destruction has taken effect before the event is logged. From here
  // on the reference gone must not be used, so the test looks at kept alone.
  engine.RunFrame();
  distributor->LogEvent("after", 1);
  EXPECT_EQ(kept.internal, std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace tarvo::Commons::Analytics::testing
