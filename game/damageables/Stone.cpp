/*
 * Picks a stone's look when it wakes and breaks it when its hit points run out. Awake may turn the
 * model holder by one of the listed angles, then keeps the chosen intact model in
 * selectedOnePieceModel, which Shatter later reads to place the fragments. Both damage entries
 * take the damage through the base class, test isDead, and shatter before they push anything, so
 * the pieces already stand in place when the forces reach them.
 */
#include "game/damageables/Stone.h"

#include "commons/utility/MathUtility.h"
#include "game/damageables/ExplosionPush.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/MathUtil.h"

namespace tarvo::Vantor::Gameplay {

namespace {

// A uniform index into a list of `count` entries.
std::size_t PickIndex(std::size_t count) {
  return static_cast<std::size_t>(
      Commons::Utility::MathUtility::NextRandom(static_cast<int>(count)));
}

}  // namespace

void Stone::Reflect(platform::content::TypeBuilder<Stone>& b) {
  b.Base<DamageableBase>();
  b.Field("modelHolder", &Stone::modelHolder);
  b.Field("useRandomRotation", &Stone::useRandomRotation);
  b.Field("randomYRotations", &Stone::randomYRotations);
  b.Field("onePieceModels", &Stone::onePieceModels);
  b.Field("fragment", &Stone::fragment);
  b.Field("shatteringSettings", &Stone::shatteringSettings);
}

void Stone::Awake() {
  DamageableBase::Awake();
  if (useRandomRotation && !randomYRotations.empty()) {
    const float degrees = randomYRotations[PickIndex(randomYRotations.size())];
    if (platform::Transform* holder = modelHolder.Get())
      holder->SetLocalRotation(platform::math::AngleAxis(degrees, glm::vec3(0.0f, 1.0f, 0.0f)));
  }
  selectedOnePieceModel.Reset();
  // An empty list or an empty reference at the picked index leaves the selection empty; Shatter
  // then shows the fragments wherever their root already stands.
  if (!onePieceModels.empty())
    if (platform::Transform* chosen = onePieceModels[PickIndex(onePieceModels.size())].Get())
      selectedOnePieceModel = platform::Ref<platform::GameObject>(chosen->gameObject());
  // Hides the chosen model too, so it has to be shown after this loop. With three models and index
  // 1 picked, all three go off and model 1 comes back on.
  for (const auto& model : onePieceModels)
    if (platform::Transform* t = model.Get()) t->gameObject().SetActive(false);
  SetShown(selectedOnePieceModel.Get(), true);
}

bool Stone::RocketHit(int damage, const glm::vec3& /*contactPoint*/) {
  TakeDamage(damage);
  if (!isDead) return false;
  Shatter();
  ScatterRandomly(fragment.Rigidbodies(), shatteringSettings.get());
  return true;
}

void Stone::TNTExploded(int damage, const glm::vec3& explosionPoint, float force, float spinForce) {
  TakeDamage(damage);
  if (!isDead) return;
  Shatter();
  for (const auto& ref : fragment.Rigidbodies())
    if (platform::Rigidbody* body = ref.Get())
      ReleaseAndPush(*body, PushDirectionFromOffset(body->transform().position() - explosionPoint),
                     force, spinForce);
}

void Stone::Shatter() {
  if (platform::Collider* collider = destroyableCollider.Get()) collider->SetEnabled(false);
  platform::GameObject* model = selectedOnePieceModel.Get();
  SetShown(model, false);
  if (model != nullptr)
    ShowAt(fragment.Root(), model->transform().position(), model->transform().rotation());
  else
    SetShown(fragment.Root(), true);
}

}  // namespace tarvo::Vantor::Gameplay
