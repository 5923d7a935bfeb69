/*
 * Checks how timed input events travel from a source through the input module to the pointer
 * handlers registered with it. Most tests build a small world around a list of events, step the
 * engine a fixed number of frames and then compare the receiver's log with the expected kinds,
 * positions and frame numbers. Time comes from the engine's own steps, so an event's time decides
 * which frame delivers it and the results are exact. Setup that affects delivery, such as the drag
 * threshold, must be done before the frame that reaches the event. The later tests cover
 * recording, replay, script files and memory use.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/input/InputModule.h"
#include "platform/input/InputScript.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/time/Time.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/InputTestSupport.h"

namespace platform::input {
namespace {

namespace fs = std::filesystem;

InputEvent Back(double t) {
  return vantor::test::BackKeyEvent(t);
}
InputEvent Down(double t, int id, float x, float y) {
  return vantor::test::PointerEvent(t, InputEventKind::Down, id, x, y);
}
InputEvent Drag(double t, int id, float x, float y) {
  return vantor::test::PointerEvent(t, InputEventKind::Drag, id, x, y);
}
InputEvent Up(double t, int id, float x, float y) {
  return vantor::test::PointerEvent(t, InputEventKind::Up, id, x, y);
}

// Values copied out of one event at the moment of the call, with the frame it came in, so a test
// can check them after the run.
struct Delivered {
  char kind;  // 'd'own, 'm'ove (drag), 'u'p
  int pointer;
  glm::vec2 position;
  glm::vec2 delta;
  glm::vec2 pressPosition;
  bool dragging;
  glm::vec3 world;
  std::int64_t frame;
};

// Logs what it receives; the log has room reserved so logging allocates nothing.
class Receiver final : public Component,
                       public IPointerDownHandler,
                       public IDragHandler,
                       public IPointerUpHandler {
 public:
  // The longest log here has 910 entries, from the allocation test, so 4096 is never outgrown and
  // the vector does not reallocate while that test counts.
  Receiver() { log.reserve(4096); }
  void OnPointerDown(const PointerEventData& e) override { Add('d', e); }
  void OnDrag(const PointerEventData& e) override { Add('m', e); }
  void OnPointerUp(const PointerEventData& e) override { Add('u', e); }

  std::vector<Delivered> log;
  // Optional hook that lets a test change the module's receiver list from inside a delivery.
  std::function<void()> onEvent;

 private:
  void Add(char kind, const PointerEventData& e) {
    log.push_back({kind, e.pointerId, e.position, e.delta, e.pressPosition, e.dragging,
                   e.pointerCurrentRaycast.worldPosition, Time::FrameCount()});
    // Runs after the entry is stored, so an event still shows in the log when the hook removes
    // this receiver.
    if (onEvent) onEvent();
  }
};

// Implements one handler interface out of the three, so ups and drags have no method to call on
// it.
class DownOnly final : public Component, public IPointerDownHandler {
 public:
  void OnPointerDown(const PointerEventData&) override { ++downs; }
  int downs = 0;
};

// A small world: an engine on the virtual clock, its input module over a list of events, and
// one receiver on a full-screen object.
struct InputWorld {
  explicit InputWorld(std::vector<InputEvent> events, bool touch = true)
      : module(AddInput(engine, std::make_unique<ScriptedInputSource>(std::move(events), touch))),
        receiver(engine.CreateGameObject("Input").AddComponent<Receiver>()) {
    module.AddReceiver(receiver);
  }
  // One letter per logged event in order of arrival: a press, two drags and a lift read "dmmu".
  std::string Kinds() const {
    std::string s;
    for (const auto& d : receiver.log)
      s += d.kind;
    return s;
  }

  // Members are initialized in this order, and the two references below are obtained from the
  // engine, so it has to stay first.
  Engine engine;
  InputModule& module;
  Receiver& receiver;
};

// An event is due in the first frame whose end time is at or past its own. For example 0.02 s lies
// after frame 1 (0.0167 s) and before the end of frame 2 (0.0333 s), so it comes in frame 2. One
// microsecond past 0.5 s misses frame 30 and comes in frame 31, so the allowance for rounding must
// stay smaller than that.
TEST(InputModuleTest, EventArrivesInTheFirstFrameWhoseGameTimeReachesIt) {
  struct Case {
    double time;
    std::int64_t frame;
  };
  // Frame n of the virtual clock ends its step at n/60 s. The sum of 111 steps falls a hair
  // short of 1.85 and that of 222 of 3.7; those events still belong to those frames.
  const std::vector<Case> cases = {{0.0, 1},         {1.0 / 60.0, 1}, {0.02, 2},   {0.5, 30},
                                   {0.5 + 1e-6, 31}, {1.0, 60},       {1.85, 111}, {3.7, 222}};
  for (const auto& c : cases) {
    InputWorld world({Down(c.time, 0, 10, 10)});
    // 230 frames reach past the latest case, which is due in frame 222.
    world.engine.RunFrames(230);
    ASSERT_EQ(1u, world.receiver.log.size()) << c.time;
    EXPECT_EQ(c.frame, world.receiver.log[0].frame) << "event at " << c.time << " s";
  }
}

// At half scale each frame adds 1/120 s of game time, so 0.5 s is reached in frame 60 instead of
// frame 30.
TEST(InputModuleTest, ScriptTimesAreGameTimeSoTheyFollowTheTimeScale) {
  InputWorld world({Down(0.5, 0, 10, 10)});
  Time::SetTimeScale(0.5f);
  world.engine.RunFrames(70);
  ASSERT_EQ(1u, world.receiver.log.size());
  EXPECT_EQ(60, world.receiver.log[0].frame);
}

TEST(InputModuleTest, EventsOfOneFrameArriveInScriptOrder) {
  InputWorld world(
      {Down(0, 0, 100, 100), Drag(0, 0, 200, 100), Drag(0, 0, 300, 120), Up(0, 0, 300, 120)});
  world.engine.RunFrame();
  EXPECT_EQ("dmmu", world.Kinds());
  const auto& log = world.receiver.log;
  // The delta is measured from the previous drag, (300, 120) - (200, 100), while the press
  // position stays where the finger went down.
  EXPECT_EQ(glm::vec2(100, 20), log[2].delta);
  EXPECT_EQ(glm::vec2(100, 100), log[2].pressPosition);
  EXPECT_TRUE(log[3].dragging);
}

// Distance is measured from the press, not from the previous event. With a threshold of 50 the
// moves lie 40, 49 and 50 away, so the third alone is reported. In the first case the farthest
// move is about 9.2 away (7 left, 6 up or down), still under the default. In the zero threshold
// case the last move repeats (501, 500), and a repeat is not reported even once dragging has
// begun.
TEST(InputModuleTest, DragStartsOnlyOnceThePointerMovedTheThreshold) {
  struct Case {
    const char* name;
    float threshold;
    std::vector<glm::vec2> moves;  // from a press at (500, 500)
    std::string kinds;
  };
  const std::vector<Case> cases = {
      {"below the default threshold",
       InputModule::kDefaultDragThreshold,
       {{505, 500}, {500, 509}, {493, 494}},
       "du"},
      // 6-8-10: exactly the threshold away counts.
      {"at the threshold", 10.0f, {{504, 500}, {506, 508}}, "dmu"},
      {"dragging goes on back inside the threshold", 10.0f, {{520, 500}, {501, 500}}, "dmmu"},
      {"a move of no distance is not a drag", 0.0f, {{500, 500}, {501, 500}, {501, 500}}, "dmu"},
      {"a larger threshold", 50.0f, {{540, 500}, {549, 500}, {550, 500}}, "dmu"},
  };
  for (const auto& c : cases) {
    std::vector<InputEvent> events = {Down(0, 0, 500, 500)};
    for (const auto& m : c.moves)
      events.push_back(Drag(0, 0, m.x, m.y));
    events.push_back(Up(0, 0, c.moves.back().x, c.moves.back().y));
    InputWorld world(events);
    // All events are at time 0 and are delivered by the next frame, so the threshold has to be set
    // before it.
    world.module.SetDragThreshold(c.threshold);
    world.engine.RunFrame();
    EXPECT_EQ(c.kinds, world.Kinds()) << c.name;
  }
}

// The move to 506 is 6 px from the press and is held back, yet it still counts as the previous
// position. The move to 512 is 12 px away and starts the drag with a delta of 6, not 12.
TEST(InputModuleTest, FirstDragReportsThePositionAndItsDeltaFromThePreviousEvent) {
  InputWorld world({Down(0, 0, 500, 500), Drag(0, 0, 506, 500), Drag(0, 0, 512, 500)});
  world.engine.RunFrame();
  ASSERT_EQ("dm", world.Kinds());
  EXPECT_EQ(glm::vec2(512, 500), world.receiver.log[1].position);
  EXPECT_EQ(glm::vec2(6, 0), world.receiver.log[1].delta);
  EXPECT_TRUE(world.receiver.log[1].dragging);
}

// Three events survive: the first press at (10, 10), the drag to -5000 and the first lift. A drag
// or lift without a press, a second press of a held pointer and a second lift are all dropped.
// Pointer 1's press is refused for its position, so its lift has no press to end.
TEST(InputModuleTest, EventsNoDeviceProducesAreDropped) {
  // Not checked like a script file: what a live source might send after a lost focus.
  // Positions far out of any display are dropped too (their differences would overflow); a
  // mouse held past the window's edge a few thousand pixels out still drags.
  InputWorld world({Drag(0, 0, 50, 50), Up(0, 0, 50, 50), Down(0, 0, 10, 10), Down(0, 0, 900, 900),
                    Drag(0, 0, std::nanf(""), 10), Drag(0, 0, 3e38f, 10), Drag(0, 0, 10, -2e6f),
                    Down(0, 1, -3e38f, 10), Up(0, 1, -3e38f, 10), Drag(0, 0, -5000, 10),
                    Up(0, 0, 20, 10), Up(0, 0, 20, 10)});
  world.engine.RunFrame();
  EXPECT_EQ("dmu", world.Kinds());
  // -5000 - 10: the dropped drags did not move the previous position away from the press.
  EXPECT_EQ(glm::vec2(-5010, 0), world.receiver.log[1].delta);
  EXPECT_EQ(glm::vec2(10, 10), world.receiver.log[2].pressPosition);
}

// Ids 0 to 9 take the ten slots and the press of id 10 is dropped. Once pointer 0 lifts, the same
// id 10 is accepted, which gives the final "ud".
TEST(InputModuleTest, TenFingersAtOnceAndNoMore) {
  std::vector<InputEvent> events;
  for (int id = 0; id < 11; ++id)
    events.push_back(Down(0, id, 10.0f * id, 0));
  events.push_back(Up(0, 0, 0, 0));
  events.push_back(Down(0, 10, 100, 0));  // a slot is free again
  InputWorld world(events);
  world.engine.RunFrame();
  EXPECT_EQ(std::string(10, 'd') + "ud", world.Kinds());
}

// 0.05 s is the end of frame 3. The key still reads as down after that frame has run, and the next
// frame clears it.
TEST(InputModuleTest, BackKeyIsDownForTheFrameItArrivesIn) {
  InputWorld world({Back(0.05)});
  std::vector<bool> down;
  for (int i = 0; i < 5; ++i) {
    world.engine.RunFrame();
    down.push_back(GetKeyDown(KeyCode::Back));
  }
  EXPECT_EQ((std::vector<bool>{false, false, true, false, false}), down);
}

// Times of n and a half frames fall between two steps, so the later presses come in frames 2, 3
// and 4 without depending on rounding. Frame 2 runs with the component disabled and frame 3 with
// its object inactive. Those presses are lost, not kept for later, so pointers 0 and 3 are what
// remains.
TEST(InputModuleTest, OnlyActiveEnabledReceiversGetEvents) {
  InputWorld world({Down(0, 0, 1, 1), Down(1.5 / 60, 1, 1, 1), Down(2.5 / 60, 2, 1, 1),
                    Down(3.5 / 60, 3, 1, 1)});
  world.engine.RunFrame();
  world.receiver.SetEnabled(false);
  world.engine.RunFrame();
  world.receiver.SetEnabled(true);
  world.receiver.gameObject().SetActive(false);
  world.engine.RunFrame();
  world.receiver.gameObject().SetActive(true);
  world.engine.RunFrame();
  ASSERT_EQ(2u, world.receiver.log.size());
  EXPECT_EQ(0, world.receiver.log[0].pointer);
  EXPECT_EQ(3, world.receiver.log[1].pointer);
}

TEST(InputModuleTest, DestroyedOrRemovedReceiversDropOut) {
  InputWorld world({Down(0, 0, 1, 1), Down(1.5 / 60, 1, 1, 1)});
  auto& other = world.engine.CreateGameObject("Other").AddComponent<DownOnly>();
  world.module.AddReceiver(other);
  // Adding a receiver twice has no effect: the count stays at 2 and one press gives one call.
  world.module.AddReceiver(other);
  EXPECT_EQ(2u, world.module.receiverCount());
  world.engine.RunFrame();
  EXPECT_EQ(1, other.downs);
  // Destroying the object is enough; no RemoveReceiver is needed. The count is read after another
  // frame has run.
  world.engine.Destroy(other.gameObject());
  world.module.RemoveReceiver(world.receiver);
  world.engine.RunFrame();
  EXPECT_EQ(0u, world.module.receiverCount());
  EXPECT_EQ(1u, world.receiver.log.size());
}

// Changes the receiver list while the module is delivering to it. The lift is in the same frame as
// the press, so the missing 'u' shows that a removal takes effect by the next event, not the next
// frame.
TEST(InputModuleTest, ReceiverMayRemoveItselfAndAddOthersWhileReceiving) {
  InputWorld world({Down(0, 0, 1, 1), Up(0, 0, 1, 1)});
  auto& late = world.engine.CreateGameObject("Late").AddComponent<DownOnly>();
  world.receiver.onEvent = [&] {
    world.module.RemoveReceiver(world.receiver);
    world.module.AddReceiver(late);
  };
  world.engine.RunFrame();
  EXPECT_EQ("d", world.Kinds());
  EXPECT_EQ(0, late.downs);  // added during the down, so not called for it
  EXPECT_EQ(1u, world.module.receiverCount());
}

// A transform implements none of the pointer interfaces and is refused. An engine that already has
// an input module refuses a second one.
TEST(InputModuleTest, ReceiverMustHandleSomePointerEvent) {
  Engine engine;
  auto& module = AddInput(engine, std::make_unique<NullInputSource>());
  auto& plain = engine.CreateGameObject("Plain").transform();
  EXPECT_THROW(module.AddReceiver(plain), std::invalid_argument);
  EXPECT_THROW(AddInput(engine, std::make_unique<NullInputSource>()), std::logic_error);
}

TEST(InputModuleTest, RaycastDefaultsToTheScreenPlaneAndCanBeReplaced) {
  InputWorld world({Down(0, 0, 100, 200), Drag(0, 0, 300, 400), Down(1.5 / 60, 1, 7, 8)});
  world.engine.RunFrame();
  ASSERT_EQ(2u, world.receiver.log.size());
  EXPECT_EQ(glm::vec3(100, 200, 0), world.receiver.log[0].world);
  EXPECT_EQ(glm::vec3(300, 400, 0), world.receiver.log[1].world);
  // The third event is due in frame 2, so replacing the raycaster between the frames affects it
  // alone: (7, 8) becomes (3.5, 0, 2).
  world.module.SetRaycaster([](const glm::vec2& p) {
    return RaycastResult{glm::vec3(p.x * 0.5f, 0.0f, p.y * 0.25f), p};
  });
  world.engine.RunFrame();
  ASSERT_EQ(3u, world.receiver.log.size());
  EXPECT_EQ(glm::vec3(3.5f, 0.0f, 2.0f), world.receiver.log[2].world);
}

TEST(InputModuleTest, ScreenTouchAndKeysWithoutAModuleAreAPhoneAtRest) {
  {
    Engine engine;
    EXPECT_EQ(1080, ScreenWidth());
    EXPECT_EQ(1920, ScreenHeight());
    EXPECT_TRUE(TouchSupported());
    EXPECT_FALSE(GetKeyDown(KeyCode::Back));
  }
  Engine engine;
  auto& module = AddInput(
      engine, std::make_unique<ScriptedInputSource>(std::vector<InputEvent>{}, /*touch=*/false));
  EXPECT_FALSE(TouchSupported());
  module.SetScreenSize(1920, 1080);
  EXPECT_EQ(1920, ScreenWidth());
  EXPECT_EQ(1080, ScreenHeight());
  EXPECT_THROW(module.SetScreenSize(0, 1080), std::invalid_argument);
  EXPECT_THROW(module.SetDragThreshold(-1.0f), std::invalid_argument);
  // The rejected size of 0 by 1080 left the earlier one in place.
  EXPECT_EQ(1920, ScreenWidth());
}

