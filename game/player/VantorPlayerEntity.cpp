/*
 * Ties the player's movement, rocket stack and animation together and decides how a level ends.
 * Initialize checks the template and then creates the three controllers; PrepareForLevel checks
 * the level's track and hands it to them, so it needs Initialize to have finished. After that,
 * frame updates, input, pickups and collisions are mostly passed straight on to the controller
 * concerned. Reaching the end and hitting an obstacle share the levelEnded flag, so whichever
 * comes first settles the level until the next PrepareForLevel clears the flag.
 */
#include "game/player/VantorPlayerEntity.h"

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

#include "commons/init/BaseGameSystems.h"
#include "commons/init/Errors.h"
#include "commons/levels/LevelSystem.h"
#include "game/gameplay/GameLayers.h"
#include "game/spline/BezierSpline.h"
#include "platform/content/TypeBuilder.h"
#include "platform/physics/Collider.h"
#include "platform/time/Time.h"

namespace tarvo::Vantor::Gameplay {

namespace {

// Whether the object or one of its descendants has a collider on `layer` with the given trigger
// flag.
bool HasCollider(const platform::Transform& t, int layer, bool trigger) {
  // The layer belongs to the object and the trigger flag to the collider, so both have to match on
  // one and the same object. A child on the right layer does not count through a collider on its
  // parent.
  for (const auto& c : t.gameObject().components())
    if (auto* collider = dynamic_cast<const platform::Collider*>(c.get()))
      if (t.gameObject().layer() == layer && collider->isTrigger() == trigger) return true;
  for (const platform::Transform* child : t.children())
    if (HasCollider(*child, layer, trigger)) return true;
  return false;
}

// A number as a designer wrote it: 75 or 1e+30, not 75.000000.
std::string Shown(float x) {
  // Default stream formatting keeps six significant digits, so 1234567 shows as 1.23457e+06, and
  // two values that differ only beyond that print alike in an error.
  std::ostringstream out;
  out << x;
  return out.str();
}

// The first object at or below `t`, other than `self` and what lies below it, that a player
// lookup would take: tagged "Player", or carrying a player entity.
const platform::GameObject* OtherPlayer(const platform::Transform& t,
                                        const platform::GameObject& self) {
  const platform::GameObject& go = t.gameObject();
  // Has to come before the tag test: the level's own player is tagged "Player" as well, and
  // returning here also skips everything below it.
  if (&go == &self) return nullptr;
  if (go.CompareTag("Player")) return &go;
  for (const auto& c : go.components())
    if (dynamic_cast<const Commons::Player::IPlayerEntity*>(c.get()) != nullptr) return &go;
  for (const platform::Transform* child : t.children())
    if (const platform::GameObject* other = OtherPlayer(*child, self)) return other;
  return nullptr;
}

// The path of an object in its scene, as content errors name it.
std::string PathOf(const platform::GameObject& go) {
  std::string path = go.name();
  // Walks up to the root and puts each parent in front, so an object c under b under a gives
  // "a/b/c".
  for (const platform::Transform* t = go.transform().parent(); t != nullptr; t = t->parent())
    path = t->gameObject().name() + "/" + path;
  return path;
}

// What a level scene must give the ride, checked before it starts: a sampled track with room
// between the start and the end, and no player of its own. `file` is the scene's file.
void CheckLevel(const std::string& file, const platform::GameObject& player, BezierSpline& spline,
                float startingDistance, float distanceToEnd) {
  if (const platform::Scene* scene = &player.scene())
    for (const platform::GameObject* root : scene->GetRootGameObjects())
      if (const platform::GameObject* other = OtherPlayer(root->transform(), player))
        throw std::runtime_error(file + ": object '" + PathOf(*other) +
                                 "' is a second player (tagged \"Player\" or a player entity); "
                                 "the level's player is made from its template, not placed");
  const std::string track = file + ": object '" + PathOf(spline.gameObject()) +
                            "': component tarvo.Vantor.Gameplay.BezierSpline: field 'points': ";
  const int points = spline.ControlPointCount();
  // Neighbouring curves share an end point, so one curve takes 4 points and two take 7; 8 points
  // would leave a curve incomplete and are refused.
  if (points < 4 || (points - 1) % 3 != 0)
    throw std::runtime_error(track + std::to_string(points) +
                             " control points; a track has 3 per curve plus 1, at least 4");
  try {
    // Samples the track only if that has not happened yet. A failure is thrown again with the
    // file, object and field in front, so the message leads to the content at fault.
    if (spline.RenderedPoints().empty() || spline.Length() == 0.0f) spline.UpdateSpline();
  } catch (const std::exception& e) {
    throw std::runtime_error(track + "the track cannot be sampled: " + e.what());
  }
  const float length = spline.Length();
  // Written as a negated comparison so that NaN is refused too; the distance checks below use the
  // same form and rely on a finite, positive length.
  if (!(length > 0.0f) || !std::isfinite(length))
    throw std::runtime_error(track + "the track has no length to ride");
  if (!(distanceToEnd >= 0.0f && distanceToEnd < length))
    throw std::runtime_error(file + ": level property 'distanceToEnd' is " + Shown(distanceToEnd) +
                             ": it must be at least 0 and less than " + "the track's length, " +
                             Shown(length));
  // With a length of 100 and a distanceToEnd of 10 the start may lie from 0 up to, but not
  // including, 90. The check above keeps that upper bound positive, so a start of 0 passes on
  // every accepted track.
  if (!(startingDistance >= 0.0f && startingDistance < length - distanceToEnd))
    throw std::runtime_error(file + ": level property 'startingDistance' is " +
                             Shown(startingDistance) + ": it must be at least 0 and less than " +
                             Shown(length - distanceToEnd) + ", where the ride ends");
}

}  // namespace

void VantorPlayerEntity::Settings::Reflect(platform::content::TypeBuilder<Settings>& b) {
  b.Field("movementSettings", &Settings::movementSettings);
  b.Field("rocketSettings", &Settings::rocketSettings);
  b.Field("rocketControllerSettings", &Settings::rocketControllerSettings);
}

// The Rigidbody is not among the content fields, because Initialize looks it up on the player
// object itself.
void VantorPlayerEntity::Reflect(platform::content::TypeBuilder<VantorPlayerEntity>& b) {
  b.Base<Commons::Player::PlayerEntity>();
  b.Field("settings", &VantorPlayerEntity::settings);
  b.Field("rootModel", &VantorPlayerEntity::rootModel);
  b.Field("rocketParent", &VantorPlayerEntity::rocketParent);
  b.Field("obstacleDetectorOrigin", &VantorPlayerEntity::obstacleDetectorOrigin);
  b.Field("animator", &VantorPlayerEntity::animator);
  b.Field("cameraFollowTarget", &VantorPlayerEntity::cameraFollowTarget);
  b.Field("resourceParents", &VantorPlayerEntity::resourceParents);
  b.Field("dampedTransforms", &VantorPlayerEntity::dampedTransforms);
}

VantorPlayerEntity::VantorPlayerEntity() = default;
VantorPlayerEntity::~VantorPlayerEntity() = default;

// All checks come before any controller is created. If one throws on the first call,
// movementHandler stays null, and Update and FixedUpdate go on doing nothing.
void VantorPlayerEntity::Initialize() {
  PlayerEntity::Initialize();
  const std::string where = "VantorPlayerEntity on '" + gameObject().name() + "': ";
  // A template missing a piece would otherwise fail later, far from the cause.
  auto require = [&](bool present, const std::string& field, const std::string& message) {
    if (!present) throw Commons::ArgumentNullError(field, where + message);
  };
  constexpr std::size_t slots = PlayerRocketStackController::SLOT_COUNT;
  rb = platform::Ref<platform::Rigidbody>(GetComponent<platform::Rigidbody>());
  require(rb.IsSet(), "rb", "the root has no Rigidbody");
  require(gameObject().CompareTag("Player"), "tag", "the root is not tagged \"Player\"");
  require(rootModel.IsSet(), "rootModel", "rootModel is not set");
  require(rocketParent.IsSet(), "rocketParent", "rocketParent is not set");
  require(obstacleDetectorOrigin.IsSet(), "obstacleDetectorOrigin",
          "obstacleDetectorOrigin is not set");
  require(animator.IsSet(), "animator", "animator is not set");
  require(resourceParents.size() >= slots, "resourceParents",
          "resourceParents needs " + std::to_string(slots) + " slot transforms, has " +
              std::to_string(resourceParents.size()));
  // Lists longer than the 15 slots are accepted, but the extra entries must be set as well.
  for (std::size_t i = 0; i < resourceParents.size(); ++i)
    require(resourceParents[i].IsSet(), "resourceParents",
            "resourceParents[" + std::to_string(i) + "] is not set");
  // The stack controller throws on a short list too; checking here first names the field and the
  // object.
  require(dampedTransforms.size() >= slots, "dampedTransforms",
          "dampedTransforms needs " + std::to_string(slots) + " constraints, has " +
              std::to_string(dampedTransforms.size()));
  for (std::size_t i = 0; i < dampedTransforms.size(); ++i)
    require(dampedTransforms[i].IsSet(), "dampedTransforms",
            "dampedTransforms[" + std::to_string(i) + "] is not set");
  // Two separate colliders are needed, a solid one for obstacles and a trigger for the vicinity
  // layer, since one collider cannot be both.
  require(HasCollider(transform(), GameLayers::PLAYER_OBSTACLE_COLLIDER, false), "layer",
          "no solid collider on layer " + std::to_string(GameLayers::PLAYER_OBSTACLE_COLLIDER));
  require(HasCollider(transform(), GameLayers::PLAYER_VICINITY_CHECKER, true), "layer",
          "no trigger collider on layer " + std::to_string(GameLayers::PLAYER_VICINITY_CHECKER));

  // All three exist before the first is initialized, because the movement handler is given the
  // animation controller and the stack controller is given the movement handler. The animation
  // controller receives its animator only at the end.
  movementHandler = std::make_unique<PlayerMovementHandler>();
  rocketStackController = std::make_unique<PlayerRocketStackController>();
  animationController = std::make_unique<PlayerAnimationController>();
  movementHandler->Initialize(settings.MovementSettings(), *rb, transform(), *rootModel,
                              *animationController, [this] { ReachedLevelEnd(); });
  rocketStackController->Initialize(settings.RocketControllerSettings(), settings.RocketSettings(),
                                    *obstacleDetectorOrigin, *rocketParent, *movementHandler,
                                    resourceParents, dampedTransforms);
  animationController->Initialize(*animator);
}

void VantorPlayerEntity::PrepareForLevel(const glm::vec3& startingPosition,
                                         const glm::quat& startingRotation,
                                         const std::string& levelSceneName) {
  PlayerEntity::PrepareForLevel(startingPosition, startingRotation, levelSceneName);
  platform::Ref<BezierSpline> spline;
  float startingDistance = 0.0f;
  float distanceToEnd = 0.0f;
  // Without a level system the spline stays unset, and the check below throws instead of starting
  // a ride with no track.
  if (Commons::Levels::LevelSystem* levels = Commons::Init::BaseGameSystems::LevelSystem()) {
    levels->TryGetLevelProperty("spline", spline);
    levels->TryGetLevelProperty("startingDistance", startingDistance);
    levels->TryGetLevelProperty("distanceToEnd", distanceToEnd);
  }
  // Used only to name the scene in error messages; nothing is loaded from this path here.
  const std::string file = "scenes/" + levelSceneName + ".json";
  if (!spline.IsSet())
    throw std::runtime_error(file + ": level property 'spline' names no BezierSpline");
  // Comes before the three controllers are prepared, so a bad level throws without changing them.
  // It may also sample the spline, which the movement handler receives next.
  CheckLevel(file, gameObject(), *spline, startingDistance, distanceToEnd);
  movementHandler->PrepareForLevel(*spline, startingDistance, distanceToEnd);
  animationController->PrepareForNewLevel();
  rocketStackController->PrepareForLevel();
  // Lets the new level end once. Coming last, it is not reached when a check above throws, so an
  // earlier ending stays in force.
  levelEnded = false;
}

// Empties the controllers but keeps them: only Initialize creates them, and the next
// PrepareForLevel uses the same ones.
void VantorPlayerEntity::PrepareForLevelDestruction() {
  PlayerEntity::PrepareForLevelDestruction();
  movementHandler->CleanUp();
  rocketStackController->CleanUp();
  animationController->CleanUp();
}

void VantorPlayerEntity::Update() {
  // The three controllers are created together, so this one test stands for all of them until
  // Initialize has run.
  if (!movementHandler) return;
  // Goes first so that the height change of a rocket launched this frame reaches the movement
  // handler before its own update.
  rocketStackController->Update(platform::Time::DeltaTime());
  movementHandler->Update();
}

void VantorPlayerEntity::FixedUpdate() {
  if (!movementHandler) return;
  movementHandler->FixedUpdate();
}

void VantorPlayerEntity::OnDestroy() {
  PrepareForEntityDestruction();
}

// Entering and leaving a zone use the same call, which flips the state. It must therefore arrive
// once per phase changer crossed; a second call would undo the first.
void VantorPlayerEntity::EnteredPhaseChanger() {
  rocketStackController->ChangePhase();
}

// Throws on a collectible of any other class instead of ignoring it, so a new class needs its own
// branch here.
void VantorPlayerEntity::CollectMe(ICollectible& collectible) {
  if (collectible.CollectibleClass() != Gameplay::CollectibleClass::Rocket)
    throw Commons::ArgumentOutOfRangeError(
        "collectible", "collectible class " +
                           std::to_string(static_cast<int>(collectible.CollectibleClass())) +
                           " cannot be collected");
  // Only the rocket component has the Rocket class.
  rocketStackController->CollectRocket(dynamic_cast<Rocket&>(collectible));
}

void VantorPlayerEntity::ReachedLevelEnd() {
  if (levelEnded) return;
  // Set before the calls below, so nothing they trigger can end the level a second time.
  levelEnded = true;
  animationController->PlayerReachedLevelEnd();
  CompleteLevel();
}

void VantorPlayerEntity::CollidedWithObstacle() {
  // A collision after the finish changes nothing, so a completed level cannot turn into a failed
  // one.
  if (levelEnded) return;
  levelEnded = true;
  FailLevel();
  movementHandler->ToggleMovement(false);
  animationController->PlayerFailed();
}

void VantorPlayerEntity::HandleDragStart(const glm::vec2& /*screenPosition*/) {
  movementHandler->HandleTap();
}

// The value SwipeInput passes is a fraction of the swipe radius, not pixels: with a radius of 100,
// a purely sideways move of 25 pixels gives 0.25 and one of 300 gives 1.
void VantorPlayerEntity::HandleDrag(float deltaX) {
  movementHandler->HandleDrag(deltaX);
}

// Lifting the finger needs no action, because each drag has already delivered its own movement.
void VantorPlayerEntity::HandleDragStop(const glm::vec2& /*screenPosition*/) {}

void VantorPlayerEntity::HandleInputDeactivated() {}

// Until Initialize has created the movement handler, this and the two direction getters below fall
// back to the object's own transform, so they can be called at any time.
glm::vec3 VantorPlayerEntity::Position() const {
  return movementHandler ? movementHandler->Position() : transform().position();
}

glm::vec3 VantorPlayerEntity::Forward() const {
  return movementHandler ? movementHandler->Forward() : transform().forward();
}

glm::vec3 VantorPlayerEntity::Upwards() const {
  return movementHandler ? movementHandler->Upwards() : transform().up();
}

}  // namespace tarvo::Vantor::Gameplay
