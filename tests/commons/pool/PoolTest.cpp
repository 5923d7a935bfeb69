/*
 * Runs the pool against a real engine whose templates come from the fixtures folder, and checks
 * which object each call hands out and what state it is in. Objects leave through GetMonoItem for
 * components or GetItem for shared plain objects, and return through AddToPool, which files them
 * under their own Key(). The helper classes count lifecycle calls, so a test can tell a new object
 * from a reused one. Level events are static and shared by the tests, so the fixture clears them
 * after each one.
 */
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commons/init/Errors.h"
#include "commons/levels/LevelEvents.h"
#include "commons/pool/Pool.h"
#include "commons/pool/PoolTypes.h"
#include "commons/pool/PoolableMono.h"
#include "platform/content/ContentError.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"
#include "tests/support/AllocationCounter.h"

namespace tarvo::Commons::Pool {
namespace {

using Levels::LevelEvents;
using ::testing::HasSubstr;

// Counts each lifecycle call and then forwards it. The forwarding matters: the base does real work
// there, for example PrepareForPool deactivates the game object and throws if Initialize has not
// run.
class CountingMono : public PoolableMono {
 public:
  int initializeCalls = 0;
  int useCalls = 0;
  int poolCalls = 0;
  void Initialize() override {
    ++initializeCalls;
    PoolableMono::Initialize();
  }
  void PrepareForUse() override {
    ++useCalls;
    PoolableMono::PrepareForUse();
  }
  void PrepareForPool() override {
    ++poolCalls;
    PoolableMono::PrepareForPool();
  }
  static void Reflect(platform::content::TypeBuilder<CountingMono>& b) { b.Base<PoolableMono>(); }
};

class OtherMono : public PoolableMono {
 public:
  static void Reflect(platform::content::TypeBuilder<OtherMono>& b) { b.Base<PoolableMono>(); }
};

// A poolable that is no component and lives in a shared_ptr. Its key is a writable field because
// AddToPool takes the queue from Key(), so a test can steer one object into a chosen queue.
class PlainPoolable : public IPoolable {
 public:
  std::string key = "plain";
  int initializeCalls = 0;
  int useCalls = 0;
  int poolCalls = 0;
  void Initialize() override { ++initializeCalls; }
  void PrepareForUse() override { ++useCalls; }
  void PrepareForPool() override { ++poolCalls; }
  const std::string& Key() const override { return key; }
};

class PlainOther : public PlainPoolable {};
// Shares the key "plain" with PlainPoolable but has only IPoolable in common with it, so it can
// sit in a queue whose reader expects the other family.
class UnrelatedPoolable : public IPoolable {
 public:
  std::string key = "plain";
  void Initialize() override {}
  void PrepareForUse() override {}
  void PrepareForPool() override {}
  const std::string& Key() const override { return key; }
};

// Has no virtual functions, so it cannot be the source of a dynamic_cast. Together with the
// polymorphic struct below it covers both kinds of type that AddToPool has to turn away.
struct NotPoolable {
  int value = 7;
};
struct PolymorphicNotPoolable {
  virtual ~PolymorphicNotPoolable() = default;
};
class PlainComponent : public platform::Component {};

// Each key is also the template path from which a missing object is instantiated, and the object
// takes its name from the last part, here "Counting".
constexpr const char* kCounting = "Things/Counting";
constexpr const char* kOther = "Things/Other";

class PoolTest : public ::testing::Test {
 protected:
  // Runs for every test against one global registry, so registering the same names again has to be
  // harmless. The types are in place before any template is instantiated.
  PoolTest() {
    RegisterPoolTypes();
    auto& registry = platform::content::TypeRegistry::Global();
    registry.Register<CountingMono>("test.pool.CountingMono");
    registry.Register<OtherMono>("test.pool.OtherMono");
    engine.AddModule<platform::content::Resources>(
        engine, std::string(VANTOR_SOURCE_DIR) + "/tests/commons/pool/fixtures");
  }
  // The body runs before the members are destroyed, so the subscriptions go while the engine and
  // its pools still exist.
  ~PoolTest() override { LevelEvents::ClearAll(); }