class MemoryRecorder final : public InputRecorder {
 public:
  explicit MemoryRecorder(std::vector<InputEvent>& out) : out_(out) {}
  void Record(const InputEvent& e) override { out_.push_back(e); }

 private:
  std::vector<InputEvent>& out_;
};

// Of the seven events, three are dropped: the drag of pointer 1, which never went down, the second
// press of pointer 0 and the second lift. The recorder and the eventAccepted subscribers must both
// see the other four, in order and with their times unchanged, for a replay to match.
TEST(InputModuleTest, RecordingKeepsTheAcceptedEventsAsAPlayableScript) {
  const std::vector<InputEvent> session = {
      Down(0, 0, 10, 10), Drag(0, 1, 5, 5),   Drag(0.1, 0, 30, 10), Down(0.1, 0, 40, 40),
      Back(0.2),          Up(0.3, 0, 30, 10), Up(0.3, 0, 30, 10)};
  const std::vector<InputEvent> accepted = {session[0], session[2], session[4], session[5]};

  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The test's name is part of the folder, so tests that write files do not share one.
  const fs::path dir = fs::temp_directory_path() / (std::string("vantor-input-") + info->name());
  fs::create_directories(dir);
  const fs::path path = dir / "recorded.jsonl";
  // Declared outside the block because the subscriber writes to it by reference and it is compared
  // after the world is gone. The recorder belongs to the module by then, so the file too is read
  // after that world has ended.
  std::vector<InputEvent> traced;
  {
    InputWorld world(session);
    world.module.SetRecorder(std::make_unique<ScriptRecorder>(path));
    world.module.eventAccepted.Subscribe(&traced,
                                         [&](const InputEvent& e) { traced.push_back(e); });
    world.engine.RunFrames(30);
  }
  EXPECT_EQ(accepted, traced);
  const auto recorded = ReadInputScript(path);
  EXPECT_EQ(accepted, recorded);

  // Played back, the recording gives the receivers what the session gave them.
  InputWorld original(session);
  original.engine.RunFrames(30);
  InputWorld replay(recorded);
  replay.engine.RunFrames(30);
  EXPECT_EQ(original.Kinds(), replay.Kinds());
  // Stops the test on a mismatch, since the loop uses one index for both logs.
  ASSERT_EQ(original.receiver.log.size(), replay.receiver.log.size());
  for (std::size_t i = 0; i < replay.receiver.log.size(); ++i) {
    EXPECT_EQ(original.receiver.log[i].frame, replay.receiver.log[i].frame);
    EXPECT_EQ(original.receiver.log[i].position, replay.receiver.log[i].position);
  }
  fs::remove_all(dir);
}

