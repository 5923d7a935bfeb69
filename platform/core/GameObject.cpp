/*
 * Keeps a node's components, active state and contact mask, and hands activations and new
 * components to the engine's lifecycle scheduler. Whether a node is active through its ancestors
 * is cached: it is worked out upwards on demand and forgotten down the subtree when a flag
 * changes. The node's own state is updated before the scheduler is called, because the scheduler
 * reads it back.
 */
#include "platform/core/GameObject.h"

#include <atomic>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

namespace platform {

namespace {
std::atomic<std::uint64_t> layerChanges{0};
}  // namespace

GameObject::GameObject(Engine& engine, std::string name, Scene& scene)
    : engine_(&engine), name_(std::move(name)), scene_(&scene) {
  // Added directly, since Attach refuses a Transform; the scheduler is not told of it.
  auto transform = Component::Make<Transform>();
  transform_ = transform.get();
  transform->gameObject_ = this;
  components_.push_back(std::move(transform));
}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) throw std::out_of_range("layer must lie in 0..31");
  if (layer == layer_) return;
  layer_ = layer;
  layerChanges.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t GameObject::LayerChangeCount() {
  return layerChanges.load(std::memory_order_relaxed);
}

bool GameObject::WorkOutChainActive() const {
  const Transform* parent = transform_->parent();
  // An object switched off itself is known to be false without asking its parent, and stays false
  // whatever its ancestors do.
  chainActive_ = activeSelf_ && (parent == nullptr || parent->gameObject().ChainActive());
  chainActiveKnown_ = true;
  return chainActive_;
}

void GameObject::ForgetChainActive() {
  // A known object has known ancestors, so an unknown one has no known descendants.
  if (!chainActiveKnown_) return;
  chainActiveKnown_ = false;
  for (Transform* child : transform_->children())
    child->gameObject().ForgetChainActive();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // Must come before the refresh, which would otherwise read the old cached answer.
  ForgetChainActive();
  engine_->lifecycle_.RefreshActivation(*this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  if (dynamic_cast<Transform*>(component.get()) != nullptr)
    throw std::logic_error("a GameObject has exactly one Transform");
  component->gameObject_ = this;
  Component& ref = *component;
  // Bits are only added here; CountContactListeners is what drops them.
  contactListeners_ |= ref.callbacks_ & Component::kContactCallbacks;
  components_.push_back(std::move(component));
  engine_->lifecycle_.ComponentAttached(*this, ref);
}

void GameObject::CountContactListeners() {
  // Components being destroyed still count: they may hear this step's contacts until they go.
  std::uint8_t listeners = 0;
  for (const auto& c : components_)
    listeners |= c->callbacks_ & Component::kContactCallbacks;
  contactListeners_ = listeners;
}

GameObject* GameObject::FindWithTag(const std::string& tag) {
  return Engine::Current().FindWithTag(tag);
}

}  // namespace platform
