/*
 * Checks the world's spatial queries (casts, overlaps and closest points) against simple shapes
 * whose distances can be worked out by hand. The tests place objects through the fixture, query
 * the world and compare the object found, its distance, point and normal. The QueryTest cases
 * share two boxes in a row along +z, while the PhysicsTest cases start without them and build
 * their own scene. List queries write into a buffer owned by the caller and return how many
 * entries they filled.
 */
#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace platform::testing {
namespace {

constexpr int kDestroyable = 9;
constexpr int kContainer = 17;

class QueryTest : public PhysicsTest {
 protected:
  // Two boxes ahead along +z: the nearer on layer 9, the farther on layer 17.
  void SetUp() override {
    AddBox(Make("Near", {0, 0, 5}, kDestroyable), {1, 1, 1});
    AddBox(Make("Far", {0, 0, 9}, kContainer), {1, 1, 1});
    Step();
  }
  // Both ends lie at z = 0, so a cast along +z travels the distance to a box's near face less the
  // capsule's radius.
  glm::vec3 p1{0, -0.5f, 0};
  glm::vec3 p2{0, 0.5f, 0};
};

TEST_F(QueryTest, CapsuleCastFindsTheNearerBox) {
  RaycastHit hit;
  // The near box is 1 deep around z = 5, so its face is at 4.5 and the radius of 0.25 leaves 4.25
  // to travel. Both layers are in the mask, so only distance decides which box is reported.
  ASSERT_TRUE(world.CapsuleCast(p1, p2, 0.25f, {0, 0, 1}, hit, 20.0f,
                                LayerBit(kDestroyable) | LayerBit(kContainer)));
  EXPECT_EQ(hit.gameObject()->name(), "Near");
  // The capsule's surface meets the box's near face at z = 4.5.
  EXPECT_NEAR(hit.distance, 4.25f, 0.02f);
  EXPECT_NEAR(hit.point.z, 4.5f, 0.02f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
}

TEST_F(QueryTest, CapsuleCastSeesOnlyTheMaskedLayer) {
  RaycastHit hit;
  ASSERT_TRUE(world.CapsuleCast(p1, p2, 0.25f, {0, 0, 1}, hit, 20.0f, LayerBit(kContainer)));
  EXPECT_EQ(hit.gameObject()->name(), "Far");
  EXPECT_FALSE(world.CapsuleCast(p1, p2, 0.25f, {0, 0, 1}, hit, 20.0f, LayerBit(3)));
  // Reaching the near box takes 4.25, so a limit of 4 stops just short of it.
  EXPECT_FALSE(world.CapsuleCast(p1, p2, 0.25f, {0, 0, 1}, hit, 4.0f,
                                 LayerBit(kDestroyable)));                 // out of range
  EXPECT_FALSE(world.CapsuleCast(p1, p2, 0.25f, {0, 0, -1}, hit, 20.0f));  // behind
}

TEST_F(QueryTest, CapsuleCastAllListsBothNearestFirst) {
  std::array<RaycastHit, 4> hits;
  const int n = world.CapsuleCastAll(p1, p2, 0.25f, {0, 0, 1}, hits, 20.0f);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(hits[0].gameObject()->name(), "Near");
  EXPECT_EQ(hits[1].gameObject()->name(), "Far");
  std::array<RaycastHit, 1> one;
  ASSERT_EQ(world.CapsuleCastAll(p1, p2, 0.25f, {0, 0, 1}, one, 20.0f), 1);
  EXPECT_EQ(one[0].gameObject()->name(), "Near");  // a full buffer keeps the nearest
}

TEST_F(QueryTest, RaycastAndSphereCastHitTheFaceAtTheRightDistance) {
  RaycastHit hit;
  // The direction has length 2, yet the distance must come out in world units: 4.5, not 2.25.
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 2}, hit));
  EXPECT_EQ(hit.gameObject()->name(), "Near");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  // The far face is at z = 8.5, and the radius of 0.5 leaves 8.0. The near box stands in the way
  // but is masked out.
  ASSERT_TRUE(world.SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 100.0f, LayerBit(kContainer)));
  EXPECT_EQ(hit.gameObject()->name(), "Far");
  EXPECT_NEAR(hit.distance, 8.0f, 0.02f);
  std::array<RaycastHit, 4> hits;
  EXPECT_EQ(world.RaycastAll({0, 0, 0}, {0, 0, 1}, hits), 2);
}

TEST_F(QueryTest, TriggersCanBeLeftOutOfQueries) {
  // No step follows, so the ray must see a collider added since the last one. The trigger's face
  // at z = 1.5 comes before the near box's at 4.5, and a query with default arguments counts
  // triggers.
  AddBox(Make("Zone", {0, 0, 2}), {1, 1, 1}, true);
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject()->name(), "Zone");
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit, kInfiniteDistance, kAllLayers,
                            QueryTriggers::Ignore));
  EXPECT_EQ(hit.gameObject()->name(), "Near");
}

