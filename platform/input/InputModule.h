#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/input/InputEvent.h"
#include "platform/input/InputRecorder.h"
#include "platform/input/InputSource.h"
#include "platform/input/PointerEvents.h"

namespace platform::input {

// The input phase of the frame (step 3): polls its source for the events due by the frame's
// game time and hands them, in order, to the registered receivers, the components of the
// full-screen input object. Holds the key state of the frame, the screen size and the drag
// threshold. Delivering allocates nothing.
//
// Pointer rules: a down starts a press and goes to the receivers at once; moves of a pressed
// pointer become drag events only once it has moved `dragThreshold` pixels from where it went
// down (and only when it moved); an up ends the press. Events a real device cannot produce (a
// second down of a pressed pointer, a move or up of a pointer that is not down, a position
// that is not finite or lies more than kMaxCoordinate pixels from the origin, more than
// kMaxPointers pressed at once) are dropped.
class InputModule final : public EngineModule {
 public:
  // Pixels a press must move before it drags, as a desktop event system's default.
  static constexpr float kDefaultDragThreshold = 10.0f;
  // The screen of a run without a window: a 1080 x 1920 portrait phone.
  static constexpr int kDefaultScreenWidth = 1080;
  static constexpr int kDefaultScreenHeight = 1920;
  static constexpr std::size_t kMaxPointers = 10;
  // Pixels, either axis. No display is this large, and a mouse held past the window's edge
  // reports desktop positions far inside it; keeping positions this small also keeps every
  // difference of two of them, and its square, finite in a float.
  static constexpr float kMaxCoordinate = 1.0e6f;

  // What lies under a screen position (pixels). Set by whatever knows the scene (UI, physics).
  using Raycaster = std::function<RaycastResult(const glm::vec2& screenPosition)>;

  explicit InputModule(std::unique_ptr<InputSource> source = std::make_unique<NullInputSource>());
  ~InputModule() override;
  InputModule(const InputModule&) = delete;
  InputModule& operator=(const InputModule&) = delete;

  // The input module of the current engine, or nullptr.
  static InputModule* TryGet();

  void PumpInput() override;

  // Makes a component a receiver of every pointer event; it must implement at least one of
  // IPointerDownHandler, IDragHandler, IPointerUpHandler (else std::invalid_argument). It gets
  // events only while active and enabled; a destroyed receiver drops out by itself. Adding
  // twice has no further effect.
  void AddReceiver(Component& receiver);
  void RemoveReceiver(Component& receiver);
  std::size_t receiverCount() const;
  bool IsReceiver(const Component& component) const;

  // The component (implementing PointerRouter, else std::invalid_argument) that sees presses
  // before the receivers; nullptr removes it. A destroyed router drops out by itself; presses it
  // took stay away from the receivers until released.
  void SetPointerRouter(Component* router);
  Component* pointerRouter() const { return router_.Get(); }

  // Where a pressed pointer is now (pixels, as of this frame's input phase); nullopt when that
  // pointer is not pressed. What a per-frame poll of the touch or mouse state reads.
  std::optional<glm::vec2> PressedPointerPosition(int pointerId) const;

  // Whether the key was pressed in this frame's input phase.
  bool GetKeyDown(KeyCode key) const { return keysDown_[static_cast<std::size_t>(key)]; }
  // Whether pointers are touches (fingers from 0) rather than a mouse (-1): the source's say.
  bool touchSupported() const { return source_->SupportsTouch(); }

  // Pixels; a source that knows its window's size overrides this every frame.
  glm::ivec2 screenSize() const { return screenSize_; }
  // Throws std::invalid_argument unless both are positive.
  void SetScreenSize(int width, int height);

  float dragThreshold() const { return dragThreshold_; }
  // Pixels, 0 or more (else std::invalid_argument); 0 makes every move a drag.
  void SetDragThreshold(float pixels);

  // An empty raycaster restores the default, ScreenPlaneRaycast.
  void SetRaycaster(Raycaster raycaster);
  // The point under the pointer on a screen-space canvas: world position (x, y, 0) in pixels,
  // the screen position unchanged.
  static RaycastResult ScreenPlaneRaycast(const glm::vec2& screenPosition);

  // Gets every accepted event before the receivers do; nullptr stops recording.
  void SetRecorder(std::unique_ptr<InputRecorder> recorder);
  InputRecorder* recorder() const { return recorder_.get(); }

  InputSource& source() const { return *source_; }

  // Raised for every accepted event, before the receivers get it (for traces).
  Event<const InputEvent&> eventAccepted;

 private:
  struct Receiver {
    Ref<Component> component;
    IPointerDownHandler* down;
    IDragHandler* drag;
    IPointerUpHandler* up;
  };
  struct Pointer {
    bool pressed = false;
    bool dragging = false;
    int id = 0;
    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f};
    RaycastResult pressRaycast;
    bool routed = false;  // taken by the pointer router
  };

  void Handle(const InputEvent& event);
  Pointer* FindPressed(int pointerId);
  void Accept(const InputEvent& event);
  template <class Handler>
  void Deliver(Handler* Receiver::*slot, void (Handler::*method)(const PointerEventData&),
               const PointerEventData& data);
  void CompactReceivers();

  std::unique_ptr<InputSource> source_;
  std::unique_ptr<InputRecorder> recorder_;
  Raycaster raycaster_;
  Ref<Component> router_;
  PointerRouter* routerInterface_ = nullptr;
  std::vector<InputEvent> frameEvents_;
  std::vector<Receiver> receivers_;
  std::array<Pointer, kMaxPointers> pointers_{};
  std::bitset<kKeyCodeCount> keysDown_;
  glm::ivec2 screenSize_{kDefaultScreenWidth, kDefaultScreenHeight};
  float dragThreshold_ = kDefaultDragThreshold;
  int delivering_ = 0;
  bool receiversHaveGaps_ = false;
};

// Gives an engine its input module over a source; throws std::logic_error when it has one.
InputModule& AddInput(Engine& engine, std::unique_ptr<InputSource> source);
// Input from a script file (`vantor --script FILE`), checked before anything runs; throws
// InputScriptError naming the file, line and field of the first bad line.
InputModule& AddScriptedInput(Engine& engine, const std::filesystem::path& script);

// The current engine's input state, or that of a windowless phone when it has no input
// module: a 1080 x 1920 touch screen with no key pressed.
bool GetKeyDown(KeyCode key);
bool TouchSupported();
int ScreenWidth();
int ScreenHeight();

}  // namespace platform::input
