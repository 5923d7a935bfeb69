/*
 * Ties the physics classes to the content system and answers whom a hit or contact belongs to. The
 * Reflect functions bind JSON field names to members, and RegisterPhysicsTypes enters the classes
 * in the global type registry under fixed strings. A shape collider's Reflect chains to Collider's
 * through Base, so the shared fields are listed once.
 */
#include "platform/physics/PhysicsTypes.h"

#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/CollisionMeshCodec.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSettings.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace platform {

// A default-made hit has no collider and gives nullptr, so a caller may ask without testing for a
// hit first.
Rigidbody* RaycastHit::rigidbody() const {
  return collider != nullptr ? collider->attachedRigidbody() : nullptr;
}

GameObject* RaycastHit::gameObject() const {
  return collider != nullptr ? &collider->gameObject() : nullptr;
}

GameObject* Collision::gameObject() const {
  return collider != nullptr ? &collider->gameObject() : nullptr;
}

// Field lists live here, beside the registration, so only this file of the folder sees JSON.
void Rigidbody::Reflect(content::TypeBuilder<Rigidbody>& b) {
  // The pointers name RigidbodySettings because the fields are declared there, in the same struct
  // the world copies as a whole when it applies a body's settings.
  b.Field("mass", &RigidbodySettings::mass);
  b.Field("drag", &RigidbodySettings::drag);
  b.Field("angularDrag", &RigidbodySettings::angularDrag);
  b.Field("useGravity", &RigidbodySettings::useGravity);
  b.Field("isKinematic", &RigidbodySettings::isKinematic);
  b.Field("freezeRotation", &RigidbodySettings::freezeRotation);
}

void CapsuleCollider::Reflect(content::TypeBuilder<CapsuleCollider>& b) {
  b.Base<Collider>();
  b.Field("radius", &CapsuleCollider::radius_);
  b.Field("height", &CapsuleCollider::height_);
  b.Field("direction", &CapsuleCollider::direction_);
}

void SphereCollider::Reflect(content::TypeBuilder<SphereCollider>& b) {
  b.Base<Collider>();
  b.Field("radius", &SphereCollider::radius_);
}

void PhysicMaterial::Reflect(content::TypeBuilder<PhysicMaterial>& b) {
  b.Field("friction", &PhysicMaterial::friction);
  b.Field("bounciness", &PhysicMaterial::bounciness);
}

void BoxCollider::Reflect(content::TypeBuilder<BoxCollider>& b) {
  b.Base<Collider>();
  b.Field("size", &BoxCollider::size_);
}

void Collider::Reflect(content::TypeBuilder<Collider>& b) {
  b.Field("isTrigger", &Collider::isTrigger_);
  b.Field("center", &Collider::center_);
  b.Field("material", &Collider::material_);
}

void LayerPair::Reflect(content::TypeBuilder<LayerPair>& b) {
  // Layers index the 32 bits of a LayerMask and the 32 rows of the collision matrix, so 31 is the
  // last one. CollisionMatrix throws for a layer outside this range.
  b.Field("layerA", &LayerPair::layerA).Range(0, 31);
  b.Field("layerB", &LayerPair::layerB).Range(0, 31);
}

void PhysicsSettings::Reflect(content::TypeBuilder<PhysicsSettings>& b) {
  b.Field("gravity", &PhysicsSettings::gravity);
  b.Field("ignoredLayerPairs", &PhysicsSettings::ignoredLayerPairs);
  b.Field("logPairEvents", &PhysicsSettings::logPairEvents);
}

void MeshCollider::Reflect(content::TypeBuilder<MeshCollider>& b) {
  b.Base<Collider>();
  b.Field("mesh", &MeshCollider::mesh_);
  b.Field("convex", &MeshCollider::convex_);
}

void RegisterPhysicsTypes() {
  // The names are plain strings, independent of the C++ class names, so renaming a class leaves
  // them as they are; a changed string is a different name to the registry.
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
