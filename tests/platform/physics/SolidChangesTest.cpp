#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace platform::testing {
namespace {

// A ray answer kept while the world's changes do not touch the ray's column, as a renderer
// keeps the surface under an object that stands still.
struct KeptRay {
  glm::vec3 from{0.0f};
  std::uint64_t count = 0;
  bool known = false;
  bool found = false;
  RaycastHit hit;
};

constexpr float kDepth = 20.0f;

class SolidChangesTest : public PhysicsTest {
 protected:
  bool ColumnChanged(const KeptRay& ray) {
    return world.SolidsChangedSince(ray.count, ray.from - glm::vec3(0, kDepth, 0), ray.from);
  }
  void Cast(KeptRay& ray) {
    ray.count = world.solidChangeCount();
    ray.found =
        world.Raycast(ray.from, {0, -1, 0}, ray.hit, kDepth, kAllLayers, QueryTriggers::Ignore);
    ray.known = true;
  }
};

// Bodies fall, bounce, pile up and sleep, a kinematic body sweeps, a static collider is moved,
// a body's child collider slides, bodies come and go and a trigger wanders: wherever a column
// saw no change, its kept answer is the answer a new ray gives.
TEST_F(SolidChangesTest, KeptAnswersMatchNewRaysWhereNothingChanged) {
  AddBox(Make("Ground", {0, -0.5f, 0}), {24, 1, 24});
  std::vector<GameObject*> falling;
  for (int i = 0; i < 8; ++i) {
    GameObject& go = Make(
        "Falling", {static_cast<float>(i % 4) * 2.5f - 4.0f, 1.0f + static_cast<float>(i) * 0.8f,
                    static_cast<float>(i / 4) * 3.0f - 2.0f});
    if (i % 2 == 0)
      AddBox(go, {1, 1, 1});
    else
      go.AddComponent<SphereCollider>().SetRadius(0.5f);
    AddBody(go, false);
    falling.push_back(&go);
  }
  GameObject& sweeper = Make("Sweeper", {-6, 0.5f, 5});
  AddBox(sweeper, {1, 1, 1});
  AddBody(sweeper, true);
  GameObject& post = Make("Post", {6, 1, -6});
  AddBox(post, {1, 2, 1});
  GameObject& cart = Make("Cart", {3, 3, 3});
  AddBox(cart, {1, 0.2f, 1});
  AddBody(cart, true);
  GameObject& load = engine.CreateGameObject("Load", &scene);
  load.transform().SetParent(&cart.transform(), false);
  AddBox(load, {0.5f, 0.5f, 0.5f});
  GameObject& ghost = Make("Ghost", {0, 1, 0});
  AddBox(ghost, {2, 2, 2}, true);

  std::vector<KeptRay> rays;
  for (int x = 0; x < 12; ++x)
    for (int z = 0; z < 12; ++z)
      rays.emplace_back().from = {static_cast<float>(x) - 5.7f, 8.0f, static_cast<float>(z) - 5.6f};

  int kept = 0, cast = 0;
  for (int step = 0; step < 160; ++step) {
    sweeper.transform().SetPosition({-6.0f + 0.1f * static_cast<float>(step % 120), 0.5f, 5});
    ghost.transform().SetPosition({std::sin(0.1f * static_cast<float>(step)) * 4.0f, 1, 0});
    if (step == 40) post.transform().SetPosition({5, 1, -5});
    if (step == 60) load.transform().SetLocalPosition({0.3f, 0.3f, 0});
    if (step == 80) engine.Destroy(*falling[3]);
    if (step == 100) {
      GameObject& late = Make("Late", {1, 4, -1});
      AddBox(late, {1, 1, 1});
      AddBody(late, false);
    }
    Step();
    for (KeptRay& ray : rays) {
      if (ray.known && !ColumnChanged(ray)) {
        ++kept;
        RaycastHit now;
        const bool found =
            world.Raycast(ray.from, {0, -1, 0}, now, kDepth, kAllLayers, QueryTriggers::Ignore);
        ASSERT_EQ(found, ray.found)
            << "step " << step << " at " << ray.from.x << ", " << ray.from.z;
        if (found) {
          ASSERT_EQ(now.point, ray.hit.point) << "step " << step;
          ASSERT_EQ(now.normal, ray.hit.normal) << "step " << step;
          ASSERT_EQ(now.collider, ray.hit.collider) << "step " << step;
        }
        ray.count = world.solidChangeCount();
        continue;
      }
      ++cast;
      Cast(ray);
    }
  }
  // Most columns keep their answer once the pile has settled; the moving parts keep others busy.
  EXPECT_GT(kept, cast);
  EXPECT_GT(cast, 500);
}

TEST_F(SolidChangesTest, AChangeTouchesOnlyTheBoxesItCrosses) {
  AddBox(Make("Ground", {0, -0.5f, 0}), {24, 1, 24});
  GameObject& block = Make("Block", {4, 0.5f, 0});
  AddBox(block, {1, 1, 1});
  Step();
  const std::uint64_t before = world.solidChangeCount();
  const glm::vec3 low(-0.1f, -5, -0.1f), high(0.1f, 5, 0.1f);  // a column at the origin
  EXPECT_FALSE(world.SolidsChangedSince(before, low, high));
  block.transform().SetPosition({6, 0.5f, 0});
  Step();
  EXPECT_FALSE(world.SolidsChangedSince(before, low, high));
  EXPECT_TRUE(world.SolidsChangedSince(before, {3.9f, 0, -0.1f}, {4.1f, 5, 0.1f}));  // left
  EXPECT_TRUE(world.SolidsChangedSince(before, {5.9f, 0, -0.1f}, {6.1f, 5, 0.1f}));  // came
  const std::uint64_t moved = world.solidChangeCount();
  block.transform().SetPosition({0, 0.5f, 0});
  Step();
  EXPECT_TRUE(world.SolidsChangedSince(moved, low, high));
  // A trigger moving through the column is no change to what solid rays meet.
  GameObject& zoneObject = Make("Zone", {0, 3, 8});
  AddBox(zoneObject, {1, 1, 1}, true);
  Step();
  const std::uint64_t zone = world.solidChangeCount();
  zoneObject.transform().SetPosition({0, 3, 0});
  Step();
  EXPECT_FALSE(world.SolidsChangedSince(zone, low, high));
}

TEST_F(SolidChangesTest, CountsOfAnotherWorldOrFromTooLongAgoReadAsChanged) {
  AddBox(Make("Ground", {0, -0.5f, 0}), {24, 1, 24});
  Step();
  const glm::vec3 low(-30, -30, -30), high(-29, -29, -29);  // far from everything
  PhysicsWorld other;
  EXPECT_TRUE(world.SolidsChangedSince(other.solidChangeCount(), low, high));
  EXPECT_TRUE(world.SolidsChangedSince(world.solidChangeCount() + 1, low, high));
  const std::uint64_t start = world.solidChangeCount();
  EXPECT_FALSE(world.SolidsChangedSince(start, low, high));
  // Falling spheres log their moves every step, until the oldest changes are gone.
  for (int i = 0; i < 40; ++i) {
    GameObject& go =
        Make("Ball", {static_cast<float>(i % 8), 40.0f + static_cast<float>(i / 8), 0});
    go.AddComponent<SphereCollider>().SetRadius(0.2f);
    AddBody(go, false);
  }
  while (world.solidChangeCount() - start < 5000)
    Step();
  EXPECT_TRUE(world.SolidsChangedSince(start, low, high));
  EXPECT_FALSE(world.SolidsChangedSince(world.solidChangeCount(), low, high));
}

}  // namespace
}  // namespace platform::testing
