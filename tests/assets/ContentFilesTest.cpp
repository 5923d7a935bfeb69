/*
 * Reads the real files under assets/ through the game's own modules and tests that they load and
 * have the structure the game relies on. A fixture builds an engine with an empty scene and a
 * temporary save directory; its tests instantiate templates or load scenes additively, run frames
 * so queued work takes effect, and then search the engine for components. The list of content
 * files comes from the directory tree, so a new JSON file gets a test case without an edit here.
 * Persistence and the game systems are shared by the whole process, so the fixture resets them
 * around each test. The mesh test needs no engine and reads the binary files directly.
 */
#include <algorithm>
#include <any>
#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "commons/data/Persistence.h"
#include "commons/levels/PerSceneLevelWorld.h"
#include "commons/player/PlayerEntity.h"
#include "game/cameras/CameraTrackingSystem.h"
#include "game/damageables/BarrelTNT.h"
#include "game/damageables/Container.h"
#include "game/damageables/PhaseGate.h"
#include "game/damageables/Stone.h"
#include "game/damageables/Tank.h"
#include "game/gameplay/GameLayers.h"
#include "game/init/GameInitializer.h"
#include "game/init/GameSystems.h"
#include "game/player/PhaseChanger.h"
#include "game/player/Rocket.h"
#include "game/player/SwipeInput.h"
#include "game/player/VantorPlayerEntity.h"
#include "game/spline/BezierSpline.h"
#include "game/spline/VantorLevelProperties.h"
#include "platform/animation/Animator.h"
#include "platform/animation/DampedTransform.h"
#include "platform/app/Application.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Glb.h"
#include "tests/assets/GameRun.h"

namespace tarvo::Vantor::testing {
namespace {

using Gameplay::BezierSpline;
using Gameplay::GameLayers;

// Resource paths (relative, no extension) of every JSON file under assets/<folder>/.
std::vector<std::string> ResourcePaths(const std::string& folder) {
  std::vector<std::string> paths;
  const fs::path root = ContentRoot() / folder;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    // assets/templates/Obstacles/Stone.json becomes "Obstacles/Stone". The generic form keeps
    // forward slashes, which the tests' prefix checks such as "Obstacles/" depend on.
    std::string path = fs::relative(entry.path(), root).replace_extension().generic_string();
    paths.push_back(path);
  }
  // Directory iteration has no specified order; sorting keeps the order of the test cases the same
  // from run to run.
  std::sort(paths.begin(), paths.end());
  return paths;
}

struct ContentFile {
  // Also the folder under assets/, and what ContentFileTest uses to choose the loader.
  std::string kind;  // "templates", "scenes" or "settings"
  std::string path;
  friend void PrintTo(const ContentFile& f, std::ostream* os) { *os << f.kind << "/" << f.path; }
};

// GoogleTest evaluates this while it registers the parameterised tests, before a fixture exists,
// so it may use only the file system and no engine or resources.
std::vector<ContentFile> AllContentFiles() {
  std::vector<ContentFile> files;
  for (const char* kind : {"templates", "scenes", "settings"})
    for (const std::string& path : ResourcePaths(kind))
      files.push_back({kind, path});
  return files;
}

// The game's modules over the real content, a save directory of the test's own and an empty
// scene to instantiate into.
class ContentWorld : public ::testing::Test {
 protected:
  ContentWorld() {
    // Runs again for each test in the process, so registration has to tolerate repeats.
    Init::RegisterAllTypes();
    // The process id keeps test processes that run side by side apart. Tests within one process
    // share the path, so leftovers are removed first.
    dataDir = fs::temp_directory_path() / ("vantor-content-" + std::to_string(::getpid()));
    fs::remove_all(dataDir);
    platform::Application::SetPersistentDataPath(dataDir);
    // The path is set and the old instance dropped before the modules are added, so that nothing
    // they read comes from an earlier test's save.
    Commons::Data::Persistence::ResetInstance();
    resources = &Init::AddGameModules(engine, ContentRoot());
    engine.sceneManager().SetActiveScene(engine.sceneManager().CreateScene("Content Test"));
  }
  ~ContentWorld() override {
    // The destructor's body runs before the members are destroyed, so the engine still exists
    // while the game systems let go of their state.
    Init::GameSystems::ResetAll();
    Commons::Data::Persistence::ResetInstance();
    fs::remove_all(dataDir);
  }

