#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/input/InputModule.h"

namespace platform::ui {

class Button;
class Canvas;

// What a screen point hits on the canvases, top-most first; the pointers are valid until the
// end of the frame.
struct UiHit {
  Component* element = nullptr;  // the Button, pointer handler or blocking Graphic
  Canvas* canvas = nullptr;
};

// Routes the input module's pointer events through the canvases. A press goes to the top-most
// element under it: canvases by sorting order (highest first), then later siblings and children
// before earlier ones and parents. An element is an interactable Button, a UI component that
// handles pointer events, or a Graphic with raycastTarget (which catches the press and does
// nothing); on one object its button comes first, then a pointer handler, then a graphic.
// Inactive, disabled and non-interactable elements are passed over. A press taken by
// an element is its own until released: its drags (past the input module's drag threshold) and
// its release go there, and the full-screen receivers of the input module get none of it. A
// press on no element goes to those receivers as before.
//
// One per engine: enabling installs it as the input module's pointer router (when the engine
// has an input module). One enabled while another is installed stays passive, and does not
// take over when that one goes.
class EventSystem : public Component, public input::PointerRouter {
 public:
  // The enabled event system of the current engine, or nullptr.
  static EventSystem* current();

  // Fills `out` (cleared first) with every element under a screen point (pixels), top-most
  // first; the layout is brought up to date first.
  void RaycastAll(const glm::vec2& screenPosition, std::vector<UiHit>& out);
  // The element a press at this point would go to, or nullptr.
  Component* ElementAt(const glm::vec2& screenPosition);

  // input::PointerRouter
  bool RoutePointerDown(const input::PointerEventData& data) override;
  void RouteDrag(const input::PointerEventData& data) override;
  void RoutePointerUp(const input::PointerEventData& data) override;

  static void Reflect(content::TypeBuilder<EventSystem>& b);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Press {
    int pointerId = 0;
    Ref<Component> element;
    bool active = false;
  };
  Press* FindPress(int pointerId);

  std::array<Press, input::InputModule::kMaxPointers> presses_{};
  std::vector<UiHit> hits_;
  std::vector<Canvas*> canvases_;
  bool installed_ = false;
};

}  // namespace platform::ui
