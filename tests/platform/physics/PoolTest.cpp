/*
 * Counts heap allocations while twelve objects, each with a body, a box and a child box, are
 * switched on and then off, and expects none. Building the pieces and one physics step come before
 * the first count, so the cost of setting up stays out of it.
 */
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/physics/PhysicsFixture.h"
#include "tests/support/AllocationCounter.h"

namespace platform::testing {
namespace {

using PhysicsPoolTest = PhysicsTest;

// Fragments switched on when an obstacle breaks, and switched off or destroyed later, join and
// leave the world from its pooled entries.
TEST_F(PhysicsPoolTest, SwitchingPiecesOnAndOffAllocatesNothing) {
  std::vector<GameObject*> pieces;
  for (int i = 0; i < 12; ++i) {
    GameObject& piece = Make("Piece", {static_cast<float>(i) * 2.0f, 1.0f, 0.0f});
    AddBody(piece, false);
    AddBox(piece, glm::vec3(0.5f));
    GameObject& part = Make("Part", {static_cast<float>(i) * 2.0f, 1.5f, 0.0f});
    part.transform().SetParent(&piece.transform());
    AddBox(part, glm::vec3(0.2f));
    piece.SetActive(false);
    pieces.push_back(&piece);
  }
  Step();
  ASSERT_EQ(world.bodyCount(), 0u);
  const std::size_t before = vantor::testing::AllocationCount();
  for (GameObject* piece : pieces)
    piece->SetActive(true);
  // Counts are stored in locals and compared at the end, which keeps the test framework's own
  // allocations out of the measured spans.
  const std::size_t madeOn = vantor::testing::AllocationCount() - before;
  const std::size_t bodiesOn = world.bodyCount(), collidersOn = world.colliderCount();
  for (GameObject* piece : pieces)
    piece->SetActive(false);
  const std::size_t madeOff = vantor::testing::AllocationCount() - before - madeOn;
  EXPECT_EQ(madeOn, 0u);
  EXPECT_EQ(madeOff, 0u);
  EXPECT_EQ(bodiesOn, pieces.size());
  // Two boxes for each piece, its own and its child's: 24 colliders on 12 bodies.
  EXPECT_EQ(collidersOn, 2 * pieces.size());
  EXPECT_EQ(world.bodyCount(), 0u);
}

}  // namespace
}  // namespace platform::testing
