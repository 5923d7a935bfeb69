/*
 * Appends the scene's root objects to the caller's vector in order, without clearing it.
 */
#include "platform/core/Scene.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace platform {

void Scene::GetRootGameObjects(std::vector<GameObject*>& out) const {
  for (Transform* t : roots_)
    out.push_back(&t->gameObject());
}

}  // namespace platform
