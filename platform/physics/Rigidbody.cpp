/*
 * Passes a body's settings, pose, velocity and forces on to the physics world while world_ is set.
 * Without a world, pose calls fall back to the transform and velocity calls to the stored fields,
 * while force and sleep calls do nothing. Enabling registers the body; disabling or destroying
 * unregisters it.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/Transform.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

Rigidbody::~Rigidbody() = default;

void Rigidbody::OnEnable() {
  if (PhysicsWorld* world = PhysicsWorld::TryGet()) world->Register(*this);
}

void Rigidbody::OnDisable() {
  if (world_ != nullptr) world_->Unregister(*this);
}

void Rigidbody::OnDestroy() {
  if (world_ != nullptr) world_->Unregister(*this);
}

// Shared by the settings' setters: stores the value and reports it only if it differs. SetMass(2)
// on a mass of 1 reports a change; a second SetMass(2) returns at once, which spares the body a
// rebuild.
template <class F>
void Rigidbody::Change(F RigidbodySettings::*field, F value) {
  RigidbodySettings& s = *this;
  if (s.*field == value) return;
  s.*field = value;
  if (world_ != nullptr) world_->BodySettingsChanged(*this);
}

void Rigidbody::SetMass(float mass) {
  Change(&RigidbodySettings::mass, mass);
}

void Rigidbody::SetKinematic(bool kinematic) {
  Change(&RigidbodySettings::isKinematic, kinematic);
}

void Rigidbody::SetUseGravity(bool useGravity) {
  Change(&RigidbodySettings::useGravity, useGravity);
}

void Rigidbody::SetDrag(float drag) {
  Change(&RigidbodySettings::drag, drag);
}

void Rigidbody::SetAngularDrag(float drag) {
  Change(&RigidbodySettings::angularDrag, drag);
}

void Rigidbody::SetFreezeRotation(bool freeze) {
  Change(&RigidbodySettings::freezeRotation, freeze);
}

glm::vec3 Rigidbody::position() const {
  return world_ != nullptr ? world_->BodyPosition(*this) : transform().position();
}

void Rigidbody::SetPosition(const glm::vec3& position) {
  if (world_ != nullptr)
    world_->TeleportBody(*this, &position, nullptr);
  else
    transform().SetPosition(position);
}

glm::quat Rigidbody::rotation() const {
  return world_ != nullptr ? world_->BodyRotation(*this) : transform().rotation();
}

void Rigidbody::SetRotation(const glm::quat& rotation) {
  if (world_ != nullptr)
    world_->TeleportBody(*this, nullptr, &rotation);
  else
    transform().SetRotation(rotation);
}

glm::vec3 Rigidbody::velocity() const {
  return world_ != nullptr ? world_->BodyVelocity(*this, false) : velocity_;
}

void Rigidbody::SetVelocity(const glm::vec3& velocity) {
  // Stored whether or not there is a world, so a value set before the body joins is not lost.
  velocity_ = velocity;
  if (world_ != nullptr) world_->SetBodyVelocity(*this, false, velocity);
}

glm::vec3 Rigidbody::angularVelocity() const {
  return world_ != nullptr ? world_->BodyVelocity(*this, true) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& angularVelocity) {
  angularVelocity_ = angularVelocity;
  if (world_ != nullptr) world_->SetBodyVelocity(*this, true, angularVelocity);
}

// Unlike a velocity, a force given outside the world is dropped, not kept for later.
void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (world_ != nullptr) world_->AddBodyForce(*this, false, force, mode);
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (world_ != nullptr) world_->AddBodyForce(*this, true, torque, mode);
}

void Rigidbody::Sleep() {
  if (world_ != nullptr) world_->SetBodySleeping(*this, true);
}

void Rigidbody::WakeUp() {
  if (world_ != nullptr) world_->SetBodySleeping(*this, false);
}

bool Rigidbody::IsSleeping() const {
  return world_ != nullptr && world_->IsBodySleeping(*this);
}

void Rigidbody::SetPoseSynced(bool synced) {
  if (synced == poseSynced_) return;
  poseSynced_ = synced;
  // Turning it off needs no call, because the step reads poseSynced() afresh each time; turning it
  // on does, since the transform may have fallen behind the body.
  if (world_ != nullptr && synced) world_->ResyncBodyPose(*this);
}

}  // namespace platform
