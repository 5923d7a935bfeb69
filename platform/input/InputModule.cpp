/*
 * Runs the input phase of a frame. PumpInput polls the source and passes the events to Handle,
 * which drops impossible ones, hands the rest to Accept for the recorder and the eventAccepted
 * listeners, and updates the key bits or a slot of pointers_. Pointer events then go to the
 * router, if it took the press at its down, or else through Deliver to the receivers. Receivers
 * may come and go during Deliver, so removal only empties a slot, and CompactReceivers erases it
 * once delivering_ is back at zero.
 */
#include "platform/input/InputModule.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/core/Component.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/time/Time.h"

namespace platform::input {
namespace {
// Room for a busy frame: ten fingers moving several times each.
constexpr std::size_t kFrameEventCapacity = 256;
constexpr std::size_t kReceiverCapacity = 8;
}  // namespace

InputModule::InputModule(std::unique_ptr<InputSource> source) : source_(std::move(source)) {
  // A null source is replaced at once, because PumpInput, source() and touchSupported() use
  // source_ without a check.
  if (source_ == nullptr) source_ = std::make_unique<NullInputSource>();
  frameEvents_.reserve(kFrameEventCapacity);
  receivers_.reserve(kReceiverCapacity);
}

InputModule::~InputModule() = default;

InputModule* InputModule::TryGet() {
  Engine* engine = Engine::TryCurrent();
  return engine == nullptr ? nullptr : engine->GetModule<InputModule>();
}

void InputModule::SetScreenSize(int width, int height) {
  if (width <= 0 || height <= 0)
    throw std::invalid_argument("screen size must be positive, got " + std::to_string(width) +
                                " x " + std::to_string(height));
  screenSize_ = {width, height};
}

void InputModule::SetDragThreshold(float pixels) {
  // Written as a negated >= so that NaN, for which >= is false, is rejected too; isfinite then
  // turns away infinity.
  if (!(pixels >= 0.0f) || !std::isfinite(pixels))
    throw std::invalid_argument("drag threshold must be 0 or more pixels");
  dragThreshold_ = pixels;
}

void InputModule::SetRaycaster(Raycaster raycaster) {
  raycaster_ = std::move(raycaster);
}

RaycastResult InputModule::ScreenPlaneRaycast(const glm::vec2& screenPosition) {
  return RaycastResult{glm::vec3(screenPosition, 0.0f), screenPosition};
}

void InputModule::SetRecorder(std::unique_ptr<InputRecorder> recorder) {
  recorder_ = std::move(recorder);
}

void InputModule::AddReceiver(Component& receiver) {
  // The handler interfaces are looked up once here, so Deliver needs no dynamic_cast per event.
  // They are plain pointers into the component and may be used only after the Ref shows that it
  // still exists.
  Receiver r{Ref<Component>(receiver), dynamic_cast<IPointerDownHandler*>(&receiver),
             dynamic_cast<IDragHandler*>(&receiver), dynamic_cast<IPointerUpHandler*>(&receiver)};
  if (r.down == nullptr && r.drag == nullptr && r.up == nullptr)
    throw std::invalid_argument("an input receiver must handle pointer down, drag or up");
  for (const auto& existing : receivers_)
    if (existing.component.Get() == &receiver) return;
  receivers_.push_back(r);
}

void InputModule::RemoveReceiver(Component& receiver) {
  for (auto& r : receivers_)
    if (r.component.Get() == &receiver) {
      // The slot is emptied, not erased: Deliver may be stepping through receivers_ by index, and
      // an erase would shift a later receiver into a position already passed, so it would miss the
      // event.
      r.component.Reset();
      receiversHaveGaps_ = true;
    }
  CompactReceivers();
}

bool InputModule::IsReceiver(const Component& component) const {
  for (const auto& r : receivers_)
    if (r.component.Get() == &component) return true;
  return false;
}

void InputModule::SetPointerRouter(Component* router) {
  if (router == nullptr) {
    router_.Reset();
    routerInterface_ = nullptr;
    return;
  }
  auto* routing = dynamic_cast<PointerRouter*>(router);
  // Checked before anything is assigned, so a rejected router leaves the previous one in place.
  if (routing == nullptr) throw std::invalid_argument("a pointer router must be a PointerRouter");
  router_ = Ref<Component>(router);
  routerInterface_ = routing;
}

std::optional<glm::vec2> InputModule::PressedPointerPosition(int pointerId) const {
  for (const auto& p : pointers_)
    if (p.pressed && p.id == pointerId) return p.position;
  return std::nullopt;
}

std::size_t InputModule::receiverCount() const {
  std::size_t n = 0;
  for (const auto& r : receivers_)
    n += r.component.Get() != nullptr ? 1 : 0;
  return n;
}

void InputModule::CompactReceivers() {
  // Nothing may be erased inside a delivery; the Depth destructor in Deliver calls this again when
  // the outermost one ends.
  if (delivering_ > 0 || !receiversHaveGaps_) return;
  std::erase_if(receivers_, [](const Receiver& r) { return r.component.Get() == nullptr; });
  receiversHaveGaps_ = false;
}

void InputModule::PumpInput() {
  keysDown_.reset();
  if (const auto size = source_->ScreenSize(); size && size->x > 0 && size->y > 0)
    screenSize_ = *size;
  // Cleared here as well as after the loop: a handler that throws skips the later clear, and the
  // events left over must not be handled again.
  frameEvents_.clear();
  source_->Poll(Time::GameTime(), frameEvents_);
  for (const InputEvent& event : frameEvents_)
    Handle(event);
  frameEvents_.clear();
}

InputModule::Pointer* InputModule::FindPressed(int pointerId) {
  for (auto& p : pointers_)
    if (p.pressed && p.id == pointerId) return &p;
  return nullptr;
}

void InputModule::Accept(const InputEvent& event) {
  if (recorder_ != nullptr) recorder_->Record(event);
  eventAccepted.Raise(event);
}

void InputModule::Handle(const InputEvent& event) {
  if (event.kind == InputEventKind::Key) {
    const auto index = static_cast<std::size_t>(event.key);
    if (index >= keysDown_.size()) return;
    Accept(event);
    keysDown_[index] = true;
    return;
  }
  // Also false for NaN.
  const auto onSomeDisplay = [](float v) { return std::abs(v) <= kMaxCoordinate; };
  if (!onSomeDisplay(event.position.x) || !onSomeDisplay(event.position.y)) return;

  Pointer* pointer = FindPressed(event.pointerId);
  const auto raycast = [&](const glm::vec2& at) {
    return raycaster_ ? raycaster_(at) : ScreenPlaneRaycast(at);
  };
  PointerEventData data;
  data.pointerId = event.pointerId;
  data.position = event.position;

  switch (event.kind) {
    case InputEventKind::Down: {
      if (pointer != nullptr) return;
      for (auto& p : pointers_)
        if (!p.pressed) {
          pointer = &p;
          break;
        }
      // All slots are taken. As this press is dropped, its later moves and its up find no pressed
      // slot and are dropped too.
      if (pointer == nullptr) return;
      Accept(event);
      *pointer = Pointer{true,           false,          event.pointerId,
                         event.position, event.position, raycast(event.position)};
      data.pressPosition = event.position;
      data.pointerCurrentRaycast = pointer->pressRaycast;
      data.pointerPressRaycast = pointer->pressRaycast;
      // The answer to the down settles the whole press: routed stays set until the up, so
      // receivers do not get the tail of a press the router took.
      if (router_ && router_->isActiveAndEnabled() && routerInterface_->RoutePointerDown(data)) {
        pointer->routed = true;
        return;
      }
      Deliver(&Receiver::down, &IPointerDownHandler::OnPointerDown, data);
      return;
    }
    case InputEventKind::Drag: {
      if (pointer == nullptr) return;
      // Accepted before the tests for movement and threshold, so a recording also holds the small
      // moves and a replay can go through the same tests.
      Accept(event);
      data.delta = event.position - pointer->position;
      if (data.delta == glm::vec2(0.0f)) return;
      pointer->position = event.position;
      if (!pointer->dragging) {
        const glm::vec2 moved = event.position - pointer->pressPosition;
        // Squared lengths save a square root. With threshold 10 and a press at x = 100, a move to
        // 106 gives 36 < 100 and stops here; a further move to 112 gives 144 and starts the drag
        // with a delta of 6, as position had already advanced to 106. After that, dragging stays
        // set even if the pointer comes back.
        if (glm::dot(moved, moved) < dragThreshold_ * dragThreshold_) return;
        pointer->dragging = true;
      }
      data.pressPosition = pointer->pressPosition;
      data.pointerPressRaycast = pointer->pressRaycast;
      data.pointerCurrentRaycast = raycast(event.position);
      data.dragging = true;
      if (pointer->routed) {
        if (router_) routerInterface_->RouteDrag(data);
        return;
      }
      Deliver(&Receiver::drag, &IDragHandler::OnDrag, data);
      return;
    }
    case InputEventKind::Up: {
      if (pointer == nullptr) return;
      Accept(event);
      data.delta = event.position - pointer->position;
      data.pressPosition = pointer->pressPosition;
      data.pointerPressRaycast = pointer->pressRaycast;
      data.pointerCurrentRaycast = raycast(event.position);
      data.dragging = pointer->dragging;
      // Copied because the slot is freed next, before delivery: handlers of the up already see the
      // pointer as released, and the slot is free even if one of them throws.
      const bool routed = pointer->routed;
      *pointer = Pointer{};
      if (routed) {
        if (router_) routerInterface_->RoutePointerUp(data);
        return;
      }
      Deliver(&Receiver::up, &IPointerUpHandler::OnPointerUp, data);
      return;
    }
    case InputEventKind::Key:
      return;
  }
}

// Receivers may add or remove receivers while a call runs: the loop indexes afresh and only
// covers those present when the event arrived; removed ones are compacted afterwards.
template <class Handler>
void InputModule::Deliver(Handler* Receiver::*slot,
                          void (Handler::*method)(const PointerEventData&),
                          const PointerEventData& data) {
  // Counts nested deliveries. The destructor does the decrement, so a throwing handler cannot
  // leave delivering_ raised and block compaction for good.
  struct Depth {
    InputModule& module;
    explicit Depth(InputModule& m) : module(m) { ++module.delivering_; }
    ~Depth() {
      --module.delivering_;
      module.CompactReceivers();
    }
  } depth(*this);
  const std::size_t count = receivers_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = receivers_[i].component.Get();
    Handler* handler = receivers_[i].*slot;
    if (c == nullptr || handler == nullptr || !c->isActiveAndEnabled()) continue;
    (handler->*method)(data);
  }
}

InputModule& AddInput(Engine& engine, std::unique_ptr<InputSource> source) {
  if (engine.GetModule<InputModule>() != nullptr)
    throw std::logic_error("the engine already has an input module");
  return engine.AddModule<InputModule>(std::move(source));
}

InputModule& AddScriptedInput(Engine& engine, const std::filesystem::path& script) {
  return AddInput(engine, ScriptedInputSource::FromFile(script));
}

bool GetKeyDown(KeyCode key) {
  const InputModule* m = InputModule::TryGet();
  return m != nullptr && m->GetKeyDown(key);
}

bool TouchSupported() {
  const InputModule* m = InputModule::TryGet();
  return m == nullptr || m->touchSupported();
}

int ScreenWidth() {
  const InputModule* m = InputModule::TryGet();
  return m != nullptr ? m->screenSize().x : InputModule::kDefaultScreenWidth;
}

int ScreenHeight() {
  const InputModule* m = InputModule::TryGet();
  return m != nullptr ? m->screenSize().y : InputModule::kDefaultScreenHeight;
}

}  // namespace platform::input
