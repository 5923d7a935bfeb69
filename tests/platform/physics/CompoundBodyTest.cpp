/*
 * Builds one kinematic body with two colliders on child objects, a box and a triangle mesh, and
 * checks that contacts, triggers, casts and overlaps name the child that was hit, while the hit's
 * body is the parent's. SetUp makes the scene anew for each test; the tests then drop balls on it,
 * query it, raise it and switch its parts off and on. Probe points are chosen by triangle index,
 * so the layout made by FloorMesh and the coordinates in the case tables must change together.
 */
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace platform::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Two different layers, so that a mask can let one child through and hold back the other.
constexpr int kDestroyable = 9;
constexpr int kContainer = 17;

// A kinematic platform with two solid children: a crate (box, layer 9) just off the floor's
// edge at x = 5.6, and a floor of 200 triangles (layer 17) over x, z in [-5, 5] at y = 0.
// Triangle 0 is the half of the corner cell nearest (-5, -5).
class CompoundBodyTest : public PhysicsTest {
 protected:
  // The platform starts at the origin, so the children's positions read the same in world space
  // and relative to it. The crate spans x from 5.1 to 6.1, which leaves a gap of 0.1 to the
  // floor's edge at x = 5. Gravity is off for the body, so the platform does not fall away when a
  // test makes it dynamic.
  void SetUp() override {
    platform_ = &Make("Platform", {0, 0, 0});
    AddBody(*platform_, true, false);
    crate_ = &Make("Crate", {5.6f, 0.5f, 0}, kDestroyable);
    crate_->transform().SetParent(&platform_->transform());
    AddBox(*crate_, {1, 1, 1});
    floor_ = &Make("Floor", {0, 0, 0}, kContainer);
    floor_->transform().SetParent(&platform_->transform());
    floor_->AddComponent<MeshCollider>().SetMesh(FloorMesh());
    Step();
  }

  // Lays out 11 x 11 vertices row by row; cell (i, j) gives triangles 2 * (10 * j + i) and the one
  // after it. Triangle 117 is thus the second half of cell 58, i = 8 and j = 5, which covers x
  // from 3 to 4 and z from 0 to 1. The probe point (3.7, 0.6) lies in that half because 0.7 + 0.6
  // is more than 1.
  static std::shared_ptr<const CollisionMesh> FloorMesh() {
    auto mesh = std::make_shared<CollisionMesh>();
    constexpr int n = 10;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i)
        mesh->positions.emplace_back(-5.0f + static_cast<float>(i), 0.0f,
                                     -5.0f + static_cast<float>(j));
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const auto a = static_cast<std::uint32_t>(j * (n + 1) + i), b = a + 1;
        const auto c = a + (n + 1), d = c + 1;
        // Both halves are wound so that their normals point to +y, the side the balls and casts
        // come from.
        mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
      }
    return mesh;
  }

  GameObject* platform_ = nullptr;
  GameObject* crate_ = nullptr;
  GameObject* floor_ = nullptr;
};

// Guards the setup the other tests rest on: 10 x 10 cells of two triangles, and two colliders that
// share a single body.
TEST_F(CompoundBodyTest, FloorHasTheTrianglesTheCasesAssume) {
  EXPECT_EQ(floor_->GetComponent<MeshCollider>()->mesh()->triangleCount(), 200u);
  EXPECT_EQ(floor_->GetComponent<MeshCollider>()->attachedRigidbody(),
            platform_->GetComponent<Rigidbody>());
  EXPECT_EQ(world.bodyCount(), 1u);
  EXPECT_EQ(world.colliderCount(), 2u);
}

// Where a ball of radius 0.5 is dropped: over triangle 0, over triangle 1, and over a
// triangle whose index no child has.
struct DropCase {
  const char* name;
  glm::vec3 start;
};

// Indices 0 and 1 could be mistaken for those of the two children and so yield a wrong name, while
// 117 would fall outside them. The ball starts with its underside 0.5 above the floor and comes to
// rest with its centre one radius up, at y = 0.5.
TEST_F(CompoundBodyTest, BallRestingOnTheFloorTouchesTheFloor) {
  const DropCase cases[] = {
      {"triangle 0", {-4.8f, 1.0f, -4.8f}},
      {"triangle 1", {-4.2f, 1.0f, -4.2f}},
      {"triangle 117", {3.7f, 1.0f, 0.6f}},
  };
  auto& floorLog = floor_->AddComponent<PairRecorder>();
  auto& crateLog = crate_->AddComponent<PairRecorder>();
  for (const DropCase& c : cases) {
    GameObject& ball = Make(std::string("Ball ") + c.name, c.start);
    ball.AddComponent<SphereCollider>().SetRadius(0.5f);
    AddBody(ball, false);
    auto& ballLog = ball.AddComponent<PairRecorder>();
    Steps(40);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f) << c.name;
    EXPECT_THAT(ballLog.events, Contains("CollisionEnter Floor")) << c.name;
    EXPECT_EQ(ballLog.Count("CollisionEnter Floor"), 1) << c.name;
    EXPECT_EQ(ballLog.Count("CollisionEnter Crate"), 0) << c.name;
    EXPECT_EQ(floorLog.Count("CollisionEnter " + ball.name()), 1) << c.name;
    // The ball goes after its log has been read, since the recorder is one of its components.
    engine.Destroy(ball);
    Step();
  }
  EXPECT_TRUE(crateLog.events.empty());
}

