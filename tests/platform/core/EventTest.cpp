/*
 * Checks how an event delivers to its subscribers: in what order, what happens when the list
 * changes during a delivery, and what becomes of subscribers that are destroyed. The first tests
 * use plain objects and lambdas, where removal is an explicit call. The later ones share a fixture
 * with an engine and components that mostly leave their removal to their own destruction. Many
 * tests log a name joined to the raised value, so one comparison shows who was called, with what
 * and in which order.
 */
#include "platform/core/Event.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "tests/support/AllocationCounter.h"

namespace platform {
namespace {

struct Listener {
  std::vector<std::string>* log;
  std::string name;
  void OnValue(int v) { log->push_back(name + std::to_string(v)); }
};

TEST(Event, CallsSubscribersInOrderAndRemovesByIdentity) {
  std::vector<std::string> log;
  Listener a{&log, "a"}, b{&log, "b"};
  Event<int> e;
  e.Raise(0);  // no subscriber: nothing happens
  e.Subscribe(&a, &Listener::OnValue);
  e.Subscribe(&b, &Listener::OnValue);
  e.Raise(1);
  e.Unsubscribe(&a, &Listener::OnValue);
  e.Raise(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "b2"}));
  EXPECT_EQ(e.SubscriberCount(), 1u);
}

TEST(Event, SubscriberAddedDuringDeliveryWaitsForTheNextOne) {
  std::vector<std::string> log;
  Listener late{&log, "late"};
  Event<int> e;
  int owner = 0;
  e.Subscribe(&owner, [&](int v) {
    log.push_back("first" + std::to_string(v));
    // Subscribes while 1 is being delivered, so late misses that value and first hears 2, after
    // the earlier subscriber.
    if (v == 1) e.Subscribe(&late, &Listener::OnValue);
  });
  e.Raise(1);
  e.Raise(2);
  EXPECT_EQ(log, (std::vector<std::string>{"first1", "first2", "late2"}));
}

TEST(Event, SubscriberRemovedDuringDeliveryIsNotCalledAfterIt) {
  std::vector<std::string> log;
  Listener second{&log, "second"};
  Event<int> e;
  int owner = 0;
  // This callback comes first in the list, so second is removed before its turn in the same
  // delivery.
  e.Subscribe(&owner, [&](int) { e.Unsubscribe(&second, &Listener::OnValue); });
  e.Subscribe(&second, &Listener::OnValue);
  e.Raise(1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(e.SubscriberCount(), 1u);
}

TEST(Event, SameOwnerDifferentMethodsAreDistinct) {
  struct Two {
    int a = 0, b = 0;
    void A() { ++a; }
    void B() { ++b; }
  } two;
  Event<> e;
  e.Subscribe(&two, &Two::A);
  e.Subscribe(&two, &Two::B);
  e.Unsubscribe(&two, &Two::A);
  e.Raise();
  EXPECT_EQ(two.a, 0);
  EXPECT_EQ(two.b, 1);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(Event, StaysUsableAfterASubscriberThrows) {
  Event<> e;
  int owner = 0, calls = 0;
  e.Subscribe(&owner, [] { throw std::runtime_error("boom"); });
  // The exception reaches the caller of Raise. The steps after it show that the event is not stuck
  // in a delivery: removing, subscribing and raising still take effect.
  EXPECT_THROW(e.Raise(), std::runtime_error);
  // Without a method, the owner alone selects what to remove, which is how a lambda can be taken
  // out.
  e.Unsubscribe(&owner);
  int counter = 0;
  e.Subscribe(&counter, [&] { ++calls; });
  e.Raise();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(e.SubscriberCount(), 1u);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A component that subscribes with a member and with a free callback, and never unsubscribes.
struct Subscriber : Component {
  std::vector<std::string>* log = nullptr;
  std::string name;
  void Hear(int v) { log->push_back(name + std::to_string(v)); }
  // Adds two entries for the component: value 1 for one named gone logs gone1, then gone*1. The
  // counts expected below start from two entries for each Subscriber.
  void Follow(Event<int>& e) {
    e.Subscribe(this, &Subscriber::Hear);
    e.Subscribe(this, [this](int v) { log->push_back(name + "*" + std::to_string(v)); });
  }
};

class EngineObjectEvent : public ::testing::Test {
 protected:
  Subscriber& Make(const std::string& name, Scene& in) {
    auto& s = engine.CreateGameObject(name, &in).AddComponent<Subscriber>();
    s.log = &log;
    s.name = name;
    s.Follow(event);
    return s;
  }
  // Declared before the scene references because they are initialised from it, in declaration
  // order.
  Engine engine;
  Scene& main = engine.sceneManager().CreateScene("Main");
  Scene& level = engine.sceneManager().CreateScene("Level");
  Event<int> event;
  std::vector<std::string> log;
};

TEST_F(EngineObjectEvent, ASubscriberDestroyedWithoutUnsubscribingIsNeverCalledAgain) {
  struct Case {
    const char* how;
    void (*destroy)(Engine&, Subscriber&);
  };
  const Case cases[] = {
      {"Destroy, then the frame ends",
       [](Engine& e, Subscriber& s) {
         e.Destroy(s.gameObject());
         e.RunFrame();
       }},
      {"DestroyImmediate", [](Engine& e, Subscriber& s) { e.DestroyImmediate(s.gameObject()); }},
      {"the component alone",
       [](Engine& e, Subscriber& s) {
         e.Destroy(s);
         e.RunFrame();
       }},
      {"its parent destroyed",
       [](Engine& e, Subscriber& s) {
         GameObject& parent = e.CreateGameObject("Parent", &s.gameObject().scene());
         s.transform().SetParent(&parent.transform());
         e.DestroyImmediate(parent);
       }},
      {"its scene unloaded",
       [](Engine& e, Subscriber&) {
         e.sceneManager().UnloadSceneAsync("Level");
         e.RunFrame();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    log.clear();
    event.Clear();
    // Unloading Level also ends the scene that the fixture's reference names, so each case looks
    // it up by name and makes a new one if it is gone.
    Scene& scene = engine.sceneManager().GetSceneByName("Level") != nullptr
                       ? *engine.sceneManager().GetSceneByName("Level")
                       : engine.sceneManager().CreateScene("Level");
    Make("first", main);
    Subscriber& gone = Make("gone", scene);
    Make("last", main);
    event.Raise(1);
    c.destroy(engine, gone);
    // Three components make six entries; the two of the destroyed one no longer count, even before
    // the next Raise.
    EXPECT_EQ(event.SubscriberCount(), 4u);
    event.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"first1", "first*1", "gone1", "gone*1", "last1",
                                             "last*1", "first2", "first*2", "last2", "last*2"}));
    for (GameObject* root : main.GetRootGameObjects())
      engine.DestroyImmediate(*root);
  }
}

TEST_F(EngineObjectEvent, ASubscriberDestroyedDuringADeliveryIsNotCalledAfterIt) {
  Subscriber& later = Make("later", main);
  Subscriber* laterPtr = &later;
  // Make has already subscribed later. Clearing lets the destroying callback go in first, ahead of
  // both of its entries.
  event.Clear();
  event.Subscribe(this, [&](int) { engine.DestroyImmediate(laterPtr->gameObject()); });
  later.Follow(event);
  Make("survivor", main);
  event.Raise(1);
  EXPECT_EQ(log, (std::vector<std::string>{"survivor1", "survivor*1"}));
  event.UnsubscribeAll(this);
  EXPECT_EQ(event.SubscriberCount(), 2u);
}

TEST_F(EngineObjectEvent, SubscribersAddedDuringADeliveryWaitAndOrderIsKept) {
  Make("a", main);
  Subscriber* added = nullptr;
  // Sits between a and b in the list, yet the component it makes during value 1 joins at the end
  // and is first called with 2.
  event.Subscribe(this, [&](int v) {
    if (v == 1) added = &Make("added", main);
  });
  Make("b", main);
  event.Raise(1);
  ASSERT_NE(added, nullptr);
  event.Raise(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "a*1", "b1", "b*1", "a2", "a*2", "b2", "b*2",
                                           "added2", "added*2"}));
  event.UnsubscribeAll(this);
}

