/*
 * Tests a pointer input that is active from a level's start to its end and passes accepted presses
 * to a handler on the object tagged Player. InputWorld sets up an engine with a manual event
 * source, so a Tap() goes through the input module to OnPointerDown within one frame. The usual
 * order is player, level start, tap, because the handler is looked up at the level start. Level
 * and player events are static, so each InputWorld clears them when it goes.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commons/input/BaseSinglePointerInput.h"
#include "commons/input/MissingObjectError.h"
#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "platform/core/Engine.h"
#include "platform/input/InputModule.h"
#include "tests/support/InputTestSupport.h"

namespace tarvo::Commons::Input {
namespace {

using Levels::LevelEvents;
using platform::input::InputEvent;
using platform::input::InputEventKind;
using platform::input::PointerEventData;
using Player::PlayerEntity;

class IPressHandler : public IInputHandler {
 public:
  virtual void HandlePress(const glm::vec2& screenPosition) = 0;
};

// Both a component and a handler, so it can sit on the player object and be found there through
// the interface. It only records calls for the tests to count.
class PressHandler final : public platform::Component, public IPressHandler {
 public:
  void HandlePress(const glm::vec2& p) override { presses.push_back(p); }
  void HandleInputDeactivated() override { ++deactivations; }
  std::vector<glm::vec2> presses;
  int deactivations = 0;
};

// The smallest flavour: reports accepted presses and where they hit in its own space.
class PressInput final : public BaseSinglePointerInput<IPressHandler>,
                         public platform::input::IPointerDownHandler {
 public:
  // The filter comes first, so an event that is not accepted never asks for the handler. Without a
  // handler, Handler() throws MissingObjectError.
  void OnPointerDown(const PointerEventData& e) override {
    if (!ShouldProcessInput(e)) return;
    lastLocalHit = GetCurrentRaycastLocalPosition(e);
    Handler().HandlePress(e.position);
  }
  glm::vec3 lastLocalHit{0.0f};

 protected:
  // The base class is driven from these three callbacks. The transform passed here gives the space
  // in which raycast positions are reported.
  void Awake() override { Initialize(transform()); }
  void OnEnable() override { Enable(); }
  void OnDisable() override { Disable(); }
};

struct InputWorld {
  // The raw pointer is taken before ownership moves to the engine, so Tap() can still queue
  // events.
  explicit InputWorld(bool touch = true) {
    auto owned = std::make_unique<vantor::test::ManualInputSource>(touch);
    source = owned.get();
    platform::input::AddInput(engine, std::move(owned));
    input = &engine.CreateGameObject("FullScreenInput").AddComponent<PressInput>();
  }
  // Runs before the engine member is destroyed, so the static events are emptied while the input
  // may still exist.
  ~InputWorld() {
    LevelEvents::ClearAll();
    PlayerEntity::OnPlayerCompletedLevel.Clear();
    PlayerEntity::OnPlayerFailedLevel.Clear();
  }

  // The object's name is Player whatever the tag; the lookup goes by tag, so another tag makes a
  // player that is not found.
  PressHandler& MakePlayer(const std::string& tag = "Player") {
    auto& go = engine.CreateGameObject("Player");
    go.SetTag(tag);
    return go.AddComponent<PressHandler>();
  }
  // A press and release of one pointer, delivered in the next frame.
  void Tap(int pointer, float x = 100, float y = 200) {
    for (auto kind : {InputEventKind::Down, InputEventKind::Up}) {
      InputEvent e;
      e.kind = kind;
      e.pointerId = pointer;
      e.position = {x, y};
      source->pending.push_back(e);
    }
    // An exception from the input leaves through RunFrame(), which lets tests expect it from
    // Tap().
    engine.RunFrame();
  }

  platform::Engine engine;
  // This pointer and the next are borrowed; the objects belong to the engine.
  vantor::test::ManualInputSource* source = nullptr;
  PressInput* input = nullptr;
};

// The first tap is dropped although a player exists, since no level has started.
TEST(BaseSinglePointerInputTest, DeadUntilTheLevelStartsThenDrivesThePlayersHandler) {
  InputWorld world;
  PressHandler& handler = world.MakePlayer();
  world.Tap(0);
  EXPECT_FALSE(world.input->IsActive());
  EXPECT_TRUE(handler.presses.empty());

  LevelEvents::TriggerLevelStarted(0);
  EXPECT_TRUE(world.input->IsActive());
  EXPECT_EQ(&handler, world.input->InputHandler());
  world.Tap(0, 300, 400);
  ASSERT_EQ(1u, handler.presses.size());
  EXPECT_EQ(glm::vec2(300, 400), handler.presses[0]);
}

TEST(BaseSinglePointerInputTest, OnlyTheFirstFingerCountsOnTouchAndThePrimaryButtonElsewhere) {
  struct Case {
    bool touch;
    int expected;
  };
  for (const Case c : {Case{true, 0}, Case{false, -1}}) {
    InputWorld world(c.touch);
    EXPECT_EQ(c.expected, PressInput::GetExpectedPointerId());
    EXPECT_EQ(c.expected, world.input->ExpectedPointerId());
    PressHandler& handler = world.MakePlayer();
    LevelEvents::TriggerLevelStarted(0);
    // The x position carries the pointer's id, so the single recorded press also tells which
    // pointer got through: 0 on touch, -1 otherwise.
    for (int pointer : {-1, 0, 1, 2, -2})
      world.Tap(pointer, static_cast<float>(pointer), 0);
    ASSERT_EQ(1u, handler.presses.size()) << "touch " << c.touch;
    EXPECT_EQ(static_cast<float>(c.expected), handler.presses[0].x);
  }
  // An engine without any input source gives 0, the same answer as touch.
  platform::Engine bare;
  EXPECT_EQ(0, PressInput::GetExpectedPointerId());
}

// One object has the handler but the wrong tag, the other the right tag but is inactive; neither
// counts. The error leaves through the trigger call itself.
TEST(BaseSinglePointerInputTest, NoObjectTaggedPlayerIsAMissingObjectErrorAtLevelStart) {
  InputWorld world;
  world.MakePlayer("Untagged");
  world.MakePlayer().gameObject().SetActive(false);
  EXPECT_THROW(LevelEvents::TriggerLevelStarted(0), MissingObjectError);
}

// A player without a handler is no error at the level start: the input becomes active with a null
// handler, and the throw comes with the first pointer it follows.
TEST(BaseSinglePointerInputTest, PlayerWithoutHandlerFailsAtTheFirstAcceptedEvent) {
  InputWorld world;
  world.engine.CreateGameObject("Player").SetTag("Player");
  LevelEvents::TriggerLevelStarted(0);
  EXPECT_TRUE(world.input->IsActive());
  EXPECT_EQ(nullptr, world.input->InputHandler());
  world.Tap(1);  // not followed, so nothing asks for the handler
  EXPECT_THROW(world.Tap(0), MissingObjectError);
}

TEST(BaseSinglePointerInputTest, LevelEndWithoutHandlerLeavesThePlayersEventToTheOthers) {
  InputWorld world;
  world.engine.CreateGameObject("Player").SetTag("Player");
  LevelEvents::TriggerLevelStarted(0);
  int heardAfterInput = 0;
  // Subscribed after the input, so a throw from the input's own callback would keep the event from
  // reaching this counter.
  PlayerEntity::OnPlayerFailedLevel.Subscribe(&heardAfterInput, [&] { ++heardAfterInput; });
  EXPECT_NO_THROW(PlayerEntity::OnPlayerFailedLevel.Raise());
  EXPECT_EQ(1, heardAfterInput);
  EXPECT_FALSE(world.input->IsActive());
}

// Both ways of ending a level run through the same steps. The press count goes from 1, through two
// ignored taps, to 2 after the next start, while the deactivation count stays at 1.
TEST(BaseSinglePointerInputTest, CompletionOrFailureSilencesInputUntilTheNextStart) {
  for (auto* ended : {&PlayerEntity::OnPlayerCompletedLevel, &PlayerEntity::OnPlayerFailedLevel}) {
    InputWorld world;
    PressHandler& handler = world.MakePlayer();
    LevelEvents::TriggerLevelStarted(0);
    world.Tap(0);
    ended->Raise();
    EXPECT_FALSE(world.input->IsActive());
    EXPECT_EQ(1, handler.deactivations);
    world.Tap(0);
    world.Tap(0);
    EXPECT_EQ(1u, handler.presses.size());
    LevelEvents::TriggerLevelStarted(1);
    world.Tap(0);
    EXPECT_EQ(2u, handler.presses.size());
    EXPECT_EQ(1, handler.deactivations);
  }
}

TEST(BaseSinglePointerInputTest, HandlerIsLookedUpAfreshAtEachLevelStart) {
  InputWorld world;
  PressHandler& first = world.MakePlayer();
  LevelEvents::TriggerLevelStarted(0);
  PlayerEntity::OnPlayerCompletedLevel.Raise();
  world.engine.Destroy(first.gameObject());
  // The frame lets the destruction take place, leaving the second player as the one tagged object
  // at the next start.
  world.engine.RunFrame();
  PressHandler& second = world.MakePlayer();
  LevelEvents::TriggerLevelStarted(1);
  world.Tap(0);
  EXPECT_EQ(1u, second.presses.size());
  EXPECT_EQ(&second, world.input->InputHandler());
}

// Only the component goes, the tagged object stays. The input must then report null, not a pointer
// to the destroyed handler.
TEST(BaseSinglePointerInputTest, HandlerDestroyedDuringTheLevelIsAMissingObject) {
  InputWorld world;
  PressHandler& handler = world.MakePlayer();
  LevelEvents::TriggerLevelStarted(0);
  world.engine.Destroy(handler);
  world.engine.RunFrame();
  EXPECT_EQ(nullptr, world.input->InputHandler());
  EXPECT_THROW(world.Tap(0), MissingObjectError);
}

TEST(BaseSinglePointerInputTest, DisableDropsEverySubscriptionAndTheEvents) {
  // Adds up the three events the input listens to; with one enabled input the total is 3.
  const auto subscriptions = [] {
    return LevelEvents::OnLevelStarted.SubscriberCount() +
           PlayerEntity::OnPlayerCompletedLevel.SubscriberCount() +
           PlayerEntity::OnPlayerFailedLevel.SubscriberCount();
  };
  InputWorld world;
  auto* module = platform::input::InputModule::TryGet();
  EXPECT_EQ(3u, subscriptions());
  EXPECT_EQ(1u, module->receiverCount());
  PressHandler& handler = world.MakePlayer();
  LevelEvents::TriggerLevelStarted(0);

  world.input->SetEnabled(false);
  EXPECT_EQ(0u, subscriptions());
  EXPECT_EQ(0u, module->receiverCount());
  world.Tap(0);
  // The level is still running when the input is disabled, yet its end no longer reaches the
  // handler.
  PlayerEntity::OnPlayerCompletedLevel.Raise();
  EXPECT_EQ(0, handler.deactivations);

  // Enabled again it waits for the next level start.
  world.input->SetEnabled(true);
  EXPECT_EQ(3u, subscriptions());
  EXPECT_FALSE(world.input->IsActive());
  world.Tap(0);
  EXPECT_TRUE(handler.presses.empty());

  // Destroying an enabled input must leave both counts at zero, just as disabling does.
  world.engine.Destroy(world.input->gameObject());
  world.engine.RunFrame();
  EXPECT_EQ(0u, subscriptions());
  EXPECT_EQ(0u, module->receiverCount());
}

// The result is the offset from the object divided by its scale: (640 - 540) / 2 = 50 and (900 -
// 960) / 2 = -30.
TEST(BaseSinglePointerInputTest, RaycastPositionIsGivenInTheInputObjectsSpace) {
  InputWorld world;
  world.MakePlayer();
  platform::Transform& t = world.input->transform();
  t.SetPosition({540, 960, 0});
  t.SetLocalScale({2, 2, 2});
  LevelEvents::TriggerLevelStarted(0);
  world.Tap(0, 640, 900);
  EXPECT_EQ(glm::vec3(50, -30, 0), world.input->lastLocalHit);
}

}  // namespace
}  // namespace tarvo::Commons::Input
