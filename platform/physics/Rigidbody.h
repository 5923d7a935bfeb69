#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/physics/PhysicsTypes.h"

namespace platform {

class PhysicsWorld;
namespace detail {
struct BodyEntry;
}

// What a designer sets on a body: plain data, read by the world when it builds the body.
struct RigidbodySettings {
  float mass = 1.0f;  // kilograms
  // Per second: the speed shrinks by the factor 1 / (1 + drag × dt) each step.
  float drag = 0.0f;
  float angularDrag = 0.05f;  // per second, as drag, for the angular speed
  bool useGravity = true;
  bool isKinematic = false;     // follows its transform; forces and contacts do not move it
  bool freezeRotation = false;  // contacts and torques do not turn it

  bool operator==(const RigidbodySettings&) const = default;
};

// Puts its object (and the colliders at or below it that have no nearer body) under physics.
// A dynamic body moves under gravity, forces and contacts and writes its pose back to the
// transform after each step; a kinematic body follows its transform and pushes dynamic ones.
// Changing a setting marks the body changed; the world rebuilds it once, before the next step
// or the next call that reads or drives it.
class Rigidbody final : public Component, private RigidbodySettings {
 public:
  ~Rigidbody() override;

  const RigidbodySettings& settings() const { return *this; }

  float mass() const { return RigidbodySettings::mass; }  // kilograms
  void SetMass(float mass);
  bool isKinematic() const { return RigidbodySettings::isKinematic; }
  void SetKinematic(bool kinematic);
  bool useGravity() const { return RigidbodySettings::useGravity; }
  void SetUseGravity(bool useGravity);
  // Linear drag per second: the speed shrinks by the factor 1 / (1 + drag × dt) each step.
  float drag() const { return RigidbodySettings::drag; }
  void SetDrag(float drag);
  // Per second, as drag, for the angular speed.
  float angularDrag() const { return RigidbodySettings::angularDrag; }
  void SetAngularDrag(float drag);
  bool freezeRotation() const { return RigidbodySettings::freezeRotation; }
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

  // Whether a dynamic body and its transform keep each other's pose (on by default). Off, the body
  // goes on in the world exactly as before, but its pose is no longer written to the transform and
  // the transform's moves no longer reach it: for a body nobody sees or reaches any more, whose
  // bookkeeping only costs. Turning it back on writes the body's pose to the transform. A
  // kinematic body follows its transform either way.
  void SetPoseSynced(bool synced);
  bool poseSynced() const { return poseSynced_; }

  // Content names the settings as the body's own fields.
  static void Reflect(content::TypeBuilder<Rigidbody>& b);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  friend class content::TypeBuilder<Rigidbody>;
  template <class F>
  void Change(F RigidbodySettings::*field, F value);

  // Velocities kept while the body is out of the world, applied when it joins.
  glm::vec3 velocity_{0.0f};
  glm::vec3 angularVelocity_{0.0f};
  bool poseSynced_ = true;

  PhysicsWorld* world_ = nullptr;
  detail::BodyEntry* entry_ = nullptr;
};

}  // namespace platform
