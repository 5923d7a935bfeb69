#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Engine.h"
#include "platform/input/InputModule.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/InputTestSupport.h"

namespace platform::ui::testing {

// Records the pointer events it gets: 'd'own, 'm'ove, 'u'p, with the pointer's position.
class PointerLog final : public Component,
                         public input::IPointerDownHandler,
                         public input::IDragHandler,
                         public input::IPointerUpHandler {
 public:
  void OnPointerDown(const input::PointerEventData& e) override { Add('d', e); }
  void OnDrag(const input::PointerEventData& e) override { Add('m', e); }
  void OnPointerUp(const input::PointerEventData& e) override { Add('u', e); }

  std::string kinds;
  std::vector<glm::vec2> positions;

 private:
  void Add(char kind, const input::PointerEventData& e) {
    kinds += kind;
    positions.push_back(e.position);
  }
};

// An engine on the virtual clock with an input module fed by the test, an event system, and a
// full-screen input object registered with the input module the way the game's swipe input is.
struct UiWorld {
  UiWorld()
      : sourceOwner(std::make_unique<vantor::test::ManualInputSource>(true)),
        source(*sourceOwner),
        input(input::AddInput(engine, std::move(sourceOwner))) {
    GameObject& es = engine.CreateGameObject("EventSystem");
    events = &es.AddComponent<EventSystem>();
    fullScreen = &engine.CreateGameObject("FullScreenInput").AddComponent<PointerLog>();
    input.AddReceiver(*fullScreen);
  }

  // A canvas at `sortingOrder`, scaled from a 1080 × 1920 reference by `match`.
  Canvas& MakeCanvas(const std::string& name, int sortingOrder = 0, float match = 0.0f) {
    GameObject& go = engine.CreateGameObject(name);
    go.AddComponent<RectTransform>();
    auto& scaler = go.AddComponent<CanvasScaler>();
    scaler.matchWidthOrHeight = match;
    auto& canvas = go.AddComponent<Canvas>();
    canvas.sortingOrder = sortingOrder;
    return canvas;
  }

  // A child rect with both anchors at `anchor`, its centre `position` from there, of `size`.
  RectTransform& MakeRect(Transform& parent, const std::string& name, glm::vec2 anchor,
                          glm::vec2 position, glm::vec2 size) {
    GameObject& go = engine.CreateGameObject(name);
    go.transform().SetParent(&parent, false);
    auto& rt = go.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = anchor;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return rt;
  }

  // A button with an image, counting its clicks into `clicks`.
  Button& MakeButton(Transform& parent, const std::string& name, glm::vec2 position, glm::vec2 size,
                     int* clicks = nullptr) {
    RectTransform& rt = MakeRect(parent, name, glm::vec2(0.5f), position, size);
    rt.gameObject().AddComponent<Image>();
    auto& button = rt.gameObject().AddComponent<Button>();
    if (clicks != nullptr) button.onClick.Subscribe(clicks, [clicks] { ++*clicks; });
    return button;
  }

  void Down(int pointer, float x, float y) { Push(input::InputEventKind::Down, pointer, x, y); }
  void Drag(int pointer, float x, float y) { Push(input::InputEventKind::Drag, pointer, x, y); }
  void Up(int pointer, float x, float y) { Push(input::InputEventKind::Up, pointer, x, y); }
  // Runs one frame; the events pushed since the last one arrive in it.
  void Frame() { engine.RunFrame(); }

  Engine engine;
  std::unique_ptr<vantor::test::ManualInputSource> sourceOwner;
  vantor::test::ManualInputSource& source;
  input::InputModule& input;
  EventSystem* events = nullptr;
  PointerLog* fullScreen = nullptr;

 private:
  void Push(input::InputEventKind kind, int pointer, float x, float y) {
    source.pending.push_back(vantor::test::PointerEvent(0.0, kind, pointer, x, y));
  }
};

}  // namespace platform::ui::testing
