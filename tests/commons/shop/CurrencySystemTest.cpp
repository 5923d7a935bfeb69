/*
 * Follows soft currency from collection in a level to the bank, in both banking modes. A test
 * builds a system from parameters, drives it with level events and checks the balance, the change
 * notifications and the persisted value. The persistence instance and the event hubs are static,
 * so the fixture resets them around each test.
 */
#include "commons/shop/CurrencySystem.h"

#include <gtest/gtest.h>

#include "commons/data/Persistence.h"
#include "commons/levels/LevelEvents.h"
#include "platform/app/Application.h"
#include "tests/platform/io/SaveMapTestSupport.h"

namespace tarvo::testing {
namespace {

using Commons::Data::CommonData;
using Commons::Data::Persistence;
using Commons::Levels::LevelEvents;
using Commons::Shop::CurrencySystem;
using Commons::Shop::CurrencySystemParameters;

// A fresh store in a scratch data directory; the hubs are cleared afterwards.
class CurrencySystemTest : public ::testing::Test {
 protected:
  // The path is set before the reset, so that the store used by the test belongs to the scratch
  // directory.
  CurrencySystemTest() {
    platform::Application::SetPersistentDataPath(dir.path());
    Persistence::ResetInstance();
  }
  ~CurrencySystemTest() override {
    CurrencySystem::OnSoftCurrencyAmountChanged.Clear();
    LevelEvents::ClearAll();
    Persistence::ResetInstance();
  }

  // The parameters live only until this function returns, so the system must not rely on the
  // pointer afterwards.
  static std::unique_ptr<CurrencySystem> MakeCurrency(int start, bool immediate) {
    CurrencySystemParameters p;
    p.startingSoftCurrencyAmount = start;
    p.immediatelyAddCollectedCurrencyToBank = immediate;
    return CurrencySystem::Create(&p);
  }

  platform::io::test::ScratchDir dir;
};

struct Change {
  int balance, change;
  bool bulk;
  bool operator==(const Change&) const = default;
};

TEST_F(CurrencySystemTest, DeferredModeBanksAtTheResultThenMultiplies) {
  auto currency = MakeCurrency(50, false);
  std::vector<Change> changes;
  CurrencySystem::OnSoftCurrencyAmountChanged.Subscribe(&changes, [&](int b, int c, bool bulk) {
    changes.push_back({b, c, bulk});
  });
  EXPECT_EQ(currency->SoftCurrencyAmount(), 50);
  // The fallback is 0, so reading 50 proves that the starting amount was really stored.
  EXPECT_EQ(Persistence::Instance().GetData<std::int32_t>(CommonData::SoftCurrency, 0), 50);
  LevelEvents::TriggerLevelStarted(0);
  currency->CollectSoftCurrency(3);
  currency->CollectSoftCurrency(4);
  EXPECT_EQ(currency->SoftCurrencyAmount(), 50);
  LevelEvents::TriggerLevelResulting(0, false);  // a lost level banks too
  currency->MultiplySoftCurrencyCollectedInLevel(3);
  // Banking adds the 3 + 4 collected to 50, giving 57. Multiplying by 3 adds the two missing
  // shares, 7 * 2 = 14, giving 71 and marked as bulk.
  EXPECT_EQ(changes, (std::vector<Change>{{57, 7, false}, {71, 14, true}}));
  // The second value is the shortfall: 80 - 71 = 9, or 0 when the amount is covered.
  EXPECT_EQ(currency->CanAffordSoftCurrencyAmount(80), std::make_pair(false, 9));
  EXPECT_EQ(currency->CanAffordSoftCurrencyAmount(71), std::make_pair(true, 0));
  // Removal does not check whether the amount is affordable, so the balance goes below zero.
  EXPECT_EQ(currency->RemoveSoftCurrency(80), -9);
  LevelEvents::TriggerLevelStarted(1);
  LevelEvents::TriggerLevelResulting(1, true);
  EXPECT_EQ(changes.back(), (Change{-9, 0, false})) << "nothing collected still reports";
}

TEST_F(CurrencySystemTest, ImmediateModeBanksEachCollection) {
  auto currency = MakeCurrency(0, true);
  LevelEvents::TriggerLevelStarted(0);
  EXPECT_EQ(currency->CollectSoftCurrency(5), 5);
  EXPECT_EQ(currency->SoftCurrencyAmount(), 5);
  // The 5 is already banked, so the result must not add it a second time.
  LevelEvents::TriggerLevelResulting(0, true);
  EXPECT_EQ(currency->SoftCurrencyAmount(), 5);
}

}  // namespace
}  // namespace tarvo::testing
