/*
 * Exercises what belongs to one Engine when several live in the same process: the current-engine
 * lookup, Time, hub subscriptions, engine-scoped values, modules and routines. The first tests
 * make two engines, run frames on one and check which state the static accessors reach during
 * those frames and between them. Later ones follow the phase lists that components join according
 * to the callbacks they override, and count the allocations of activating, reparenting and
 * destroying. gHub outlives the tests that use it, so those tests empty it before they return.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/EngineEvent.h"
#include "platform/core/Transform.h"
#include "tests/support/AllocationCounter.h"

namespace platform {
namespace {

// A hub as the game's static hubs are: one instance for the process.
EngineEvent<int> gHub;

// Logs the frame number read through the static Time and marks the entry if the current engine's
// time is not the object Time::Current() returns. An entry without the mark shows that both
// lookups agreed during that Update.
struct Recorder : Component {
  std::vector<std::string>* log = nullptr;
  std::string name;
  void Update() override {
    log->push_back(name + " frame " + std::to_string(Time::FrameCount()) +
                   (&Engine::Current().time() == &Time::Current() ? "" : " (time of another)"));
  }
};

// With two engines alive, running a's frames makes a current for their length and then gives the
// place back to b. The log holds a's own counts 1 and 2, while Time::FrameCount() read after them
// is b's, still 0.
TEST(EngineScope, EachEngineIsCurrentForItsOwnFrameAndTheLastMadeBetweenFrames) {
  std::vector<std::string> log;
  auto a = std::make_unique<Engine>();
  auto& ra = a->CreateGameObject("A").AddComponent<Recorder>();
  ra.log = &log;
  ra.name = "a";
  auto b = std::make_unique<Engine>();
  auto& rb = b->CreateGameObject("B").AddComponent<Recorder>();
  rb.log = &log;
  rb.name = "b";
  EXPECT_EQ(Engine::TryCurrent(), b.get());
  a->RunFrames(2);
  EXPECT_EQ(Engine::TryCurrent(), b.get());
  EXPECT_EQ(Time::FrameCount(), 0);  // b has run no frame
  b->RunFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"a frame 1", "a frame 2", "b frame 1"}));
}

// Runs both orders of ending. If first ends, second is current already and has to stay so; if
// second ends, the lookup has to move back to first.
TEST(EngineScope, EnginesEndedInAnyOrderLeaveTheLiveOneCurrentAndNoneDangling) {
  for (const bool firstEndsFirst : {true, false}) {
    SCOPED_TRACE(firstEndsFirst ? "first made ends first" : "last made ends first");
    auto first = std::make_unique<Engine>();
    auto second = std::make_unique<Engine>();
    // Gives second a frame count other than 0. When it is the engine kept, it reaches 4, so the
    // closing check for 0 can tell the fallback state from what second held.
    second->RunFrames(3);
    // References to the unique_ptrs, so that a reset through `ended` or `kept` ends the real
    // engine in either order.
    std::unique_ptr<Engine>& ended = firstEndsFirst ? first : second;
    std::unique_ptr<Engine>& kept = firstEndsFirst ? second : first;
    const Engine* keptEngine = kept.get();
    ended.reset();
    EXPECT_EQ(Engine::TryCurrent(), keptEngine);
    EXPECT_EQ(&Time::Current(), &kept->time());
    kept->RunFrame();
    EXPECT_EQ(Engine::TryCurrent(), keptEngine);
    kept.reset();
    EXPECT_EQ(Engine::TryCurrent(), nullptr);
    EXPECT_EQ(Time::FrameCount(), 0);  // the fallback state, not an ended engine's
  }
}

// A subscription belongs to the engine that is current when Subscribe is called, or to the process
// if there is none. Raise reaches the process's subscribers first and then those of the engine
// current at that moment.
TEST(EngineScope, AHubDeliversToTheSubscribersOfTheRunningEngineAndDropsThoseOfAnEndedOne) {
  std::vector<std::string> got;
  int processOwner = 0;
  // Made before either engine, so it hears the raises under a, under b and after both have ended:
  // four entries in the final list.
  gHub.Subscribe(&processOwner, [&](int v) { got.push_back("process " + std::to_string(v)); });
  auto a = std::make_unique<Engine>();
  int ownerA = 0;
  gHub.Subscribe(&ownerA, [&](int v) { got.push_back("a " + std::to_string(v)); });
  auto b = std::make_unique<Engine>();
  int ownerB = 0;
  // Never unsubscribed: it must go with its engine.
  gHub.Subscribe(&ownerB, [&](int v) { got.push_back("b " + std::to_string(v)); });
  gHub.Raise(1);  // b is current
  struct Raiser : Component {
    // Raised from within a's frame, where a is current although b is current outside it. The value
    // 2 therefore reaches a's subscriber and passes b's by.
    void Update() override { gHub.Raise(2); }
  };
  a->CreateGameObject("R").AddComponent<Raiser>();
  a->RunFrame();
  EXPECT_EQ(gHub.SubscriberCount(), 2u);  // process and b
  // Ending b drops its subscription and makes a current. The count covers the process and the
  // current engine, so it stays at 2 while the second subscriber it counts is now a's.
  b.reset();
  EXPECT_EQ(gHub.SubscriberCount(), 2u);  // process and a
  gHub.Raise(3);
  a.reset();
  gHub.Raise(4);
  EXPECT_EQ(got, (std::vector<std::string>{"process 1", "b 1", "process 2", "a 2", "process 3",
                                           "a 3", "process 4"}));
  // The process-wide subscription does not end with an engine, and its callback refers to the
  // local `got`. It has to be removed before the test returns, or a later raise would write to a
  // dead vector.
  gHub.UnsubscribeAll(&processOwner);
  EXPECT_FALSE(gHub.HasSubscribers());
}

TEST(EngineScope, ASubscriberAddedDuringAHubDeliveryWaitsForTheNextOne) {
  int owner = 0, late = 0, calls = 0;
  // Process-wide: no engine runs yet. What it adds joins the engine's list, which the same
  // delivery reaches after the process-wide one.
  gHub.Subscribe(&owner, [&](int) {
    ++calls;
    // The first raise brings calls to 1 and adds the second subscriber, which is not called yet.
    // The second raise calls both, giving 3; by then calls is 2 here, so nothing more is
    // subscribed.
    if (calls == 1) gHub.Subscribe(&late, [&](int) { ++calls; });
  });
  Engine engine;
  gHub.Raise(0);
  EXPECT_EQ(calls, 1);
  gHub.Raise(0);
  EXPECT_EQ(calls, 3);
  // Both callbacks hold references to locals of this test, so the process's list and the engine's
  // list are emptied together.
  gHub.Clear();
  EXPECT_FALSE(gHub.HasSubscribers());
}

// A registry value that counts its own ends.
struct Counted {
  // Shared by the instances and kept for the life of the process, so the test sets it to 0 before
  // it counts.
  static inline int ended = 0;
  int value = 0;
  ~Counted() { ++ended; }
};
// Holds a separate value for each engine and one for the process when no engine is current. Get
// makes the value if it is not there yet; Find returns null instead.
EngineScoped<Counted> gScoped;

TEST(EngineScope, AnEngineScopedValueIsEachEnginesOwnAndEndsWithIt) {
  Counted::ended = 0;
  gScoped.Get().value = 1;  // the process's own
  auto a = std::make_unique<Engine>();
  // a is current and has asked for no value yet. Find does not fall back to the process's value,
  // which already exists.
  EXPECT_EQ(gScoped.Find(), nullptr);
  gScoped.Get().value = 2;
  auto b = std::make_unique<Engine>();
  gScoped.Get().value = 3;
  a->RunFrame();
  struct Reader : Component {
    int seen = 0;
    void Update() override { seen = gScoped.Get().value; }
  };
  auto& reader = a->CreateGameObject("R").AddComponent<Reader>();
  // Update runs with a current, so the reader sees a's 2, although b with its 3 is current before
  // and after this frame.
  a->RunFrame();
  EXPECT_EQ(reader.seen, 2);
  a.reset();
  EXPECT_EQ(Counted::ended, 1);
  EXPECT_EQ(gScoped.Get().value, 3);
  b.reset();
  EXPECT_EQ(Counted::ended, 2);
  // With both engines gone, Get reaches the process's value again, still 1. Its end is not among
  // the two counted, which are those of a and b.
  EXPECT_EQ(gScoped.Get().value, 1);
}

struct UpdateOnly : Component {
  int updates = 0;
  void Update() override { ++updates; }
};
struct NoPhases : Component {};
// Adds three phases into one counter, so a test checks the total as a sum of the calls per phase.
struct AllPhases : Component {
  int calls = 0;
  void FixedUpdate() override { ++calls; }
  void Update() override { ++calls; }
  void LateUpdate() override { ++calls; }
};

// Has no override of its own: the callback has to be found through the base.
struct UpdateFromBase : UpdateOnly {};
// The override is private here, so reading the callbacks must not depend on access to the member.
class UpdatePrivately : public Component {
  void Update() override {}
};
struct StayOnly : Component {
  void OnCollisionStay(const Collision& /*collision*/) override {}
};
struct TriggersAndLate : Component {
  void OnTriggerEnter(Collider& /*other*/) override {}
  void OnTriggerExit(Collider& /*other*/) override {}
  void LateUpdate() override {}
};

