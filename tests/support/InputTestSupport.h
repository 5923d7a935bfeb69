#pragma once

#include <vector>

#include "platform/input/InputEvent.h"
#include "platform/input/InputSource.h"

namespace vantor::test {

// One event of a finger or the back key at a game time, as a source hands it to the input module.
inline platform::input::InputEvent PointerEvent(double time, platform::input::InputEventKind kind,
                                                int pointer, float x, float y) {
  platform::input::InputEvent e;
  e.time = time;
  e.kind = kind;
  e.pointerId = pointer;
  e.position = {x, y};
  return e;
}

inline platform::input::InputEvent BackKeyEvent(double time) {
  platform::input::InputEvent e;
  e.time = time;
  e.kind = platform::input::InputEventKind::Key;
  e.key = platform::input::KeyCode::Back;
  return e;
}

// A source whose events the test pushes; they reach the receivers in the next frame.
class ManualInputSource final : public platform::input::InputSource {
 public:
  explicit ManualInputSource(bool touch) : touch_(touch) {}
  void Poll(double, std::vector<platform::input::InputEvent>& out) override {
    out.insert(out.end(), pending.begin(), pending.end());
    pending.clear();
  }
  bool SupportsTouch() const override { return touch_; }
  std::vector<platform::input::InputEvent> pending;

 private:
  bool touch_;
};

}  // namespace vantor::test