// The zone has no body of its own; the pair comes from the floor's kinematic one. Its sphere cuts
// through y = 0 and reaches x = 3.8, well short of the crate at 5.1. The exact list also rules out
// a second entry for another triangle.
TEST_F(CompoundBodyTest, TriggerOnTheFloorEntersTheFloor) {
  GameObject& zone = Make("Zone", {3.3f, 0.2f, 0.2f});
  zone.AddComponent<SphereCollider>().SetRadius(0.5f);
  zone.GetComponent<SphereCollider>()->SetTrigger(true);
  auto& zoneLog = zone.AddComponent<PairRecorder>();
  Steps(2);
  EXPECT_THAT(zoneLog.events, ElementsAre("TriggerEnter Floor"));
}

// A cast down onto the floor from 5 m above one of its points, and what it must report.
struct CastCase {
  const char* name;
  glm::vec3 over;
  LayerMask mask;
  const char* expected;  // nullptr: no hit
};

const CastCase kCastCases[] = {
    {"floor, all layers, triangle 0", {-4.8f, 0, -4.8f}, kAllLayers, "Floor"},
    {"floor, all layers, triangle 117", {3.7f, 0, 0.6f}, kAllLayers, "Floor"},
    {"floor, its own layer", {-4.8f, 0, -4.8f}, LayerBit(kContainer), "Floor"},
    {"floor, the crate's layer", {-4.8f, 0, -4.8f}, LayerBit(kDestroyable), nullptr},
    {"floor, the crate's layer, triangle 1", {-4.2f, 0, -4.2f}, LayerBit(kDestroyable), nullptr},
    {"crate, all layers", {5.6f, 0, 0}, kAllLayers, "Crate"},
    {"crate, the floor's layer", {5.6f, 0, 0}, LayerBit(kContainer), nullptr},
};

// A miss is told by the null collider, and becomes the empty string that the tests compare with.
std::string Name(const RaycastHit& hit) {
  return hit.collider != nullptr ? hit.gameObject()->name() : "";
}

enum class CastKind { Ray, Sphere, Capsule };

struct CastResult {
  std::string closest;             // "" for no hit
  std::vector<std::string> every;  // from the cast that lists all hits
};

// A cast of `kind` straight down from 5 m above `over`: a ray, a sphere of radius 0.2, or a
// standing capsule of radius 0.2 with 1 m between its sphere centres.
CastResult CastDown(PhysicsWorld& world, CastKind kind, const glm::vec3& over, LayerMask mask) {
  const glm::vec3 from = over + glm::vec3(0, 5, 0), down(0, -1, 0);
  const glm::vec3 top = from + glm::vec3(0, 1, 0);
  RaycastHit hit;
  // One hit is the most a case expects; the spare slots let a duplicate or a wrong child show up.
  std::array<RaycastHit, 4> all;
  int n = 0;
  switch (kind) {
    case CastKind::Ray:
      world.Raycast(from, down, hit, 10.0f, mask);
      n = world.RaycastAll(from, down, all, 10.0f, mask);
      break;
    case CastKind::Sphere:
      world.SphereCast(from, 0.2f, down, hit, 10.0f, mask);
      n = world.SphereCastAll(from, 0.2f, down, all, 10.0f, mask);
      break;
    case CastKind::Capsule:
      world.CapsuleCast(from, top, 0.2f, down, hit, 10.0f, mask);
      n = world.CapsuleCastAll(from, top, 0.2f, down, all, 10.0f, mask);
      break;
  }
  CastResult r{Name(hit), {}};
  for (int i = 0; i < n; ++i)
    r.every.push_back(Name(all[static_cast<std::size_t>(i)]));
  return r;
}

TEST_F(CompoundBodyTest, CastsReportTheChildTheyHit) {
  for (const CastKind kind : {CastKind::Ray, CastKind::Sphere, CastKind::Capsule}) {
    const char* kindName = kind == CastKind::Ray      ? "ray"
                           : kind == CastKind::Sphere ? "sphere"
                                                      : "capsule";
    for (const CastCase& c : kCastCases) {
      const CastResult r = CastDown(world, kind, c.over, c.mask);
      const std::string expected = c.expected != nullptr ? c.expected : "";
      EXPECT_EQ(r.closest, expected) << kindName << ", " << c.name;
      // The list of hits must name the child once: an entry stands for a collider, not for a
      // triangle.
      EXPECT_EQ(r.every,
                expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected})
          << kindName << ", " << c.name;
    }
  }
  // The hit's body is the platform, whichever child it hit.
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({-4.8f, 5, -4.8f}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.rigidbody(), platform_->GetComponent<Rigidbody>());
}