// CallbacksOf turns a type's overrides into a bit mask without an instance. The table compares
// that mask for overrides that are absent, inherited, private and combined.
TEST(EngineScope, ATypesCallbacksAreReadOffWhatItOverrides) {
  struct Case {
    const char* type;
    std::uint8_t read;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"none", Component::CallbacksOf<NoPhases>(), 0},
      {"public Update", Component::CallbacksOf<UpdateOnly>(), Component::kUpdate},
      {"Update of a base", Component::CallbacksOf<UpdateFromBase>(), Component::kUpdate},
      {"private Update", Component::CallbacksOf<UpdatePrivately>(), Component::kUpdate},
      {"every phase", Component::CallbacksOf<AllPhases>(),
       Component::kFixedUpdate | Component::kUpdate | Component::kLateUpdate},
      {"stay", Component::CallbacksOf<StayOnly>(), Component::kCollisionStay},
      {"triggers and late", Component::CallbacksOf<TriggersAndLate>(),
       Component::kTriggerEnter | Component::kTriggerExit | Component::kLateUpdate},
      {"transform", Component::CallbacksOf<Transform>(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.read, c.expected);
  }
  Engine engine;
  auto& made = engine.CreateGameObject("A").AddComponent<TriggersAndLate>();
  EXPECT_EQ(made.callbacks(), Component::CallbacksOf<TriggersAndLate>());
  // The object gathers the contact callbacks of its components and leaves the frame phases out:
  // kLateUpdate is in the component's mask but not in this one.
  EXPECT_EQ(made.gameObject().contactListeners(),
            Component::kTriggerEnter | Component::kTriggerExit);
}