// The bad script has no "y". Loading it must throw before a module is installed, so the engine is
// left without one. The good script's press at 0.1 s is due in frame 6.
TEST(InputModuleTest, AddScriptedInputChecksTheFileFirst) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir = fs::temp_directory_path() / (std::string("vantor-input-") + info->name());
  fs::create_directories(dir);
  std::ofstream(dir / "good.jsonl")
      << R"({"time": 0.1, "kind": "down", "pointer": 0, "x": 5, "y": 6})"
      << "\n";
  std::ofstream(dir / "bad.jsonl") << R"({"time": 0.1, "kind": "down", "pointer": 0, "x": 5})"
                                   << "\n";
  {
    Engine engine;
    EXPECT_THROW(AddScriptedInput(engine, dir / "bad.jsonl"), InputScriptError);
    EXPECT_EQ(nullptr, InputModule::TryGet());
  }
  Engine engine;
  auto& module = AddScriptedInput(engine, dir / "good.jsonl");
  auto& receiver = engine.CreateGameObject("Input").AddComponent<Receiver>();
  module.AddReceiver(receiver);
  engine.RunFrames(10);
  ASSERT_EQ(1u, receiver.log.size());
  EXPECT_EQ(6, receiver.log[0].frame);
  EXPECT_EQ(0u, dynamic_cast<ScriptedInputSource&>(module.source()).Remaining());
  fs::remove_all(dir);
}

