#pragma once

#include <memory>
#include <vector>

#include "game/damageables/DamageableBase.h"
#include "game/damageables/Fragment.h"
#include "game/damageables/ShatteringSettings.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace tarvo::Vantor::Gameplay {

// A stone that shows one of several intact models, picked at random on creation, and breaks
// into its fragments when its hit points run out.
class Stone final : public DamageableBase {
 public:
  Gameplay::DamageableType DamageableType() const override {
    return Gameplay::DamageableType::Stone;
  }

  // Takes the damage; once dead, shatters and scatters the fragments at random (again on every
  // later call) and returns true.
  bool RocketHit(int damage, const glm::vec3& contactPoint) override;
  // Takes the damage; once dead, shatters and pushes every fragment away from the blast along
  // the full 3-D difference, each with its own random upward share.
  void TNTExploded(int damage, const glm::vec3& explosionPoint, float force,
                   float spinForce) override;

  // The intact model in use; nullptr when there are no models.
  platform::GameObject* SelectedOnePieceModel() const { return selectedOnePieceModel.Get(); }

  static void Reflect(platform::content::TypeBuilder<Stone>& b);

  // Set in the editor.
  // Turned about the up axis on creation when useRandomRotation is set.
  platform::Ref<platform::Transform> modelHolder;
  bool useRandomRotation = false;
  // Allowed turns, degrees; one is picked uniformly by index.
  std::vector<float> randomYRotations;
  // Alternative intact models; one is picked uniformly by index and shown, the others hidden.
  std::vector<platform::Ref<platform::Transform>> onePieceModels;
  Gameplay::Fragment fragment;
  std::shared_ptr<ShatteringSettings> shatteringSettings;

 protected:
  // Hit points, the random turn, then the choice of model.
  void Awake() override;

 private:
  // The selected model gives way to the fragments, placed where it stood.
  void Shatter();

  platform::Ref<platform::GameObject> selectedOnePieceModel;
};

}  // namespace tarvo::Vantor::Gameplay
