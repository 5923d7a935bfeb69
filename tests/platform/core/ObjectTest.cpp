/*
 * Checks that a Ref goes empty once its object is gone, that it converts between component types,
 * and that searches by type and tag follow the hierarchy and skip inactive objects. Each test
 * builds its own Engine. Destroy only marks an object, and the next RunFrame removes it, so the
 * order of those two calls matters.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"

namespace platform {
namespace {

struct Marker : Component {};

TEST(Ref, ReadsEmptyOnceTheTargetIsDestroyedAtFrameEnd) {
  Engine engine;
  auto& scene = engine.sceneManager().CreateScene("Test");
  GameObject& go = engine.CreateGameObject("A", &scene);
  Ref<GameObject> ref(go);
  Ref<Marker> marker(go.AddComponent<Marker>());
  // Copied out now, because go must not be touched once the frame has removed the object.
  const auto id = go.GetInstanceID();
  engine.Destroy(go);
  EXPECT_TRUE(ref);  // still there until the frame ends
  EXPECT_TRUE(ref->IsDestroying());
  engine.RunFrame();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(marker);
  // A new object never gets the old id, even when it reuses the handle slot.
  GameObject& next = engine.CreateGameObject("B", &scene);
  EXPECT_NE(next.GetInstanceID(), id);
  EXPECT_FALSE(ref);
}

TEST(Ref, ConvertsBetweenRelatedTypes) {
  Engine engine;
  GameObject& go = engine.CreateGameObject("A");
  Marker& m = go.AddComponent<Marker>();
  Ref<Component> base(m);
  EXPECT_EQ(base.As<Marker>().Get(), &m);
  // As checks the real type: a Marker asked for as a Transform gives null, not a wrong pointer.
  EXPECT_EQ(base.As<Transform>().Get(), nullptr);
  Ref<Component> fromDerived = Ref<Marker>(m);
  EXPECT_TRUE(fromDerived == base);
}

TEST(GameObject, FindsComponentsAndTags) {
  Engine engine;
  auto& scene = engine.sceneManager().CreateScene("Test");
  GameObject& root = engine.CreateGameObject("Root", &scene);
  GameObject& child = engine.CreateGameObject("Child", &scene);
  child.transform().SetParent(&root.transform());
  Marker& m = child.AddComponent<Marker>();
  child.SetTag("Player");
  EXPECT_EQ(root.GetComponentInChildren<Marker>(), &m);
  EXPECT_EQ(child.GetComponentInParent<Transform>(), &child.transform());
  EXPECT_EQ(engine.FindObjectOfType<Marker>(), &m);
  EXPECT_EQ(engine.FindWithTag("Player"), &child);
  // Only the root is switched off, yet the child's component and tag drop out of the default
  // searches. Passing true includes inactive objects again.
  root.SetActive(false);
  EXPECT_EQ(engine.FindObjectOfType<Marker>(), nullptr);
  EXPECT_EQ(engine.FindObjectOfType<Marker>(true), &m);
  EXPECT_EQ(engine.FindWithTag("Player"), nullptr);
  EXPECT_THROW(child.SetLayer(32), std::out_of_range);
}

}  // namespace
}  // namespace platform