TEST(InputModuleTest, DeliveringScriptedEventsAllocatesNothingPerFrame) {
  // A finger that presses, swipes across the screen for a second and lifts, ten times over,
  // with a back key between; several events in some frames.
  std::vector<InputEvent> events;
  // Starts after the 10 warm-up frames, which cover about 0.17 s, so every event falls in the
  // measured part.
  double t = 0.5;
  for (int swipe = 0; swipe < 10; ++swipe) {
    events.push_back(Down(t, 0, 100, 900));
    for (int i = 1; i <= 90; ++i)
      events.push_back(Drag(t + i / 90.0, 0, 100.0f + 9.0f * i, 900.0f + (i % 7)));
    events.push_back(Up(t + 1.0, 0, 910, 900));
    events.push_back(Back(t + 1.2));
    t += 1.5;
  }
  InputWorld world(events);
  world.engine.RunFrames(10);  // first frames set the engine up
  const std::size_t before = vantor::testing::AllocationCount();
  // 16 more seconds: the last swipe starts at 14.0 s and its back key comes at 15.2 s, so the
  // source is empty by the end.
  world.engine.RunFrames(60 * 16);
  const std::size_t after = vantor::testing::AllocationCount();
  EXPECT_EQ(0u, after - before);
  EXPECT_EQ(0u, dynamic_cast<ScriptedInputSource&>(world.module.source()).Remaining());
  // Each swipe: its down, every drag but the first (9 px, inside the threshold), its up.
  EXPECT_EQ(10u * 91u, world.receiver.log.size());
}

}  // namespace
}  // namespace platform::input