TEST_F(PhysicsTest, SphereOverlapListsExactlyTheCollidersInside) {
  // Each object tests one rule of a query of radius 2 on layer 9. Inside and Body overlap it,
  // Touching only reaches in with its surface, Outside begins at y = 2.5, and the last two reasons
  // to be left out are a different layer and a disabled collider.
  GameObject& inside = Make("Inside", {1, 0, 0}, 9);
  AddBox(inside, {1, 1, 1});
  GameObject& touching = Make("Touching", {0, 0, 2.2f}, 9);  // its face at z = 1.7
  touching.AddComponent<SphereCollider>().SetRadius(0.5f);
  GameObject& outside = Make("Outside", {0, 3, 0}, 9);
  AddBox(outside, {1, 1, 1});
  GameObject& otherLayer = Make("OtherLayer", {-1, 0, 0}, 4);
  AddBox(otherLayer, {1, 1, 1});
  GameObject& disabled = Make("Disabled", {0, 1, 0}, 9);
  AddBox(disabled, {1, 1, 1}).SetEnabled(false);
  GameObject& body = Make("Body", {0, -1, 0}, 9);
  body.AddComponent<CapsuleCollider>();
  AddBody(body, true);
  Step();

  std::array<Collider*, 8> found{};
  const int n = world.OverlapSphere({0, 0, 0}, 2.0f, found, LayerBit(9));
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i)
    names.push_back(found[static_cast<std::size_t>(i)]->gameObject().name());
  // The test relies on no order among the overlaps, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Body", "Inside", "Touching"}));

  std::array<Collider*, 1> one{};
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 2.0f, one, LayerBit(9)), 1);
  EXPECT_EQ(world.OverlapSphere({10, 10, 10}, 2.0f, found), 0);
}

TEST_F(PhysicsTest, QueriesSeeAStaticMeshFloorAndCompoundChildren) {
  GameObject& floor = Make("Floor", {0, 0, 0});
  // The index order makes both triangles face up: for 0, 2, 1 the edges (20, 0, 20) and (20, 0, 0)
  // have a cross product along +y, the normal expected below.
  floor.AddComponent<MeshCollider>().SetMesh(
      {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, {0, 2, 1, 0, 3, 2});
  GameObject& crate = Make("Crate", {3, 5, 0});
  AddBody(crate, true);
  GameObject& lid = Make("Lid", {3, 6, 0}, 5);
  // The lid must keep its world position when it gets a parent: its top stays at y = 6.1, so a ray
  // from y = 10 travels 3.9.
  lid.transform().SetParent(&crate.transform());
  AddBox(lid, {1, 0.2f, 1});
  Step();

  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.gameObject()->name(), "Floor");
  EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
  ASSERT_TRUE(world.Raycast({3, 10, 0}, {0, -1, 0}, hit, kInfiniteDistance, LayerBit(5)));
  EXPECT_EQ(hit.gameObject()->name(), "Lid");
  // The hit names the child that owns the collider, but the rigidbody is the one on the parent.
  EXPECT_EQ(hit.rigidbody(), crate.GetComponent<Rigidbody>());
  EXPECT_NEAR(hit.distance, 3.9f, 1e-3f);
}

struct ClosestCase {
  const char* name;
  glm::vec3 query;
  glm::vec3 expected;
};

TEST_F(PhysicsTest, ClosestPointOnEachShape) {
  // ClosestPoint is called without any step, so it must work from the current transforms. The
  // scale of 2 widens the unit box to x = 9 to 11.
  GameObject& boxObject = Make("Box", {10, 0, 0});
  boxObject.transform().SetLocalScale({2, 1, 1});
  auto& box = AddBox(boxObject, {1, 1, 1});
  GameObject& sphereObject = Make("Sphere", {0, 10, 0});
  auto& sphere = sphereObject.AddComponent<SphereCollider>();
  GameObject& capsuleObject = Make("Capsule", {0, 0, 10});
  auto& capsule = capsuleObject.AddComponent<CapsuleCollider>();  // y axis, radius 0.5, height 2
  GameObject& meshObject = Make("Mesh", {0, -10, 0});
  auto& mesh = meshObject.AddComponent<MeshCollider>();
  mesh.SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});

  // A point inside a solid shape is returned unchanged. The capsule's height includes its caps, so
  // its top is at y = 1. For the triangle edge, the offset (1, 0, 1) lies beyond the line x + z =
  // 1 and falls back to (0.5, 0, 0.5).
  const std::vector<std::pair<Collider*, ClosestCase>> cases = {
      {&box, {"box outside along scaled x", {15, 0, 0}, {11, 0, 0}}},
      {&box, {"box corner", {15, 3, -3}, {11, 0.5f, -0.5f}}},
      {&box, {"box inside", {10.2f, 0.1f, 0}, {10.2f, 0.1f, 0}}},
      {&sphere, {"sphere outside", {0, 13, 0}, {0, 10.5f, 0}}},
      {&sphere, {"sphere inside", {0.1f, 10, 0}, {0.1f, 10, 0}}},
      {&capsule, {"capsule side", {2, 0.2f, 10}, {0.5f, 0.2f, 10}}},
      {&capsule, {"capsule cap", {0, 5, 10}, {0, 1, 10}}},
      {&mesh, {"triangle above", {0.25f, -8, 0.25f}, {0.25f, -10, 0.25f}}},
      {&mesh, {"triangle edge", {1, -10, 1}, {0.5f, -10, 0.5f}}},
  };
  for (const auto& [collider, c] : cases) {
    const glm::vec3 p = collider->ClosestPoint(c.query);
    EXPECT_NEAR(glm::distance(p, c.expected), 0.0f, 1e-4f) << c.name;
  }
}

}  // namespace
}  // namespace platform::testing