TEST(EngineScope, AFramePhaseVisitsOnlyTheBehavioursThatImplementIt) {
  using Phase = ObjectRegistry::Phase;
  Engine engine;
  auto& go = engine.CreateGameObject("A");
  auto& update = go.AddComponent<UpdateOnly>();
  go.AddComponent<NoPhases>();
  auto& all = go.AddComponent<AllPhases>();
  // Known from the types: each list takes only its implementers from the start.
  EXPECT_EQ(engine.phaseCount(Phase::FixedUpdate), 1u);
  // UpdateOnly and AllPhases; NoPhases is on the same object and joins no list.
  EXPECT_EQ(engine.phaseCount(Phase::Update), 2u);
  EXPECT_EQ(engine.phaseCount(Phase::LateUpdate), 1u);
  engine.RunFrames(3);  // the first fixed step falls in frame 2
  EXPECT_EQ(engine.phaseCount(Phase::FixedUpdate), 1u);
  EXPECT_EQ(engine.phaseCount(Phase::Update), 2u);
  EXPECT_EQ(engine.phaseCount(Phase::LateUpdate), 1u);
  engine.RunFrames(57);
  EXPECT_EQ(update.updates, 60);
  // 3 + 57 frames of 1/60 s make one second: 60 Update calls, 60 LateUpdate calls and 50 fixed
  // steps of 0.02 s, 170 in all.
  EXPECT_EQ(all.calls, 60 + 60 + 50);
  // A behaviour made later joins only the lists it implements.
  engine.CreateGameObject("B").AddComponent<UpdateOnly>();
  EXPECT_EQ(engine.phaseCount(Phase::FixedUpdate), 1u);
  EXPECT_EQ(engine.phaseCount(Phase::Update), 3u);
  EXPECT_EQ(engine.phaseCount(Phase::LateUpdate), 1u);
  engine.RunFrames(3);
  EXPECT_EQ(engine.phaseCount(Phase::Update), 3u);
  // The object carries AllPhases as well, so destroying it takes two entries off the Update list.
  // Of the three, the one on "B" is left.
  Engine::Current().Destroy(update.gameObject());
  engine.RunFrame();
  EXPECT_EQ(engine.phaseCount(Phase::Update), 1u);
}