  // Loads a scene of the content root additively and runs frames until it has arrived.
  platform::Scene& LoadScene(const std::string& name) {
    std::string failure;
    // The handler writes to a local variable, so it has to be unsubscribed before this method
    // returns.
    engine.sceneManager().sceneLoadFailed.Subscribe(
        this, [&](const std::string&, const std::string& why) { failure = why; });
    engine.sceneManager().LoadSceneAsync(name);
    // Stops at the first of three events: nothing is pending, a failure was reported, or 100
    // frames have run. The limit keeps a load that never finishes from hanging the test.
    for (int i = 0; i < 100 && engine.sceneManager().HasPendingOperations() && failure.empty(); ++i)
      engine.RunFrame();
    engine.sceneManager().sceneLoadFailed.UnsubscribeAll(this);
    if (!failure.empty()) throw std::runtime_error(failure);
    platform::Scene* scene = engine.sceneManager().GetSceneByName(name);
    // Also catches a load that ran out of frames without reporting a failure.
    if (scene == nullptr) throw std::runtime_error("scene '" + name + "' did not arrive");
    return *scene;
  }

  // Uses an engine of its own because a static method has no fixture to draw on. The names are
  // returned by value and so outlive that engine.
  static std::vector<std::string> LevelSceneNames() {
    platform::Engine engine;
    Init::RegisterAllTypes();
    auto& resources = engine.AddModule<platform::content::Resources>(engine, ContentRoot());
    return resources.LoadSettings<Commons::Levels::LevelScenes>("LevelScenes")->names;
  }

