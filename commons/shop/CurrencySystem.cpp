/*
 * Keeps the soft currency balance in persistent storage and counts in memory what the current
 * level yields. Every balance change runs through AddSoftCurrency, which reads, adds, saves and
 * then raises the change event. Level events drive the rest: a start clears the count, and a
 * result banks it unless collecting already did.
 */
#include "commons/shop/CurrencySystem.h"

#include "commons/data/Persistence.h"
#include "commons/init/Errors.h"
#include "commons/levels/LevelEvents.h"
#include "platform/content/TypeBuilder.h"

namespace tarvo::Commons::Shop {
namespace {
// Sums wrap like the 32-bit arithmetic balances are specified with, without undefined overflow.
std::int32_t Add32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
}  // namespace

std::unique_ptr<CurrencySystem> CurrencySystem::Create(Init::ISystemParameters* parameters) {
  auto* p = dynamic_cast<CurrencySystemParameters*>(parameters);
  // A null argument ends up here as well, because dynamic_cast of a null pointer gives null.
  if (p == nullptr) throw InvalidCastError("CurrencySystem.Create needs CurrencySystemParameters");
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<CurrencySystem> system(new CurrencySystem());
  system->Initialize(p->StartingSoftCurrencyAmount(), p->ImmediatelyAddCollectedCurrencyToBank());
  return system;
}

CurrencySystem::~CurrencySystem() {
  // Only an initialized object has subscriptions to take back; without this the events would keep
  // pointing at a destroyed system.
  if (!subscribed_) return;
  Levels::LevelEvents::OnLevelStarted.Unsubscribe(this, &CurrencySystem::LevelStarted);
  Levels::LevelEvents::OnLevelResulting.Unsubscribe(this, &CurrencySystem::LevelResulting);
}

void CurrencySystem::Initialize(std::int32_t startingAmount, bool immediatelyAddCollectedCurrency) {
  startingAmount_ = startingAmount;
  immediatelyAddCollectedCurrencyToBank_ = immediatelyAddCollectedCurrency;
  Levels::LevelEvents::OnLevelStarted.Subscribe(this, &CurrencySystem::LevelStarted);
  Levels::LevelEvents::OnLevelResulting.Subscribe(this, &CurrencySystem::LevelResulting);
  subscribed_ = true;
}

std::int32_t CurrencySystem::SoftCurrencyAmount() const {
  // Nothing is cached: each call reads the store, with the starting amount as the fallback while
  // no balance is saved. With a start of 100, a first AddSoftCurrency(25) saves 125, and the
  // fallback no longer matters.
  return Data::Persistence::Instance().GetData<std::int32_t>(Data::CommonData::SoftCurrency,
                                                             startingAmount_);
}

// Returns the level's running total, not the bank balance: collecting 10 and then 5 returns 15 the
// second time.
std::int32_t CurrencySystem::CollectSoftCurrency(std::int32_t amount) {
  softCurrencyAmountCollectedInLevel_ = Add32(softCurrencyAmountCollectedInLevel_, amount);
  if (immediatelyAddCollectedCurrencyToBank_) AddSoftCurrency(amount, false);
  return softCurrencyAmountCollectedInLevel_;
}

std::int32_t CurrencySystem::AddSoftCurrency(std::int32_t amount, bool bulkChange) {
  const std::int32_t balance = Add32(SoftCurrencyAmount(), amount);
  Data::Persistence::Instance().SetData<std::int32_t>(Data::CommonData::SoftCurrency, balance);
  // Raised after saving, so a listener that reads SoftCurrencyAmount gets the new balance.
  OnSoftCurrencyAmountChanged.Raise(balance, amount, bulkChange);
  return balance;
}

std::pair<bool, std::int32_t> CurrencySystem::CanAffordSoftCurrencyAmount(
    std::int32_t required) const {
  const std::int32_t balance = SoftCurrencyAmount();
  if (balance >= required) return {true, 0};
  // A balance of 50 against a required 120 gives a shortfall of 70.
  return {false, Add32(required, -balance)};
}

void CurrencySystem::MultiplySoftCurrencyCollectedInLevel(float multiplier) {
  OnCoinMultiplierSetForLevel.Raise(multiplier);
  // Adds only the part beyond the collected amount, since that amount is banked separately. With
  // 40 collected, a multiplier of 3 adds 80, for 120 in total. The cast cuts the fraction: 15 at
  // 1.5 gives 7.5 and adds 7. The level count itself stays unchanged.
  AddSoftCurrency(static_cast<std::int32_t>(softCurrencyAmountCollectedInLevel_ * (multiplier - 1)),
                  true);
}

void CurrencySystem::LevelStarted(int) {
  // The count is cleared here and not at the result, so it can still be read or multiplied after a
  // level has ended.
  softCurrencyAmountCollectedInLevel_ = 0;
}

void CurrencySystem::LevelResulting(int, bool) {
  // Skipped in immediate mode, where CollectSoftCurrency has already banked each amount. The
  // success flag is ignored, so a lost level pays out as well.
  if (!immediatelyAddCollectedCurrencyToBank_)
    AddSoftCurrency(softCurrencyAmountCollectedInLevel_, false);
}

void CurrencySystemParameters::Reflect(
    platform::content::TypeBuilder<CurrencySystemParameters>& b) {
  b.Field("startingSoftCurrencyAmount", &CurrencySystemParameters::startingSoftCurrencyAmount)
      .Field("immediatelyAddCollectedCurrencyToBank",
             &CurrencySystemParameters::immediatelyAddCollectedCurrencyToBank);
}

void RegisterShopTypes() {
  platform::content::TypeRegistry::Global().Register<CurrencySystemParameters>(
      "tarvo.Commons.Shop.CurrencySystemParameters");
}

}  // namespace tarvo::Commons::Shop
