#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/physics/Rigidbody.h"

namespace tarvo::Vantor::Gameplay {

class ShatteringSettings;

// One set of loose pieces prepared in the editor: the object that parents them, hidden until
// the obstacle breaks, and the pieces' bodies.
class Fragment {
 public:
  Fragment() = default;
  Fragment(platform::Ref<platform::GameObject> root,
           std::vector<platform::Ref<platform::Rigidbody>> rigidbodies)
      : root(root), rigidbodies(std::move(rigidbodies)) {}

  platform::GameObject* Root() const { return root.Get(); }
  const std::vector<platform::Ref<platform::Rigidbody>>& Rigidbodies() const { return rigidbodies; }

  static void Reflect(platform::content::TypeBuilder<Fragment>& b);

 private:
  platform::Ref<platform::GameObject> root;
  std::vector<platform::Ref<platform::Rigidbody>> rigidbodies;
};

// Frees each body in list order (gravity on, non-kinematic) and gives it a fresh random push:
// a velocity change of force and an angular acceleration of spin from GetRandomForceAndSpin.
// Without settings the defaults apply.
void ScatterRandomly(const std::vector<platform::Ref<platform::Rigidbody>>& bodies,
                     const ShatteringSettings* settings);

// Frees a body and pushes it along `direction` (see AddExplosionPush).
void ReleaseAndPush(platform::Rigidbody& body, const glm::vec3& direction, float force,
                    float spinForce);

// Shows `object` (if set) at a world pose.
void ShowAt(platform::GameObject* object, const glm::vec3& position, const glm::quat& rotation);
// Shows or hides an object when it is set.
void SetShown(platform::GameObject* object, bool shown);

}  // namespace tarvo::Vantor::Gameplay
