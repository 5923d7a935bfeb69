/*
 * Puts boxes into a new world for each test, moves them between steps and compares the enter, stay
 * and exit callbacks their objects get with what is expected. A position set on a transform counts
 * at the next Step, which delivers the callbacks, and a PairRecorder writes each one as text into
 * its own list or into a sink. A recorder therefore has to be on its object before the step whose
 * events matter. The later tests also change the world during a delivery, and check that skipping
 * objects without listeners does not alter what the others hear.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "platform/log/Log.h"

namespace platform::testing {
namespace {

using ::testing::ElementsAre;

// By their sizes the boxes overlap while the centres are less than 0.5 + 0.25 = 0.75 apart. The
// mover goes from x = -3 to 3 in steps of 0.1, so it is outside at i = 22 (-0.8), inside from i =
// 23 (-0.7) to i = 37 (0.7) and outside again at i = 38. Both objects must report one enter and
// one exit for those 15 steps.
TEST_F(PhysicsTest, KinematicBodyPassingThroughATriggerEntersOnceAndExitsOnce) {
  GameObject& zone = Make("Zone", {0, 0, 0});
  AddBox(zone, {1, 1, 1}, true);
  auto& zoneLog = zone.AddComponent<PairRecorder>();
  GameObject& mover = Make("Mover", {-3, 0, 0});
  AddBox(mover, {0.5f, 0.5f, 0.5f});
  AddBody(mover, true);
  auto& moverLog = mover.AddComponent<PairRecorder>();

  for (int i = 0; i <= 60; ++i) {
    mover.transform().SetPosition({-3.0f + 0.1f * static_cast<float>(i), 0, 0});
    Step();
  }

  EXPECT_THAT(zoneLog.events, ElementsAre("TriggerEnter Mover", "TriggerExit Mover"));
  EXPECT_THAT(moverLog.events, ElementsAre("TriggerEnter Zone", "TriggerExit Zone"));
}

TEST_F(PhysicsTest, TriggerEnterIsNotRepeatedWhileOverlapping) {
  GameObject& zone = Make("Zone", {0, 0, 0});
  AddBox(zone, {2, 2, 2}, true);
  auto& zoneLog = zone.AddComponent<PairRecorder>();
  GameObject& mover = Make("Mover", {0, 0, 0});
  AddBox(mover, {0.5f, 0.5f, 0.5f});
  AddBody(mover, true);

  // The mover has to keep moving while inside, so that a new position alone cannot count as a new
  // entry: i % 5 gives x = 0 to 0.08, far within the zone's half width of 1.
  for (int i = 0; i < 30; ++i) {
    mover.transform().SetPosition({0.02f * static_cast<float>(i % 5), 0, 0});
    Step();
  }

  EXPECT_THAT(zoneLog.events, ElementsAre("TriggerEnter Mover"));
}

// The zone spans x from -1 to 1 and the wall from 0 to 1, so they do overlap. Neither object has a
// Rigidbody, and that alone keeps the pair from being reported.
TEST_F(PhysicsTest, StaticTriggerAndStaticColliderNeverPair) {
  GameObject& zone = Make("Zone", {0, 0, 0});
  AddBox(zone, {2, 2, 2}, true);
  auto& zoneLog = zone.AddComponent<PairRecorder>();
  GameObject& wall = Make("Wall", {0.5f, 0, 0});
  AddBox(wall, {1, 1, 1});
  Steps(5);
  EXPECT_TRUE(zoneLog.events.empty());
}

// Switches its own trigger off on the first entry, as a one-shot zone does.
class OneShotZone : public PairRecorder {
 public:
  void OnTriggerEnter(Collider& other) override {
    // Record first: the entry that triggers the switch-off must still show up in the log.
    // Disabling the collider then happens in the middle of the step's delivery, with other pairs
    // still waiting.
    PairRecorder::OnTriggerEnter(other);
    GetComponent<BoxCollider>()->SetEnabled(false);
  }
};

TEST_F(PhysicsTest, DisabledTriggerFiresNoMore) {
  GameObject& zone = Make("Zone", {0, 0, 0});
  AddBox(zone, {1, 1, 1}, true);
  auto& zoneLog = zone.AddComponent<OneShotZone>();
  GameObject& first = Make("First", {0, 0, 0});
  AddBox(first, {0.5f, 0.5f, 0.5f});
  AddBody(first, true);
  auto& firstLog = first.AddComponent<PairRecorder>();
  GameObject& second = Make("Second", {0, 0, 0});
  AddBox(second, {0.5f, 0.5f, 0.5f});
  AddBody(second, true);
  auto& secondLog = second.AddComponent<PairRecorder>();

  // Both bodies start inside the zone, so the first step has two pairs to deliver. After that the
  // first body leaves, which would give an exit, and the second leaves and comes back, which would
  // give an exit and a new entry if the zone were still on.
  Steps(5);
  first.transform().SetPosition({5, 0, 0});
  Steps(5);
  second.transform().SetPosition({5, 5, 0});
  Steps(2);
  second.transform().SetPosition({0, 0, 0});
  Steps(5);

  // The zone switched itself off while handling its first pair: the other side of that pair
  // and the second body's pair were skipped, and nothing exits or enters afterwards.
  EXPECT_THAT(zoneLog.events, ElementsAre("TriggerEnter First"));
  EXPECT_TRUE(firstLog.events.empty());
  EXPECT_TRUE(secondLog.events.empty());
}

// Switching a collider off ends its pairs without an exit, and forgets them: once it is on again,
// the mover that never left counts as a new entry. Hence two enters in a row with no exit between
// them.
TEST_F(PhysicsTest, ReenabledTriggerEntersAgain) {
  GameObject& zone = Make("Zone", {0, 0, 0});
  auto& box = AddBox(zone, {1, 1, 1}, true);
  auto& zoneLog = zone.AddComponent<PairRecorder>();
  GameObject& mover = Make("Mover", {0, 0, 0});
  AddBox(mover, {0.5f, 0.5f, 0.5f});
  AddBody(mover, true);

  Steps(3);
  box.SetEnabled(false);
  Steps(3);
  box.SetEnabled(true);
  Steps(3);
  EXPECT_THAT(zoneLog.events, ElementsAre("TriggerEnter Mover", "TriggerEnter Mover"));
}

// Moves its dynamic body by setting the body's position every physics step.
class Driver : public Component {
 public:
  glm::vec3 step{0.05f, 0, 0};
  void FixedUpdate() override {
    // Reads the body's position, not the transform's, and adds to it, so the rider advances 0.05
    // per physics step however many frames are run.
    auto* rb = GetComponent<Rigidbody>();
    rb->SetPosition(rb->position() + step);
  }
};

TEST_F(PhysicsTest, DrivenBodyTouchingARestingBodyGetsOneContactEnterThenStays) {
  GameObject& floor = Make("Floor", {0, -0.5f, 0});
  AddBox(floor, {20, 1, 20});
  GameObject& crate = Make("Crate", {0, 0.5f, 0});
  AddBox(crate, {1, 1, 1});
  AddBody(crate, false);
  auto& crateLog = crate.AddComponent<PairRecorder>();
  Steps(20);  // let the crate settle on the floor
  // Drops the events from settling, so that the stays with the floor counted below all come from
  // the time in which the rider approaches and pushes.
  crateLog.events.clear();

  GameObject& rider = Make("Rider", {-2, 0.5f, 0});
  AddBox(rider, {1, 1, 1});
  // Without gravity the rider does not sink between its position changes, and a mass of 50 keeps
  // the crate from holding it back much.
  AddBody(rider, false, false).SetMass(50.0f);
  auto& riderLog = rider.AddComponent<PairRecorder>();
  rider.AddComponent<Driver>();
  // The facing sides are 1 apart (-1.5 and -0.5), which takes 20 steps at 0.05. The other 20 steps
  // push the crate, by up to about 1, so the 0.2 asked for below leaves room for friction and
  // solver error.
  Steps(40);

  EXPECT_EQ(riderLog.Count("CollisionEnter Crate"), 1);
  EXPECT_EQ(crateLog.Count("CollisionEnter Rider"), 1);
  EXPECT_GT(riderLog.Count("CollisionStay Crate"), 0);
  EXPECT_GT(crateLog.Count("CollisionStay Floor"), 0);
  EXPECT_GT(riderLog.lastContacts, 0);
  // The crate is pushed along +x: the normal it sees points from the rider towards it.
  EXPECT_GT(crateLog.lastNormal.x, 0.5f);
  EXPECT_GT(crate.transform().position().x, 0.2f);
}

TEST_F(PhysicsTest, StaticCollidersNeverTouchEachOther) {
  GameObject& a = Make("A", {0, 0, 0});
  AddBox(a, {1, 1, 1});
  auto& aLog = a.AddComponent<PairRecorder>();
  GameObject& b = Make("B", {0.5f, 0, 0});
  AddBox(b, {1, 1, 1});
  auto& bLog = b.AddComponent<PairRecorder>();
  GameObject& k = Make("K", {0, 0.5f, 0});
  AddBox(k, {1, 1, 1});
  AddBody(k, true);  // a kinematic solid does not touch static ones either
  Steps(5);
  EXPECT_TRUE(aLog.events.empty());
  EXPECT_TRUE(bLog.events.empty());
}

TEST_F(PhysicsTest, IgnoredLayerPairNeitherTriggersNorTouches) {
  // Only the pair of layers 12 and 14 is switched off. The body on layer 13 in the same place is
  // the control: its entry shows that the zone works and that the mover is missing because of its
  // layer.
  world.SetLayerCollision(12, 14, false);
  GameObject& zone = Make("Zone", {0, 0, 0}, 12);
  AddBox(zone, {1, 1, 1}, true);
  auto& zoneLog = zone.AddComponent<PairRecorder>();
  GameObject& mover = Make("Mover", {0, 0, 0}, 14);
  AddBox(mover, {0.5f, 0.5f, 0.5f});
  AddBody(mover, true);
  GameObject& other = Make("Other", {0, 0, 0}, 13);
  AddBox(other, {0.5f, 0.5f, 0.5f});
  AddBody(other, true);
  Steps(3);
  EXPECT_THAT(zoneLog.events, ElementsAre("TriggerEnter Other"));
}

// Destroys its own object on its first callback.
class SelfDestruct : public PairRecorder {
 public:
  void OnTriggerEnter(Collider& other) override {
    PairRecorder::OnTriggerEnter(other);
    // Comes after the recording, since the object and its components are on their way out from
    // here on.
    Engine::Current().Destroy(gameObject());
  }
};

// ZoneA spans x from -0.5 to 0.5, ZoneB from -0.3 to 0.7 and the rocket from -0.05 to 0.25, so the
// first step finds the rocket in both zones at once and has a second pair left to skip.
TEST_F(PhysicsTest, DestroyingAnObjectInsideItsOwnCallbackSkipsTheRestOfItsDelivery) {
  GameObject& zoneA = Make("ZoneA", {0, 0, 0});
  AddBox(zoneA, {1, 1, 1}, true);
  auto& aLog = zoneA.AddComponent<PairRecorder>();
  GameObject& zoneB = Make("ZoneB", {0.2f, 0, 0});
  AddBox(zoneB, {1, 1, 1}, true);
  auto& bLog = zoneB.AddComponent<PairRecorder>();
  GameObject& rocket = Make("Rocket", {0.1f, 0, 0});
  AddBox(rocket, {0.3f, 0.3f, 0.3f});
  AddBody(rocket, true);
  // The rocket's recorders are destroyed with it, so their events go to these locals, which can
  // still be read afterwards.
  std::vector<std::string> rocketEvents, afterEvents;
  rocket.AddComponent<SelfDestruct>().sink = &rocketEvents;
  // Would be called after the destroyer.
  rocket.AddComponent<PairRecorder>().sink = &afterEvents;

  Step();
  // Pairs are delivered in a fixed order: ZoneA heard of the rocket first, then the rocket
  // destroyed itself; its later component and ZoneB's pair were skipped.
  EXPECT_THAT(aLog.events, ElementsAre("TriggerEnter Rocket"));
  EXPECT_THAT(rocketEvents, ElementsAre("TriggerEnter ZoneA"));
  EXPECT_TRUE(afterEvents.empty());
  EXPECT_TRUE(bLog.events.empty());

  Steps(3);
  // Only the two zones' colliders remain. The rocket's collider and body are gone from the world,
  // and their removal has sent no exit to either zone.
  EXPECT_EQ(world.colliderCount(), 2u);
  EXPECT_EQ(world.bodyCount(), 0u);
  EXPECT_EQ(aLog.Count("TriggerExit") + bLog.Count("TriggerExit"), 0);
}

TEST_F(PhysicsTest, ChildCollidersReportToTheirOwnObjectAndTheBodyObject) {
  GameObject& zone = Make("Zone", {0, 0, 0});
  AddBox(zone, {1, 1, 1}, true);
  GameObject& player = Make("Player", {5, 0, 0});
  AddBody(player, true);
  auto& playerLog = player.AddComponent<PairRecorder>();
  GameObject& sensor = Make("Sensor", {5, 0, 0}, 12);
  // The sensor has no body of its own; through its parent it belongs to the player's. Moving the
  // player is what later carries it into the zone and the crate.
  sensor.transform().SetParent(&player.transform());
  auto& sensorBox = AddBox(sensor, {0.5f, 0.5f, 0.5f}, true);
  auto& sensorLog = sensor.AddComponent<PairRecorder>();
  GameObject& crate = Make("Crate", {0, 0, 0});  // a static solid: the sensor sees it
  AddBox(crate, {0.2f, 0.2f, 0.2f});

  EXPECT_EQ(sensorBox.attachedRigidbody(), player.GetComponent<Rigidbody>());
  // A step while everything is still 5 apart, so that the entries below come from the move.
  Step();
  player.transform().SetPosition({0, 0, 0});
  Steps(2);
  EXPECT_EQ(sensorLog.Count("TriggerEnter Zone"), 1);
  EXPECT_EQ(sensorLog.Count("TriggerEnter Crate"), 1);
  EXPECT_EQ(playerLog.Count("TriggerEnter Zone"), 1);
}

// Writes each stay it gets with its contact count and first normal, to compare deliveries.
class StayRecorder : public Component {
 public:
  std::vector<std::string> stays;
  void OnCollisionStay(const Collision& c) override {
    // A stay without contact points gets a zero normal, as GetContact(0) needs at least one point.
    // The text holds six decimals, which is the precision of the comparison.
    const glm::vec3 n = c.contactCount() > 0 ? c.GetContact(0).normal : glm::vec3(0.0f);
    stays.push_back(c.collider->gameObject().name() + " " + std::to_string(c.contactCount()) + " " +
                    std::to_string(n.x) + " " + std::to_string(n.y) + " " + std::to_string(n.z));
  }
};
struct NoContacts : Component {};

// Two crates resting on a floor for `steps` steps; the floor has a StayRecorder when
// `floorListens`, else a component that implements no contact callback.
std::vector<std::string> CrateStays(bool floorListens, int steps,
                                    std::vector<std::string>* floorStays) {
  // Each call has an engine of its own, so two runs start from the same state and differ only in
  // the floor's component.
  Engine engine;
  Scene& scene = engine.sceneManager().CreateScene("Test");
  engine.AddModule<PhysicsWorld>();
  auto make = [&](const std::string& name, const glm::vec3& at, const glm::vec3& size) {
    GameObject& go = engine.CreateGameObject(name, &scene);
    go.transform().SetPosition(at);
    go.AddComponent<BoxCollider>().SetSize(size);
    return &go;
  };
  GameObject* floor = make("Floor", {0, -0.5f, 0}, {20, 1, 20});
  StayRecorder* floorLog = nullptr;
  if (floorListens)
    floorLog = &floor->AddComponent<StayRecorder>();
  else
    floor->AddComponent<NoContacts>();
  StayRecorder* crateLog = nullptr;
  for (const char* name : {"CrateA", "CrateB"}) {
    // name[5] is the last letter, so CrateA lands at x = -2 and CrateB at x = 2, too far apart to
    // touch. At y = 0.6 a crate starts 0.1 above the floor and has to drop onto it.
    GameObject* crate = make(name, {name[5] == 'A' ? -2.0f : 2.0f, 0.6f, 0}, {1, 1, 1});
    crate->AddComponent<Rigidbody>();
    // Both crates report to one recorder: the order across pairs is compared too.
    if (crateLog == nullptr)
      crateLog = &crate->AddComponent<StayRecorder>();
    else
      crate->AddComponent<PairRecorder>();
  }
  auto& world = engine.Module<PhysicsWorld>();
  const auto first = world.stepCount();
  while (world.stepCount() < first + steps)
    engine.RunFrame();
  // The lists are copied out because the recorders go with the local engine when the function
  // returns.
  if (floorStays != nullptr && floorLog != nullptr) *floorStays = floorLog->stays;
  return crateLog->stays;
}

TEST(ContactListeners, AListenerGetsTheSameStaysWhetherTheOtherSideListensOrNot) {
  std::vector<std::string> floorStays;
  const auto heard = CrateStays(true, 60, &floorStays);
  const auto unheard = CrateStays(false, 60, nullptr);
  // Two empty lists would be equal as well, so the comparison means something only once there are
  // plenty of stays.
  ASSERT_GT(heard.size(), 20u);
  EXPECT_EQ(unheard, heard);
  // Shows that the floor really was listening in the first run, so the two runs did take different
  // ways.
  EXPECT_GT(floorStays.size(), 20u);
}

TEST_F(PhysicsTest, AnObjectWithoutContactListenersIsPassedByAndOneOfUnknownTypeDropsOut) {
  GameObject& floor = Make("Floor", {0, -0.5f, 0});
  AddBox(floor, {20, 1, 20});
  floor.AddComponent<NoContacts>();
  // contactListeners() is a set of bits, one for each kind of contact callback. Zero means no
  // component on the object implements any of them.
  EXPECT_EQ(floor.contactListeners(), 0);
  GameObject& crate = Make("Crate", {0, 0.6f, 0});
  AddBox(crate, {1, 1, 1});
  AddBody(crate, false);
  // Made outside Component::Make: it counts as a listener until its empty callbacks are reached.
  crate.AddComponent(std::make_unique<NoContacts>());
  EXPECT_EQ(crate.contactListeners(), Component::kContactCallbacks);
  Steps(30);
  // Only the enter and stay bits are checked: the crate lies on the floor throughout, so nothing
  // calls its exit callback.
  EXPECT_EQ(crate.contactListeners() & (Component::kCollisionEnter | Component::kCollisionStay), 0);
  // A listener added later is heard at once, every step.
  auto& log = crate.AddComponent<PairRecorder>();
  EXPECT_NE(crate.contactListeners() & Component::kCollisionStay, 0);
  Steps(5);
  EXPECT_EQ(log.Count("CollisionStay Floor"), 5);
}

TEST_F(PhysicsTest, AChildColliderWithoutListenersStillReportsToItsBodyObject) {
  GameObject& floor = Make("Floor", {0, -0.5f, 0});
  AddBox(floor, {20, 1, 20});
  GameObject& body = Make("Body", {0, 0.6f, 0});
  AddBody(body, false);
  auto& bodyLog = body.AddComponent<PairRecorder>();
  GameObject& foot = Make("Foot", {0, 0.6f, 0});
  foot.transform().SetParent(&body.transform());
  AddBox(foot, {1, 1, 1});
  // The object with the collider hears nothing itself, so a pair may be passed by only if the
  // object holding the body has no listeners either.
  EXPECT_EQ(foot.contactListeners(), 0);
  Steps(30);
  EXPECT_EQ(bodyLog.Count("CollisionEnter Floor"), 1);
  EXPECT_GT(bodyLog.Count("CollisionStay Floor"), 10);
}

// The same rule as for a switched-off collider, here for the whole object with its body: the pair
// ends silently, and the return counts as a new entry.
TEST_F(PhysicsTest, DeactivatingAnObjectEndsItsPairsWithoutExit) {
  GameObject& zone = Make("Zone", {0, 0, 0});
  AddBox(zone, {1, 1, 1}, true);
  auto& zoneLog = zone.AddComponent<PairRecorder>();
  GameObject& mover = Make("Mover", {0, 0, 0});
  AddBox(mover, {0.5f, 0.5f, 0.5f});
  AddBody(mover, true);
  Steps(2);
  mover.SetActive(false);
  Steps(2);
  mover.SetActive(true);
  Steps(2);
  EXPECT_THAT(zoneLog.events, ElementsAre("TriggerEnter Mover", "TriggerEnter Mover"));
}

TEST_F(PhysicsTest, DebugSwitchLogsPairEvents) {
  // Has to exist before the step, so that the lines written during it are collected. Neither
  // object has a recorder, so the logging cannot depend on a listener.
  log::Capture capture;
  world.SetLogPairEvents(true);
  GameObject& zone = Make("Zone", {0, 0, 0});
  AddBox(zone, {1, 1, 1}, true);
  GameObject& mover = Make("Mover", {0, 0, 0});
  AddBox(mover, {0.5f, 0.5f, 0.5f});
  AddBody(mover, true);
  Step();
  bool found = false;
  for (const auto& e : capture.Entries())
    found = found || (e.message.find("TriggerEnter") != std::string::npos &&
                      e.message.find("Mover") != std::string::npos);
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace platform::testing
