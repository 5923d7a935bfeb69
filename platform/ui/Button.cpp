/*
 * Turns pointer events into clicks, and clicks into event listeners and data-configured calls. A
 * press belongs to one pointer from PointerDown until its release, a cancel, disabling or loss of
 * interactability; a release counts as a click only inside the button's rectangle. Press raises
 * the two events, then runs the entries of onClickCalls through a shared table keyed by type name
 * and method name. Actions have to be registered before CheckCalls runs, since it throws on an
 * entry the table cannot resolve.
 */
#include "platform/ui/Button.h"

#include <map>
#include <stdexcept>
#include <typeindex>
#include <utility>

#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace platform::ui {
namespace {

std::map<std::pair<std::string, std::string>, std::function<void(Component&)>>& Actions() {
  static std::map<std::pair<std::string, std::string>, std::function<void(Component&)>> actions;
  return actions;
}

// The registered name of the target's own type (not of a base), or empty.
std::string TypeNameOf(const Component& target) {
  // typeid on the reference yields the dynamic type, so an action registered for a base class is
  // not found for a derived target.
  const content::TypeInfo* info =
      content::TypeRegistry::Global().Find(std::type_index(typeid(target)));
  return info != nullptr ? info->fullName : std::string();
}

const std::function<void(Component&)>* FindAction(const Component& target,
                                                  const std::string& method) {
  const auto& actions = Actions();
  auto it = actions.find({TypeNameOf(target), method});
  return it == actions.end() ? nullptr : &it->second;
}

}  // namespace

void RegisterButtonAction(const std::string& fullTypeName, const std::string& method,
                          std::function<void(Component&)> action) {
  // emplace keeps an existing entry, so a second registration of the same type and method is
  // ignored.
  Actions().emplace(std::make_pair(fullTypeName, method), std::move(action));
}

void ButtonCall::Reflect(content::TypeBuilder<ButtonCall>& b) {
  b.Field("target", &ButtonCall::target).Field("method", &ButtonCall::method);
}

void Button::Awake() {
  if (!callsChecked_) CheckCalls();
}

void Button::CheckCalls() {
  for (const ButtonCall& call : onClickCalls) {
    if (!call.target)
      throw std::invalid_argument(gameObject().name() +
                                  ": platform.ui.Button: onClickCalls names no target for '" +
                                  call.method + "'");
    if (FindAction(*call.target, call.method) == nullptr)
      throw std::invalid_argument(gameObject().name() + ": platform.ui.Button: '" + call.method +
                                  "' is not a button action of " +
                                  (TypeNameOf(*call.target).empty() ? std::string("its target")
                                                                    : TypeNameOf(*call.target)));
  }
  // Reached only when every entry resolved; a throw leaves the flag unset, so a later Awake would
  // check again.
  callsChecked_ = true;
}

void Button::OnEnable() {
  ApplyTint();
}

void Button::OnDisable() {
  // Once the pointer is forgotten, its later release no longer matches and cannot click.
  pressedPointer_ = kNoPointer;
  pressedInside_ = false;
  ApplyTint();
}

Graphic* Button::target() const {
  if (Graphic* g = targetGraphic.Get()) return g;
  return GetComponent<Graphic>();
}

void Button::ApplyTint() {
  Graphic* g = target();
  if (g == nullptr) return;
  // Disabled wins over pressed, and a held pointer that slid outside shows the normal colour until
  // it comes back.
  if (!interactable)
    g->tint = disabledColor;
  else if (pressed() && pressedInside_)
    g->tint = pressedColor;
  else
    g->tint = normalColor;
}

void Button::SetInteractable(bool value) {
  interactable = value;
  if (!interactable) {
    pressedPointer_ = kNoPointer;
    pressedInside_ = false;
  }
  ApplyTint();
}

void Button::Press() {
  if (!interactable || !isActiveAndEnabled()) return;
  OnAnyClick.Raise(*this);
  onClick.Raise();
  for (const ButtonCall& call : onClickCalls) {
    Component* c = call.target.Get();
    // The target is resolved again for each entry because a listener or an earlier call may have
    // destroyed it; the remaining entries still run.
    if (c == nullptr || c->IsDestroying()) continue;
    if (const auto* action = FindAction(*c, call.method)) (*action)(*c);
  }
}

void Button::PointerDown(int pointerId) {
  // The first pointer keeps the button: with pointer 1 down, PointerDown(2) changes nothing and
  // the later PointerUp(2) returns early.
  if (!interactable || !isActiveAndEnabled() || pressed()) return;
  pressedPointer_ = pointerId;
  pressedInside_ = true;
  ApplyTint();
}

void Button::PointerMoved(int pointerId, const glm::vec2& screenPosition) {
  if (pointerId != pressedPointer_) return;
  const auto* rt = GetComponent<RectTransform>();
  pressedInside_ = rt != nullptr && RectangleContainsScreenPoint(*rt, screenPosition);
  ApplyTint();
}

void Button::PointerUp(int pointerId, const glm::vec2& screenPosition) {
  if (pointerId != pressedPointer_) return;
  // The press ends before Press runs, so click handlers already see the button as released.
  pressedPointer_ = kNoPointer;
  pressedInside_ = false;
  ApplyTint();
  const auto* rt = GetComponent<RectTransform>();
  if (rt != nullptr && RectangleContainsScreenPoint(*rt, screenPosition)) Press();
}

void Button::CancelPress(int pointerId) {
  if (pointerId != pressedPointer_) return;
  pressedPointer_ = kNoPointer;
  pressedInside_ = false;
  ApplyTint();
}

void Button::Reflect(content::TypeBuilder<Button>& b) {
  b.Field("interactable", &Button::interactable)
      .Field("targetGraphic", &Button::targetGraphic)
      .Field("normalColor", &Button::normalColor)
      .Field("pressedColor", &Button::pressedColor)
      .Field("disabledColor", &Button::disabledColor)
      .Field("onClickCalls", &Button::onClickCalls)
      .OnLoaded(&Button::CheckCalls);
}

}  // namespace platform::ui
