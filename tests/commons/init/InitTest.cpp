/*
 * Checks the validation of start-up settings and the systems that start-up builds. Each
 * parameterized case takes a valid pair of settings objects, changes it, calls the validity check
 * directly and compares the error thrown with the expected class, parameter name and message. The
 * start-up tests work from fixture content instead: one loads the initial scene and looks for the
 * two systems, the other reads the keys of the parameter table.
 */
#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include "commons/init/BaseGameSystems.h"
#include "commons/init/Errors.h"
#include "commons/levels/LevelSystemParameters.h"
#include "commons/shop/CurrencySystem.h"
#include "tests/commons/support/CommonsTestWorld.h"

namespace tarvo::testing {
namespace {

using Commons::Levels::LevelSystemParameters;
using Commons::Shop::CurrencySystemParameters;

// An initializer with valid settings that a case then spoils.
struct Spoilable {
  // A copy of the loaded settings, so a case can overwrite fields without changing the object that
  // the resources handed out.
  std::shared_ptr<LevelSystemParameters> level;
  // Default-constructed and not loaded, so the "Valid" case also relies on the defaults of this
  // type passing the check.
  std::shared_ptr<CurrencySystemParameters> currency;
  explicit Spoilable(platform::content::Resources& r)
      : level(std::make_shared<LevelSystemParameters>(
            *r.LoadSettings<LevelSystemParameters>("LevelSystemParameters"))),
        currency(std::make_shared<CurrencySystemParameters>()) {}
};

// Invalid stands for an ArgumentError that is neither of the two more specific classes.
enum class Kind { Null, OutOfRange, Invalid };

struct ValidationCase {
  const char* name;
  // GoogleTest finds this overload by argument-dependent lookup and prints the case name instead
  // of the raw bytes of the struct.
  friend void PrintTo(const ValidationCase& c, std::ostream* os) { *os << c.name; }
  std::function<void(Spoilable&)> spoil;
  Kind kind;
  // Null marks a case that must pass; its kind and message are then never read.
  const char* param;
  const char* message;
};

class InitValidation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(InitValidation, FirstFailingCheckWins) {
  CommonsTestWorld w;
  Spoilable s(*w.resources);
  // Must run before the pointers are handed to the initializer: a case that resets s.level would
  // otherwise leave the initializer with the old, valid object.
  GetParam().spoil(s);
  // Not attached to an object: the checks are called directly, not from Awake.
  CommonsInitializer init;
  init.levelSystemParameters = s.level;
  init.currencySystemParameters = s.currency;
  try {
    init.CheckCommonParametersValidity();
    // Reached only when the check threw nothing, which is right just for cases without an expected
    // parameter.
    EXPECT_EQ(GetParam().param, nullptr) << "expected a failure";
  } catch (const Commons::ArgumentError& e) {
    // Ends the test when a valid case throws, so the comparisons below never receive a null
    // expected text.
    ASSERT_NE(GetParam().param, nullptr) << e.what();
    EXPECT_EQ(e.ParamName(), GetParam().param);
    EXPECT_EQ(e.Message(), GetParam().message);
    // The specific classes derive from ArgumentError, so catching the base proves little; the
    // casts tell the kinds apart, and Invalid must fail both.
    const bool kindOk =
        GetParam().kind == Kind::Null
            ? dynamic_cast<const Commons::ArgumentNullError*>(&e) != nullptr
        : GetParam().kind == Kind::OutOfRange
            ? dynamic_cast<const Commons::ArgumentOutOfRangeError*>(&e) != nullptr
            : dynamic_cast<const Commons::ArgumentNullError*>(&e) == nullptr &&
                  dynamic_cast<const Commons::ArgumentOutOfRangeError*>(&e) == nullptr;
    EXPECT_TRUE(kindOk);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Checks, InitValidation,
    ::testing::Values(
        ValidationCase{"Valid", [](Spoilable&) {}, Kind::Null, nullptr, nullptr},
        ValidationCase{"ZeroDelaysAndAmountPass",
                       [](Spoilable& s) {
                         // Zero is the boundary: -0.5 and -1 are rejected as less than 0, while
                         // exactly 0 has to pass.
                         s.level->levelSuccessSignalDelay = 0;
                         s.level->levelFailureSignalDelay = 0;
                         s.currency->startingSoftCurrencyAmount = 0;
                       },
                       Kind::Null, nullptr, nullptr},
        ValidationCase{"LevelTypeBlanksBeatNegativeDelay",
                       [](Spoilable& s) {
                         // Two fields are bad at once. The expected error names the type name,
                         // which shows that it is checked before the delay and that a string of
                         // spaces counts as empty.
                         s.level->levelTypeName = "   ";
                         s.level->levelSuccessSignalDelay = -1;
                       },
                       Kind::Null, "LevelSystemParameters.LevelTypeName",
                       "Parameter null or empty"},
        ValidationCase{"WorldTypeEmpty", [](Spoilable& s) { s.level->levelWorldTypeName = ""; },
                       Kind::Null, "LevelSystemParameters.LevelWorldTypeName",
                       "Parameter null or empty"},
        ValidationCase{
            "SuccessDelay", [](Spoilable& s) { s.level->levelSuccessSignalDelay = -0.5f; },
            Kind::OutOfRange, "LevelSystemParameters.LevelSuccessSignalDelay", "Value less than 0"},
        ValidationCase{"FailureDelay", [](Spoilable& s) { s.level->levelFailureSignalDelay = -1; },
                       Kind::OutOfRange, "LevelSystemParameters.LevelFailureSignalDelay",
                       "Value less than 0"},
        ValidationCase{"MissingWorldParameters",
                       [](Spoilable& s) { s.level->levelWorldParameters.reset(); }, Kind::Invalid,
                       "LevelSystemParameters.LevelWorldParameters",
                       "World parameters class must implement ILevelWorldParameters"},
        ValidationCase{"WorldParametersOfWrongClass",
                       [](Spoilable& s) { s.level->levelWorldParameters = s.currency; },
                       Kind::Invalid, "LevelSystemParameters.LevelWorldParameters",
                       "World parameters class must implement ILevelWorldParameters"},
        ValidationCase{"UnsetLevelSettingsReference", [](Spoilable& s) { s.level.reset(); },
                       Kind::Null, "levelSystemParameters", "Settings asset reference not set"},
        ValidationCase{"NegativeStartingAmount",
                       [](Spoilable& s) { s.currency->startingSoftCurrencyAmount = -1; },
                       Kind::OutOfRange, "CurrencySystemParameters.StartingSoftCurrencyAmount",
                       "Value less than 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The library's start-up path from content: the initial scene's initializer builds the level
// and currency systems.
TEST(CommonsStartUp, BuildsTheLibrarySystemsFromTheInitScene) {
  CommonsTestWorld w;
  // Null before the load, so the later check cannot pass on a system left over from an earlier
  // test.
  EXPECT_EQ(Commons::Init::BaseGameSystems::LevelSystem(), nullptr);
  w.engine.sceneManager().LoadSceneAsync("Init");
  w.engine.RunFrame();
  EXPECT_NE(Commons::Init::BaseGameSystems::LevelSystem(), nullptr);
  EXPECT_NE(Commons::Init::BaseGameSystems::CurrencySystem(), nullptr);
}

TEST(CommonsStartUp, TableHoldsTheLibraryKeysOnly) {
  CommonsTestWorld w;
  CommonsInitializer init;
  init.levelSystemParameters =
      w.resources->LoadSettings<LevelSystemParameters>("LevelSystemParameters");
  init.currencySystemParameters =
      w.resources->LoadSettings<CurrencySystemParameters>("CurrencySystemParameters");
  std::vector<int> keys;
  for (const auto& [k, v] : init.SetupGameParameters())
    keys.push_back(k);
  // Comparing whole vectors fixes the iteration order and rules out extra keys, not just the
  // presence of these two.
  EXPECT_EQ(keys, (std::vector<int>{10000, 10001}));
}

}  // namespace
}  // namespace tarvo::testing
