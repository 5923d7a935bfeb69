/*
 * Builds a complete small game for player tests: an engine with the game's modules, a main and a
 * level scene, and a level system whose level hands out properties set by the test. The
 * constructor writes generated JSON templates to a temporary directory, loads the modules over
 * them, starts the systems and subscribes recorders to the player, gameplay and rocket events. A
 * test then makes a track and calls Prepare, which stores the level properties before the player
 * reads them, adds rockets, zones and obstacles, and runs frames. The destructor clears the static
 * state shared between worlds.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "commons/data/Persistence.h"
#include "commons/init/BaseGameSystems.h"
#include "commons/levels/ILevel.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelSystem.h"
#include "commons/levels/LevelSystemParameters.h"
#include "commons/player/PlayerEntity.h"
#include "commons/shop/CurrencySystem.h"
#include "game/gameplay/GameLayers.h"
#include "game/gameplay/GameplayEvents.h"
#include "game/gameplay/GameplayTypes.h"
#include "game/gameplay/IDamageable.h"
#include "game/init/GameInitializer.h"
#include "game/player/PhaseChanger.h"
#include "game/player/PlayerTypes.h"
#include "game/player/Rocket.h"
#include "game/player/RocketEvents.h"
#include "game/player/VantorPlayerEntity.h"
#include "game/spline/BezierSpline.h"
#include "platform/app/Application.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"

namespace tarvo::Vantor::Gameplay::testing {

using Json = nlohmann::json;

// A level whose properties a test sets; the player reads them through the level system.
class FakeLevel : public platform::content::Reflected, public Commons::Levels::ILevel {
 public:
  // Static because the level system builds the level from its registered type name, so tests set
  // properties without reaching the instance. The map is shared by all worlds, and the world's
  // destructor empties it.
  static inline Commons::Levels::LevelPropertyMap properties;

  void Create(int, float, float, bool, const platform::content::TypeInfo*,
              Commons::Levels::ILevelWorldParameters*) override {}
  void Clear(bool) override {}
  void Start() override {}

 protected:
  // Hands out the shared map itself, so properties set after the level was created are still
  // found.
  const Commons::Levels::LevelPropertyMap* FindLevelProperties() override { return &properties; }
};

// An obstacle that records what hits it, and fails the level when it touches the player's
// obstacle collider, as the real obstacles do.
class FakeObstacle : public platform::Component, public IDamageable {
 public:
  Gameplay::DamageableType DamageableType() const override { return type; }
  bool RocketHit(int damage, const glm::vec3& contactPoint) override {
    // Each hit is kept in order of arrival, even if the obstacle is switched off by it below.
    hits.push_back(damage);
    lastContact = contactPoint;
    if (vanishOnHit) gameObject().SetActive(false);
    return false;
  }
  void TNTExploded(int, const glm::vec3&, float, float) override {}

  void OnCollisionEnter(const platform::Collision& collision) override {
    // Contacts with the player's other colliders are ignored; only the obstacle collider may fail
    // the level.
    if (collision.collider->gameObject().layer() != GameLayers::PLAYER_OBSTACLE_COLLIDER) return;
    ++playerContacts;
    // Holds the physics step of the latest contact, so tests can tell in which step the player was
    // touched.
    contactStep = platform::PhysicsWorld::Get().stepCount();
    // The cast gives null both when there is no current player and when it is of another type, and
    // then the contact is only recorded.
    if (auto* player = dynamic_cast<VantorPlayerEntity*>(Commons::Player::PlayerEntity::Current()))
      player->CollidedWithObstacle();
  }

  Gameplay::DamageableType type = Gameplay::DamageableType::Stone;
  std::vector<int> hits;
  glm::vec3 lastContact{0.0f};
  int playerContacts = 0;
  // Stays -1 until the first contact.
  std::int64_t contactStep = -1;
  bool vanishOnHit = false;
};

// Values the generated player and rocket templates carry.
struct PlayerTemplateOptions {
  float movementSpeed = 5.0f;
  float movementSpeedAttackZone = 2.5f;
  float rocketHeight = 0.4f;
  float placeDuration = 0.1f;
  float launchSpeed = 10.0f;
  float rocketLaunchDelay = 0.3f;
  float endDampPosition = 0.5f;
  // One bit per layer number, so a layer 9 would be 1 << 9 = 512. Obstacles on layers outside the
  // mask are not in the detector's setting.
  std::uint32_t obstacleLayer = (1u << GameLayers::DESTROYABLE) | (1u << GameLayers::CONTAINER);
  // Pieces a template can be made to lack, to test the player's checks.
  bool withAnimator = true;
  // Slots get the ids from 100 upwards, so 15 slots use 100 to 114.
  int slotCount = 15;
  bool withVicinityTrigger = true;
};

// Fields refer to child objects by id: 10 is the model, 11 the rocket parent, 12 the detector
// origin, 13 the camera target, and 100 upwards the stack slots. An id changed on a child must be
// changed in the fields of the root as well.
inline Json PlayerTemplate(const PlayerTemplateOptions& o) {
  // An explicit array, because a default Json is null and would be written as null when slotCount
  // is 0.
  Json slots = Json::array();
  Json slotIds = Json::array();
  for (int i = 0; i < o.slotCount; ++i) {
    slots.push_back({{"name", "Slot " + std::to_string(i)},
                     {"id", 100 + i},
                     {"components", Json::array({{{"type", "platform.DampedTransform"}}})}});
    // The same list fills both resourceParents and dampedTransforms, so the two always have equal
    // length and order.
    slotIds.push_back(100 + i);
  }
  Json model = {{"name", "Model"}, {"id", 10}, {"transform", {{"position", {0, 0.5, 0}}}}};
  if (o.withAnimator) {
    Json states = Json::array();
    Json transitions = Json::array();
    // The same six names as in MovementRig; each is both a state and its trigger, so they must
    // match what the animation wrapper fires.
    for (const char* name : {"Idle", "Run", "Surf", "SurfUnbalanced", "Celebrate", "Death"}) {
      states.push_back({{"name", name}});
      transitions.push_back({{"from", ""}, {"to", name}, {"trigger", name}});
    }
    model["components"] = Json::array(
        {{{"type", "platform.Animator"},
          {"fields",
           {{"states", states}, {"transitions", transitions}, {"defaultState", "Idle"}}}}});
  }
  Json children =
      Json::array({model,
                   {{"name", "ObstacleCollider"},
                    {"layer", GameLayers::PLAYER_OBSTACLE_COLLIDER},
                    {"transform", {{"position", {0, 1.4, 0}}}},
                    {"components", Json::array({{{"type", "platform.BoxCollider"},
                                                 {"fields", {{"size", {0.8, 1.0, 0.8}}}}}})}},
                   {{"name", "Detector"}, {"id", 12}, {"transform", {{"position", {0, 0.5, 0.5}}}}},
                   {{"name", "Rockets"}, {"id", 11}},
                   {{"name", "CameraTarget"}, {"id", 13}},
                   {{"name", "Stack"}, {"children", slots}}});
  // Sits on its own layer and is a trigger, so it detects what comes near without stopping the
  // ride, unlike the solid obstacle collider.
  if (o.withVicinityTrigger)
    children.push_back(
        {{"name", "Vicinity"},
         {"layer", GameLayers::PLAYER_VICINITY_CHECKER},
         {"transform", {{"position", {0, 0.5, 0}}}},
         {"components", Json::array({{{"type", "platform.SphereCollider"},
                                      {"fields", {{"isTrigger", true}, {"radius", 0.6}}}}})}});
  // The nesting and key names have to match the reflected settings of the player; the options
  // replace just the values that tests vary.
  Json settings = {{"movementSettings",
                    {{"movementSpeed", o.movementSpeed},
                     {"movementSpeedAttackZone", o.movementSpeedAttackZone}}},
                   {"rocketSettings",
                    {{"placeDuration", o.placeDuration},
                     {"launchSpeed", o.launchSpeed},
                     {"rotationDirection", {0, 0, 1}},
                     {"rotationSpeed", 360},
                     {"height", o.rocketHeight}}},
                   {"rocketControllerSettings",
                    {{"rocketLaunchDelay", o.rocketLaunchDelay},
                     {"endDampPosition", o.endDampPosition},
                     {"obstacleDetectionSettings", {{"obstacleLayer", o.obstacleLayer}}}}}};
  // Without an animator the model object remains but the animator field is null. Both branches of
  // that choice are wrapped in Json because an int and nullptr have no common type.
  return {
      {"name", "Player"},
      {"tag", "Player"},
      {"components", Json::array({{{"type", "platform.Rigidbody"},
                                   {"fields", {{"useGravity", false}, {"freezeRotation", true}}}},
                                  {{"type", "tarvo.Vantor.Gameplay.VantorPlayerEntity"},
                                   {"fields",
                                    {{"settings", settings},
                                     {"rootModel", 10},
                                     {"rocketParent", 11},
                                     {"obstacleDetectorOrigin", 12},
                                     {"animator", o.withAnimator ? Json(10) : Json(nullptr)},
                                     {"cameraFollowTarget", 13},
                                     {"resourceParents", slotIds},
                                     {"dampedTransforms", slotIds}}}}})},
      {"children", children}};
}

// The rocket has two triggers: a wide one of radius 0.5 for being collected and a narrow one of
// radius 0.2 for hitting. Ids 2 to 6 tie the component's fields to the children, and both effect
// objects start inactive.
inline Json RocketTemplate() {
  auto sphere = [](double radius) {
    return Json::array({{{"type", "platform.SphereCollider"},
                         {"fields", {{"isTrigger", true}, {"radius", radius}}}}});
  };
  return {{"name", "Rocket"},
          {"components", Json::array({{{"type", "platform.Rigidbody"},
                                       {"fields", {{"isKinematic", true}, {"useGravity", false}}}},
                                      {{"type", "tarvo.Vantor.Gameplay.Rocket"},
                                       {"fields",
                                        {{"collectionCollider", 2},
                                         {"hitCollider", 3},
                                         {"rocketModel", 4},
                                         {"collectedParticle", 5},
                                         {"launchedParticle", 6}}}}})},
          {"children", Json::array({{{"name", "Collect"}, {"id", 2}, {"components", sphere(0.5)}},
                                    {{"name", "Hit"}, {"id", 3}, {"components", sphere(0.2)}},
                                    {{"name", "Model"}, {"id", 4}},
                                    {{"name", "CollectedFx"}, {"id", 5}, {"active", false}},
                                    {{"name", "LaunchedFx"}, {"id", 6}, {"active", false}}})}};
}

// The trigger field names the object itself, hence the id on the root. The box is 6 wide, more
// than the 1.9 to either side that the rider can shift, so steering does not lead past it.
inline Json PhaseChangerTemplate() {
  return {{"name", "PhaseChanger"},
          {"id", 1},
          {"components", Json::array({{{"type", "platform.BoxCollider"},
                                       {"fields", {{"isTrigger", true}, {"size", {6, 3, 0.5}}}}},
                                      {{"type", "tarvo.Vantor.Gameplay.PhaseChanger"},
                                       {"fields", {{"myTrigger", 1}}}}})}};
}

// An engine with the game's modules over generated templates, a main scene and a level scene,
// a level system whose level hands out the properties a test sets, and recorders of the player
// and gameplay events.
class PlayerTestWorld {
 public:
  // Prepare passes this name by default, so it has to be the name the level scene was created
  // with.
  static constexpr const char* kLevelScene = "Level_Test";

  explicit PlayerTestWorld(const PlayerTemplateOptions& options = {}) {
    // Types are registered before the modules and systems start, since templates and the level
    // parameters name them as strings.
    Init::RegisterAllTypes();
    RegisterGameplayTypes();
    RegisterPlayerTypes();
    platform::content::TypeRegistry::Global().Register<FakeLevel>("tarvo.Tests.FakeLevel");
    // The object's address in the name keeps worlds that live at the same time in separate
    // directories. The same address may come up again later, so leftovers are removed first.
    root = std::filesystem::temp_directory_path() /
           ("vantor-player-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(root);
    Write("templates/PlayerDefault.json", PlayerTemplate(options));
    Write("templates/Rocket.json", RocketTemplate());
    Write("templates/PhaseChanger.json", PhaseChangerTemplate());
    // Points saved data into the temporary directory, and the reset drops any instance that an
    // earlier test left behind.
    platform::Application::SetPersistentDataPath(root / "data");
    Commons::Data::Persistence::ResetInstance();
    // The template files have to be written by now, as the modules take this directory as their
    // content root.
    resources = &Init::AddGameModules(engine, root / "content");
    physics = platform::PhysicsWorld::TryGet();
    main = &engine.sceneManager().CreateScene("Main");
    level = &engine.sceneManager().CreateScene(kLevelScene);
    engine.sceneManager().SetActiveScene(*level);

    auto levelParams = std::make_shared<Commons::Levels::LevelSystemParameters>();
    // Must equal the name FakeLevel was registered under above.
    levelParams->levelTypeName = "tarvo.Tests.FakeLevel";
    Commons::Init::SystemParameterTable table{
        {Commons::Init::CommonSystemArgs::LevelSystemParameters, levelParams},
        {Commons::Init::CommonSystemArgs::CurrencySystemParameters,
         std::make_shared<Commons::Shop::CurrencySystemParameters>()}};
    systems.Initialize(table);
    // Needs the systems initialized first. The level exists from here on, while its properties
    // stay empty until Prepare sets them.
    Commons::Init::BaseGameSystems::LevelSystem()->SetupLevel(false);

    // Room reserved up front lets the recorders append without allocating, which the allocation
    // test counts on while the ride goes on.
    counts.reserve(1024);
    phases.reserve(64);
    events.reserve(8);
    using Commons::Player::PlayerEntity;
    // The callbacks capture this, so the world has to stay at one address until its destructor
    // clears the hubs.
    PlayerEntity::OnPlayerCompletedLevel.Subscribe(this, [this] { events.push_back("completed"); });
    PlayerEntity::OnPlayerFailedLevel.Subscribe(this, [this] { events.push_back("failed"); });
    GameplayEvents::OnStackedRocketCountUpdated.Subscribe(this,
                                                          [this](int n) { counts.push_back(n); });
    GameplayEvents::OnRocketCollected.Subscribe(this, [this] { ++collected; });
    GameplayEvents::OnAttackPhaseUpdated.Subscribe(this, [this](bool in) { phases.push_back(in); });
    launchedAt.reserve(64);
    hitTypes.reserve(64);
    RocketEvents::OnRocketLaunched.Subscribe(this,
                                             [this](std::int32_t id) { launchedAt.push_back(id); });
    RocketEvents::OnRocketHit.Subscribe(this, [this](DamageableType t) { hitTypes.push_back(t); });
  }

  ~PlayerTestWorld() {
    // The systems go first, while the engine, a member, is still alive.
    Commons::Init::BaseGameSystems::ResetAll();
    // These hubs are static. A subscription left in them would write into this destroyed world
    // when a later test raises the event.
    GameplayEvents::ClearAll();
    RocketEvents::ClearAll();
    Commons::Levels::LevelEvents::ClearAll();
    Commons::Player::PlayerEntity::OnPlayerCompletedLevel.Clear();
    Commons::Player::PlayerEntity::OnPlayerFailedLevel.Clear();
    // The map holds a reference to a spline of this engine, which must not carry over into the
    // next test.
    FakeLevel::properties.clear();
    std::filesystem::remove_all(root);
  }

  // A track in the level scene through `points` (3 per curve plus one), rendered.
  BezierSpline& MakeTrack(std::vector<glm::vec3> points) {
    platform::GameObject& go = engine.CreateGameObject("Track", level);
    auto& spline = go.AddComponent<BezierSpline>();
    // One mode per curve end, so 4 points give 2 and 10 points give 4. The size has to be read
    // before the points are moved away.
    const std::size_t modes = (points.size() - 1) / 3 + 1;
    spline.Load(std::move(points), std::vector<BezierControlPointMode>(modes), false);
    spline.UpdateSpline();
    return spline;
  }
  // A straight track along +z from the origin.
  BezierSpline& MakeStraightTrack(float length) {
    // Control points at thirds keep the track evenly paced: a length of 90 puts them at 0, 30, 60
    // and 90.
    return MakeTrack({{0, 0, 0}, {0, 0, length / 3}, {0, 0, 2 * length / 3}, {0, 0, length}});
  }

  VantorPlayerEntity& Player() {
    // A current player has to exist, because the pointer is dereferenced unchecked. The reference
    // cast throws if it is of another type.
    return dynamic_cast<VantorPlayerEntity&>(*Commons::Player::PlayerEntity::Current());
  }

  // Sets the level properties and prepares the player for the level scene.
  VantorPlayerEntity& Prepare(BezierSpline* spline, float startingDistance, float distanceToEnd,
                              const std::string& sceneName = kLevelScene) {
    // The properties are set first because the player reads them while preparing. On a track of 90
    // a distanceToEnd of 2 ends the ride at 88. The rider still waits for the first touch after
    // this returns.
    FakeLevel::properties["spline"] = platform::Ref<BezierSpline>(spline);
    FakeLevel::properties["startingDistance"] = startingDistance;
    FakeLevel::properties["distanceToEnd"] = distanceToEnd;
    VantorPlayerEntity& player = Player();
    player.PrepareForLevel(glm::vec3(0.0f), glm::quat(1, 0, 0, 0), sceneName);
    player.StartLevel();
    return player;
  }

  Rocket& MakeRocket(const glm::vec3& position) {
    // Comes from the generated Rocket template, so the component fetched below is present.
    platform::GameObject& go = resources->Instantiate("Rocket");
    go.transform().SetPosition(position);
    return *go.GetComponent<Rocket>();
  }
  PhaseChanger& MakePhaseChanger(const glm::vec3& position) {
    platform::GameObject& go = resources->Instantiate("PhaseChanger");
    go.transform().SetPosition(position);
    return *go.GetComponent<PhaseChanger>();
  }
  // A static box obstacle on `layer` (9 or 17) in the level scene.
  FakeObstacle& MakeObstacle(const std::string& name, const glm::vec3& position, int layer,
                             const glm::vec3& size = {2.0f, 2.0f, 0.2f}) {
    platform::GameObject& go = engine.CreateGameObject(name, level);
    go.SetLayer(layer);
    go.transform().SetPosition(position);
    // There is no rigid body, so the obstacle itself does not move.
    go.AddComponent<platform::BoxCollider>().SetSize(size);
    auto& obstacle = go.AddComponent<FakeObstacle>();
    // Recording up to 256 hits then needs no further allocation.
    obstacle.hits.reserve(256);
    // On other layers the obstacle keeps its default type, Stone.
    if (layer == GameLayers::CONTAINER) obstacle.type = Gameplay::DamageableType::Container;
    return obstacle;
  }

  // Frames until exactly one more physics step has happened.
  void Step() {
    // A frame need not contain a physics step, so the counter is watched instead of counting
    // frames.
    const auto before = physics->stepCount();
    while (physics->stepCount() == before)
      engine.RunFrame();
  }
  void RunSeconds(double seconds) {
    const double end = engine.time().time + seconds;
    // The small slack absorbs rounding in the summed frame times, which could otherwise leave the
    // clock a hair short of the end and cost an extra frame.
    while (engine.time().time < end - 1e-9)
      engine.RunFrame();
  }
  // The cast is needed because time() is reached through a non-const engine; the value is only
  // read.
  double Now() const { return const_cast<platform::Engine&>(engine).time().time; }

  // Declared before the systems and therefore destroyed after them. The pointers below refer to
  // objects inside it and are not deleted here.
  platform::Engine engine;
  platform::content::Resources* resources = nullptr;
  platform::PhysicsWorld* physics = nullptr;
  platform::Scene* main = nullptr;
  platform::Scene* level = nullptr;
  Commons::Init::BaseGameSystems systems;
  std::filesystem::path root;
  // Holds "completed" or "failed" in the order raised; while it is empty, the ride has not ended.
  std::vector<std::string> events;
  std::vector<int> counts;
  std::vector<bool> phases;
  std::vector<std::int32_t> launchedAt;  // target ids of the launches
  std::vector<DamageableType> hitTypes;
  int collected = 0;

 private:
  void Write(const std::string& path, const Json& json) {
    const auto file = root / "content" / path;
    // The stream does not create directories, so they are made first. It is a temporary and closes
    // at the end of the statement below, which leaves the file complete on disk before the modules
    // start.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << json.dump(2);
  }
};

}  // namespace tarvo::Vantor::Gameplay::testing