// A component handed over as a unique_ptr starts with every callback bit set and sits in all three
// lists. Running frames clears the bits of the phases it does not override.
TEST(EngineScope, ABehaviourOfUnknownTypeJoinsEveryPhaseAndLeavesThoseItDoesNotImplement) {
  using Phase = ObjectRegistry::Phase;
  Engine engine;
  auto& go = engine.CreateGameObject("A");
  // Made outside Component::Make, so its callbacks are not read off its type.
  auto& update = static_cast<UpdateOnly&>(go.AddComponent(std::make_unique<UpdateOnly>()));
  EXPECT_EQ(update.callbacks(), Component::kAllCallbacks);
  EXPECT_EQ(engine.phaseCount(Phase::FixedUpdate), 1u);
  EXPECT_EQ(engine.phaseCount(Phase::Update), 1u);
  EXPECT_EQ(engine.phaseCount(Phase::LateUpdate), 1u);
  // One frame would not be enough: the first fixed step falls in frame 2, and until then nothing
  // has tried FixedUpdate.
  engine.RunFrames(3);
  EXPECT_EQ(engine.phaseCount(Phase::FixedUpdate), 0u);
  EXPECT_EQ(engine.phaseCount(Phase::Update), 1u);
  EXPECT_EQ(engine.phaseCount(Phase::LateUpdate), 0u);
  EXPECT_EQ(update.callbacks() & (Component::kFixedUpdate | Component::kLateUpdate), 0);
  EXPECT_EQ(update.updates, 3);
}

struct BaseModule : EngineModule {};
struct DerivedModule final : BaseModule {};
struct OtherModule final : EngineModule {};

// A lookup takes the first module, in order of adding, that is of the type asked for or derived
// from it. DerivedModule went in first, so it answers for BaseModule even though a plain
// BaseModule follows.
TEST(EngineScope, ModulesAreFoundByTheirTypeOrABaseAndTheFirstAddedWins) {
  Engine engine;
  EXPECT_EQ(engine.GetModule<OtherModule>(), nullptr);
  auto& derived = engine.AddModule<DerivedModule>();
  auto& base = engine.AddModule<BaseModule>();
  auto& other = engine.AddModule<OtherModule>();
  EXPECT_EQ(engine.GetModule<DerivedModule>(), &derived);
  EXPECT_EQ(engine.GetModule<BaseModule>(), &derived);  // added before the plain one
  EXPECT_EQ(engine.GetModule<OtherModule>(), &other);
  EXPECT_EQ(&engine.Module<OtherModule>(), &other);
  // Modules belong to their engine: the second starts with none, and adding to it leaves the first
  // engine's lookup as it was.
  Engine second;
  EXPECT_EQ(second.GetModule<BaseModule>(), nullptr);
  auto& secondBase = second.AddModule<BaseModule>();
  EXPECT_EQ(second.GetModule<BaseModule>(), &secondBase);
  EXPECT_EQ(engine.GetModule<BaseModule>(), &derived);
  EXPECT_NE(&base, &derived);
}

