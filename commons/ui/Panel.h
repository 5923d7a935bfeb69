#pragma once

#include <functional>
#include <string>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/EngineEvent.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace platform {
class GameObject;
}
namespace platform::ui {
class RectTransform;
}

namespace tarvo::Commons::UI {

class IWindow;
class Panel;

// A wait made by Panel::DoAfter: nothing runs until Start schedules it on its panel, like a
// coroutine of that panel (it goes when the panel is destroyed or its object deactivated).
class PanelRoutine {
 public:
  PanelRoutine() = default;
  PanelRoutine(Panel& owner, std::function<void()> action, float delay);

  // Waits `delay` seconds of scaled time, then calls the action if it is set. Does nothing when
  // the panel is gone.
  void Start() const;

  float Delay() const { return delay_; }

 private:
  platform::Ref<Panel> owner_;
  std::function<void()> action_;
  float delay_ = 0.0f;
};

// A screen of the interface on a UI object. Closed after Initialize (object inactive), open after
// Open, closed again after Close; Hidden only shows or hides the object.
class Panel : public platform::Component {
 public:
  ~Panel() override;

  // Caches the object and its layout transform, keeps `window` (may be null) and `previous`,
  // deactivates the object and marks the panel closed. Overrides call it first.
  virtual void Initialize(Panel* previous, IWindow* window);
  virtual void Open();
  virtual void Close();
  virtual void OnClosed();
  virtual void OnOpened();
  virtual void OnSubPanelClosed(Panel& panel);
  virtual void OnBackButtonPressed();

  // Close, then OnReturnToRootPanel.
  void ReturnToRootPanel();
  // A routine that, once started, calls `action` after `delay` seconds of scaled time.
  PanelRoutine DoAfter(std::function<void()> action, float delay);

  // True from Open to the end of OnClosed.
  bool IsOpen() const { return isOpen; }
  // True deactivates the panel's object, false activates it; IsOpen does not change.
  void SetHidden(bool hidden);

  // The panel's own layout transform, cached by Initialize; null before, or without one.
  platform::ui::RectTransform* rectTM() const { return rectTM_.Get(); }
  void SetRectTM(platform::ui::RectTransform* transform);
  // The panel this one was opened from; kept for subclasses.
  Panel* Previous() const { return previous_.Get(); }
  void SetPrevious(Panel* previous) { previous_ = platform::Ref(previous); }
  // The window the panel reports to, or null (also once a window object is destroyed).
  IWindow* Window() const;

  // The first field a template of this panel must set and does not, or null when all are set.
  // The factory refuses a template that misses one.
  virtual const char* MissingRequiredField() const { return nullptr; }

  // The object name and the type, as the engine log writes an object.
  std::string Describe() const;
  // The class name of the panel, without its namespace.
  std::string ShortTypeName() const;

  platform::Event<> OnReturnToRootPanel;

  // Raised after any panel opened, and after any panel closed (for traces); Hidden raises
  // neither.
  static inline platform::EngineEvent<Panel&> OnAnyPanelOpened;
  static inline platform::EngineEvent<Panel&> OnAnyPanelClosed;

  static void Reflect(platform::content::TypeBuilder<Panel>& b);

 protected:
  Panel() = default;

  platform::Ref<platform::GameObject> go;
  bool isOpen = false;

 private:
  platform::Ref<platform::ui::RectTransform> rectTM_;
  platform::Ref<Panel> previous_;
  IWindow* window_ = nullptr;
  // Set when the window is an engine object, so a destroyed window is never called.
  platform::Ref<platform::Object> windowObject_;
  bool windowIsObject_ = false;
};

}  // namespace tarvo::Commons::UI