TEST_F(EngineObjectEvent, UnsubscribingInOnDestroyOrAfterItIsHarmless) {
  struct Tidy : Component {
    Event<int>* event = nullptr;
    int heard = 0;
    void Hear(int) { ++heard; }
    void OnDestroy() override { event->Unsubscribe(this, &Tidy::Hear); }
    // Comes after OnDestroy has removed the entry, so this second removal must cope with finding
    // none.
    ~Tidy() override { event->Unsubscribe(this, &Tidy::Hear); }
  };
  auto& tidy = engine.CreateGameObject("Tidy", &main).AddComponent<Tidy>();
  tidy.event = &event;
  event.Subscribe(&tidy, &Tidy::Hear);
  Subscriber& other = Make("other", main);
  engine.DestroyImmediate(tidy.gameObject());
  event.Raise(3);
  EXPECT_EQ(log, (std::vector<std::string>{"other3", "other*3"}));
  event.Unsubscribe(&other, &Subscriber::Hear);
  EXPECT_EQ(event.SubscriberCount(), 1u);
}

TEST_F(EngineObjectEvent, RaisingAllocatesNothingAlsoWhileDroppingDestroyedSubscribers) {
  std::vector<Subscriber*> subscribers;
  for (int i = 0; i < 8; ++i)
    subscribers.push_back(&Make("s" + std::to_string(i), main));
  // Room for the 16 entries of the first Raise and the 400 logged later. Clearing keeps the
  // capacity, so the log does not grow while allocations are counted.
  log.reserve(1000);
  event.Raise(0);
  for (int i = 0; i < 8; i += 2)
    engine.DestroyImmediate(subscribers[static_cast<std::size_t>(i)]->gameObject());
  log.clear();
  const std::size_t before = vantor::testing::AllocationCount();
  for (int i = 0; i < 50; ++i)
    event.Raise(i);
  EXPECT_EQ(vantor::testing::AllocationCount(), before);
  // Four of the eight components are left with two entries each, which makes 8 calls per Raise.
  EXPECT_EQ(log.size(), 50u * 8u);
  EXPECT_EQ(event.SubscriberCount(), 8u);
}

}  // namespace
}  // namespace platform
