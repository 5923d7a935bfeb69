#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/damageables/DamageableEvents.h"
#include "game/player/RocketEvents.h"
#include "game/player/SwipeInput.h"
#include "platform/core/Engine.h"

namespace tarvo::Vantor::Gameplay {
namespace {

// A subscriber left behind by an ended engine (a torn-down game, a test) must neither be called
// by the next engine's raise nor keep a dangling capture.
template <class... Args, class... Values>
void ExpectEngineScoped(platform::EngineEvent<Args...>& hub, Values... values) {
  int calls = 0;
  {
    platform::Engine first;
    int owner = 0;
    hub.Subscribe(&owner, [&calls](Args...) { ++calls; });
    hub.Raise(values...);
    EXPECT_EQ(1, calls);
  }
  platform::Engine second;
  EXPECT_EQ(0u, hub.SubscriberCount());
  hub.Raise(values...);
  EXPECT_EQ(1, calls);
}

TEST(GameHubs, SubscribersGoWithTheirEngine) {
  {
    SCOPED_TRACE("rocket launched");
    ExpectEngineScoped(RocketEvents::OnRocketLaunched, std::int32_t{7});
  }
  {
    SCOPED_TRACE("rocket hit");
    ExpectEngineScoped(RocketEvents::OnRocketHit, DamageableType::Stone);
  }
  {
    SCOPED_TRACE("explosion");
    ExpectEngineScoped(DamageableEvents::OnExplosion, glm::vec3(1.0f, 2.0f, 3.0f));
  }
  {
    SCOPED_TRACE("obstacle destroyed");
    ExpectEngineScoped(DamageableEvents::OnObstacleDestroyed, DamageableType::Tank);
  }
  {
    SCOPED_TRACE("pointer pressed");
    ExpectEngineScoped(SwipeInput::OnPointerPressed);
  }
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