  platform::Engine engine;
  // Not owned; refers to the object AddGameModules returned for this engine.
  platform::content::Resources* resources = nullptr;
  fs::path dataDir;
};

class ContentFileTest : public ContentWorld, public ::testing::WithParamInterface<ContentFile> {};

// A content error names the file, the object, the component and the field; the test shows it.
TEST_P(ContentFileTest, ReadsWithoutAContentError) {
  const ContentFile& file = GetParam();
  try {
    if (file.kind == "templates") {
      ASSERT_NE(resources->LoadTemplate(file.path), nullptr);
      // Pooled effects are made by their pool, which the level runs exercise.
      if (file.path.rfind("Particles/", 0) == 0) return;
      // Loading alone does not put an object into the scene; a copy that lives through one frame
      // also exercises its components.
      platform::GameObject& copy = resources->Instantiate(file.path);
      engine.RunFrame();
      EXPECT_FALSE(copy.name().empty());
    } else if (file.kind == "scenes") {
      // Scenes are only prepared here. Main and the first four levels are loaded in full by the
      // tests further down.
      EXPECT_NE(resources->Prepare(file.path), nullptr);
    } else {
      EXPECT_NE(resources->LoadSettings(file.path), nullptr);
    }
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Assets, ContentFileTest, ::testing::ValuesIn(AllContentFiles()),
                         [](const ::testing::TestParamInfo<ContentFile>& info) {
                           std::string name = info.param.kind + "_" + info.param.path;
                           // GoogleTest accepts only letters, digits and underscores in a case
                           // name, so "templates_Obstacles/Stone" becomes
                           // "templates_Obstacles_Stone". Names must also be unique: two paths
                           // that differ only in punctuation would collide.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// glTF's rule for normals (the Khronos validator's ACCESSOR_VECTOR3_NON_UNIT): unit length within
// about 0.005.
TEST(ShippedMeshes, HoldUnitNormals) {
  // Counted so that an empty or half-filled mesh folder cannot pass for lack of anything to check.
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(ContentRoot() / "meshes")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".glb") continue;
    ++files;
    const platform::Mesh mesh = platform::ReadGlb(entry.path());
    int off = 0;
    float worst = 1.0f;
    for (const glm::vec3& n : mesh.normals()) {
      const float length = glm::length(n);
      if (std::abs(length - 1.0f) > 0.005f) ++off;
      // Keeps the length farthest from 1 on either side: of 0.98 and 1.01 it keeps 0.98.
      if (std::abs(length - 1.0f) > std::abs(worst - 1.0f)) worst = length;
    }
    // One expectation per file, so a bad mesh gives a single message with its count instead of one
    // per normal.
    EXPECT_EQ(0, off) << fs::relative(entry.path(), ContentRoot()).generic_string() << ": " << off
                      << " of " << mesh.normals().size() << " normals, one of length " << worst;
  }
  EXPECT_GE(files, 40) << "a road and its collider for each of the twenty levels";
}

// Whether the object or one below it carries a collider on `layer` with the trigger flag.
bool HasCollider(const platform::Transform& t, int layer, bool trigger) {
  // Layer and collider must be on the same object, and the trigger flag must match exactly: a
  // solid collider does not satisfy a search for a trigger.
  if (t.gameObject().layer() == layer)
    for (const auto& c : t.gameObject().components())
      if (auto* collider = dynamic_cast<const platform::Collider*>(c.get());
          collider != nullptr && collider->isTrigger() == trigger)
        return true;
  for (const platform::Transform* child : t.children())
    if (HasCollider(*child, layer, trigger)) return true;
  return false;
}

TEST_F(ContentWorld, ThePlayerTemplateHasEveryPieceTheRiderNeeds) {
  // Creating the player runs its checks of the template, which name a missing piece.
  auto* player =
      dynamic_cast<Gameplay::VantorPlayerEntity*>(Commons::Player::PlayerEntity::Current());
  // The cast gives null both when there is no player and when it is of another type.
  ASSERT_NE(player, nullptr);
  platform::GameObject& root = player->gameObject();
  EXPECT_EQ(root.tag(), "Player");
  EXPECT_NE(root.GetComponent<platform::Rigidbody>(), nullptr);
  EXPECT_TRUE(HasCollider(root.transform(), GameLayers::PLAYER_OBSTACLE_COLLIDER, false));
  EXPECT_TRUE(HasCollider(root.transform(), GameLayers::PLAYER_VICINITY_CHECKER, true));

  platform::Transform* stack = root.transform().Find("Rocket Stack");
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->children().size(), 15u);
  for (const platform::Transform* slot : stack->children())
    EXPECT_NE(slot->gameObject().GetComponent<platform::DampedTransform>(), nullptr)
        << slot->gameObject().name();

  auto* animator = root.GetComponentInChildren<platform::Animator>();
  ASSERT_NE(animator, nullptr);
  std::set<std::string> triggers;
  std::set<std::string> states;
  for (const auto& s : animator->states())
    states.insert(s.name);
  // The state names are collected in full first, since a transition may lead to any state. An
  // empty target is accepted; any other must name an existing state.
  for (const auto& t : animator->transitions()) {
    triggers.insert(t.trigger);
    EXPECT_TRUE(t.to.empty() || states.count(t.to)) << t.to;
  }
  for (const char* trigger : {"Idle", "Run", "Surf", "Celebrate", "Death", "SurfUnbalanced"})
    EXPECT_TRUE(triggers.count(trigger)) << trigger;

  const auto& settings = player->GetSettings();
  EXPECT_GT(settings.MovementSettings().MovementSpeed(), 0.0f);
  EXPECT_GT(settings.MovementSettings().MovementSpeedAttackZone(), 0.0f);
  EXPECT_LT(settings.MovementSettings().MovementSpeedAttackZone(),
            settings.MovementSettings().MovementSpeed())
      << "the ride slows down in an attack zone so the stack has time to fire";
  EXPECT_GT(settings.RocketSettings().Height(), 0.0f);
  EXPECT_GT(settings.RocketSettings().PlaceDuration(), 0.0f);
  EXPECT_GT(settings.RocketSettings().LaunchSpeed(), 0.0f);
  const auto& detector = settings.RocketControllerSettings().ObstacleDetectionSettings();
  // An exact comparison of the mask: a missing layer fails, and so does an extra one.
  EXPECT_EQ(detector.ObstacleLayer(), platform::LayerBit(GameLayers::DESTROYABLE) |
                                          platform::LayerBit(GameLayers::CONTAINER));
  EXPECT_GT(detector.Range(), 0.0f);
}

TEST_F(ContentWorld, TheMainSceneHasTheCameraRigAndTheSwipeInput) {
  LoadScene("Main");
  auto* camera = engine.FindObjectOfType<Gameplay::CameraTrackingSystem>();
  ASSERT_NE(camera, nullptr);
  EXPECT_NE(camera->transform().Find("Camera Rotation Base/Main Camera"), nullptr);
  EXPECT_NE(engine.FindObjectOfType<Gameplay::SwipeInput>(), nullptr);
}

// Obstacle colliders that rockets hit answer to an obstacle; debris never does.
TEST_F(ContentWorld, EveryObstacleColliderOnARocketLayerBelongsToAnObstacle) {
  for (const std::string& path : ResourcePaths("templates")) {
    if (path.rfind("Obstacles/", 0) != 0) continue;
    platform::GameObject& copy = resources->Instantiate(path);
    std::vector<platform::Collider*> colliders;
    engine.FindObjectsOfType(colliders, true);
    for (platform::Collider* c : colliders) {
      const int layer = c->gameObject().layer();
      // Colliders on other layers, such as debris, need no damageable. On these two layers it may
      // sit on a parent of the collider's object.
      if (layer != GameLayers::DESTROYABLE && layer != GameLayers::CONTAINER) continue;
      EXPECT_NE(c->gameObject().GetComponentInParent<Gameplay::IDamageable>(), nullptr)
          << path << ": " << c->gameObject().name();
    }
    // The search above covers the whole engine, so this copy has to be gone before the next
    // template is made, or its colliders would be reported under the wrong path.
    engine.Destroy(copy);
    engine.RunFrame();
  }
}

struct LevelShape {
  float length = 0.0f;
  float climb = 0.0f;            // highest minus lowest point of the track, metres
  float turn = 0.0f;             // sum of heading changes, degrees
  float diagonalStretch = 0.0f;  // longest run heading between the world axes, metres
};

// Walks the track in steps of one metre, so a count of consecutive samples is also a length in
// metres.
LevelShape ShapeOf(BezierSpline& spline) {
  LevelShape shape;
  spline.UpdateSpline();
  shape.length = spline.Length();
  float low = 1e9f, high = -1e9f, run = 0.0f;
  float previousHeading = 0.0f;
  for (float d = 0.0f; d <= shape.length; d += 1.0f) {
    const glm::vec3 p = spline.GetPointAtDistance(d);
    const glm::vec3 t = spline.GetTangentsAtDistance(d);
    low = std::min(low, p.y);
    high = std::max(high, p.y);
    // Zero degrees points along +z and 90 along +x; the result lies between -180 and 180.
    const float heading = std::atan2(t.x, t.z) * 180.0f / 3.14159265f;
    if (d > 0.0f) {
      float change = std::abs(heading - previousHeading);
      // Takes the short way round: from 170 to -170 degrees the raw difference is 340, the real
      // turn 20.
      if (change > 180.0f) change = 360.0f - change;
      // Changes add up without their sign, so 45 degrees left and then 45 right count as 90.
      shape.turn += change;
    }
    previousHeading = heading;
    const float ax = std::abs(t.x), az = std::abs(t.z);
    // On level ground a unit tangent passes when it heads between 30 and 60 degrees off an axis:
    // at 45 degrees both parts are 0.71, at 20 the smaller is 0.34. One sample outside that range
    // restarts the run.
    run = (ax > 0.5f && az > 0.5f) ? run + 1.0f : 0.0f;
    shape.diagonalStretch = std::max(shape.diagonalStretch, run);
  }
  shape.climb = high - low;
  return shape;
}

TEST_F(ContentWorld, TheLevelScenesCoverEveryObstacleKindTrackShapeAndTwoAttackZones) {
  const std::vector<std::string> scenes = LevelSceneNames();
  ASSERT_GE(scenes.size(), 4u);
  std::map<std::string, int> kinds;
  // Holds the largest value of each measure, which may come from different levels: one of the four
  // has to bend, and one has to climb.
  LevelShape all;
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(scenes[i]);
    platform::Scene& scene = LoadScene(scenes[i]);
    std::vector<Gameplay::VantorLevelProperties*> properties;
    engine.FindObjectsOfType(properties);
    ASSERT_EQ(properties.size(), 1u);
    std::map<std::string, std::any> values;
    for (auto& [name, value] :
         platform::content::TypeRegistry::Global().NonPublicFieldValues(*properties[0]))
      values[name] = value;
    // The three fields are the spline and the two distances read below. A field added to the level
    // properties changes this count, and a changed type makes the any_cast throw.
    ASSERT_EQ(values.size(), 3u);
    auto spline = std::any_cast<platform::Ref<BezierSpline>>(values.at("spline"));
    ASSERT_TRUE(spline.IsSet());
    const float start = std::any_cast<float>(values.at("startingDistance"));
    const float toEnd = std::any_cast<float>(values.at("distanceToEnd"));
    const LevelShape shape = ShapeOf(*spline);
    // The rideable part: a 200 m track with 15 m before the start and 30 m after the end leaves
    // 155 m.
    EXPECT_GT(shape.length - toEnd - start, 100.0f) << "a ride of a few seconds at least";
    all.climb = std::max(all.climb, shape.climb);
    all.turn = std::max(all.turn, shape.turn);
    all.diagonalStretch = std::max(all.diagonalStretch, shape.diagonalStretch);

    // The type cannot be deduced from the arguments, hence the explicit operator() calls below.
    // Counts add up over the four levels.
    auto count = [&]<class T>(const char* kind) {
      std::vector<T*> found;
      engine.FindObjectsOfType(found);
      kinds[kind] += static_cast<int>(found.size());
    };
    count.operator()<Gameplay::Stone>("stone");
    count.operator()<Gameplay::BarrelTNT>("barrel");
    count.operator()<Gameplay::Container>("container");
    count.operator()<Gameplay::PhaseGate>("gate");
    count.operator()<Gameplay::Tank>("tank");
    count.operator()<Gameplay::Rocket>("rocket");
    std::vector<Gameplay::PhaseChanger*> changers;
    engine.FindObjectsOfType(changers);
    // One changer opens a zone and another closes it, so four changers make two zones and an odd
    // number leaves one unpaired.
    EXPECT_EQ(changers.size() % 2, 0u) << "attack zones open and close";
    kinds["attack zone"] += static_cast<int>(changers.size() / 2);
    std::vector<platform::MeshCollider*> road;
    engine.FindObjectsOfType(road);
    ASSERT_EQ(road.size(), 1u);
    EXPECT_NE(road[0]->mesh(), nullptr);
    // The level must be gone before the next one loads: the searches span all loaded scenes, and a
    // leftover would give two level properties and two roads.
    engine.sceneManager().UnloadSceneAsync(scene.name());
    for (int f = 0; f < 10 && engine.sceneManager().HasPendingOperations(); ++f)
      engine.RunFrame();
  }
  for (const char* kind : {"stone", "barrel", "container", "gate", "tank", "rocket"})
    EXPECT_GE(kinds[kind], 1) << kind;
  EXPECT_GE(kinds["attack zone"], 2);
  EXPECT_GT(all.turn, 90.0f) << "a track that bends";
  EXPECT_GT(all.climb, 3.0f) << "a track that climbs";
  EXPECT_GT(all.diagonalStretch, 20.0f) << "a track that runs diagonally";
}

}  // namespace
}  // namespace tarvo::Vantor::testing