TEST(EngineScope, AnEngineRoutineRunsWithoutAnOwnerAndGoesWithItsEngine) {
  // The routines capture copies of this pointer, so its use count tells whether a routine is still
  // held after the engine has ended.
  auto calls = std::make_shared<int>(0);
  {
    Engine engine;
    engine.CallAfterFrames(1, [calls] { ++*calls; });
    // Due in frame 5, while the engine runs four. It is still pending at the end of the block, and
    // an early run would show as 100 added.
    engine.CallAfterFrames(5, [calls] { *calls += 100; });
    engine.RunFrame();
    EXPECT_EQ(*calls, 1);
    engine.RunFrames(3);
    EXPECT_EQ(*calls, 1);
    EXPECT_EQ(engine.routineCount(), 1u);
  }
  EXPECT_EQ(*calls, 1);
  EXPECT_EQ(calls.use_count(), 1);  // the pending routine was dropped with the engine
}

TEST(EngineScope, ActivatingReparentingAndDestroyingAllocateNothingOnceWarm) {
  Engine engine;
  Scene& other = engine.sceneManager().CreateScene("Other");
  auto& holder = engine.CreateGameObject("Holder");
  // Lies in another scene, so each cycle also moves the items from one scene to another and back.
  auto& elsewhere = engine.CreateGameObject("Elsewhere", &other);
  std::vector<GameObject*> items;
  for (int i = 0; i < 8; ++i) {
    auto& item = engine.CreateGameObject("Item");
    item.AddComponent<UpdateOnly>();
    engine.CreateGameObject("Child").transform().SetParent(&item.transform());
    items.push_back(&item);
  }
  GameObject* victim = &engine.CreateGameObject("Victim");
  auto cycle = [&] {
    for (GameObject* item : items) {
      item->SetActive(false);
      item->SetActive(true);
      item->transform().SetParent(&elsewhere.transform());
      item->transform().SetParent(&holder.transform());
      item->transform().SetParent(nullptr);
    }
    // Destroy only marks the object; the frame that follows carries it out, which puts that work
    // inside the counted span too.
    engine.Destroy(*victim);
    engine.RunFrame();
  };
  // Two uncounted rounds let the containers grow to the size the cycle needs. The third is
  // measured.
  cycle();
  victim = &engine.CreateGameObject("Victim");
  cycle();
  victim = &engine.CreateGameObject("Victim");
  // Read after the new victim is made, since creating an object may allocate and is not what is
  // measured.
  const std::size_t before = vantor::testing::AllocationCount();
  cycle();
  EXPECT_EQ(vantor::testing::AllocationCount() - before, 0u);
}

// A rocket joining an empty stack slot, a piece under its fragment root: the first few children
// of an object made earlier fit without growing its child list.
TEST(EngineScope, AFirstFewChildrenJoinAParentWithoutAllocating) {
  Engine engine;
  auto& parent = engine.CreateGameObject("Slot");
  std::vector<GameObject*> children;
  for (int i = 0; i < 4; ++i)
    children.push_back(&engine.CreateGameObject("Rocket"));
  engine.RunFrame();
  const std::size_t before = vantor::testing::AllocationCount();
  for (GameObject* child : children)
    child->transform().SetParent(&parent.transform());
  EXPECT_EQ(vantor::testing::AllocationCount() - before, 0u);
  EXPECT_EQ(parent.transform().childCount(), 4u);
}

#if VANTOR_ASSERTS_ON
// Built only with asserts on, since the deaths expected here come from them. EXPECT_DEATH matches
// its text against what the dying child process writes to stderr.
TEST(EngineScopeDeathTest, DereferencingAnEmptyRefOrAMissingModuleIsCaught) {
  // In this style the child process runs the test binary anew up to the death statement, which
  // avoids a fork with other threads' locks held.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Ref<GameObject> empty;
  EXPECT_DEATH((void)empty->name(), "empty Ref dereferenced");
  EXPECT_DEATH(
      {
        Engine engine;
        (void)engine.Module<OtherModule>();
      },
      "no module of this type");
}
#endif

}  // namespace
}  // namespace platform
