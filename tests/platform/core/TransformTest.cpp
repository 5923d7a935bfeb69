#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "platform/core/Engine.h"
#include "platform/core/MathUtil.h"

namespace platform {
namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  EXPECT_TRUE(glm::all(glm::epsilonEqual(a, b, eps)))
      << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z
      << ")";
}

class TransformTest : public ::testing::Test {
 protected:
  Engine engine;
  Scene& scene = engine.sceneManager().CreateScene("Test");
  Transform& Make(const char* name) { return engine.CreateGameObject(name, &scene).transform(); }
};

TEST_F(TransformTest, WorldPoseComposesParentChain) {
  Transform& parent = Make("Parent");
  Transform& child = Make("Child");
  child.SetParent(&parent, false);
  parent.SetLocalPosition({10, 0, 0});
  parent.SetLocalRotation(math::Euler({0, 90, 0}));
  parent.SetLocalScale({2, 2, 2});
  child.SetLocalPosition({0, 0, 1});
  // +z turned 90° about y is +x; scaled by 2.
  ExpectNear(child.position(), {12, 0, 0});
  ExpectNear(child.forward(), {1, 0, 0});
  ExpectNear(child.lossyScale(), {2, 2, 2});
  ExpectNear(child.InverseTransformPoint(child.position()), {0, 0, 0});
  // Moving the parent later refreshes the cached child pose.
  const auto version = child.poseVersion();
  parent.SetLocalPosition({0, 5, 0});
  ExpectNear(child.position(), {2, 5, 0});
  EXPECT_NE(child.poseVersion(), version);
}

// Changes pile up on a chain nobody reads in between: each read still sees the latest pose, and
// every version read before a change differs from the one after it, down to the grandchild.
TEST_F(TransformTest, ChangesBetweenReadsReachTheWholeChain) {
  Transform& root = Make("Root");
  Transform& child = Make("Child");
  Transform& grandchild = Make("Grandchild");
  child.SetParent(&root, false);
  grandchild.SetParent(&child, false);
  grandchild.SetLocalPosition({0, 0, 1});
  const auto before = grandchild.poseVersion();
  root.SetLocalPosition({1, 0, 0});
  child.SetLocalPosition({0, 1, 0});
  root.SetLocalRotation(math::Euler({0, 90, 0}));
  ExpectNear(grandchild.position(), {2, 1, 0});
  ExpectNear(grandchild.InverseTransformPoint({2, 1, 0}), {0, 0, 0});
  const auto afterFirst = grandchild.poseVersion();
  EXPECT_NE(afterFirst, before);
  // Only the parent's pose was read since; the grandchild is still told of the next move.
  ExpectNear(child.position(), {1, 1, 0});
  root.SetLocalPosition({0, 0, 0});
  ExpectNear(grandchild.position(), {1, 1, 0});
  ExpectNear(grandchild.InverseTransformPoint({1, 1, 0}), {0, 0, 0});
  EXPECT_NE(grandchild.poseVersion(), afterFirst);
}

TEST_F(TransformTest, SetParentKeepsWorldPoseOrLocalPose) {
  Transform& a = Make("A");
  Transform& b = Make("B");
  a.SetPosition({1, 2, 3});
  a.SetRotation(math::Euler({0, 45, 0}));
  b.SetPosition({5, 0, 0});
  b.SetRotation(math::Euler({0, -30, 10}));
  a.SetParent(&b, true);
  ExpectNear(a.position(), {1, 2, 3});
  ExpectNear(a.forward(), math::Euler({0, 45, 0}) * glm::vec3(0, 0, 1));
  a.SetParent(nullptr, false);
  // The local pose stayed, so the world pose is now the old local one.
  ExpectNear(a.position(), a.localPosition());
}

TEST_F(TransformTest, SiblingOrderAndFind) {
  Transform& root = Make("Root");
  Transform& x = Make("X");
  Transform& y = Make("Y");
  Transform& z = Make("Z");
  for (Transform* t : {&x, &y, &z})
    t->SetParent(&root);
  y.SetAsFirstSibling();
  EXPECT_EQ(y.GetSiblingIndex(), 0u);
  EXPECT_EQ(x.GetSiblingIndex(), 1u);
  z.SetSiblingIndex(1);
  EXPECT_EQ(&root.GetChild(1), &z);
  Transform& deep = Make("Deep");
  deep.SetParent(&z);
  EXPECT_EQ(root.Find("Z/Deep"), &deep);
  EXPECT_EQ(root.Find("Z/Nope"), nullptr);
  EXPECT_THROW(root.SetParent(&deep), std::invalid_argument);
}

TEST_F(TransformTest, EulerAnglesRoundTrip) {
  Transform& t = Make("T");
  t.SetEulerAngles({30, 45, 60});
  ExpectNear(t.eulerAngles(), {30, 45, 60}, 1e-3f);
  t.SetEulerAngles({-10, 0, 0});
  ExpectNear(t.eulerAngles(), {350, 0, 0}, 1e-3f);
}

TEST_F(TransformTest, ChildOfObjectInOtherSceneMovesWithIt) {
  Scene& other = engine.sceneManager().CreateScene("Other");
  Transform& parent = engine.CreateGameObject("P", &other).transform();
  Transform& child = Make("C");
  Transform& grandChild = Make("G");
  grandChild.SetParent(&child);
  child.SetParent(&parent);
  EXPECT_EQ(&grandChild.gameObject().scene(), &other);
  EXPECT_EQ(scene.rootCount(), 0u);
}

}  // namespace
}  // namespace platform
