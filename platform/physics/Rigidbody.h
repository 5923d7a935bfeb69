#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/content/TypeBuilder.h"
#include "platform/core/Component.h"
#include "platform/physics/PhysicsTypes.h"

namespace platform {

class PhysicsWorld;
namespace detail {
struct BodyEntry;
}

// Puts its object (and the colliders at or below it that have no nearer body) under physics.
// A dynamic body moves under gravity, forces and contacts and writes its pose back to the
// transform after each step; a kinematic body follows its transform and pushes dynamic ones.
class Rigidbody final : public Component {
 public:
  ~Rigidbody() override;

  float mass() const { return mass_; }  // kilograms
  void SetMass(float mass);
  bool isKinematic() const { return isKinematic_; }
  void SetKinematic(bool kinematic);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool useGravity);
  // Linear drag per second: the speed shrinks by the factor 1 / (1 + drag × dt) each step.
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool freezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool freeze);

  // The body's pose. Setting it teleports the body (no sweep, no pushing); the transform
  // follows after the next step.
  glm::vec3 position() const;
  void SetPosition(const glm::vec3& position);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& rotation);

  // Metres per second; radians per second about each world axis.
  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& velocity);
  glm::vec3 angularVelocity() const;
  void SetAngularVelocity(const glm::vec3& angularVelocity);

  // Both wake the body. They do nothing on a kinematic body or one not in the world.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

  // A sleeping body does not move until a force, a contact or WakeUp wakes it.
  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  static void Reflect(content::TypeBuilder<Rigidbody>& b) {
    b.Field("mass", &Rigidbody::mass_);
    b.Field("drag", &Rigidbody::drag_);
    b.Field("angularDrag", &Rigidbody::angularDrag_);
    b.Field("useGravity", &Rigidbody::useGravity_);
    b.Field("isKinematic", &Rigidbody::isKinematic_);
    b.Field("freezeRotation", &Rigidbody::freezeRotation_);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  void SettingsChanged();

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool freezeRotation_ = false;
  // Velocities kept while the body is out of the world, applied when it joins.
  glm::vec3 velocity_{0.0f};
  glm::vec3 angularVelocity_{0.0f};

  PhysicsWorld* world_ = nullptr;
  detail::BodyEntry* entry_ = nullptr;
};

}  // namespace platform
