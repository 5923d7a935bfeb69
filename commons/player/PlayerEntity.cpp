/*
 * Finds or builds the engine's player and takes it through the cycle of a level. Current
 * instantiates the template and runs Initialize, which fills the two references that the later
 * steps dereference. PrepareForLevel then places the object in the level's scene, StartLevel sets
 * the active flag, and CompleteLevel or FailLevel clears it and raises a static event.
 * PrepareForLevelDestruction has to run before the level's scene goes, since it moves the player
 * out.
 */
#include "commons/player/PlayerEntity.h"

#include <stdexcept>

#include "commons/data/Persistence.h"
#include "commons/init/Errors.h"
#include "commons/player/AutoPlayerEntity.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"
#include "platform/time/Time.h"

namespace tarvo::Commons::Player {

namespace {

// Rethrows the exception being handled with `prefix` before its message, keeping its type for the
// error kinds configuration checks throw.
[[noreturn]] void RethrowNamingTemplate(const std::string& prefix) {
  // Call this from inside a catch block, since the bare throw needs an exception in flight.
  // Handlers are tried top down, so std::invalid_argument and std::out_of_range must stand before
  // their base std::logic_error. Other standard exceptions come out as std::runtime_error, and a
  // type not derived from std::exception passes through without the prefix.
  try {
    throw;
  } catch (const ArgumentNullError& e) {
    throw ArgumentNullError(e.ParamName(), prefix + e.Message());
  } catch (const ArgumentOutOfRangeError& e) {
    throw ArgumentOutOfRangeError(e.ParamName(), prefix + e.Message());
  } catch (const DuplicateKeyError& e) {
    throw DuplicateKeyError(e.ParamName(), prefix + e.Message());
  } catch (const ArgumentError& e) {
    throw ArgumentError(e.ParamName(), prefix + e.Message());
  } catch (const InvalidCastError& e) {
    throw InvalidCastError(prefix + e.what());
  } catch (const KeyNotFoundError& e) {
    throw KeyNotFoundError(prefix + e.what());
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(prefix + e.what());
  } catch (const std::out_of_range& e) {
    throw std::out_of_range(prefix + e.what());
  } catch (const std::logic_error& e) {
    throw std::logic_error(prefix + e.what());
  } catch (const std::exception& e) {
    throw std::runtime_error(prefix + e.what());
  }
}

}  // namespace

IPlayerEntity* PlayerEntity::Current() {
  if (auto* c = player_.Get().Get()) return dynamic_cast<IPlayerEntity*>(c);
  const std::string name = Data::Persistence::Instance().GetData<std::string>(
      Data::CommonData::Player, DefaultResourceName);
  auto& resources = platform::content::Resources::Get();
  if (!resources.TemplateExists(name))
    throw std::runtime_error("player template '" + name + "' does not exist");
  platform::GameObject& copy = resources.Instantiate(name);
  IPlayerEntity* entity = nullptr;
  platform::Component* component = nullptr;
  for (const auto& c : copy.components())
    if (auto* e = dynamic_cast<IPlayerEntity*>(c.get())) {
      entity = e;
      component = c.get();
      break;
    }
  if (entity == nullptr) {
    // The copy already exists in the engine here; without this each failed call would leave
    // another one behind.
    platform::Engine::Current().Destroy(copy);
    throw std::runtime_error("player template '" + name + "' has no player entity component");
  }
  // Stored before Initialize runs, so a call to Current from inside it gets this player instead of
  // making a second one.
  player_.Get() = platform::Ref<platform::Component>(component);
  try {
    entity->Initialize();
  } catch (...) {
    // A half-initialised player must not be handed out by the next call.
    player_.Get().Reset();
    platform::Engine::Current().Destroy(copy);
    RethrowNamingTemplate("templates/" + name + ".json: ");
  }
  return entity;
}

void PlayerEntity::Initialize() {
  go = platform::Ref<platform::GameObject>(gameObject());
  myTransform = platform::Ref<platform::Transform>(transform());
}

// The scene is looked up before anything changes, so an unknown name throws with the player still
// where it was.
void PlayerEntity::PrepareForLevel(const glm::vec3& startingPosition,
                                   const glm::quat& startingRotation,
                                   const std::string& levelSceneName) {
  auto& scenes = platform::Engine::Current().sceneManager();
  platform::Scene* scene = scenes.GetSceneByName(levelSceneName);
  if (scene == nullptr) throw std::invalid_argument("scene '" + levelSceneName + "' is not loaded");
  scenes.MoveGameObjectToScene(*go, *scene);
  go->SetActive(true);
  myTransform->SetPositionAndRotation(startingPosition, startingRotation);
}

// The flag is separate from the game object's own active state: PrepareForLevel switches the
// object on, but play time counts only from here.
void PlayerEntity::StartLevel() {
  active = true;
}

// With no scene called "Main" loaded, the player is switched off but stays in its present scene.
void PlayerEntity::PrepareForLevelDestruction() {
  go->SetActive(false);
  auto& scenes = platform::Engine::Current().sceneManager();
  if (platform::Scene* main = scenes.GetSceneByName("Main"))
    scenes.MoveGameObjectToScene(*go, *main);
}

// The flag is cleared before the event, so handlers see an inactive player and one that starts the
// next level at once does not have its flag reset afterwards.
void PlayerEntity::CompleteLevel() {
  Deactivate();
  OnPlayerCompletedLevel.Raise();
}

void PlayerEntity::FailLevel() {
  Deactivate();
  OnPlayerFailedLevel.Raise();
}

void PlayerEntity::Deactivate() {
  active = false;
}

// Clears the slot only if it holds this component, so removing a different player leaves the
// current one in place.
void PlayerEntity::PrepareForEntityDestruction() {
  if (auto* player = player_.Find(); player != nullptr && player->Get() == this) player->Reset();
}

void PlayerEntity::Destroy() {
  PrepareForEntityDestruction();
  platform::Engine::Current().Destroy(gameObject());
}

void AutoPlayerEntity::Reflect(platform::content::TypeBuilder<AutoPlayerEntity>& b) {
  b.Base<PlayerEntity>()
      .Field("secondsToFinish", &AutoPlayerEntity::secondsToFinish)
      .Field("failLevel", &AutoPlayerEntity::failLevel);
}

void RegisterPlayerTypes() {
  auto& r = platform::content::TypeRegistry::Global();
  r.Register<PlayerEntity>("tarvo.Commons.Player.PlayerEntity");
  r.Register<AutoPlayerEntity>("tarvo.Commons.Player.AutoPlayerEntity");
}

}  // namespace tarvo::Commons::Player

namespace tarvo::Commons::Player {

// With the default 3 seconds and frames of 0.5, the sixth update reaches 3.0 and ends the level.
// Ending it clears the active flag, so the event is not raised again on the next frame; StartLevel
// sets the time back to zero. A zero or negative limit ends the level on the first active update.
void AutoPlayerEntity::Update() {
  if (!active) return;
  elapsed_ += platform::Time::DeltaTime();
  if (elapsed_ < secondsToFinish) return;
  if (failLevel)
    FailLevel();
  else
    CompleteLevel();
}

}  // namespace tarvo::Commons::Player