  // The template must carry a Pool, since the result of GetComponent is dereferenced unchecked. Of
  // the two templates used here, PlainPool lists no keys to drop with a level and LevelScopedPool
  // does.
  Pool& AddPool(const std::string& templatePath = "PlainPool") {
    return *platform::content::Resources::Get().Instantiate(templatePath).GetComponent<Pool>();
  }

  // Must stay above scene, whose initializer calls into the engine; members are initialized in the
  // order they are declared.
  platform::Engine engine;
  platform::Scene& scene = engine.sceneManager().CreateScene("Main");
};

TEST_F(PoolTest, InstanceIsNoneWithoutAPoolAndSubscribesAFoundPoolOnce) {
  EXPECT_EQ(Pool::Instance(), nullptr);
  EXPECT_FALSE(LevelEvents::OnLevelDestroyed.HasSubscribers());

  Pool& pool = AddPool();
  EXPECT_EQ(Pool::Instance(), &pool);
  // The second lookup is deliberate: if it subscribed the pool again, the count below would be 2.
  EXPECT_EQ(Pool::Instance(), &pool);
  EXPECT_EQ(LevelEvents::OnLevelDestroyed.SubscriberCount(), 1u);
}

TEST_F(PoolTest, InstanceIgnoresInactivePoolsAndLooksAgainOnceItsPoolIsGone) {
  Pool& inactive = AddPool();
  inactive.gameObject().SetActive(false);
  EXPECT_EQ(Pool::Instance(), nullptr);

  // The inactive pool is still in the scene, so this lookup has to pass over it to reach the
  // active one.
  Pool& first = AddPool();
  ASSERT_EQ(Pool::Instance(), &first);
  // Destruction is completed by the next frame, but Instance() must stop returning the pool at
  // once. The subscription is checked only after that frame.
  engine.Destroy(first.gameObject());
  EXPECT_EQ(Pool::Instance(), nullptr) << "a pool being destroyed is not handed out";
  engine.RunFrame();
  EXPECT_FALSE(LevelEvents::OnLevelDestroyed.HasSubscribers())
      << "a destroyed pool stops following level destruction";

  Pool& second = AddPool();
  EXPECT_EQ(Pool::Instance(), &second);
  EXPECT_EQ(LevelEvents::OnLevelDestroyed.SubscriberCount(), 1u);
}

TEST_F(PoolTest, FirstGetMonoItemRegistersAnEmptyQueueAndReturnsAnInitializedActiveObject) {
  Pool& pool = AddPool();
  EXPECT_FALSE(pool.HasQueue(kCounting));

  auto& item = pool.GetMonoItem<CountingMono>(kCounting);
  EXPECT_TRUE(pool.HasQueue(kCounting));
  EXPECT_EQ(pool.QueuedCount(kCounting), 0u);
  EXPECT_EQ(item.initializeCalls, 1);
  EXPECT_EQ(item.useCalls, 1);
  EXPECT_EQ(item.poolCalls, 0);
  EXPECT_TRUE(item.gameObject().activeSelf());
  EXPECT_EQ(item.gameObject().name(), "Counting");
  EXPECT_EQ(&item.gameObject().scene(), &scene);
  EXPECT_EQ(item.Key(), kCounting);
  // Transform() is the pooled object's own accessor and must give the same object as the
  // component's transform().
  EXPECT_EQ(&item.Transform(), &item.transform());

  // The first item is still in use and was never returned, so nothing is queued that could be
  // handed out again.
  auto& second = pool.GetMonoItem<CountingMono>(kCounting);
  EXPECT_NE(&second, &item) << "an empty queue makes a new object every time";
  EXPECT_EQ(second.initializeCalls, 1);
  EXPECT_EQ(pool.QueuedCount(kCounting), 0u);
}

// A particle system takes its effects out when a level loads and they come back one by one
// during play: with room reserved, their return allocates nothing, and the queue keeps its order.
TEST_F(PoolTest, ReservedRoomTakesObjectsBackWithoutAllocating) {
  Pool& pool = AddPool();
  EXPECT_FALSE(pool.HasQueue(kCounting));
  // Reserving creates the queue by itself. The room must also survive the nine requests below,
  // which find the queue empty and build new objects.
  pool.Reserve(kCounting, 9);
  EXPECT_TRUE(pool.HasQueue(kCounting));
  std::vector<CountingMono*> items;
  for (int i = 0; i < 9; ++i)
    items.push_back(&pool.GetMonoItem<CountingMono>(kCounting));
  // Taken after the objects are built and the vector is filled, so that only allocations made
  // while returning objects are counted.
  const std::size_t before = vantor::testing::AllocationCount();
  for (CountingMono* item : items)
    pool.AddToPool(*item);
  EXPECT_EQ(vantor::testing::AllocationCount() - before, 0u);
  ASSERT_EQ(pool.QueuedCount(kCounting), 9u);
  for (CountingMono* item : items)
    EXPECT_EQ(&pool.GetMonoItem<CountingMono>(kCounting), item) << "first in, first out";
}

// Unlike GetMonoItem, GetItem makes a new object without calling Initialize. PrepareForUse is
// still called if the type is poolable; any other type just arrives as constructed, hence the 7.
TEST_F(PoolTest, GetItemOnAnEmptyQueueSkipsInitializeButPreparesPoolablesForUse) {
  Pool& pool = AddPool();
  auto poolable = pool.GetItem<PlainPoolable>("plain");
  ASSERT_NE(poolable, nullptr);
  EXPECT_EQ(poolable->initializeCalls, 0);
  EXPECT_EQ(poolable->useCalls, 1);
  EXPECT_TRUE(pool.HasQueue("plain"));
  EXPECT_EQ(pool.QueuedCount("plain"), 0u);

  auto plain = pool.GetItem<NotPoolable>("numbers");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->value, 7);
  EXPECT_TRUE(pool.HasQueue("numbers"));
}

TEST_F(PoolTest, PlainObjectsComeBackFirstInFirstOutAcrossInterleavedUse) {
  Pool& pool = AddPool();
  std::deque<std::shared_ptr<PlainPoolable>> expected;
  std::vector<std::shared_ptr<PlainPoolable>> made;
  for (int i = 0; i < 12; ++i)
    made.push_back(std::make_shared<PlainPoolable>());
  // Pushes and pops interleave so the queue wraps around and grows while holding objects.
  const std::vector<int> pattern = {3, -2, 5, -4, 4, -6};
  std::size_t next = 0;
  for (int step : pattern) {
    for (int i = 0; i < step; ++i) {
      pool.AddToPool(made[next]);
      expected.push_back(made[next++]);
    }
    for (int i = 0; i < -step; ++i) {
      auto item = pool.GetItem<PlainPoolable>("plain");
      ASSERT_EQ(item, expected.front());
      expected.pop_front();
    }
    EXPECT_EQ(pool.QueuedCount("plain"), expected.size());
  }
  // The pushes add up to 12 and so do the pops, so each object went in once and came out once.
  for (const auto& object : made) {
    EXPECT_EQ(object->poolCalls, 1);
    EXPECT_EQ(object->useCalls, 1);
    EXPECT_EQ(object->initializeCalls, 0);
  }
}

TEST_F(PoolTest, ComponentsComeBackInTheOrderTheyWereReturned) {
  Pool& pool = AddPool();
  std::vector<CountingMono*> items;
  for (int i = 0; i < 3; ++i)
    items.push_back(&pool.GetMonoItem<CountingMono>(kCounting));
  // Returned in an order other than that of creation, so a queue that sorted by age or worked as a
  // stack would fail the loop below.
  for (int i : {2, 0, 1}) {
    pool.AddToPool(*items[i]);
    EXPECT_FALSE(items[i]->gameObject().activeSelf());
    EXPECT_EQ(items[i]->poolCalls, 1);
  }
  for (int i : {2, 0, 1}) {
    auto& item = pool.GetMonoItem<CountingMono>(kCounting);
    EXPECT_EQ(&item, items[i]);
    EXPECT_TRUE(item.gameObject().activeSelf());
    EXPECT_EQ(item.initializeCalls, 1) << "a queued object is not initialized again";
    // One use from its creation and one from being taken out again.
    EXPECT_EQ(item.useCalls, 2);
  }
  EXPECT_EQ(pool.QueuedCount(kCounting), 0u);
}

TEST_F(PoolTest, AddToPoolCreatesTheQueueOfAKeyNeverRequested) {
  Pool& pool = AddPool();
  auto object = std::make_shared<PlainPoolable>();
  object->key = "fresh";
  pool.AddToPool(object);
  EXPECT_TRUE(pool.HasQueue("fresh"));
  EXPECT_EQ(pool.QueuedCount("fresh"), 1u);
  EXPECT_EQ(object->poolCalls, 1);
  EXPECT_EQ(pool.GetItem<PlainPoolable>("fresh"), object);
}

// Unsuitable objects are dropped silently: no exception, no queue made for them, and the
// component's game object stays active.
TEST_F(PoolTest, AddToPoolIgnoresObjectsThatAreNotPoolable) {
  Pool& pool = AddPool();
  auto& component = engine.CreateGameObject("Plain").AddComponent<PlainComponent>();
  pool.AddToPool(std::make_shared<NotPoolable>());
  pool.AddToPool(std::make_shared<PolymorphicNotPoolable>());
  pool.AddToPool(component);
  // A null pointer has no Key() to ask for, so it has to be dropped before the queue is looked up.
  pool.AddToPool(std::shared_ptr<PlainPoolable>());
  EXPECT_EQ(pool.QueueCount(), 0u);
  EXPECT_TRUE(component.gameObject().activeSelf());
}

TEST_F(PoolTest, InvalidatePoolForgetsQueuedObjectsWithoutDestroyingThem) {
  Pool& pool = AddPool();
  auto& old = pool.GetMonoItem<CountingMono>(kCounting);
  pool.AddToPool(old);
  // A Ref can tell whether its object still exists, which the plain reference cannot, so the check
  // after the frame goes through it.
  const platform::Ref<CountingMono> oldRef(old);

  pool.InvalidatePool(kCounting);
  EXPECT_FALSE(pool.HasQueue(kCounting));
  auto& fresh = pool.GetMonoItem<CountingMono>(kCounting);
  EXPECT_NE(&fresh, &old);
  EXPECT_EQ(fresh.initializeCalls, 1);
  EXPECT_TRUE(pool.HasQueue(kCounting));

  // Gives a pending destruction the chance to happen; without the frame the check below would
  // prove little.
  engine.RunFrame();
  ASSERT_TRUE(oldRef.IsSet()) << "the pool never destroys what it held";
  EXPECT_FALSE(oldRef->gameObject().activeSelf());

  EXPECT_NO_THROW(pool.InvalidatePool("never-used"));
  // The one queue is the one recreated by the request for the fresh object. Invalidating an
  // unknown key added none.
  EXPECT_EQ(pool.QueueCount(), 1u);
}

TEST_F(PoolTest, LevelDestroyedDropsExactlyTheListedQueues) {
  Pool& pool = AddPool("LevelScopedPool");
  // The lookup comes before the trigger because a pool found through Instance() is one that
  // follows level destruction.
  ASSERT_EQ(Pool::Instance(), &pool);
  pool.AddToPool(pool.GetMonoItem<CountingMono>(kCounting));
  for (const char* key : {"level-plain", "kept"}) {
    auto object = std::make_shared<PlainPoolable>();
    object->key = key;
    pool.AddToPool(object);
  }

  LevelEvents::TriggerLevelDestroyed(4);
  EXPECT_FALSE(pool.HasQueue(kCounting));
  EXPECT_FALSE(pool.HasQueue("level-plain"));
  EXPECT_TRUE(pool.HasQueue("kept"));
  EXPECT_EQ(pool.QueuedCount("kept"), 1u);
}

TEST_F(PoolTest, LevelDestroyedWithNoListedKeysLeavesEveryQueueUnchanged) {
  Pool& pool = AddPool();
  ASSERT_EQ(Pool::Instance(), &pool);
  pool.AddToPool(pool.GetMonoItem<CountingMono>(kCounting));
  pool.AddToPool(std::make_shared<PlainPoolable>());
  pool.AddToPool(std::make_shared<PlainPoolable>());
  // The returned object is discarded at once; the call is here to leave a registered queue with
  // nothing in it, which must survive as well.
  pool.GetItem<NotPoolable>("empty");

  LevelEvents::TriggerLevelDestroyed(0);
  EXPECT_EQ(pool.QueueCount(), 3u);
  EXPECT_EQ(pool.QueuedCount(kCounting), 1u);
  EXPECT_EQ(pool.QueuedCount("plain"), 2u);
  EXPECT_TRUE(pool.HasQueue("empty"));
}

// Each case queues an object of one type and asks for another under the same key. The object is
// removed before its type is checked, so the failed request loses it, while the emptied queue
// stays registered.
TEST_F(PoolTest, QueuedObjectOfAnotherTypeIsAnInvalidCastAndLeavesTheQueue) {
  struct Case {
    const char* name;
    std::string key;
    std::function<void(Pool&)> queue;
    std::function<void(Pool&)> take;
    const char* wanted;
  };
  const std::vector<Case> cases = {
      {"plain of another class", "plain",
       [](Pool& p) { p.AddToPool(std::make_shared<UnrelatedPoolable>()); },
       [](Pool& p) { p.GetItem<PlainOther>("plain"); }, "PlainOther"},
      {"plain where a component is asked", kCounting,
       [](Pool& p) {
         // The key is a template path, so a plain object ends up where GetMonoItem looks for
         // components.
         auto object = std::make_shared<PlainPoolable>();
         object->key = kCounting;
         p.AddToPool(object);
       },
       [](Pool& p) { p.GetMonoItem<CountingMono>(kCounting); }, "CountingMono"},
      {"component of another class", kOther,
       [](Pool& p) { p.AddToPool(p.GetMonoItem<OtherMono>(kOther)); },
       [](Pool& p) { p.GetMonoItem<CountingMono>(kOther); }, "CountingMono"},
      {"component where a plain object is asked", kOther,
       [](Pool& p) { p.AddToPool(p.GetMonoItem<OtherMono>(kOther)); },
       [](Pool& p) { p.GetItem<PlainPoolable>(kOther); }, "PlainPoolable"},
  };
  Pool& pool = AddPool();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.queue(pool);
    ASSERT_EQ(pool.QueuedCount(c.key), 1u);
    try {
      c.take(pool);
      ADD_FAILURE() << "no error";
    } catch (const InvalidCastError& e) {
      // The error has to name both the key and the type asked for, so that a mixed-up key can be
      // traced from the message alone.
      EXPECT_THAT(e.what(), HasSubstr(c.key));
      EXPECT_THAT(e.what(), HasSubstr(c.wanted));
    }
    EXPECT_EQ(pool.QueuedCount(c.key), 0u) << "the object is not put back";
    EXPECT_TRUE(pool.HasQueue(c.key));
  }
}

