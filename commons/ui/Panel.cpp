/*
 * Gives UI panels their open and close sequence and a delayed call tied to the panel. Open and
 * Close switch the game object, then go through the overridable OnOpened and OnClosed, which tell
 * the window, and last raise the static events. Initialize comes before them, since it stores the
 * window they report to and sets the closed state.
 */
#include "commons/ui/Panel.h"

#include <typeinfo>
#include <utility>

#include "commons/ui/IWindow.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/RectTransform.h"

namespace tarvo::Commons::UI {

PanelRoutine::PanelRoutine(Panel& owner, std::function<void()> action, float delay)
    : owner_(owner), action_(std::move(action)), delay_(delay) {}

void PanelRoutine::Start() const {
  Panel* owner = owner_.Get();
  if (owner == nullptr) return;
  // The action is copied into the scheduled call, so the routine may be a temporary and may be
  // started more than once.
  platform::Engine::Current().CallAfterSeconds(*owner, delay_, [action = action_] {
    if (action) action();
  });
}

void Panel::Reflect(platform::content::TypeBuilder<Panel>& b) {
  b.Abstract();
}

Panel::~Panel() = default;

void Panel::Initialize(Panel* previous, IWindow* window) {
  go = platform::Ref(&gameObject());
  rectTM_ = platform::Ref(GetComponent<platform::ui::RectTransform>());
  window_ = window;
  // A window need not be an engine object. The flag remembers whether it was one, because an empty
  // reference alone could mean either no object or a destroyed one.
  auto* object = dynamic_cast<platform::Object*>(window);
  windowIsObject_ = object != nullptr;
  windowObject_ = platform::Ref(object);
  previous_ = platform::Ref(previous);
  gameObject().SetActive(false);
  isOpen = false;
}

void Panel::SetRectTM(platform::ui::RectTransform* transform) {
  rectTM_ = platform::Ref(transform);
}

IWindow* Panel::Window() const {
  if (windowIsObject_ && !windowObject_) return nullptr;
  return window_;
}

void Panel::Open() {
  isOpen = true;
  gameObject().SetActive(true);
  OnOpened();
  OnAnyPanelOpened.Raise(*this);
}

void Panel::Close() {
  gameObject().SetActive(false);
  OnClosed();
  OnAnyPanelClosed.Raise(*this);
}

void Panel::OnOpened() {
  if (IWindow* window = Window()) window->PanelOpened(*this);
}

// The window is told while IsOpen is still true. An override that leaves out this base call keeps
// the panel marked open and the window untold.
void Panel::OnClosed() {
  if (IWindow* window = Window()) window->PanelClosed(*this);
  isOpen = false;
}

void Panel::OnSubPanelClosed(Panel& /*panel*/) {}

void Panel::OnBackButtonPressed() {}

void Panel::ReturnToRootPanel() {
  Close();
  OnReturnToRootPanel.Raise();
}

PanelRoutine Panel::DoAfter(std::function<void()> action, float delay) {
  return PanelRoutine(*this, std::move(action), delay);
}

void Panel::SetHidden(bool hidden) {
  gameObject().SetActive(!hidden);
}

std::string Panel::Describe() const {
  const auto* info = platform::content::TypeRegistry::Global().Find(typeid(*this));
  const std::string type = info != nullptr ? info->fullName : typeid(*this).name();
  return gameObject().name() + " (" + type + ")";
}

// Looks up the most derived class; a type that is not registered yields the object's name instead.
std::string Panel::ShortTypeName() const {
  const auto* info = platform::content::TypeRegistry::Global().Find(typeid(*this));
  return info != nullptr ? info->shortName : gameObject().name();
}

}  // namespace tarvo::Commons::UI
