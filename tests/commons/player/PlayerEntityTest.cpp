/*
 * Checks the life of the current player over a CommonsTestWorld, with no level system involved.
 * Current makes the player from the template named in the store and returns the same one until it
 * is destroyed, after which the next call makes another. Each test builds its own world first,
 * because the store, the player and its events are reached through static access.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commons/player/AutoPlayerEntity.h"
#include "tests/commons/support/CommonsTestWorld.h"

namespace tarvo::testing {
namespace {

using Commons::Player::PlayerEntity;

TEST(PlayerEntity, CurrentIsMadeOnceFromTheTemplateNamedInTheStore) {
  CommonsTestWorld w;
  auto* first = PlayerEntity::Current();
  auto* again = PlayerEntity::Current();
  EXPECT_EQ(first, again);
  EXPECT_EQ(Commons::Data::Persistence::Instance().GetData<std::string>(
                Commons::Data::CommonData::Player, ""),
            "PlayerDefault");
  std::vector<platform::Component*> players;
  w.engine.FindObjectsOfType<platform::Component>(players, true);
  int count = 0;
  // The cast also accepts classes derived from PlayerEntity, so whatever type the template names
  // is counted.
  for (auto* c : players)
    count += dynamic_cast<PlayerEntity*>(c) != nullptr ? 1 : 0;
  EXPECT_EQ(count, 1);
}

TEST(PlayerEntity, AnotherStoredTemplateNameIsUsedAndAMissingOneIsAClearError) {
  CommonsTestWorld w;
  Commons::Data::Persistence::Instance().SetData<std::string>(Commons::Data::CommonData::Player,
                                                              "Players/Nobody");
  try {
    PlayerEntity::Current();
    // FAIL records the failure and returns from the test. It does not throw, so the handler below
    // cannot swallow it.
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "player template 'Players/Nobody' does not exist");
  }
}

TEST(PlayerEntity, CompletingAndFailingRaiseOnlyTheirEventAndClearActive) {
  CommonsTestWorld w;
  auto* player = dynamic_cast<Commons::Player::AutoPlayerEntity*>(PlayerEntity::Current());
  ASSERT_NE(player, nullptr);
  std::vector<std::string> seen;
  PlayerEntity::OnPlayerCompletedLevel.Subscribe(&seen, [&] {
    // Adds the flag as it stands during the event, so a player that raised the event before
    // clearing it would log active=1.
    seen.push_back(std::string("completed active=") + (player->IsActive() ? "1" : "0"));
  });
  PlayerEntity::OnPlayerFailedLevel.Subscribe(&seen, [&] { seen.push_back("failed"); });
  player->StartLevel();
  player->CompleteLevel();
  player->StartLevel();
  player->FailLevel();
  EXPECT_THAT(seen, ::testing::ElementsAre("completed active=0", "failed"));
  EXPECT_FALSE(player->IsActive());
}

TEST(PlayerEntity, DestroyedPlayerIsMadeAgain) {
  CommonsTestWorld w;
  auto* player = dynamic_cast<PlayerEntity*>(PlayerEntity::Current());
  platform::Ref<platform::Component> old(player);
  player->Destroy();
  // The reference is checked only after a full frame, once the requested destruction has been
  // carried out.
  w.engine.RunFrame();
  EXPECT_FALSE(old);
  auto* next = dynamic_cast<PlayerEntity*>(PlayerEntity::Current());
  ASSERT_NE(next, nullptr);
  EXPECT_NE(static_cast<platform::Component*>(next), old.Get());
}

}  // namespace
}  // namespace tarvo::testing
