#include <gtest/gtest.h>

#include "platform/core/MathUtil.h"

namespace platform::math {
namespace {

void ExpectQuat(const glm::quat& q, float x, float y, float z, float w) {
  // q and -q are the same rotation.
  const float sign = (q.w * w + q.x * x + q.y * y + q.z * z) < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(q.x * sign, x, 1e-4f);
  EXPECT_NEAR(q.y * sign, y, 1e-4f);
  EXPECT_NEAR(q.z * sign, z, 1e-4f);
  EXPECT_NEAR(q.w * sign, w, 1e-4f);
}

TEST(MathUtil, LookRotationCases) {
  ExpectQuat(LookRotation({1, 0, 0}, {0, 1, 0}), 0, 0.7071f, 0, 0.7071f);
  ExpectQuat(LookRotation({0, 0, 0}, {0, 1, 0}), 0, 0, 0, 1);
  // Forward parallel to up: the shortest turn from +z to forward.
  const glm::quat up = LookRotation({0, 1, 0}, {0, 1, 0});
  const glm::vec3 f = up * glm::vec3(0, 0, 1);
  EXPECT_NEAR(f.y, 1.0f, 1e-5f);
  const glm::quat noUp = LookRotation({0, 0, 2}, {0, 0, 0});
  ExpectQuat(noUp, 0, 0, 0, 1);
}

TEST(MathUtil, NormalizeGivesZeroForTinyVectors) {
  EXPECT_EQ(Normalize({1e-6f, 0, 0}), glm::vec3(0));
  EXPECT_EQ(Normalize({1e-5f, 0, 0}), glm::vec3(0));
  EXPECT_NEAR(Normalize({3, 4, 0}).x, 0.6f, 1e-6f);
}

TEST(MathUtil, SlerpClampsAndTakesTheShortWay) {
  const glm::quat a(1, 0, 0, 0);
  const glm::quat b = AngleAxis(90, {0, 1, 0});
  ExpectQuat(Slerp(a, b, 2.0f), b.x, b.y, b.z, b.w);
  ExpectQuat(Slerp(a, b, -1.0f), 0, 0, 0, 1);
  const glm::quat half = Slerp(a, -b, 0.5f);  // -b is b: still 45 degrees
  const glm::quat expected = AngleAxis(45, {0, 1, 0});
  ExpectQuat(half, expected.x, expected.y, expected.z, expected.w);
}

TEST(MathUtil, SmoothDampApproachesAndNeverOvershoots) {
  float v = 0;
  float x = 0;
  for (int i = 0; i < 200; ++i)
    x = SmoothDamp(x, 10.0f, v, 0.3f, 1e9f, 0.02f);
  EXPECT_NEAR(x, 10.0f, 1e-3f);
  // A step that would pass the target lands on it with zero velocity.
  v = 1000.0f;
  x = SmoothDamp(9.99f, 10.0f, v, 0.3f, 1e9f, 0.02f);
  EXPECT_FLOAT_EQ(x, 10.0f);
  EXPECT_FLOAT_EQ(v, 0.0f);
  // maxSpeed limits the change per smoothTime.
  v = 0;
  const float limited = SmoothDamp(0.0f, 100.0f, v, 1.0f, 1.0f, 0.02f);
  EXPECT_LT(limited, 0.05f);
}

}  // namespace
}  // namespace platform::math
