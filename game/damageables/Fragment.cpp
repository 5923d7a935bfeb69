/*
 * Holds the shared steps for breaking obstacles: showing or hiding objects, and freeing bodies
 * before they are pushed. Rocket hits go through ScatterRandomly, with a fresh push per body,
 * while explosions pass a ready direction to ReleaseAndPush.
 */
#include "game/damageables/Fragment.h"

#include "game/damageables/ExplosionPush.h"
#include "game/damageables/ShatteringSettings.h"
#include "platform/content/TypeBuilder.h"

namespace tarvo::Vantor::Gameplay {

void Fragment::Reflect(platform::content::TypeBuilder<Fragment>& b) {
  b.Field("root", &Fragment::root);
  b.Field("rigidbodies", &Fragment::rigidbodies);
}

namespace {

// Must come before any push, because a kinematic body does not respond to forces.
void Release(platform::Rigidbody& body) {
  body.SetUseGravity(true);
  body.SetKinematic(false);
}

}  // namespace

void ScatterRandomly(const std::vector<platform::Ref<platform::Rigidbody>>& bodies,
                     const ShatteringSettings* settings) {
  // Built on the first call and shared by later ones, so a null settings pointer costs no new
  // object per scatter.
  static const ShatteringSettings defaults;
  const ShatteringSettings& used = settings != nullptr ? *settings : defaults;
  for (const auto& ref : bodies) {
    platform::Rigidbody* body = ref.Get();
    // An unset entry is skipped before the draw, so it uses up no random numbers.
    if (body == nullptr) continue;
    Release(*body);
    glm::vec3 force;
    glm::vec3 spin;
    used.GetRandomForceAndSpin(force, spin);
    body->AddForce(force, platform::ForceMode::VelocityChange);
    body->AddTorque(spin, platform::ForceMode::Acceleration);
  }
}

void ReleaseAndPush(platform::Rigidbody& body, const glm::vec3& direction, float force,
                    float spinForce) {
  Release(body);
  AddExplosionPush(body, direction, force, spinForce);
}

void ShowAt(platform::GameObject* object, const glm::vec3& position, const glm::quat& rotation) {
  if (object == nullptr) return;
  // The pose is set while the object may still be hidden, so it does not appear at its old place
  // first.
  object->transform().SetPositionAndRotation(position, rotation);
  object->SetActive(true);
}

void SetShown(platform::GameObject* object, bool shown) {
  if (object != nullptr) object->SetActive(shown);
}

}  // namespace tarvo::Vantor::Gameplay