TEST_F(PoolTest, QueuedComponentThatWasDestroyedIsReportedNotHandedOut) {
  Pool& pool = AddPool();
  auto& item = pool.GetMonoItem<CountingMono>(kCounting);
  pool.AddToPool(item);
  // The object is destroyed while the pool still holds it. The pool must notice this on the next
  // request, throw, and drop the dead entry instead of building a replacement.
  engine.Destroy(item.gameObject());
  engine.RunFrame();
  try {
    pool.GetMonoItem<CountingMono>(kCounting);
    ADD_FAILURE() << "no error";
  } catch (const InvalidCastError& e) {
    EXPECT_THAT(e.what(), HasSubstr("destroyed"));
  }
  EXPECT_EQ(pool.QueuedCount(kCounting), 0u);
}

// The queue is registered before the template is loaded, so it remains after a failure. A missing
// template surfaces as ContentError, while the other one gives a logic_error naming the path.
TEST_F(PoolTest, BadTemplateFailsGetMonoItemAndKeepsTheNewQueue) {
  Pool& pool = AddPool();
  EXPECT_THROW(pool.GetMonoItem<CountingMono>("Things/Missing"), platform::content::ContentError);
  EXPECT_TRUE(pool.HasQueue("Things/Missing"));
  EXPECT_THAT([&] { pool.GetMonoItem<CountingMono>("Things/Bare"); },
              ::testing::ThrowsMessage<std::logic_error>(HasSubstr("Things/Bare")));
  EXPECT_TRUE(pool.HasQueue("Things/Bare"));
}

