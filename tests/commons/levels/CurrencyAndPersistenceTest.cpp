/*
 * Checks the soft currency's balance through a level and the key-value store that keeps it. Level
 * events move the currency on: a start, some collecting, then the result that banks it in deferred
 * mode. Both parts work on the one Persistence instance, and ResetInstance drops it so that the
 * next access has to read the file again.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "commons/shop/CurrencySystem.h"
#include "platform/io/AtomicFile.h"
#include "tests/commons/levels/LevelTestWorld.h"

namespace tarvo::testing {
namespace {

using Commons::Data::CommonData;
using Commons::Data::Persistence;
using Commons::Levels::LevelEvents;
using Commons::Shop::CurrencySystem;
using Commons::Shop::CurrencySystemParameters;

// With immediate set, currency is banked as it is collected; otherwise it waits for the level's
// result.
std::unique_ptr<CurrencySystem> MakeCurrency(int start, bool immediate) {
  CurrencySystemParameters p;
  p.startingSoftCurrencyAmount = start;
  p.immediatelyAddCollectedCurrencyToBank = immediate;
  return CurrencySystem::Create(&p);
}

// One call of the change event. The defaulted comparison lets whole lists of calls be compared.
struct Change {
  int balance, change;
  bool bulk;
  bool operator==(const Change&) const = default;
};

TEST(CurrencySystem, DeferredModeBanksAtTheResultThenMultiplies) {
  LevelTestWorld w;
  auto currency = MakeCurrency(50, false);
  std::vector<Change> changes;
  // The callback writes to a local list through a reference, so the shared event is cleared before
  // the test ends.
  CurrencySystem::OnSoftCurrencyAmountChanged.Subscribe(&changes, [&](int b, int c, bool bulk) {
    changes.push_back({b, c, bulk});
  });
  EXPECT_EQ(currency->SoftCurrencyAmount(), 50);
  // The starting amount is stored as well: the default of 0 would come back if the key were
  // absent.
  EXPECT_EQ(Persistence::Instance().GetData<std::int32_t>(CommonData::SoftCurrency, 0), 50);
  LevelEvents::TriggerLevelStarted(0);
  currency->CollectSoftCurrency(3);
  currency->CollectSoftCurrency(4);
  EXPECT_EQ(currency->SoftCurrencyAmount(), 50);
  LevelEvents::TriggerLevelResulting(0, false);  // a lost level banks too
  // The result banks 3 + 4 = 7, giving 57. That share is already in the balance, so multiplying by
  // 3 adds the other two, 7 * 2 = 14, giving 71 and marked as bulk.
  currency->MultiplySoftCurrencyCollectedInLevel(3);
  EXPECT_EQ(changes, (std::vector<Change>{{57, 7, false}, {71, 14, true}}));
  // The second value is what is missing: 80 - 71 = 9, or 0 when the amount can be afforded.
  EXPECT_EQ(currency->CanAffordSoftCurrencyAmount(80), std::make_pair(false, 9));
  EXPECT_EQ(currency->CanAffordSoftCurrencyAmount(71), std::make_pair(true, 0));
  // The return value is the new balance, which may fall below zero: 71 - 80 = -9.
  EXPECT_EQ(currency->RemoveSoftCurrency(80), -9);
  LevelEvents::TriggerLevelStarted(1);
  LevelEvents::TriggerLevelResulting(1, true);
  EXPECT_EQ(changes.back(), (Change{-9, 0, false})) << "nothing collected still reports";
  CurrencySystem::OnSoftCurrencyAmountChanged.Clear();
}

TEST(CurrencySystem, ImmediateModeBanksEachCollection) {
  LevelTestWorld w;
  auto currency = MakeCurrency(0, true);
  LevelEvents::TriggerLevelStarted(0);
  EXPECT_EQ(currency->CollectSoftCurrency(5), 5);
  EXPECT_EQ(currency->SoftCurrencyAmount(), 5);
  // The 5 is already banked, so the result must not add it a second time.
  LevelEvents::TriggerLevelResulting(0, true);
  EXPECT_EQ(currency->SoftCurrencyAmount(), 5);
}

TEST(Persistence, DefaultsAreStoredOnFirstReadAndTypesAreStrict) {
  LevelTestWorld w;
  auto& store = Persistence::Instance();
  EXPECT_EQ(store.GetData<std::int32_t>(CommonData::LevelIndex, 0), 0);
  // Reading an absent key with a default also creates the entry.
  EXPECT_EQ(store.Map().count(CommonData::LevelIndex), 1u);
  EXPECT_EQ(store.GetData<std::string>(CommonData::Player, "PlayerDefault"), "PlayerDefault");
  store.SetData<std::int32_t>(CommonData::LevelIndex, 5);
  EXPECT_EQ(store.GetData<std::int32_t>(CommonData::LevelIndex, 0), 5);
  EXPECT_FALSE(platform::io::FileExists(store.FilePath())) << "nothing is written until a save";
  EXPECT_THROW(store.GetData<std::int32_t>(CommonData::Player, 0), Commons::InvalidCastError);
  // The read with the wrong type threw but left the stored string as it was.
  EXPECT_EQ(store.GetData<std::string>(CommonData::Player, ""), "PlayerDefault");
}

TEST(Persistence, SaveThenSmallerSaveLoadsTheSmallerMap) {
  LevelTestWorld w;
  auto& store = Persistence::Instance();
  for (int k = 0; k < 50; ++k)
    store.SetData<std::string>(k, std::string(100, 'x'));
  store.Save();
  store.Load();
  EXPECT_EQ(store.Map().size(), 50u);
  Persistence::ResetInstance();
  std::filesystem::remove(Persistence::Instance().FilePath());
  // Loading with the file gone empties the map, so the save holds one entry. Left-over entries
  // would make the size 50, since key 1 is among the first fifty.
  Persistence::Instance().Load();
  Persistence::Instance().SetData<std::int32_t>(1, 1);
  Persistence::Instance().Save();
  Persistence::ResetInstance();
  EXPECT_EQ(Persistence::Instance().Map().size(), 1u);
}

TEST(Persistence, PauseSavesAndResumeWritesNothing) {
  LevelTestWorld w;
  auto& go = w.engine.CreateGameObject("Controller");
  go.AddComponent<Commons::Data::PersistenceController>();
  Persistence::Instance().SetData<std::int32_t>(CommonData::LevelIndex, 3);
  const auto path = Persistence::Instance().FilePath();
  // False means resume and true means pause; of the two, pausing writes the file.
  w.engine.SendApplicationPause(false);
  EXPECT_FALSE(platform::io::FileExists(path));
  w.engine.SendApplicationPause(true);
  ASSERT_TRUE(platform::io::FileExists(path));
  // A new instance has nothing in memory, so the 3 must come from the file.
  Persistence::ResetInstance();
  EXPECT_EQ(Persistence::Instance().GetData<std::int32_t>(CommonData::LevelIndex, 0), 3);
}

TEST(Persistence, UndecodableFileIsMovedAsideAndTheMapStartsEmpty) {
  LevelTestWorld w;
  const auto path = Persistence::Instance().FilePath();
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // store reads it.
  std::ofstream(path) << "garbage";
  Persistence::ResetInstance();
  EXPECT_TRUE(Persistence::Instance().Map().empty());
  EXPECT_FALSE(platform::io::FileExists(path));
  int aside = 0;
  // The end of the new name is not fixed, so files are counted by prefix, and there must be
  // exactly one.
  for (const auto& e : std::filesystem::directory_iterator(path.parent_path()))
    aside += e.path().filename().string().starts_with("playerData.dat.corrupt-") ? 1 : 0;
  EXPECT_EQ(aside, 1);
}

}  // namespace
}  // namespace tarvo::testing
