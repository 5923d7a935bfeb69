/*
 * Declares the currency system and the settings asset it is created from. Create copies the two
 * settings into the system, which then follows the level events until it is destroyed. Other code
 * collects, adds, removes or multiplies currency through the system and watches the two static
 * events.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "commons/init/ISystemParameters.h"
#include "platform/content/SettingsAsset.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/EngineEvent.h"

namespace tarvo::Commons::Shop {

// Create receives this through the ISystemParameters base and casts it back to the concrete type.
class CurrencySystemParameters : public platform::content::SettingsAsset,
                                 public Init::ISystemParameters {
 public:
  std::int32_t StartingSoftCurrencyAmount() const { return startingSoftCurrencyAmount; }
  bool ImmediatelyAddCollectedCurrencyToBank() const {
    return immediatelyAddCollectedCurrencyToBank;
  }
  static void Reflect(platform::content::TypeBuilder<CurrencySystemParameters>& b);
  std::int32_t startingSoftCurrencyAmount = 0;
  bool immediatelyAddCollectedCurrencyToBank = false;
};

// The soft currency: a saved bank balance (key 10001) plus what was collected in the current
// level, banked at once or when the level's result is announced.
class CurrencySystem final {
 public:
  // (new balance, signed change, bulk)
  static inline platform::EngineEvent<std::int32_t, std::int32_t, bool> OnSoftCurrencyAmountChanged;
  // Carries the full multiplier and is raised before the resulting bonus reaches the balance.
  static inline platform::EngineEvent<float> OnCoinMultiplierSetForLevel;

  // Throws InvalidCastError unless given a CurrencySystemParameters. The caller owns the result.
  static std::unique_ptr<CurrencySystem> Create(Init::ISystemParameters* parameters);
  ~CurrencySystem();

  void Initialize(std::int32_t startingAmount, bool immediatelyAddCollectedCurrency);
  std::int32_t CollectSoftCurrency(std::int32_t amount);
  std::int32_t AddSoftCurrency(std::int32_t amount, bool bulkChange = false);
  // Listeners see the change as negative, -30 for a removal of 30. The balance is not compared
  // with the amount here; CanAffordSoftCurrencyAmount is the separate check.
  std::int32_t RemoveSoftCurrency(std::int32_t amount) { return AddSoftCurrency(-amount, false); }
  // (can afford, shortfall)
  std::pair<bool, std::int32_t> CanAffordSoftCurrencyAmount(std::int32_t required) const;
  // The factor applies to the level's total: 1 adds nothing, and a value below 1 takes currency
  // away.
  void MultiplySoftCurrencyCollectedInLevel(float multiplier);

  std::int32_t SoftCurrencyAmount() const;
  std::int32_t SoftCurrencyAmountCollectedInLevel() const {
    return softCurrencyAmountCollectedInLevel_;
  }

 private:
  CurrencySystem() = default;
  void LevelStarted(int level);
  void LevelResulting(int level, bool success);

  std::int32_t softCurrencyAmountCollectedInLevel_ = 0;
  std::int32_t startingAmount_ = 0;
  bool immediatelyAddCollectedCurrencyToBank_ = false;
  // Set at the end of Initialize; tells the destructor whether there are subscriptions to remove.
  bool subscribed_ = false;
};

void RegisterShopTypes();

}  // namespace tarvo::Commons::Shop
