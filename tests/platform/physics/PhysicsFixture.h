#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace platform::testing {

// Writes every physics callback it gets as "<Event> <other object's name>".
class PairRecorder : public Component {
 public:
  std::vector<std::string> events;

  void OnTriggerEnter(Collider& other) override { Add("TriggerEnter", other); }
  void OnTriggerExit(Collider& other) override { Add("TriggerExit", other); }
  void OnCollisionEnter(const Collision& c) override {
    Add("CollisionEnter", *c.collider);
    lastContacts = c.contactCount();
    if (c.contactCount() > 0) lastNormal = c.GetContact(0).normal;
  }
  void OnCollisionStay(const Collision& c) override { Add("CollisionStay", *c.collider); }

  // Entries equal to `what`, or starting with it and a space ("TriggerExit" counts them all).
  int Count(const std::string& what) const {
    int n = 0;
    for (const auto& e : events)
      n += (e == what || e.rfind(what + " ", 0) == 0) ? 1 : 0;
    return n;
  }

  // When set, events go here instead (for recorders on objects a test destroys).
  std::vector<std::string>* sink = nullptr;
  int lastContacts = 0;
  glm::vec3 lastNormal{0.0f};

 private:
  void Add(const char* what, Collider& other) {
    (sink != nullptr ? *sink : events)
        .push_back(std::string(what) + " " + other.gameObject().name());
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  Engine engine;
  Scene& scene = engine.sceneManager().CreateScene("Test");
  PhysicsWorld& world = engine.AddModule<PhysicsWorld>();

  GameObject& Make(const std::string& name, const glm::vec3& position, int layer = 0) {
    GameObject& go = engine.CreateGameObject(name, &scene);
    go.transform().SetPosition(position);
    go.SetLayer(layer);
    return go;
  }

  BoxCollider& AddBox(GameObject& go, const glm::vec3& size, bool trigger = false) {
    auto& box = go.AddComponent<BoxCollider>();
    box.SetSize(size);
    box.SetTrigger(trigger);
    return box;
  }

  Rigidbody& AddBody(GameObject& go, bool kinematic, bool gravity = true) {
    auto& rb = go.AddComponent<Rigidbody>();
    rb.SetKinematic(kinematic);
    rb.SetUseGravity(gravity);
    return rb;
  }

  // Runs frames until exactly one more physics step has happened.
  void Step() {
    const auto before = world.stepCount();
    while (world.stepCount() == before)
      engine.RunFrame();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i)
      Step();
  }
};

}  // namespace platform::testing
