#include "platform/physics/PhysicsTypes.h"

#include "platform/content/TypeRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSettings.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace platform {

Rigidbody* RaycastHit::rigidbody() const {
  return collider != nullptr ? collider->attachedRigidbody() : nullptr;
}

GameObject* RaycastHit::gameObject() const {
  return collider != nullptr ? &collider->gameObject() : nullptr;
}

GameObject* Collision::gameObject() const {
  return collider != nullptr ? &collider->gameObject() : nullptr;
}

void RegisterPhysicsTypes() {
  auto& r = content::TypeRegistry::Global();
  r.Register<PhysicMaterial>("platform.PhysicMaterial");
  r.Register<LayerPair>("platform.LayerPair");
  r.Register<PhysicsSettings>("platform.PhysicsSettings");
  r.Register<Rigidbody>("platform.Rigidbody");
  r.Register<Collider>("platform.Collider");
  r.Register<BoxCollider>("platform.BoxCollider");
  r.Register<SphereCollider>("platform.SphereCollider");
  r.Register<CapsuleCollider>("platform.CapsuleCollider");
  r.Register<MeshCollider>("platform.MeshCollider");
}

}  // namespace platform
