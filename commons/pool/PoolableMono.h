#pragma once

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "commons/pool/IPoolable.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace platform {
class Transform;
}

namespace tarvo::Commons::Pool {

// A pooled component: handed out by activating its scene object, put back by deactivating it.
// Its key, set on the template, must be the template's resource path.
class PoolableMono : public platform::Component, public IPoolable {
 public:
  const std::string& Key() const override { return key; }
  // Caches the object's transform; the transform forwards below need it.
  void Initialize() override;
  void PrepareForPool() override;
  void PrepareForUse() override;

  platform::Transform& Transform() const;
  platform::Transform* Parent() const;
  // Keeps the world pose.
  void SetParent(platform::Transform* parent);
  glm::vec3 Position() const;
  void SetPosition(const glm::vec3& position);
  glm::vec3 LocalPosition() const;
  void SetLocalPosition(const glm::vec3& position);
  glm::quat Rotation() const;
  void SetRotation(const glm::quat& rotation);
  glm::quat LocalRotation() const;
  void SetLocalRotation(const glm::quat& rotation);
  glm::vec3 LocalScale() const;
  void SetLocalScale(const glm::vec3& scale);

  static void Reflect(platform::content::TypeBuilder<PoolableMono>& b);

 protected:
  std::string key;
  platform::Transform* tm = nullptr;  // the own transform, which lives as long as this

 private:
  platform::Transform& Tm() const;
};

}  // namespace tarvo::Commons::Pool
