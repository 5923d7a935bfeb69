/*
 * Checks small helpers for geometry, layers, scene names, tags, matrices, strings, lists and
 * logging, mostly by comparing results with tables of worked values. Plain value helpers are
 * called directly, while those that touch objects or transforms get a local engine. Layer names,
 * the random draws, the development-build flag and the break handler are shared static state, so
 * the tests set the entries they change before checking against them.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "commons/utility/DebugWrapper.h"
#include "commons/utility/EngineUtility.h"
#include "commons/utility/FormatUtility.h"
#include "commons/utility/LayerMaskUtils.h"
#include "commons/utility/LayerNames.h"
#include "commons/utility/ListExtensions.h"
#include "commons/utility/MathUtility.h"
#include "commons/utility/TransformExtensions.h"
#include "platform/core/Engine.h"
#include "platform/core/MathUtil.h"
#include "platform/log/Log.h"
#include "platform/render/Mesh.h"

namespace tarvo::Commons::Utility {
namespace {

void ExpectNear(const glm::vec3& expected, const glm::vec3& got, float eps = 1e-4f) {
  EXPECT_NEAR(expected.x, got.x, eps);
  EXPECT_NEAR(expected.y, got.y, eps);
  EXPECT_NEAR(expected.z, got.z, eps);
}

// A quaternion and its negation describe the same rotation, so the absolute dot product is
// compared with 1 and not the components with each other.
void ExpectSameRotation(const glm::quat& expected, const glm::quat& got) {
  EXPECT_NEAR(1.0f, std::abs(glm::dot(expected, got)), 1e-4f);
}

TEST(EngineUtilityTest, ProjectPointOnLineUnclampedAndClamped) {
  struct Case {
    glm::vec3 p;
    bool clamp;
    glm::vec3 point;
    float mu;
  };
  // The segment runs from 0 to 10 along x, so mu is the x of the point divided by 10: x = 5 gives
  // 0.5 and x = 20 gives 2. Clamping limits mu to the range 0 to 1 and moves the point to the
  // matching end, so 20 becomes (10, 0, 0) with mu 1.
  const Case cases[] = {{{5, 5, 0}, false, {5, 0, 0}, 0.5f},
                        {{20, 1, 0}, false, {20, 0, 0}, 2.0f},
                        {{20, 1, 0}, true, {10, 0, 0}, 1.0f},
                        {{-4, 3, 0}, false, {-4, 0, 0}, -0.4f},
                        {{-4, 3, 0}, true, {0, 0, 0}, 0.0f}};
  for (const Case& c : cases) {
    // A value that no case expects, so a call that failed to write mu would be noticed.
    float mu = 99.0f;
    ExpectNear(c.point, EngineUtility::ProjectPointOnLine(c.p, {0, 0, 0}, {10, 0, 0}, mu, c.clamp));
    EXPECT_NEAR(c.mu, mu, 1e-6f);
  }
}

TEST(EngineUtilityTest, LayerMasksFromNamesAndPacks) {
  // Layer 9 is named only for this test. The name table is static, so the name is taken away again
  // at the end.
  LayerNames::SetLayerName(9, "Destroyable");
  EXPECT_EQ(9, LayerNames::NameToLayer("Destroyable"));
  EXPECT_EQ(-1, LayerNames::NameToLayer("NoSuchLayer"));
  EXPECT_EQ(0u, EngineUtility::ComputeLayerMask({}));
  // Each name sets the bit of its layer number: 0, 5 and 9 give 1 + 32 + 512 = 545.
  EXPECT_EQ((1u << 0) | (1u << 5) | (1u << 9),
            EngineUtility::ComputeLayerMask({"Default", "UI", "Destroyable"}));
  // An unknown name has layer -1, whose low five bits are 31, so the top bit is set. A mask built
  // from an unknown name is therefore not empty.
  EXPECT_EQ(1u << 31, EngineUtility::ComputeLayerMask({"NoSuchLayer"}));

  LayerMaskUtils::LayerMaskPack pack;
  EXPECT_EQ(0u, pack.Value());
  pack.SetLayerMask("Water", true);
  pack.SetLayerMask("Destroyable", true);
  EXPECT_EQ((1u << 4) | (1u << 9), pack.Value());
  pack.SetLayerMask("Water", false);
  EXPECT_EQ(1u << 9, pack.Value());
  // Inverting flips all 32 bits, including those of layers that have no name.
  pack.Invert();
  EXPECT_EQ(~(1u << 9), pack.Value());
  LayerNames::SetLayerName(9, "");
  EXPECT_EQ(-1, LayerNames::NameToLayer("Destroyable"));
}

TEST(EngineUtilityTest, SceneNameFromPath) {
  struct Case {
    const char* path;
    std::optional<std::string> name;
  };
  // The name lies between the last slash and the final ".json", so only one suffix is removed from
  // "b.json.json". A path that does not end in the suffix gives no name at all, even if a
  // directory in it does.
  const Case cases[] = {{"assets/scenes/Level_3.json", "Level_3"},
                        {"Main.json", "Main"},
                        {"a/b.json.json", "b.json"},
                        {"Main", std::nullopt},
                        {"old.json/Main", std::nullopt}};
  for (const Case& c : cases)
    EXPECT_EQ(c.name, EngineUtility::ExtractSceneNameFromPath(c.path)) << c.path;
}

TEST(EngineUtilityTest, CacheObjectsWithTagReplacesOnlyWhenSomethingIsTagged) {
  platform::Engine engine;
  auto& a = engine.CreateGameObject("A");
  a.SetTag("Enemy");
  auto& b = engine.CreateGameObject("B");
  b.SetTag("Enemy");
  engine.CreateGameObject("C");
  // Four null entries make the two outcomes easy to tell apart: a tag with no objects leaves the
  // size at 4, and a tag with two replaces the whole list.
  std::vector<platform::Transform*> cached{nullptr, nullptr, nullptr, nullptr};
  EngineUtility::CacheObjectsWithTag("Nobody", cached);
  EXPECT_EQ(4u, cached.size());
  EngineUtility::CacheObjectsWithTag("Enemy", cached);
  ASSERT_EQ(2u, cached.size());
  EXPECT_EQ(&a.transform(), cached[0]);
  EXPECT_EQ(&b.transform(), cached[1]);
  // The type is spelled out because nullptr gives the template nothing to deduce it from.
  EXPECT_TRUE(EngineUtility::IsTrueNull<platform::GameObject>(nullptr));
  EXPECT_FALSE(EngineUtility::IsTrueNull(&a));
}

TEST(EngineUtilityTest, MeshVolumeIsSignedByWinding) {
  platform::Mesh tetra;
  tetra.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  // One face through the three unit points, seen from the origin: volume 1/6 for this winding.
  tetra.SetTriangles({1, 2, 3}, 0);
  EXPECT_NEAR(1.0f / 6.0f, EngineUtility::ComputeMeshVolume(tetra), 1e-6f);
  // Swapping two corners reverses the winding and flips the sign of the triple product a · (b × c)
  // / 6. Faces wound in mixed directions would thus cancel each other in the sum.
  tetra.SetTriangles({1, 3, 2}, 0);
  EXPECT_NEAR(-1.0f / 6.0f, EngineUtility::ComputeMeshVolume(tetra), 1e-6f);
}

TEST(EngineUtilityTest, MatrixPartsAndLocalToParent) {
  const glm::quat rotation = platform::math::Euler({10, 70, -20});
  // Scale is applied first, then rotation, then translation. The extraction checks below rely on
  // this order, and the scale of 2 means that the rotation has to be recovered from axes that are
  // not of unit length.
  const glm::mat4 parent = glm::translate(glm::mat4(1), glm::vec3(1, 2, 3)) *
                           glm::mat4_cast(rotation) * glm::scale(glm::mat4(1), glm::vec3(2));
  const glm::mat4 local = glm::translate(glm::mat4(1), glm::vec3(0, 0, 5));
  const glm::mat4 world = parent * local;
  // Undoes the parent to get the local matrix back. The offset returns as 5 in parent units,
  // although the scale makes it 10 units long in world space.
  const glm::mat4 back = EngineUtility::GetLocalToParentMatrix(world, parent);
  ExpectNear({0, 0, 5}, EngineUtility::ExtractTranslation(back));
  ExpectNear({1, 2, 3}, EngineUtility::ExtractTranslation(parent));
  ExpectNear({2, 2, 2}, EngineUtility::ExtractScale(parent));
  ExpectSameRotation(rotation, EngineUtility::ExtractRotation(parent));
  // A zero matrix has no inverse, so the agreed result is a zero matrix and not infinities or NaN.
  EXPECT_EQ(glm::mat4(0.0f), EngineUtility::GetLocalToParentMatrix(world, glm::mat4(0.0f)));
}

TEST(TransformExtensionsTest, SnapChildPutsTheChildOnTheSnapPose) {
  platform::Engine engine;
  auto& parentObject = engine.CreateGameObject("Parent");
  auto& childObject = engine.CreateGameObject("Child");
  platform::Transform& parent = parentObject.transform();
  platform::Transform& child = childObject.transform();
  child.SetParent(&parent, false);
  child.SetLocalPosition({0, 1, 2});
  child.SetLocalRotation(platform::math::Euler({0, 90, 0}));
  parent.SetPosition({5, 0, 0});

  const glm::vec3 snapPosition(-3, 4, 10);
  const glm::quat snapRotation = platform::math::Euler({0, 0, 45});
  // The parent is what moves: the child has to land on the given pose while its own offset from
  // the parent stays (0, 1, 2), as the last check confirms.
  TransformExtensions::SnapChild(parent, child, snapPosition, snapRotation);
  ExpectNear(snapPosition, child.position());
  ExpectSameRotation(snapRotation, child.rotation());
  // GLM stores matrices by column, so column 3 holds the translation.
  ExpectNear({0, 1, 2}, glm::vec3(TransformExtensions::GetLocalToParentMatrix(child)[3]));
}

TEST(FormatUtilityTest, StringChecks) {
  struct Case {
    const char* what;
    bool got, expected;
  };
  const std::optional<std::string> missing;
  // White space alone counts as empty, and the length limits are inclusive, so "abc" meets a
  // minimum of 3. A username may contain a space but a password may not. The last string is six
  // bytes long yet counts as 1 + 2 = 3 units.
  const Case cases[] = {
      {"null", FormatUtility::IsNullOrEmptyString(static_cast<const char*>(nullptr)), true},
      {"missing", FormatUtility::IsNullOrEmptyString(missing), true},
      {"empty", FormatUtility::IsNullOrEmptyString(std::string()), true},
      {"three spaces", FormatUtility::IsNullOrEmptyString("   "), true},
      {"tab and newline", FormatUtility::IsNullOrEmptyString("\t\n"), true},
      {"text", FormatUtility::IsNullOrEmptyString(" a "), false},
      {"username at min", FormatUtility::IsUsernameValid("abc", 3, 5), true},
      {"username too long", FormatUtility::IsUsernameValid("abcdef", 3, 5), false},
      {"username of any characters", FormatUtility::IsUsernameValid("a b!", 1, 9), true},
      {"password with a space", FormatUtility::IsPasswordValid("a long password", 4), false},
      {"password too short", FormatUtility::IsPasswordValid("abc", 4), false},
      {"password", FormatUtility::IsPasswordValid("abcd", 4), true},
      {"longer than", FormatUtility::IsLengthEqualOrLongerThan("abc", 3), true},
      {"shorter than", FormatUtility::IsLengthEqualOrShorterThan("abcd", 3), false},
      {"between", FormatUtility::IsLengthBetweenLimits("ab", 2, 2), true},
      // Two UTF-16 units each: an e with an accent is one, a face beyond U+FFFF two.
      {"utf-16 units", FormatUtility::IsLengthBetweenLimits("\xC3\xA9\xF0\x9F\x98\x80", 3, 3),
       true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, c.got) << c.what;
  EXPECT_EQ("", FormatUtility::ReturnEmptyStringIfNull(static_cast<const char*>(nullptr)));
  EXPECT_EQ("x", FormatUtility::ReturnEmptyStringIfNull(std::optional<std::string>("x")));
}

TEST(ListExtensionsTest, PopShuffleAndHashData) {
  std::vector<int> empty;
  // Popping an empty list gives a default value and leaves the list alone, so a caller cannot tell
  // that 0 from a stored one without checking the size first.
  EXPECT_EQ(0, ListExtensions::Pop(empty));
  EXPECT_TRUE(empty.empty());
  std::vector<std::string> words{"a", "b", "c"};
  // Pop takes from the front, and the rest keep their order.
  EXPECT_EQ("a", ListExtensions::Pop(words));
  EXPECT_EQ((std::vector<std::string>{"b", "c"}), words);
  // The elements are joined without a separator, so {1, 2, 3} and {12, 3} would give the same
  // text.
  EXPECT_EQ("bc", ListExtensions::HashData(words));
  EXPECT_EQ("123", ListExtensions::HashData(std::vector<int>{1, 2, 3}));

  // The shuffle is the back-to-front Fisher-Yates on the shared draws: replay them.
  std::vector<int> list{0, 1, 2, 3, 4, 5, 6, 7};
  MathUtility::Seed(99);
  std::vector<int> expected = list;
  // Seven draws are made, for n from 8 down to 2, each picking an index below n to swap with
  // position n - 1. Shuffle must make the same draws in the same order for the lists to match.
  for (int n = 8; n > 1; --n)
    std::swap(expected[static_cast<std::size_t>(MathUtility::NextRandom(n))],
              expected[static_cast<std::size_t>(n - 1)]);
  // Seeding again rewinds the shared draws, which the replay above has used up.
  MathUtility::Seed(99);
  ListExtensions::Shuffle(list);
  EXPECT_EQ(expected, list);
}

TEST(LoggingTest, DebugWrapperOnlyInDevelopmentBuildsTVLoggerAlways) {
  for (bool development : {true, false}) {
    platform::log::SetDevelopmentBuild(development);
    int breaks = 0;
    // The handler refers to a local of this pass, so it is cleared at the end of the loop body
    // before that local disappears.
    DebugWrapper::SetBreakHandler([&] { ++breaks; });
    // A new capture for each pass keeps the entry counts of the two builds apart.
    platform::log::Capture capture;
    DebugWrapper::Log("d-info");
    DebugWrapper::LogWarning("d-warning");
    DebugWrapper::LogError("d-error");
    DebugWrapper::Assert(true, "holds");
    DebugWrapper::Assert(false, "broken");
    DebugWrapper::Break();
    TVLogger::Log("t-info");
    TVLogger::LogWarning("t-warning");
    TVLogger::LogError("t-error");
    using platform::log::Level;
    EXPECT_EQ(development, capture.Contains(Level::Info, "d-info"));
    EXPECT_EQ(development, capture.Contains(Level::Warning, "d-warning"));
    EXPECT_EQ(development, capture.Contains(Level::Error, "d-error"));
    // A failed assertion is logged as a warning and not as an error; one that holds logs nothing.
    EXPECT_EQ(development, capture.Contains(Level::Warning, "broken"));
    EXPECT_FALSE(capture.Contains(Level::Warning, "holds"));
    // The two breaks come from the failed Assert and from Break itself.
    EXPECT_EQ(development ? 2 : 0, breaks);
    EXPECT_TRUE(capture.Contains(Level::Info, "t-info"));
    EXPECT_TRUE(capture.Contains(Level::Warning, "t-warning"));
    EXPECT_TRUE(capture.Contains(Level::Error, "t-error"));
    // Seven entries are three DebugWrapper messages, the failed assertion and three from TVLogger.
    // Outside development builds only the last three remain.
    EXPECT_EQ(development ? 7u : 3u, capture.Entries().size());
    DebugWrapper::SetBreakHandler({});
  }
}

}  // namespace
}  // namespace tarvo::Commons::Utility
