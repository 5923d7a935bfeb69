#include "game/damageables/FallenPieces.h"

#include <cmath>

#include <glm/glm.hpp>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"

namespace tarvo::Vantor::Gameplay {

void FallenPieces::Prepare() {
  std::vector<platform::Camera*> cameras;
  platform::Engine::Current().FindObjectsOfType(cameras);
  const platform::Camera* camera = platform::Camera::SelectMain(cameras);
  if (camera == nullptr) {
    viewDistance_ = -1.0f;
    return;
  }
  // The farthest point of the view: a corner of its far plane, on a screen up to kWidestAspect
  // times as wide as high.
  constexpr float kWidestAspect = 3.0f;
  const float slope = std::tan(glm::radians(camera->fieldOfView) * 0.5f);
  viewDistance_ = camera->farClipPlane *
                  std::sqrt(1.0f + slope * slope * (1.0f + kWidestAspect * kWidestAspect));
}

void FallenPieces::Retire(const std::vector<Fragment>& fragments) {
  if (viewDistance_ < 0.0f) return;
  if (!placed_) {
    platform::PhysicsWorld* world = platform::PhysicsWorld::TryGet();
    if (world == nullptr) return;
    // The camera rides above the stage, so nothing farther below the stage's bottom than it
    // sees is ever drawn, and nothing down there is caught again.
    const float bottom = world->StageBottom();
    if (!std::isfinite(bottom)) return;
    line_ = bottom - viewDistance_;
    placed_ = true;
  }
  for (const Fragment& set : fragments)
    for (const auto& ref : set.Rigidbodies()) {
      platform::Rigidbody* body = ref.Get();
      if (body == nullptr || !body->isActiveAndEnabled() || body->isKinematic()) continue;
      if (body->poseSynced() && body->transform().position().y < line_) body->SetPoseSynced(false);
    }
}

}  // namespace tarvo::Vantor::Gameplay
