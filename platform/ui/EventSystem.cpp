/*
 * Decides which UI element owns each pointer press and forwards the later drags and release to it.
 * RoutePointerDown hit tests through RaycastAll and stores the winner in a Press slot; RouteDrag
 * and RoutePointerUp find that slot by pointer id and do not look for a new owner. Events arrive
 * once OnEnable has installed this object as the input module's router, and OnDisable ends open
 * presses before uninstalling it. Positions arrive in screen pixels and are converted to canvas
 * units for the hit test.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace platform::ui {
namespace {

constexpr std::size_t kHitCapacity = 64;

input::InputModule* Input() {
  Engine* engine = Engine::TryCurrent();
  return engine != nullptr ? engine->GetModule<input::InputModule>() : nullptr;
}

bool HandlesPointer(const Component& c) {
  return dynamic_cast<const input::IPointerDownHandler*>(&c) != nullptr ||
         dynamic_cast<const input::IDragHandler*>(&c) != nullptr ||
         dynamic_cast<const input::IPointerUpHandler*>(&c) != nullptr;
}

// The element of one object a press would go to: an interactable button first, then a pointer
// handler that is not one of the input module's full-screen receivers, then a graphic that
// catches presses.
Component* ElementOf(const GameObject& go, const input::InputModule* module) {
  // Separate passes make the kind of element outrank component order: a Button listed after a
  // raycast Graphic on the same object still wins.
  for (const auto& c : go.components()) {
    auto* button = dynamic_cast<Button*>(c.get());
    if (button != nullptr && button->interactable && button->isActiveAndEnabled()) return button;
  }
  for (const auto& c : go.components()) {
    if (dynamic_cast<Button*>(c.get()) != nullptr || !HandlesPointer(*c)) continue;
    if (!c->isActiveAndEnabled() || (module != nullptr && module->IsReceiver(*c))) continue;
    return c.get();
  }
  // A non-interactable button is skipped by both loops above, but a raycastTarget graphic on its
  // object is still found here, so the press is caught instead of reaching what lies beneath.
  for (const auto& c : go.components()) {
    auto* graphic = dynamic_cast<Graphic*>(c.get());
    if (graphic != nullptr && graphic->raycastTarget && graphic->isActiveAndEnabled())
      return graphic;
  }
  return nullptr;
}

// Appends the elements under `point` (canvas units) in drawing order: parents before children,
// earlier siblings before later ones.
void Collect(Transform& t, const glm::vec2& point, Canvas& canvas, const input::InputModule* module,
             std::vector<UiHit>& out) {
  GameObject& go = t.gameObject();
  // An inactive object cuts off its whole subtree, even though layout has resolved the rects in
  // it.
  if (!go.activeSelf()) return;
  if (const auto* rt = go.GetComponent<RectTransform>();
      rt != nullptr && rt->rect().Contains(point))
    if (Component* element = ElementOf(go, module)) out.push_back(UiHit{element, &canvas});
  // Children are visited even when the point misses this object, since a child's rect may reach
  // outside its parent's.
  for (Transform* child : t.children())
    Collect(*child, point, canvas, module, out);
}

}  // namespace

EventSystem* EventSystem::current() {
  input::InputModule* module = Input();
  if (module == nullptr) return nullptr;
  // The cast gives null both when no router is set and when the router is of another type.
  return dynamic_cast<EventSystem*>(module->pointerRouter());
}

void EventSystem::OnEnable() {
  hits_.reserve(kHitCapacity);
  canvases_.reserve(8);
  input::InputModule* module = Input();
  if (module == nullptr) return;
  Component* existing = module->pointerRouter();
  // An installed router that is disabled or inactive does not count as a rival and is replaced.
  if (existing != nullptr && existing != this && existing->isActiveAndEnabled()) {
    log::Warning("EventSystem on '" + gameObject().name() +
                 "': another event system is active; this one stays passive");
    return;
  }
  module->SetPointerRouter(this);
  installed_ = true;
}

void EventSystem::OnDisable() {
  for (Press& p : presses_) {
    if (!p.active) continue;
    // Buttons hold press state of their own and must be told. Other handlers get no release event;
    // their slot is just cleared.
    if (auto* button = dynamic_cast<Button*>(p.element.Get())) button->CancelPress(p.pointerId);
    p = Press{};
  }
  if (!installed_) return;
  installed_ = false;
  // The identity check leaves the router alone if another one has been set since.
  if (input::InputModule* module = Input(); module != nullptr && module->pointerRouter() == this)
    module->SetPointerRouter(nullptr);
}

void EventSystem::RaycastAll(const glm::vec2& screenPosition, std::vector<UiHit>& out) {
  out.clear();
  Canvas::ForceUpdateCanvases();
  Canvas::GetCanvasesInDrawOrder(canvases_);
  const input::InputModule* module = Input();
  // Top-most first: the last canvas drawn, and within it the last element drawn.
  for (auto it = canvases_.rbegin(); it != canvases_.rend(); ++it) {
    Canvas& canvas = **it;
    // Marks where this canvas's hits begin in the shared list, so the insert and the reverse below
    // leave the hits of higher canvases in place.
    const std::size_t first = out.size();
    // At scale 0.5 the pixel (270, 480) becomes the canvas point (540, 960), the unit the resolved
    // rects use.
    const glm::vec2 point = screenPosition / canvas.scaleFactor();
    for (Transform* child : canvas.transform().children())
      Collect(*child, point, canvas, module, out);
    // The canvas's own element needs no point test, as its rect covers the whole screen. It is
    // drawn first, so it goes in front before the reversal: root, A, B becomes B, A, root.
    if (const auto* rt = canvas.GetComponent<RectTransform>(); rt != nullptr)
      if (Component* element = ElementOf(canvas.gameObject(), module))
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(first), UiHit{element, &canvas});
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
  }
}

Component* EventSystem::ElementAt(const glm::vec2& screenPosition) {
  RaycastAll(screenPosition, hits_);
  return hits_.empty() ? nullptr : hits_.front().element;
}

EventSystem::Press* EventSystem::FindPress(int pointerId) {
  for (Press& p : presses_)
    if (p.active && p.pointerId == pointerId) return &p;
  return nullptr;
}

bool EventSystem::RoutePointerDown(const input::PointerEventData& data) {
  Component* element = ElementAt(data.position);
  if (element == nullptr) return false;
  // A repeated down for an id that already holds a slot overwrites that slot, so one pointer never
  // occupies two.
  Press* slot = FindPress(data.pointerId);
  if (slot == nullptr)
    for (Press& p : presses_)
      if (!p.active) {
        slot = &p;
        break;
      }
  // With all slots taken, the press is still reported as handled, which keeps it from the
  // full-screen receivers, but no element is told of it.
  if (slot == nullptr) return true;
  *slot = Press{data.pointerId, Ref<Component>(element), true};
  // A plain Graphic matches neither branch; it just holds the slot, and that is how it blocks the
  // press.
  if (auto* button = dynamic_cast<Button*>(element))
    button->PointerDown(data.pointerId);
  else if (auto* handler = dynamic_cast<input::IPointerDownHandler*>(element))
    handler->OnPointerDown(data);
  return true;
}

void EventSystem::RouteDrag(const input::PointerEventData& data) {
  Press* press = FindPress(data.pointerId);
  if (press == nullptr) return;
  Component* element = press->element.Get();
  if (element == nullptr || !element->isActiveAndEnabled()) return;
  if (auto* button = dynamic_cast<Button*>(element)) {
    // PointerMoved tests the position against the button's rect, so the layout has to be current
    // first.
    Canvas::ForceUpdateCanvases();
    button->PointerMoved(data.pointerId, data.position);
  } else if (auto* handler = dynamic_cast<input::IDragHandler*>(element)) {
    handler->OnDrag(data);
  }
}

void EventSystem::RoutePointerUp(const input::PointerEventData& data) {
  Press* press = FindPress(data.pointerId);
  if (press == nullptr) return;
  // The element is read before the slot is cleared, and the slot is cleared before any callback. A
  // click handler that disables this event system therefore finds no open press for this pointer.
  Component* element = press->element.Get();
  *press = Press{};
  if (element == nullptr || !element->isActiveAndEnabled()) return;
  if (auto* button = dynamic_cast<Button*>(element)) {
    Canvas::ForceUpdateCanvases();
    button->PointerUp(data.pointerId, data.position);
  } else if (auto* handler = dynamic_cast<input::IPointerUpHandler*>(element)) {
    handler->OnPointerUp(data);
  }
}

void EventSystem::Reflect(content::TypeBuilder<EventSystem>&) {}

}  // namespace platform::ui
