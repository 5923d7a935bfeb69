/*
 * Drives two extendable object pools and the ring queue from outside and checks their counts,
 * their order and the calls elements receive. The plain-object tests share one journal through a
 * static pointer: the pool makes or takes back an element, the element notes the call, and the
 * test compares the log. A pool is built from min, max, capacity and a wake flag, filled by
 * BufferElements or on demand by Next, refilled by Recycle and shrunk by Refresh. The scene tests
 * do the same with copies of a template, which needs registered types, an engine and a scene
 * first, and a run frame after destroying objects.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commons/init/Errors.h"
#include "commons/pool/extendable/PoolQueue.h"
#include "commons/pool/extendable/PureObjectPool.h"
#include "commons/pool/extendable/SceneObjectPool.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempContent.h"

namespace tarvo::Commons::Pool::Extendable {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Records every call an element gets, in one log shared by all elements.
struct Journal {
  std::vector<std::string> calls;
  // Kept apart from the calls, so tests can compare the call log exactly whether or not elements
  // were destroyed.
  int destroyed = 0;
};

// Logs each pool callback as its name plus the element's number, so "sleep2" concerns the second
// element made since numbering restarted. The pool receives only parameters and makes elements
// itself, hence the static pointer to the log.
class Element final : public IPoolable {
 public:
  // Null switches logging off; tests without the fixture and the allocation test run that way.
  static inline Journal* journal = nullptr;
  static inline int made = 0;
  Element() : id(++made) {}
  ~Element() override {
    if (journal != nullptr) ++journal->destroyed;
  }
  void InitElement() override { Note("init"); }
  void SleepElement() override { Note("sleep"); }
  void WakeElement() override { Note("wake"); }
  void ResetElement() override { Note("reset"); }
  int id;

 private:
  void Note(const char* what) {
    if (journal != nullptr) journal->calls.push_back(std::string(what) + std::to_string(id));
  }
};

// Attaches a fresh journal and restarts numbering, so the first element of a test has id 1
// whatever ran before.
class ExtendablePoolTest : public ::testing::Test {
 protected:
  ExtendablePoolTest() {
    Element::journal = &journal;
    Element::made = 0;
  }
  // The pointer is cleared before the journal member dies; an element destroyed later would
  // otherwise write through a dangling pointer.
  ~ExtendablePoolTest() override { Element::journal = nullptr; }
  Journal journal;
};

TEST(PoolParametersTest, SetUpNeedsCapacityAtLeastMaxAtLeastMinAndMaxAboveZero) {
  struct Case {
    PoolParameters parameters;
    bool setUp;
  };
  // Each row is min, max, capacity, wake and the expected result. 5/4/8 fails because min exceeds
  // max, 1/4/3 because capacity is below max, and 0/0/0 only because max must be above zero. Equal
  // values pass, as in 3/3/9.
  const Case cases[] = {{{2, 4, 4, false}, true},  {{5, 4, 8, false}, false},
                        {{0, 0, 0, false}, false}, {{1, 4, 3, false}, false},
                        {{0, 1, 1, false}, true},  {{3, 3, 9, true}, true}};
  for (const Case& c : cases) {
    // Bad parameters do not throw here; the constructed pool reports them through HasBeenSetup.
    PureObjectPool<Element> pool(c.parameters);
    EXPECT_EQ(c.setUp, pool.HasBeenSetup())
        << c.parameters.min << "/" << c.parameters.max << "/" << c.parameters.maxCapacity;
  }
}

TEST_F(ExtendablePoolTest, APoolThatIsNotSetUpRefusesOnlyBuffering) {
  // Min 5 above max 4 leaves the pool not set up, while the capacity of 8 still has room for
  // elements made on demand.
  PureObjectPool<Element> pool({5, 4, 8, false});
  try {
    pool.BufferElements();
    FAIL() << "buffering a pool that is not set up";
  } catch (const PoolNotReadyException& e) {
    EXPECT_STREQ(PoolNotReadyException::kMessage, e.what());
    EXPECT_FALSE(e.InnerMessage().empty());
  }
  // The refusal comes before anything is made, so no partly filled pool is left behind.
  EXPECT_EQ(0u, pool.Total());
  Element& e = pool.Next();
  pool.Recycle(e);
  EXPECT_EQ(1u, pool.Available());
}

TEST_F(ExtendablePoolTest, BufferingMakesMinIdleElementsInitializedTwiceAndAsleep) {
  PureObjectPool<Element> pool({3, 4, 4, false});
  pool.BufferElements();
  EXPECT_EQ(3u, pool.Total());
  EXPECT_EQ(3u, pool.Available());
  EXPECT_EQ(0u, pool.InUse());
  // One element is finished, two inits and a sleep, before the next is made. InitElement must
  // therefore tolerate a second call on a buffered element, while one made by Next gets a single
  // init.
  EXPECT_THAT(journal.calls, ElementsAre("init1", "init1", "sleep1", "init2", "init2", "sleep2",
                                         "init3", "init3", "sleep3"));
}

TEST_F(ExtendablePoolTest, NextHandsOutTheOldestIdleAndWakesOnlyWhenAsked) {
  for (bool wake : {false, true}) {
    journal.calls.clear();
    // Numbering restarts on both passes, so the same ids are expected with and without waking.
    Element::made = 0;
    PureObjectPool<Element> pool({2, 4, 4, wake});
    pool.BufferElements();
    // Drops the calls made while buffering, leaving only those of handing out and recycling.
    journal.calls.clear();
    Element& first = pool.Next();
    Element& second = pool.Next();
    EXPECT_EQ(1, first.id);
    EXPECT_EQ(2, second.id);
    // Both buffered elements are out at this point, so element 1 becomes the only idle one and
    // comes back next. The call after that finds the queue empty and makes element 3.
    pool.Recycle(first);
    Element& third = pool.Next();  // a fresh one: the recycled one waits behind nothing else
    EXPECT_EQ(1, third.id);
    Element& fresh = pool.Next();
    EXPECT_EQ(3, fresh.id);
    // With the flag on, an element made on demand is woken too, right after its init. With it off,
    // handing out an idle element logs nothing.
    if (wake)
      EXPECT_THAT(journal.calls,
                  ElementsAre("wake1", "wake2", "reset1", "sleep1", "wake1", "init3", "wake3"));
    else
      EXPECT_THAT(journal.calls, ElementsAre("reset1", "sleep1", "init3"));
    EXPECT_EQ(3u, pool.InUse());
  }
}

TEST_F(ExtendablePoolTest, NextBeyondMaxCapacityIsRefused) {
  PureObjectPool<Element> pool({0, 2, 2, false});
  pool.Next();
  Element& second = pool.Next();
  try {
    pool.Next();
    FAIL() << "a third element of a pool of capacity 2";
  } catch (const PoolOvercapacityException& e) {
    EXPECT_STREQ(PoolOvercapacityException::kMessage, e.what());
  }
  // The refused call must not count an element it never delivered.
  EXPECT_EQ(2u, pool.Total());
  pool.Recycle(second);
  // Capacity limits the elements alive, not the hand-outs: with two alive, an idle one can still
  // go out again, at the same address.
  EXPECT_EQ(&second, &pool.Next());
}

// An element recycled twice would stand in the idle queue twice and go to two users.
TEST_F(ExtendablePoolTest, RecyclingTwiceOrRecyclingAStrangerChangesNothing) {
  PureObjectPool<Element> pool({0, 4, 4, false});
  Element& a = pool.Next();
  Element& b = pool.Next();
  pool.Recycle(a);
  pool.Recycle(a);
  Element stranger;
  pool.Recycle(stranger);
  // Only a's first return counted: one idle for a, one in use for b, nothing for the stranger.
  EXPECT_EQ(1u, pool.Available());
  EXPECT_EQ(1u, pool.InUse());
  EXPECT_EQ(&a, &pool.Next());
  // With a out again the idle queue must be empty, so this call makes a new element. A duplicate
  // entry would give a to a second user here.
  EXPECT_NE(&a, &pool.Next());
  (void)b;
}

TEST_F(ExtendablePoolTest, BackOffDestroysOneIdlePerRefreshUntilMaxAreLeft) {
  PureObjectPool<Element> pool({0, 1, 4, false});
  // The three are held together so that three distinct elements get made. Braced initializers run
  // left to right, so in[0] is the oldest.
  Element* in[] = {&pool.Next(), &pool.Next(), &pool.Next()};
  for (Element* e : in)
    pool.Recycle(*e);
  // Max limits idle elements: three idle against a max of 1.
  EXPECT_TRUE(pool.IsOverMax());
  std::vector<std::size_t> totals;
  for (int i = 0; i < 4; ++i) {
    pool.Refresh(0.1f);
    totals.push_back(pool.Total());
  }
  // Without a predicate each refresh over the limit destroys one: 3 to 2, 2 to 1, then nothing
  // more.
  EXPECT_THAT(totals, ElementsAre(2u, 1u, 1u, 1u));
  EXPECT_EQ(2, journal.destroyed);
  EXPECT_FALSE(pool.IsOverMax());
  // The oldest idle ones went: the last recycled is the one left.
  EXPECT_EQ(in[2], &pool.Next());
}

TEST_F(ExtendablePoolTest, PredicateSeesElapsedTimeAndTimeSinceTheLastDestruction) {
  struct Ask {
    float elapsed, sinceLast;
  };
  std::vector<Ask> asked;
  // Two at a time, once a second has passed since the last destruction.
  auto predicate = [&](float elapsed, float sinceLast, std::uint32_t& count) {
    asked.push_back({elapsed, sinceLast});
    // The predicate sets the number to destroy through this reference, and its return value says
    // whether to destroy now.
    count = 2;
    return sinceLast >= 1.0f;
  };
  PureObjectPool<Element> pool({0, 1, 8, false}, predicate);
  // All six are taken before any goes back; recycling in between would hand the same element out
  // again.
  std::vector<Element*> out;
  for (int i = 0; i < 6; ++i)
    out.push_back(&pool.Next());
  for (Element* e : out)
    pool.Recycle(*e);
  std::vector<std::size_t> totals;
  for (int frame = 0; frame < 8; ++frame) {
    // Half seconds add up exactly in binary floating point, so the comparison with 1.0 is met on
    // the intended frame.
    pool.Refresh(0.5f);
    totals.push_back(pool.Total());
  }
  // Destroys at elapsed 1.0 (two), then 2.0 (two), then 3.0 (one: the limit is reached).
  EXPECT_THAT(totals, ElementsAre(6u, 6u, 4u, 4u, 2u, 2u, 1u, 1u));
  // The first refresh over the limit passes an elapsed time of 0, so the calls see 0, 0.5 and 1.0
  // and the third one destroys. The fourth sees 0.5 again, counted from that destruction.
  ASSERT_GE(asked.size(), 3u);
  EXPECT_FLOAT_EQ(1.0f, asked[2].elapsed);
  EXPECT_FLOAT_EQ(1.0f, asked[2].sinceLast);
  EXPECT_FLOAT_EQ(0.5f, asked[3].sinceLast);
  // The seventh call asks for two but only one is above the limit, so the eighth refresh has
  // nothing to ask about.
  EXPECT_EQ(7u, asked.size()) << "not asked once the pool is back under its limit";
}

TEST_F(ExtendablePoolTest, HandingOutRestartsTheBackOffSoABusyPoolNeverShrinks) {
  auto afterOneSecond = [](float elapsed, float, std::uint32_t& count) {
    count = 1;
    return elapsed >= 1.0f;
  };
  PureObjectPool<Element> pool({0, 1, 8, false}, afterOneSecond);
  Element* out[] = {&pool.Next(), &pool.Next(), &pool.Next()};
  for (Element* e : out)
    pool.Recycle(*e);
  for (int frame = 0; frame < 100; ++frame) {
    pool.Refresh(0.25f);
    // Frames 2, 5, 8 and so on hand one out and take it straight back. Between them the predicate
    // sees 0, 0.25 and 0.5 at most, which never reaches its 1.0, although three idle stay above
    // max 1 at every refresh.
    if (frame % 3 == 2) pool.Recycle(pool.Next());
  }
  EXPECT_EQ(3u, pool.Total());
  // The last hand-out was a frame ago: the predicate sees 0.25, 0.5, 0.75, then 1.0 s.
  for (int frame = 0; frame < 3; ++frame)
    pool.Refresh(0.25f);
  EXPECT_EQ(3u, pool.Total());
  pool.Refresh(0.25f);
  EXPECT_EQ(2u, pool.Total());
}

// Handing out brings the idle count back within `max`; the back-off must then leave the idle
// ones alone rather than go on destroying down to none.
TEST_F(ExtendablePoolTest, HandingOutBelowMaxStopsTheBackOff) {
  PureObjectPool<Element> pool({0, 1, 8, false});
  Element* out[] = {&pool.Next(), &pool.Next(), &pool.Next()};
  for (Element* e : out)
    pool.Recycle(*e);
  EXPECT_TRUE(pool.IsOverMax());
  // Two hand-outs leave one idle, and exactly max does not count as over.
  pool.Next();
  pool.Next();
  EXPECT_FALSE(pool.IsOverMax()) << "one idle, max 1";
  for (int frame = 0; frame < 5; ++frame)
    pool.Refresh(0.1f);
  // Three alive with a max of 1 is a valid state, because the two in use do not count towards it.
  EXPECT_EQ(3u, pool.Total());
  EXPECT_EQ(1u, pool.Available());
  EXPECT_EQ(0, journal.destroyed);
}

TEST_F(ExtendablePoolTest, ClearRecyclesInUseLastFirstThenDestroysEverything) {
  PureObjectPool<Element> pool({1, 4, 4, false});
  pool.BufferElements();
  Element& a = pool.Next();
  pool.Next();
  pool.Next();
  journal.calls.clear();
  pool.ClearElements();
  // Elements still in use get the same reset and sleep as in an ordinary recycle, latest hand-out
  // first, before they are destroyed.
  EXPECT_THAT(journal.calls,
              ElementsAre("reset3", "sleep3", "reset2", "sleep2", "reset1", "sleep1"));
  EXPECT_EQ(3, journal.destroyed);
  EXPECT_EQ(0u, pool.Total());
  EXPECT_EQ(0u, pool.Available());
  // The id is compared rather than the address, since the allocator may reuse the freed memory.
  // The pool stays usable after clearing.
  EXPECT_NE(1, pool.Next().id) << "a new element after clearing";
  (void)a;
}

// Taking one back from the middle must not reorder the rest: the latest hand-out still goes
// first, including one handed out again after its take-back.
TEST_F(ExtendablePoolTest, ClearKeepsHandOutOrderAfterTakeBacksFromTheMiddle) {
  PureObjectPool<Element> pool({0, 8, 8, false});
  Element* out[] = {&pool.Next(), &pool.Next(), &pool.Next(), &pool.Next(), &pool.Next()};
  pool.Recycle(*out[0]);
  pool.Recycle(*out[2]);
  Element& again = pool.Next();
  ASSERT_EQ(out[0], &again);
  journal.calls.clear();
  pool.ClearElements();
  // Elements 1 and 3 go back and 1 goes out again, so the hand-out order is 2, 4, 5, 1 and
  // clearing walks it backwards. Element 3 is already idle: it is destroyed without further calls,
  // hence five destroyed but only four resets.
  EXPECT_THAT(journal.calls, ElementsAre("reset1", "sleep1", "reset5", "sleep5", "reset4", "sleep4",
                                         "reset2", "sleep2"));
  EXPECT_EQ(5, journal.destroyed);
}

TEST_F(ExtendablePoolTest, SteadyUseAllocatesNothing) {
  Element::journal = nullptr;  // the journal's strings would be the only allocations
  PureObjectPool<Element> pool({4, 4, 8, true});
  // Buffers as many elements as the loop holds at once, so Next never has to make one.
  pool.BufferElements();
  Element* held[4];
  // Read after buffering, so making the elements is not counted.
  const std::size_t before = vantor::testing::AllocationCount();
  for (int round = 0; round < 100; ++round) {
    for (Element*& e : held)
      e = &pool.Next();
    for (Element* e : held)
      pool.Recycle(*e);
    // Four idle is exactly max, so refreshing destroys nothing and the next round finds the same
    // elements.
    pool.Refresh(0.016f);
  }
  EXPECT_EQ(before, vantor::testing::AllocationCount());
}

TEST(PoolQueueTest, RingWrapsAndRefusesBeyondItsEnds) {
  PoolQueue<int> queue(3);
  EXPECT_TRUE(queue.IsEmpty());
  try {
    queue.Dequeue();
    FAIL();
  } catch (const InvalidOperationError& e) {
    EXPECT_STREQ("Trying to dequeue an empty pool queue.", e.what());
  }
  std::vector<std::size_t> counts;
  std::vector<int> out;
  const auto enqueue = [&](int v) {
    queue.Enqueue(v);
    counts.push_back(queue.Count());
  };
  enqueue(1);
  enqueue(2);
  out.push_back(queue.Dequeue());
  enqueue(3);
  enqueue(4);  // wraps to the front slot
  out.push_back(queue.Dequeue());
  enqueue(5);
  EXPECT_THAT(out, ElementsAre(1, 2));
  // Counts are read only after an enqueue, so a dequeue shows as a repeated number: 2 drops to 1
  // and returns to 2, then 3 drops to 2 and returns to 3.
  EXPECT_THAT(counts, ElementsAre(1u, 2u, 2u, 3u, 3u));
  EXPECT_TRUE(queue.IsFull());
  try {
    queue.Enqueue(6);
    FAIL();
  } catch (const InvalidOperationError& e) {
    EXPECT_STREQ("Pool queue is full. Cannot enqueue any more objects.", e.what());
  }
  // Order of evaluation is guaranteed inside braces, so the values come out first in, first out.
  // They also show that the refused 6 overwrote nothing.
  EXPECT_THAT((std::vector<int>{queue.Dequeue(), queue.Dequeue(), queue.Dequeue()}),
              ElementsAre(3, 4, 5));
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_EQ(0u, queue.Count());
}

class PooledThing final : public SimplePoolableSceneObject {
 public:
  static void Reflect(platform::content::TypeBuilder<PooledThing>&) {}
};
// Gives a template that loads but carries no component of the pooled type.
class UnpooledThing final : public platform::Component {
 public:
  static void Reflect(platform::content::TypeBuilder<UnpooledThing>&) {}
};

// Writes two small templates to a temporary content root and runs an engine over it. The types are
// registered under the same names the templates use, and a scene is created for the copies to live
// in.
class SceneObjectPoolTest : public ::testing::Test {
 protected:
  SceneObjectPoolTest() {
    auto& registry = platform::content::TypeRegistry::Global();
    registry.Register<PooledThing>("test.extendable.PooledThing");
    registry.Register<UnpooledThing>("test.extendable.UnpooledThing");
    std::filesystem::create_directories(content.root() / "templates");
    content.Write("templates/Thing.json",
                  R"({"name": "Thing", "components": [{"type": "test.extendable.PooledThing"}]})");
    content.Write(
        "templates/Stranger.json",
        R"({"name": "Stranger", "components": [{"type": "test.extendable.UnpooledThing"}]})");
    engine.AddModule<platform::content::Resources>(engine, content.root());
    engine.sceneManager().CreateScene("Main");
  }

  // Declared before the engine, so it outlives it: members are destroyed in reverse order.
  vantor::test::TempContent content{"vantor-extendable-pool"};
  platform::Engine engine;
};

TEST_F(SceneObjectPoolTest, MissingOrMismatchedTemplatesAreRefusedAtConstruction) {
  EXPECT_THROW(SceneObjectPool<PooledThing>("", {1, 2, 2, false}), ArgumentNullError);
  try {
    SceneObjectPool<PooledThing>("NoSuchTemplate", {1, 2, 2, false});
    FAIL();
  } catch (const ArgumentNullError& e) {
    EXPECT_THAT(e.what(), HasSubstr("PooledThing"));
  }
  try {
    // The template exists but lacks the component, which is a different error from a missing
    // template, and the message names both sides.
    SceneObjectPool<PooledThing>("Stranger", {1, 2, 2, false});
    FAIL();
  } catch (const PoolMismatchException& e) {
    EXPECT_THAT(e.what(), HasSubstr("Stranger"));
    EXPECT_THAT(e.what(), HasSubstr("PooledThing"));
  }
}

TEST_F(SceneObjectPoolTest, CopiesSleepByDeactivatingAndLiveUnderTheRoot) {
  // The last argument gives the pool a root object of its own, named after the template, which
  // holds the idle copies.
  SceneObjectPool<PooledThing> pool("Thing", {2, 4, 4, true}, true);
  ASSERT_NE(nullptr, pool.Root());
  EXPECT_EQ("Thing", pool.Root()->gameObject().name());
  pool.BufferElements();
  EXPECT_EQ(2u, pool.Root()->childCount());
  PooledThing& thing = pool.Next();
  EXPECT_FALSE(thing.gameObject().activeSelf()) << "waking does not activate";
  EXPECT_EQ(thing.gameObject().GetInstanceID(), thing.InstanceID());
  // Activating is the user's job even with the wake flag on; recycling deactivates again.
  thing.gameObject().SetActive(true);
  thing.transform().SetParent(nullptr);
  thing.transform().SetPosition({3, 4, 5});
  pool.Recycle(thing.gameObject());
  EXPECT_FALSE(thing.gameObject().activeSelf());
  EXPECT_EQ(pool.Root(), thing.transform().parent());
  EXPECT_EQ(glm::vec3(3, 4, 5), thing.transform().position()) << "kept its world position";

  // An object that never came from the pool is ignored, so the two idle copies remain the only
  // ones.
  auto& foreign = engine.CreateGameObject("Foreign");
  pool.Recycle(foreign);
  EXPECT_EQ(2u, pool.Available());
}

TEST_F(SceneObjectPoolTest, SelfRecycleGoesThroughTheCallbackOrIsRefused) {
  std::vector<PoolableSceneObjectBehaviourBase*> recycled;
  // The callback has to be passed to the constructor before the pool's address can be captured, so
  // it goes through this pointer, set before the first use.
  SceneObjectPool<PooledThing>* poolPointer = nullptr;
  SceneObjectPool<PooledThing> pool("Thing", {0, 2, 2, false}, false, {},
                                    [&](PoolableSceneObjectBehaviourBase& e) {
                                      recycled.push_back(&e);
                                      poolPointer->Recycle(e.gameObject());
                                    });
  poolPointer = &pool;
  PooledThing& thing = pool.Next();
  EXPECT_EQ(pool.TemplateObjectInstanceID(), thing.TemplateInstanceId());
  EXPECT_LT(thing.TemplateInstanceId(), 0);
  thing.SelfRecycle();
  EXPECT_THAT(recycled, ElementsAre(&thing));
  EXPECT_EQ(1u, pool.Available());

  SceneObjectPool<PooledThing> plain("Thing", {0, 2, 2, false});
  try {
    plain.Next().SelfRecycle();
    FAIL();
  } catch (const SelfRecycleError& e) {
    EXPECT_STREQ("This poolable object is not self recycler enabled.", e.what());
  }
}

TEST_F(SceneObjectPoolTest, BackOffAndClearDestroyTheSceneObjects) {
  SceneObjectPool<PooledThing> pool("Thing", {0, 1, 4, false});
  PooledThing* out[] = {&pool.Next(), &pool.Next(), &pool.Next()};
  // The reference reads as null once the object is gone, so it can be checked where a plain
  // pointer would dangle.
  platform::Ref<platform::GameObject> first(out[0]->gameObject());
  for (PooledThing* t : out)
    pool.Recycle(*t);
  pool.Refresh(0.1f);
  engine.RunFrame();
  EXPECT_EQ(nullptr, first.Get());
  EXPECT_EQ(2u, pool.Total());
  // This copy is still in use when the pool is cleared, and must be destroyed with the idle one.
  platform::Ref<platform::GameObject> held(pool.Next().gameObject());
  pool.ClearElements();
  engine.RunFrame();
  EXPECT_EQ(nullptr, held.Get());
  EXPECT_EQ(0u, pool.Total());
}

TEST_F(SceneObjectPoolTest, ACopyDestroyedBehindThePoolsBackIsNeverHandedOut) {
  SceneObjectPool<PooledThing> pool("Thing", {2, 4, 4, false});
  pool.BufferElements();
  PooledThing& a = pool.Next();
  pool.Recycle(a);
  // The idle queue now holds the second copy, then a.
  engine.Destroy(a.gameObject());
  engine.RunFrame();
  // The second copy comes out first. The next call meets the destroyed one, skips it and makes a
  // new copy, so the total is 2 again.
  PooledThing& b = pool.Next();
  PooledThing& c = pool.Next();
  EXPECT_NE(&b, &c);
  EXPECT_EQ(2u, pool.Total());
  EXPECT_FALSE(c.IsDestroying());
  // One in use goes too: clearing forgets it instead of taking it back.
  engine.Destroy(b.gameObject());
  engine.RunFrame();
  pool.ClearElements();
  EXPECT_EQ(0u, pool.Total());
  EXPECT_EQ(0u, pool.InUse());
}

// A copy in use that is destroyed elsewhere is no longer alive: it frees its place under the
// capacity, and the pool counts only the copies that still exist.
TEST_F(SceneObjectPoolTest, ACopyInUseDestroyedElsewhereFreesItsPlace) {
  SceneObjectPool<PooledThing> pool("Thing", {0, 2, 2, false});
  PooledThing& a = pool.Next();
  PooledThing& b = pool.Next();
  engine.Destroy(a.gameObject());
  engine.RunFrame();
  EXPECT_EQ(1u, pool.Total());
  EXPECT_EQ(1u, pool.InUse());
  EXPECT_EQ(0u, pool.Available());
  PooledThing* c = nullptr;
  EXPECT_NO_THROW(c = &pool.Next()) << "one copy alive in a pool of capacity 2";
  ASSERT_NE(nullptr, c);
  EXPECT_NE(&b, c);
  EXPECT_FALSE(c->IsDestroying());
  EXPECT_EQ(2u, pool.Total());
  // The replacement took the freed place, so b and c fill the capacity of 2.
  EXPECT_THROW(pool.Next(), PoolOvercapacityException);
}

TEST_F(SceneObjectPoolTest, CustomRootTakesIdleCopiesOrAdoptsThePoolsRoot) {
  auto& holder = engine.CreateGameObject("Holder");
  // A pool with its own root moves that root under the custom one; a pool without one parks
  // recycled copies directly under it.
  SceneObjectPool<PooledThing> own("Thing", {0, 2, 2, false}, true);
  own.SetCustomRoot(holder.transform());
  EXPECT_EQ(&holder.transform(), own.Root()->parent());
  SceneObjectPool<PooledThing> borrowed("Thing", {0, 2, 2, false});
  borrowed.SetCustomRoot(holder.transform());
  PooledThing& t = borrowed.Next();
  t.transform().SetParent(nullptr);
  borrowed.Recycle(t);
  EXPECT_EQ(&holder.transform(), t.transform().parent());
}

TEST_F(SceneObjectPoolTest, ElementsCompareByKindAndInstanceId) {
  SceneObjectPool<PooledThing> pool("Thing", {0, 2, 2, false});
  PooledThing& a = pool.Next();
  PooledThing& b = pool.Next();
  EXPECT_TRUE(a.Equals(&a));
  EXPECT_FALSE(a.Equals(&b));
  EXPECT_FALSE(a.Equals(&a.transform()));
  // Unsigned arithmetic lets the product wrap without undefined behavior. For id 2 it gives 794 ^
  // 2 = 792.
  const auto id = static_cast<std::uint32_t>(a.gameObject().GetInstanceID());
  EXPECT_EQ(static_cast<std::int32_t>((id * 397u) ^ id), a.GetHashCode());
  // No frame runs after this: the hash is refused as soon as destruction is requested.
  engine.Destroy(a.gameObject());
  EXPECT_THROW(a.GetHashCode(), PoolNotReadyException);
}

}  // namespace
}  // namespace tarvo::Commons::Pool::Extendable
