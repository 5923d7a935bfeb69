#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/damageables/DamageableBase.h"
#include "game/damageables/FallenPieces.h"
#include "game/damageables/Fragment.h"
#include "game/damageables/ShatteringSettings.h"
#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace tarvo::Vantor::Gameplay {

// A gate of several parts that falls apart when its hit points run out: each part gives way to
// its fragment set, the alarms come on and the enemies standing at it turn. A fallen gate stays
// until the level goes.
class PhaseGate final : public DamageableBase {
 public:
  // Identifier of the enemies' animator trigger "Turn".
  static const std::int32_t Turn;

  Gameplay::DamageableType DamageableType() const override {
    return Gameplay::DamageableType::PhaseGate;
  }

  // Takes the damage; once dead, breaks, scatters every fragment at random and returns true.
  bool RocketHit(int damage, const glm::vec3& contactPoint) override;
  // Takes the damage; once dead, breaks and pushes every fragment along one direction away from
  // the blast, taken from the gate's own position.
  void TNTExploded(int damage, const glm::vec3& explosionPoint, float force,
                   float spinForce) override;

  // Shows or hides the alarm lights.
  void ToggleAlarms(bool on);

  static void Reflect(platform::content::TypeBuilder<PhaseGate>& b);

  // Set in the editor.
  platform::Ref<platform::GameObject> alarmParent;
  std::vector<platform::Ref<platform::Animator>> enemyAnimators;
  // The intact parts; fragments[i] takes the place of onePieceModels[i].
  std::vector<platform::Ref<platform::Transform>> onePieceModels;
  std::vector<Gameplay::Fragment> fragments;
  std::shared_ptr<ShatteringSettings> shatteringSettings;

  const FallenPieces& fallenPieces() const { return fallen; }

 protected:
  // Hit points; the alarms start off.
  void Awake() override;
  // Notes how far the camera sees, for the fragments that fall off the stage.
  void Start() override;
  // A dead gate is never removed by itself; its fragments that fell out of reach are taken out
  // (see FallenPieces).
  void Update() override;

 private:
  // Parts hidden, fragment sets shown in their places.
  void ShowFragments();
  // Alarms on, and every enemy that is active in the hierarchy turns.
  void RaiseAlarm();

  FallenPieces fallen;
};

}  // namespace tarvo::Vantor::Gameplay
