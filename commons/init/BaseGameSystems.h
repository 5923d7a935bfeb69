#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "commons/init/ISystemParameters.h"

namespace tarvo::Commons::Levels {
class LevelSystem;
}
namespace tarvo::Commons::Shop {
class CurrencySystem;
}

namespace tarvo::Commons::Init {

// Settings of each system, keyed by small integers: the library's at 10000 and above.
using SystemParameterTable = std::map<std::int32_t, std::shared_ptr<ISystemParameters>>;

struct CommonSystemArgs {
  static constexpr std::int32_t LevelSystemParameters = 10000;
  static constexpr std::int32_t CurrencySystemParameters = 10001;
};

// Reads a table entry; an absent key is a KeyNotFoundError.
const std::shared_ptr<ISystemParameters>& Lookup(const SystemParameterTable& table,
                                                 std::int32_t key);

// The registry of the library's systems, written once at start-up and read from anywhere.
class BaseGameSystems {
 public:
  virtual ~BaseGameSystems();

  static Levels::LevelSystem* LevelSystem() { return levelSystem_.get(); }
  static Shop::CurrencySystem* CurrencySystem() { return currencySystem_.get(); }

  // The level system, then the currency system.
  virtual void Initialize(const SystemParameterTable& table);

  // Drops the systems (a new game in the same process, and tests).
  static void ResetAll();

 private:
  static std::unique_ptr<Levels::LevelSystem> levelSystem_;
  static std::unique_ptr<Shop::CurrencySystem> currencySystem_;
};

}  // namespace tarvo::Commons::Init
