#include "platform/core/Event.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
  EXPECT_THROW(e.Raise(), std::runtime_error);
  e.Unsubscribe(&owner);
  int counter = 0;
  e.Subscribe(&counter, [&] { ++calls; });
  e.Raise();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(e.SubscriberCount(), 1u);
}

}  // namespace
}  // namespace platform