TEST_F(PoolTest, PoolableMonoPropertiesForwardToItsTransform) {
  Pool& pool = AddPool();
  auto& item = pool.GetMonoItem<CountingMono>(kCounting);
  auto& parent = engine.CreateGameObject("Parent").transform();
  parent.SetPosition({10.0f, 0.0f, 0.0f});
  // A quarter turn about Y carries the local offset (0, 0, 2) to (2, 0, 0). Added to the parent at
  // x = 10, that gives the world position (12, 0, 0) expected below.
  parent.SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));

  item.SetParent(&parent);
  EXPECT_EQ(item.Parent(), &parent);
  item.SetLocalPosition({0.0f, 0.0f, 2.0f});
  EXPECT_EQ(item.LocalPosition(), glm::vec3(0.0f, 0.0f, 2.0f));
  const glm::vec3 world = item.Position();
  EXPECT_NEAR(world.x, 12.0f, 1e-5f);
  EXPECT_NEAR(world.z, 0.0f, 1e-5f);

  item.SetPosition({1.0f, 2.0f, 3.0f});
  EXPECT_EQ(item.Position(), item.transform().position());
  const glm::quat turn = glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0));
  item.SetLocalRotation(turn);
  // The dot product of two unit quaternions is 1 when they are equal, which allows for rounding
  // better than comparing components.
  EXPECT_NEAR(glm::dot(item.LocalRotation(), turn), 1.0f, 1e-5f);
  // The parent is still turned by 90 degrees, so world and local rotation differ here and a setter
  // that mixed them up would fail.
  item.SetRotation(turn);
  EXPECT_NEAR(glm::dot(item.Rotation(), turn), 1.0f, 1e-5f);
  item.SetLocalScale({2.0f, 3.0f, 4.0f});
  EXPECT_EQ(item.LocalScale(), glm::vec3(2.0f, 3.0f, 4.0f));
  item.SetParent(nullptr);
  EXPECT_EQ(item.Parent(), nullptr);
}

TEST_F(PoolTest, PoolableMonoTransformForwardsNeedInitialize) {
  // Instantiated directly and not through the pool, so nobody has called Initialize yet and the
  // members that need the transform must throw.
  auto& go = platform::content::Resources::Get().Instantiate(kCounting);
  auto* item = go.GetComponent<CountingMono>();
  ASSERT_NE(item, nullptr);
  EXPECT_THROW(item->Position(), std::logic_error);
  EXPECT_THROW(item->PrepareForPool(), std::logic_error);
  item->Initialize();
  EXPECT_NO_THROW(item->PrepareForPool());
  EXPECT_FALSE(go.activeSelf());
}

}  // namespace
}  // namespace tarvo::Commons::Pool
