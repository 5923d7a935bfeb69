// Kinematic bodies, what rides on them and triggers without a body rest inside Bullet once they
// have kept still for a step; kinematic bodies without solid shapes are not in Bullet at all.
// Whatever moves them next must count as it did while they were awake: pairs, pushes and the speed
// of a kinematic body.
#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "platform/time/Time.h"

namespace platform::testing {
namespace {

using ::testing::ElementsAre;

constexpr int kLongRest = 150;  // three seconds of steps, far beyond the time to sleep

enum class Mover { KinematicBody, BodilessTrigger, TriggerOnAKinematicBody };

const char* MoverName(Mover mover) {
  switch (mover) {
    case Mover::KinematicBody:
      return "KinematicBody";
    case Mover::BodilessTrigger:
      return "BodilessTrigger";
    case Mover::TriggerOnAKinematicBody:
      return "TriggerOnAKinematicBody";
  }
  return "?";
}
void PrintTo(Mover mover, std::ostream* os) {
  *os << MoverName(mover);
}

class StillPairTest : public PhysicsTest, public ::testing::WithParamInterface<Mover> {};

// A trigger and a kinematic box rest apart, then one of them is moved onto the other in one
// step, rests again, and moves away.
TEST_P(StillPairTest, PairAfterALongRestEntersOnceAndExitsOnce) {
  GameObject& zoneRoot = Make("Zone Root", {0, 0, 0});
  GameObject& zone = Make("Zone", {0, 0, 0});
  zone.transform().SetParent(&zoneRoot.transform());
  AddBox(zone, {1, 1, 1}, true);
  if (GetParam() == Mover::TriggerOnAKinematicBody) AddBody(zoneRoot, true);
  auto& log = zone.AddComponent<PairRecorder>();
  GameObject& box = Make("Box", {-3, 0, 0});
  AddBox(box, {0.5f, 0.5f, 0.5f});
  AddBody(box, true);

  Transform& moved = GetParam() == Mover::KinematicBody ? box.transform() : zoneRoot.transform();
  const glm::vec3 home = moved.position();
  const glm::vec3 onto =
      GetParam() == Mover::KinematicBody ? glm::vec3(0, 0, 0) : glm::vec3(-3, 0, 0);
  Steps(kLongRest);
  moved.SetPosition(onto);
  Step();
  EXPECT_THAT(log.events, ElementsAre("TriggerEnter Box"));
  Steps(kLongRest);
  EXPECT_THAT(log.events, ElementsAre("TriggerEnter Box"));
  moved.SetPosition(home);
  Step();
  EXPECT_THAT(log.events, ElementsAre("TriggerEnter Box", "TriggerExit Box"));
}

INSTANTIATE_TEST_SUITE_P(EachSide, StillPairTest,
                         ::testing::Values(Mover::KinematicBody, Mover::BodilessTrigger,
                                           Mover::TriggerOnAKinematicBody),
                         [](const ::testing::TestParamInfo<Mover>& info) {
                           return std::string(MoverName(info.param));
                         });

// A still kinematic platform does not keep what lies on it awake; lifting it wakes it and
// carries it up.
TEST_F(PhysicsTest, BodyOnAStillKinematicPlatformSleepsUntilThePlatformMoves) {
  GameObject& platform = Make("Platform", {0, -0.5f, 0});
  AddBox(platform, {6, 1, 6});
  Rigidbody& platformBody = AddBody(platform, true);
  GameObject& crate = Make("Crate", {0, 0.5f, 0});
  AddBox(crate, {1, 1, 1});
  Rigidbody& crateBody = AddBody(crate, false);
  Steps(kLongRest);
  EXPECT_TRUE(crateBody.IsSleeping());
  EXPECT_FALSE(platformBody.IsSleeping());  // kinematic bodies are never put to sleep
  const float restingY = crate.transform().position().y;
  for (int i = 1; i <= 20; ++i) {
    platform.transform().SetPosition({0, -0.5f + 0.02f * static_cast<float>(i), 0});
    Step();
  }
  EXPECT_FALSE(crateBody.IsSleeping());
  EXPECT_GT(crate.transform().position().y, restingY + 0.3f);
}

// The speed of a kinematic body is its motion over the last step, rested or not, with a solid
// shape or with none (such a body stays out of Bullet's world).
TEST_F(PhysicsTest, KinematicBodySpeedAfterALongRestComesFromItsMotion) {
  for (const bool solid : {true, false}) {
    SCOPED_TRACE(solid ? "with a box" : "without a shape");
    GameObject& go = Make(solid ? "Box" : "Bare", {0, 0, solid ? 0.0f : 10.0f});
    if (solid) AddBox(go, {1, 1, 1});
    Rigidbody& rb = AddBody(go, true);
    Steps(kLongRest);
    EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));
    go.transform().SetPosition(go.transform().position() + glm::vec3(0.1f, 0, 0));
    Step();
    EXPECT_NEAR(rb.velocity().x, 0.1f / Time::FixedDeltaTime(), 1e-3f);
    Step();
    EXPECT_NEAR(rb.velocity().x, 0.0f, 1e-6f);
    // A speed set by hand on a resting kinematic body is replaced by its motion, as when awake.
    Steps(kLongRest);
    rb.SetVelocity({3, 0, 0});
    Step();
    EXPECT_NEAR(rb.velocity().x, 0.0f, 1e-6f);
  }
}

}  // namespace
}  // namespace platform::testing
