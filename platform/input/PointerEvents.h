#pragma once

#include <glm/glm.hpp>

namespace platform::input {

// What lies under a pointer, as the raycaster of the input module found it.
struct RaycastResult {
  glm::vec3 worldPosition{0.0f};   // world units
  glm::vec2 screenPosition{0.0f};  // pixels
};

// One pointer event as receivers see it; valid for the duration of the call.
struct PointerEventData {
  int pointerId = 0;
  glm::vec2 position{0.0f};       // pixels, now
  glm::vec2 delta{0.0f};          // pixels moved since this pointer's previous event
  glm::vec2 pressPosition{0.0f};  // pixels, where the pointer went down
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  bool dragging = false;  // moved past the drag threshold since it went down
};

// Receivers implement the events they handle and register with the InputModule.
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& eventData) = 0;
};

// Moves of a pressed pointer, once it has passed the drag threshold.
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(const PointerEventData& eventData) = 0;
};

class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& eventData) = 0;
};

// Sees each pointer press before the receivers (the UI's event system). A press it takes is its
// own until released: its drags and its release go to the router, and the receivers get none
// of its events.
class PointerRouter {
 public:
  virtual ~PointerRouter() = default;
  // Whether the router takes this press.
  virtual bool RoutePointerDown(const PointerEventData& eventData) = 0;
  // Drags past the drag threshold of a press the router took.
  virtual void RouteDrag(const PointerEventData& eventData) = 0;
  // The release of a press the router took.
  virtual void RoutePointerUp(const PointerEventData& eventData) = 0;
};

}  // namespace platform::input