TEST_F(CompoundBodyTest, SphereOverlapsListTheChildrenTheyTouch) {
  const struct {
    const char* name;
    glm::vec3 center;
    LayerMask mask;
    std::vector<std::string> expected;
  } cases[] = {
      {"on triangle 0", {-4.8f, 0.1f, -4.8f}, kAllLayers, {"Floor"}},
      {"on triangle 117", {3.7f, 0.1f, 0.6f}, kAllLayers, {"Floor"}},
      {"on the floor, the crate's layer", {3.3f, 0.1f, 0.2f}, LayerBit(kDestroyable), {}},
      {"on the floor, its own layer", {-4.8f, 0.1f, -4.8f}, LayerBit(kContainer), {"Floor"}},
      {"between both", {5.1f, 0.1f, 0}, kAllLayers, {"Crate", "Floor"}},
      {"crate only", {5.6f, 0.5f, 0}, LayerBit(kDestroyable), {"Crate"}},
      {"crate, the floor's layer", {5.6f, 0.5f, 0}, LayerBit(kContainer), {}},
  };
  for (const auto& c : cases) {
    std::array<Collider*, 4> found{};
    const int n = world.OverlapSphere(c.center, 0.4f, found, c.mask);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
      names.push_back(found[static_cast<std::size_t>(i)]->gameObject().name());
    // Sorting makes the comparison independent of the order in which the overlap lists its
    // colliders; a repeated name would still fail it.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.expected) << c.name;
  }
}

TEST_F(CompoundBodyTest, FloorMovesWithItsBodyAndCarriesWhatRestsOnIt) {
  GameObject& ball = Make("Ball", {0, 1, 0});
  ball.AddComponent<SphereCollider>().SetRadius(0.5f);
  AddBody(ball, false);
  Steps(40);
  // The ball has settled at y = 0.5 by now. The platform rises by 25 * 0.04 = 1 m in small steps,
  // so the contact can push the ball along to 1.5; a single jump of 1 m would put the floor above
  // the ball's centre.
  for (int i = 1; i <= 25; ++i) {
    platform_->transform().SetPosition({0, 0.04f * static_cast<float>(i), 0});
    Step();
  }
  EXPECT_NEAR(ball.transform().position().y, 1.5f, 0.05f);
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({-4.8f, 5, -4.8f}, {0, -1, 0}, hit));
  EXPECT_EQ(Name(hit), "Floor");
  EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
}

// The queries follow the switches without a physics step between them, so a change to a collider
// or body must be visible to casts at once.
TEST_F(CompoundBodyTest, FloorLeavesWithItsColliderOrItsBody) {
  floor_->GetComponent<MeshCollider>()->SetEnabled(false);
  RaycastHit hit;
  EXPECT_FALSE(world.Raycast({-4.8f, 5, -4.8f}, {0, -1, 0}, hit));
  floor_->GetComponent<MeshCollider>()->SetEnabled(true);
  ASSERT_TRUE(world.Raycast({-4.8f, 5, -4.8f}, {0, -1, 0}, hit));
  EXPECT_EQ(Name(hit), "Floor");
  // Without its body the floor is static; on a dynamic body it would be a convex hull.
  platform_->GetComponent<Rigidbody>()->SetEnabled(false);
  ASSERT_TRUE(world.Raycast({-4.8f, 5, -4.8f}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.rigidbody(), nullptr);
  platform_->GetComponent<Rigidbody>()->SetEnabled(true);
  ASSERT_TRUE(world.Raycast({-4.8f, 5, -4.8f}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.rigidbody(), platform_->GetComponent<Rigidbody>());
  // Leaving and rejoining must not leave a second entry behind for the body or for either
  // collider.
  EXPECT_EQ(world.bodyCount(), 1u);
  EXPECT_EQ(world.colliderCount(), 2u);
}

// On a dynamic body the floor is the convex hull of its triangles, a child of the body's
// compound; made kinematic again it is a triangle mesh of its own.
TEST_F(CompoundBodyTest, FloorFollowsItsBodyBetweenKinematicAndDynamic) {
  // The fixture starts kinematic, so the sequence crosses over in both directions twice, and a
  // leftover from the first round would show in the second or in the final counts. The casts with
  // names check that both children are still found, and the one with the crate's layer that the
  // floor's filter survives the rebuild.
  auto& rb = *platform_->GetComponent<Rigidbody>();
  for (const bool kinematic : {false, true, false, true}) {
    rb.SetKinematic(kinematic);
    Step();
    for (const glm::vec3 over : {glm::vec3(-4.8f, 0, -4.8f), glm::vec3(3.7f, 0, 0.6f)}) {
      const CastResult r = CastDown(world, CastKind::Ray, over, kAllLayers);
      EXPECT_EQ(r.closest, "Floor") << (kinematic ? "kinematic" : "dynamic");
    }
    EXPECT_EQ(CastDown(world, CastKind::Sphere, {5.6f, 0, 0}, kAllLayers).closest, "Crate");
    EXPECT_EQ(CastDown(world, CastKind::Capsule, {-4.8f, 0, -4.8f}, LayerBit(kDestroyable)).closest,
              "");
  }
  EXPECT_EQ(world.bodyCount(), 1u);
  EXPECT_EQ(world.colliderCount(), 2u);
}

}  // namespace
}  // namespace platform::testing
