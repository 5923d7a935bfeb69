/*
 * Checks the library's settings assets, gathers them into a table by key, and builds the level and
 * currency systems from that table. CheckCommonParametersValidity is a separate step that
 * SetupGameParameters doesn't call, so it has to run first for bad settings to be reported by
 * name. Initialize reads the table through Lookup and stores the systems in the current engine's
 * registry, which ResetAll empties again.
 */
#include "commons/init/BaseGameInitializer.h"

#include "commons/init/Errors.h"
#include "commons/levels/LevelSystem.h"
#include "commons/levels/LevelSystemParameters.h"
#include "commons/shop/CurrencySystem.h"
#include "commons/utility/FormatUtility.h"
#include "platform/content/TypeBuilder.h"

namespace tarvo::Commons::Init {
namespace {

// Aliases a settings asset as its system-parameters view, sharing ownership.
template <class T>
std::shared_ptr<ISystemParameters> AsParameters(const std::shared_ptr<T>& asset) {
  // The aliasing constructor shares the asset's reference count while pointing at its
  // ISystemParameters base, so a table entry keeps the whole asset alive.
  return std::shared_ptr<ISystemParameters>(asset, asset.get());
}

}  // namespace

BaseGameInitializer::BaseGameInitializer() = default;
BaseGameInitializer::~BaseGameInitializer() = default;

void BaseGameInitializer::Reflect(platform::content::TypeBuilder<BaseGameInitializer>& b) {
  b.Field("levelSystemParameters", &BaseGameInitializer::levelSystemParameters)
      .Field("currencySystemParameters", &BaseGameInitializer::currencySystemParameters);
}

// Both references are tested before either is dereferenced; the value checks below rely on that
// order.
void BaseGameInitializer::CheckCommonParametersValidity() const {
  // An unset reference would otherwise end start-up in a crash rather than an error.
  if (levelSystemParameters == nullptr)
    throw ArgumentNullError("levelSystemParameters", "Settings asset reference not set");
  if (currencySystemParameters == nullptr)
    throw ArgumentNullError("currencySystemParameters", "Settings asset reference not set");
  const auto& level = *levelSystemParameters;
  if (Utility::FormatUtility::IsNullOrEmptyString(level.LevelTypeName()))
    throw ArgumentNullError("LevelSystemParameters.LevelTypeName", "Parameter null or empty");
  if (Utility::FormatUtility::IsNullOrEmptyString(level.LevelWorldTypeName()))
    throw ArgumentNullError("LevelSystemParameters.LevelWorldTypeName", "Parameter null or empty");
  // A delay of 0 passes; only negative values are refused.
  if (level.LevelSuccessSignalDelay() < 0)
    throw ArgumentOutOfRangeError("LevelSystemParameters.LevelSuccessSignalDelay",
                                  "Value less than 0");
  if (level.LevelFailureSignalDelay() < 0)
    throw ArgumentOutOfRangeError("LevelSystemParameters.LevelFailureSignalDelay",
                                  "Value less than 0");
  // dynamic_cast of a null pointer gives null, so unset world parameters end in this error as well
  // as ones of the wrong class.
  if (dynamic_cast<const Levels::ILevelWorldParameters*>(level.LevelWorldParameters().get()) ==
      nullptr)
    throw ArgumentError("LevelSystemParameters.LevelWorldParameters",
                        "World parameters class must implement ILevelWorldParameters");
  if (currencySystemParameters->StartingSoftCurrencyAmount() < 0)
    throw ArgumentOutOfRangeError("CurrencySystemParameters.StartingSoftCurrencyAmount",
                                  "Value less than 0");
}

SystemParameterTable BaseGameInitializer::SetupGameParameters() {
  SystemParameterTable table;
  table[CommonSystemArgs::LevelSystemParameters] = AsParameters(levelSystemParameters);
  table[CommonSystemArgs::CurrencySystemParameters] = AsParameters(currencySystemParameters);
  // Runs last, so the game's override sees the library's entries and could replace them.
  AddGameSpecificParameters(table);
  return table;
}

// Only an absent key throws; a key stored with a null pointer is returned as it is. The reference
// points into the table and lasts as long as that entry does.
const std::shared_ptr<ISystemParameters>& Lookup(const SystemParameterTable& table,
                                                 std::int32_t key) {
  auto it = table.find(key);
  if (it == table.end())
    throw KeyNotFoundError("The given key '" + std::to_string(key) +
                           "' was not present in the system parameter table.");
  return it->second;
}

// Defined here, where both system classes are complete, because the unique_ptr members need that
// to delete them.
BaseGameSystems::Systems::Systems() = default;
// Members would otherwise be destroyed in reverse order of declaration, currencySystem first; the
// explicit resets turn that round.
BaseGameSystems::Systems::~Systems() {
  // The level system first, as ResetAll drops them.
  levelSystem.reset();
  currencySystem.reset();
}

BaseGameSystems::~BaseGameSystems() = default;

// The systems get raw pointers, so ownership of the settings stays with the table. If the currency
// entry is absent, the throw comes after the level system is already stored.
void BaseGameSystems::Initialize(const SystemParameterTable& table) {
  Systems& systems = systems_.Get();
  systems.levelSystem =
      Levels::LevelSystem::Create(Lookup(table, CommonSystemArgs::LevelSystemParameters).get());
  systems.currencySystem =
      Shop::CurrencySystem::Create(Lookup(table, CommonSystemArgs::CurrencySystemParameters).get());
}

void BaseGameSystems::ResetAll() {
  // Find gives null when this engine has no registry, and then there is nothing to drop.
  if (Systems* systems = systems_.Find()) {
    systems->levelSystem.reset();
    systems->currencySystem.reset();
  }
}

}  // namespace tarvo::Commons::Init
