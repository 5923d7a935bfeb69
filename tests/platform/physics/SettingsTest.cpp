/*
 * Checks that layer settings become a collision matrix, that the project's own settings asset
 * loads and sets up the world, and that the physics components can be found by name. The tests go
 * from plain data to a full engine, where the types are registered first, then the resources are
 * added, and last the world is created from the loaded settings.
 */
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/content/Resources.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSettings.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {
namespace {

TEST(PhysicsSettingsTest, MatrixDropsIgnoredPairsBothWays) {
  PhysicsSettings s;
  // A pair is listed once but clears the bit in both rows, and a layer may ignore itself. Layer 13
  // is in no pair and keeps its bit.
  s.ignoredLayerPairs = {{12, 14}, {3, 3}};
  const auto m = s.CollisionMatrix();
  EXPECT_EQ(m[12] & LayerBit(14), 0u);
  EXPECT_EQ(m[14] & LayerBit(12), 0u);
  EXPECT_EQ(m[3] & LayerBit(3), 0u);
  EXPECT_NE(m[12] & LayerBit(13), 0u);
  // Layer 32 is out of range and must throw when the matrix is built, not when the pair is stored.
  s.ignoredLayerPairs = {{0, 32}};
  EXPECT_THROW(s.CollisionMatrix(), std::out_of_range);
}

TEST(PhysicsSettingsTest, TheProjectSettingsAssetLoadsAndConfiguresTheWorld) {
  RegisterPhysicsTypes();
  Engine engine;
  auto& resources = engine.AddModule<content::Resources>(
      engine, std::filesystem::path(VANTOR_SOURCE_DIR) / "assets");
  auto settings = resources.LoadSettings<PhysicsSettings>("Physics");
  EXPECT_FLOAT_EQ(settings->gravity.y, -9.81f);
  auto& world = engine.AddModule<PhysicsWorld>(settings);
  EXPECT_EQ(&PhysicsWorld::Get(), &world);
  EXPECT_FLOAT_EQ(world.gravity().y, -9.81f);
  for (const LayerPair& p : settings->ignoredLayerPairs)
    EXPECT_FALSE(world.LayersCollide(p.layerA, p.layerB));
  EXPECT_TRUE(world.LayersCollide(9, 14));  // obstacles must touch the player's collider
  EXPECT_TRUE(world.LayersCollide(9, 12));  // and rockets' hit triggers
}

TEST(PhysicsSettingsTest, ComponentsAreRegisteredWithTheirFields) {
  // The registry is global and another test registers the same types, so this call must bear being
  // repeated in one process.
  RegisterPhysicsTypes();
  const auto& r = content::TypeRegistry::Global();
  const auto* box = r.Find("platform.BoxCollider");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(box->FindField("size"), nullptr);
  EXPECT_NE(box->FindField("isTrigger"), nullptr);
  EXPECT_NE(box->FindField("material"), nullptr);
  const auto* rb = r.Find("platform.Rigidbody");
  ASSERT_NE(rb, nullptr);
  EXPECT_NE(rb->FindField("isKinematic"), nullptr);
  EXPECT_NE(r.CreateComponent("platform.CapsuleCollider"), nullptr);
  EXPECT_EQ(r.CreateComponent("platform.Collider"), nullptr);  // abstract
}

}  // namespace
}  // namespace platform
