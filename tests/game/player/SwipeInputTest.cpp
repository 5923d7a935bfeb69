/*
 * Feeds pointer events through the engine's input module to the swipe input and checks which calls
 * reach the player's handler, in what order and with what values. A world object queues finger
 * events that are delivered when a frame runs, and a recorder on the tagged player notes each
 * call. Events count only between a level's start and its end, so most tests raise the level start
 * first. Those hubs and the pointer-pressed hub are shared by the whole process and have to be
 * cleared after each use.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commons/input/MissingObjectError.h"
#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "game/player/SwipeInput.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/Engine.h"
#include "platform/input/InputModule.h"
#include "platform/input/InputScript.h"
#include "platform/input/ScriptedInputSource.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/TempContent.h"

namespace tarvo::Vantor::Gameplay {
namespace {

using Commons::Levels::LevelEvents;
using Commons::Player::PlayerEntity;
using platform::input::InputEvent;
using platform::input::InputEventKind;

// The player's side of the swipe: records every call in order.
class SwipeRecorder final : public platform::Component, public ISwipeInputHandler {
 public:
  // value is filled only for drags and position only for start and stop; the others hold zeros.
  struct Call {
    char kind;  // 's'tart, 'd'rag, 'e'nd (stop), 'x' deactivated
    float value;
    glm::vec2 position;
  };
  // Room reserved up front keeps the recorder from allocating while the last test counts
  // allocations. That session records 10 * (1 + 60 + 1) = 620 calls.
  SwipeRecorder() { calls.reserve(4096); }
  void HandleDragStart(const glm::vec2& p) override { calls.push_back({'s', 0.0f, p}); }
  void HandleDrag(float deltaX) override { calls.push_back({'d', deltaX, {}}); }
  void HandleDragStop(const glm::vec2& p) override { calls.push_back({'e', 0.0f, p}); }
  void HandleInputDeactivated() override { calls.push_back({'x', 0.0f, {}}); }

  std::string Kinds() const {
    std::string s;
    for (const auto& c : calls)
      s += c.kind;
    return s;
  }
  std::vector<float> Drags() const {
    std::vector<float> d;
    for (const auto& c : calls)
      if (c.kind == 'd') d.push_back(c.value);
    return d;
  }
  std::vector<Call> calls;
};

struct SwipeOptions {
  int width = 1080;
  int height = 1920;
  float effector = 0.1f;
  bool touch = true;
  bool playerHasHandler = true;
};

// An input object with a SwipeInput, a player tagged "Player" whose handler records the calls,
// and a finger that the test moves.
struct SwipeWorld {
  // Builds the player before the input object and leaves the level unstarted, so a test decides
  // when events begin to count.
  explicit SwipeWorld(SwipeOptions options = {}) {
    auto source = std::make_unique<vantor::test::ManualInputSource>(options.touch);
    // The engine takes ownership of the source on the next line, so the raw pointer for queueing
    // events is taken first.
    finger = source.get();
    platform::input::AddInput(engine, std::move(source))
        .SetScreenSize(options.width, options.height);
    auto& player = engine.CreateGameObject("Player");
    player.SetTag("Player");
    if (options.playerHasHandler) handler = &player.AddComponent<SwipeRecorder>();
    input =
        &engine.CreateGameObject("Input").AddComponent<SwipeInput>(InputSettings(options.effector));
    // Storing the number of handler calls made so far, rather than just counting presses, lets a
    // test see whether the handler heard of the press before the hub was raised.
    SwipeInput::OnPointerPressed.Subscribe(
        this, [this] { presses.push_back(handler != nullptr ? handler->calls.size() : 0); });
  }
  // The hubs are static and outlive this object, while the subscription above captures this.
  ~SwipeWorld() {
    LevelEvents::ClearAll();
    PlayerEntity::OnPlayerCompletedLevel.Clear();
    PlayerEntity::OnPlayerFailedLevel.Clear();
    SwipeInput::OnPointerPressed.Clear();
  }

  // Only queues the event. Several events pushed before one Frame arrive in that frame in the
  // order they were pushed.
  void Push(InputEventKind kind, int pointer, glm::vec2 position) {
    InputEvent e;
    e.kind = kind;
    e.pointerId = pointer;
    e.position = position;
    finger->pending.push_back(e);
  }
  SwipeWorld& Down(glm::vec2 p, int pointer = 0) {
    Push(InputEventKind::Down, pointer, p);
    return *this;
  }
  SwipeWorld& Drag(glm::vec2 p, int pointer = 0) {
    Push(InputEventKind::Drag, pointer, p);
    return *this;
  }
  SwipeWorld& Up(glm::vec2 p, int pointer = 0) {
    Push(InputEventKind::Up, pointer, p);
    return *this;
  }
  void Frame() { engine.RunFrame(); }

  platform::Engine engine;
  vantor::test::ManualInputSource* finger = nullptr;
  SwipeRecorder* handler = nullptr;
  SwipeInput* input = nullptr;
  std::vector<std::size_t> presses;  // handler calls made before each OnPointerPressed
};

TEST(SwipeInputTest, RadiusIsAFractionOfTheScreensShorterSide) {
  struct Case {
    int width, height;
    float effector, radius;
  };
  // Turning the screen from 1080 x 1920 to 1920 x 1080 keeps the radius at 108, since the shorter
  // side is 1080 either way.
  for (const Case c : {Case{1080, 1920, 0.1f, 108.0f}, Case{1920, 1080, 0.1f, 108.0f},
                       Case{720, 1280, 0.1f, 72.0f}, Case{1080, 1920, 0.25f, 270.0f}}) {
    SwipeWorld world({c.width, c.height, c.effector});
    EXPECT_FLOAT_EQ(c.radius, world.input->JoystickRadius())
        << c.width << " x " << c.height << " at " << c.effector;
  }
}

// A move longer than the radius is shortened to it, then its x is divided by the radius. With a
// radius of 108, the move (300, 400) of length 500 becomes (64.8, 86.4) and reports 0.6. The move
// (30, 40) is only 50 long, so it stays as it is and reports 30 / 108.
TEST(SwipeInputTest, EachDragReportsItsSidewaysMoveAsAFractionOfTheRadius) {
  struct Case {
    const char* name;
    std::vector<glm::vec2> moves;  // each relative to the previous finger position
    std::vector<float> reported;
  };
  const std::vector<Case> cases = {
      {"half the radius right", {{54, 0}}, {0.5f}},
      {"a quarter left", {{-27, 0}}, {-0.25f}},
      {"inside the radius the slant does not matter", {{30, 40}}, {30.0f / 108.0f}},
      {"fast right is exactly one", {{300, 0}}, {1.0f}},
      {"fast left is exactly minus one", {{-500, 0}}, {-1.0f}},
      {"just past the radius", {{109, 0}}, {1.0f}},
      {"fast diagonal is the x of the clamped move", {{300, 400}}, {0.6f}},
      {"fast diagonal left and down", {{-400, -300}}, {-0.8f}},
      {"slow vertical", {{0, 50}}, {0.0f}},
      {"fast vertical", {{0, -900}}, {0.0f}},
      {"the centre follows the finger",
       {{54, 0}, {54, 0}, {-108, 20}},
       {0.5f, 0.5f, -108.0f / std::sqrt(108.0f * 108.0f + 20.0f * 20.0f)}},
  };
  for (const auto& c : cases) {
    SwipeWorld world;
    LevelEvents::TriggerLevelStarted(0);
    glm::vec2 at(540, 960);
    // at adds up the relative moves, because events carry absolute screen positions.
    world.Down(at);
    for (const auto& m : c.moves)
      world.Drag(at += m);
    world.Up(at).Frame();
    const auto drags = world.handler->Drags();
    ASSERT_EQ(c.reported.size(), drags.size()) << c.name;
    for (std::size_t i = 0; i < drags.size(); ++i)
      EXPECT_FLOAT_EQ(c.reported[i], drags[i]) << c.name << ", drag " << i;
    // The centre ends at the last finger position even after a shortened move, so the next drag is
    // measured from the finger.
    EXPECT_EQ(at, world.input->JoystickCenterPos()) << c.name;
  }
}

TEST(SwipeInputTest, ClampedHorizontalSwipesAreExactlyPlusOrMinusOneAndVerticalExactlyZero) {
  SwipeWorld world;
  LevelEvents::TriggerLevelStarted(0);
  // Each move is far longer than the radius of 108: 400 right, 840 left, 940 and then 1880
  // vertically. The vectors are compared exactly, so a result one rounding step away from 1 or 0
  // would fail.
  world.Down({540, 960}).Drag({940, 960}).Drag({100, 960}).Drag({100, 1900}).Drag({100, 20});
  world.Frame();
  EXPECT_EQ((std::vector<float>{1.0f, -1.0f, 0.0f, 0.0f}), world.handler->Drags());
}

TEST(SwipeInputTest, PressStartsTheRideAndLiftStopsItAtTheFingersPositions) {
  SwipeWorld world;
  LevelEvents::TriggerLevelStarted(0);
  world.Down({200, 300}).Drag({260, 300}).Up({270, 310}).Frame();
  // Has to stop the test on failure, since the lines below index the first and third call.
  ASSERT_EQ("sde", world.handler->Kinds());
  EXPECT_EQ(glm::vec2(200, 300), world.handler->calls[0].position);
  EXPECT_EQ(glm::vec2(270, 310), world.handler->calls[2].position);
  // Raised once, after the handler heard of the press.
  EXPECT_EQ((std::vector<std::size_t>{1}), world.presses);
}

TEST(SwipeInputTest, ASecondFingerIsIgnoredEntirelyAlsoWhileTheFirstIsUp) {
  SwipeWorld world;
  LevelEvents::TriggerLevelStarted(0);
  // Finger 1 presses and drags while finger 0 is held, goes on after finger 0 lifts, and at last
  // makes a whole swipe alone. Only finger 0's move from 500 to 554 is reported, as 54 / 108 =
  // 0.5.
  world.Down({500, 900}).Down({100, 100}, 1).Drag({400, 100}, 1).Drag({554, 900}).Frame();
  world.Up({554, 900}).Drag({700, 100}, 1).Up({700, 100}, 1).Frame();
  world.Down({50, 50}, 1).Drag({900, 50}, 1).Up({900, 50}, 1).Frame();
  EXPECT_EQ("sde", world.handler->Kinds());
  EXPECT_EQ((std::vector<float>{0.5f}), world.handler->Drags());
  EXPECT_EQ(1u, world.presses.size());
}

TEST(SwipeInputTest, WithoutTouchOnlyThePrimaryMouseButtonSteers) {
  SwipeWorld world({.touch = false});
  LevelEvents::TriggerLevelStarted(0);
  // Without touch, pointer 0 is ignored and pointer -1, the primary mouse button, steers. The
  // second swipe moves from 500 to 446 and gives -0.5.
  world.Down({500, 900}).Drag({554, 900}).Up({554, 900}).Frame();
  world.Down({500, 900}, -1).Drag({446, 900}, -1).Up({446, 900}, -1).Frame();
  EXPECT_EQ("sde", world.handler->Kinds());
  EXPECT_EQ((std::vector<float>{-0.5f}), world.handler->Drags());
}

TEST(SwipeInputTest, EventsBetweenTheLevelsEndAndTheNextStartAreIgnored) {
  for (auto* ended : {&PlayerEntity::OnPlayerCompletedLevel, &PlayerEntity::OnPlayerFailedLevel}) {
    SwipeWorld world;
    LevelEvents::TriggerLevelStarted(0);
    world.Down({500, 900}).Drag({554, 900}).Frame();
    // The end comes while the finger is still down. The handler gets one deactivation in place of
    // a stop, and the lift that follows is not reported.
    ended->Raise();
    world.Drag({608, 900}).Up({608, 900}).Frame();
    world.Down({100, 900}).Drag({200, 900}).Up({200, 900}).Frame();
    EXPECT_EQ("sdx", world.handler->Kinds());
    EXPECT_EQ(1u, world.presses.size());

    LevelEvents::TriggerLevelStarted(1);
    // The new press sets a new centre: 46 - 100 = -54 gives -0.5, with nothing left over from the
    // old swipe at 554.
    world.Down({100, 900}).Drag({46, 900}).Frame();
    EXPECT_EQ("sdxsd", world.handler->Kinds());
    EXPECT_EQ((std::vector<float>{0.5f, -0.5f}), world.handler->Drags());
  }
}

TEST(SwipeInputTest, FirstDragAfterTheThresholdCountsFromThePress) {
  SwipeWorld world;
  LevelEvents::TriggerLevelStarted(0);
  // 6 px is inside the event system's drag threshold, so only the move to 552 is a drag.
  world.Down({540, 960}).Drag({546, 960}).Drag({552, 960}).Frame();
  // The distance is measured from the press at 540 and not from the swallowed position 546, so the
  // 12 pixels count in full.
  EXPECT_EQ((std::vector<float>{12.0f / 108.0f}), world.handler->Drags());
}

TEST(SwipeInputTest, ZeroRadiusSteersByDirectionInsteadOfDividingByZero) {
  SwipeWorld world({.effector = 0.0f});
  EXPECT_EQ(0.0f, world.input->JoystickRadius());
  LevelEvents::TriggerLevelStarted(0);
  // The moves are 20 right, 30 left, 30 vertical and (30, 40). With no radius to divide by, each
  // reports the x of its unit direction, so the last one gives 30 / 50 = 0.6.
  world.Down({540, 960}).Drag({560, 960}).Drag({530, 960}).Drag({530, 990}).Drag({560, 1030});
  world.Frame();
  const auto drags = world.handler->Drags();
  for (float d : drags)
    EXPECT_TRUE(std::isfinite(d));
  EXPECT_EQ((std::vector<float>{1.0f, -1.0f, 0.0f, 0.6f}), drags);
}

// The input module drops such positions; the swipe itself must still not make a NaN of a move
// whose difference overflows a float.
TEST(SwipeInputTest, AMoveTooLargeForAFloatStillReportsItsDirection) {
  struct Case {
    glm::vec2 from, to;
    float reported;
  };
  // The difference of 6e38 exceeds the largest float, about 3.4e38, and becomes infinite if
  // computed directly; infinity divided by infinity would then be NaN. The equal diagonal must
  // still give the square root of one half.
  for (const Case c :
       {Case{{-3e38f, 960}, {3e38f, 960}, 1.0f}, Case{{3e38f, 960}, {-3e38f, 960}, -1.0f},
        Case{{-3e38f, -3e38f}, {3e38f, 3e38f}, std::sqrt(0.5f)},
        Case{{540, -3.4e38f}, {540, 3.4e38f}, 0.0f}}) {
    SwipeWorld world;
    LevelEvents::TriggerLevelStarted(0);
    // The events go straight to the component, because the input module would drop such positions
    // before they reached it.
    platform::input::PointerEventData e;
    e.position = c.from;
    world.input->OnPointerDown(e);
    e.position = c.to;
    world.input->OnDrag(e);
    ASSERT_EQ(1u, world.handler->Drags().size());
    EXPECT_FLOAT_EQ(c.reported, world.handler->Drags()[0]) << c.from.x << " to " << c.to.x;
  }
}

TEST(SwipeInputTest, PlayerWithoutSwipeHandlerFailsAtTheFirstAcceptedEvent) {
  SwipeWorld world({.playerHasHandler = false});
  LevelEvents::TriggerLevelStarted(0);
  // The second finger's press is ignored before the handler is needed, so this frame must pass
  // without an exception. Only the press of pointer 0 below brings the missing handler to light.
  world.Down({100, 100}, 1).Frame();
  world.Down({100, 100});
  EXPECT_THROW(world.Frame(), Commons::MissingObjectError);
}

TEST(SwipeInputTest, LoadsFromContentUnderItsFullName) {
  RegisterInputTypes();
  const auto& registry = platform::content::TypeRegistry::Global();
  ASSERT_NE(nullptr, registry.Find("tarvo.Vantor.Gameplay.SwipeInput"));
  ASSERT_NE(nullptr, registry.Find("tarvo.Vantor.Gameplay.InputSettings"));

  vantor::test::TempContent assets("vantor-swipe");
  assets.Write("scenes/Main.json", R"({"objects": [
    {"name": "SwipeInput", "components": [{"type": "tarvo.Vantor.Gameplay.SwipeInput",
      "fields": {"inputSettings": {"dynamicJoystickRadiusEffector": 0.2}}}]}
  ]})");
  platform::Engine engine;
  engine.AddModule<platform::content::Resources>(engine, assets.root());
  platform::input::AddInput(engine, std::make_unique<platform::input::NullInputSource>());
  std::string failure;
  // A failed load is reported through this event, so the reason is kept and shown by the assertion
  // below instead of only a missing object.
  engine.sceneManager().sceneLoadFailed.Subscribe(
      &failure, [&failure](const std::string&, const std::string& why) { failure = why; });
  engine.sceneManager().LoadSceneAsync("Main");
  engine.RunFrame();
  ASSERT_EQ("", failure);
  auto* input = engine.FindObjectOfType<SwipeInput>();
  ASSERT_NE(nullptr, input);
  EXPECT_FLOAT_EQ(0.2f, input->GetInputSettings().DynamicJoystickRadiusEffector());
  // 0.2 of a shorter side of 1080 is 216, which shows that the value from the scene file reached
  // the radius.
  EXPECT_FLOAT_EQ(216.0f, input->JoystickRadius());
  EXPECT_EQ(1u, platform::input::InputModule::TryGet()->receiverCount());
}

TEST(SwipeInputTest, AScriptedSwipeSessionAllocatesNothingPerFrame) {
  // Ten swipes of one second each from a script file, with a stray second finger.
  vantor::test::TempContent assets("vantor-swipe");
  {
    // The inner scope closes the stream, so the whole script is on disk before the module below
    // opens it.
    std::ofstream script(assets.root() / "swipes.jsonl");
    double t = 0.5;
    InputEvent e;
    for (int swipe = 0; swipe < 10; ++swipe) {
      e = {t, InputEventKind::Down, 0, {540, 960}};
      script << platform::input::FormatInputScriptLine(e) << "\n";
      e = {t, InputEventKind::Down, 1, {100, 100}};
      script << platform::input::FormatInputScriptLine(e) << "\n";
      for (int i = 1; i <= 60; ++i) {
        // The finger swings up to 300 pixels either way, but moves less than about 61 between two
        // events. That is inside the default radius, so the drags report varying fractions and not
        // just the limits.
        const float x = 540.0f + 300.0f * std::sin(i * 0.2f);
        e = {t + i / 60.0, InputEventKind::Drag, 0, {x, 960.0f + i}};
        script << platform::input::FormatInputScriptLine(e) << "\n";
      }
      e = {t + 1.0, InputEventKind::Up, 1, {100, 100}};
      script << platform::input::FormatInputScriptLine(e) << "\n";
      e = {t + 1.0, InputEventKind::Up, 0, {540, 960}};
      script << platform::input::FormatInputScriptLine(e) << "\n";
      t += 1.5;
    }
  }
  platform::Engine engine;
  auto& module = platform::input::AddScriptedInput(engine, assets.root() / "swipes.jsonl");
  auto& player = engine.CreateGameObject("Player");
  player.SetTag("Player");
  auto& handler = player.AddComponent<SwipeRecorder>();
  engine.CreateGameObject("Input").AddComponent<SwipeInput>();
  int presses = 0;
  SwipeInput::OnPointerPressed.Subscribe(&presses, [&presses] { ++presses; });
  LevelEvents::TriggerLevelStarted(0);

  // The first swipe starts at 0.5 seconds, so these frames warm up the engine before any event is
  // played.
  engine.RunFrames(10);
  const std::size_t before = vantor::testing::AllocationCount();
  // The last swipe starts at 14 seconds and ends at 15, which 16 seconds at 60 frames a second
  // covers.
  engine.RunFrames(60 * 16);
  const std::size_t after = vantor::testing::AllocationCount();
  EXPECT_EQ(0u, after - before);

  // Together with the counts below, this shows that the swipes were really played; a session in
  // which nothing happened would also allocate nothing.
  EXPECT_EQ(0u, dynamic_cast<platform::input::ScriptedInputSource&>(module.source()).Remaining());
  EXPECT_EQ(10, presses);
  const auto drags = handler.Drags();
  EXPECT_EQ(10u * 60u, drags.size());
  for (float d : drags)
    ASSERT_TRUE(d >= -1.0f && d <= 1.0f) << d;
  // No SwipeWorld clears the hubs here, and the subscription holds a reference to the local
  // presses.
  LevelEvents::ClearAll();
  SwipeInput::OnPointerPressed.Clear();
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay
