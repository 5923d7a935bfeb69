#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "commons/init/ISystemParameters.h"
#include "platform/core/EngineStore.h"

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

// The registry of the library's systems, written once at start-up and read from anywhere. Each
// engine has its own: the systems belong to the game its engine runs and go when it ends.
class BaseGameSystems {
 public:
  virtual ~BaseGameSystems();

  static Levels::LevelSystem* LevelSystem() {
    auto* s = systems_.Find();
    return s != nullptr ? s->levelSystem.get() : nullptr;
  }
  static Shop::CurrencySystem* CurrencySystem() {
    auto* s = systems_.Find();
    return s != nullptr ? s->currencySystem.get() : nullptr;
  }

  // The level system, then the currency system.
  virtual void Initialize(const SystemParameterTable& table);

  // Drops the current engine's systems (a new game in the same process, and tests).
  static void ResetAll();

 private:
  struct Systems {
    Systems();
    ~Systems();
    Systems(const Systems&) = delete;
    Systems& operator=(const Systems&) = delete;
    std::unique_ptr<Levels::LevelSystem> levelSystem;
    std::unique_ptr<Shop::CurrencySystem> currencySystem;
  };
  static inline platform::EngineScoped<Systems> systems_;
};

}  // namespace tarvo::Commons::Init
