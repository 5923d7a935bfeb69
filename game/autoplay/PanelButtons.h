#pragma once

#include <memory>

#include "platform/core/Ref.h"
#include "platform/input/InputSource.h"

namespace platform {
class Engine;
class GameObject;
}  // namespace platform

namespace tarvo::Vantor::UI {
class Window;
}

namespace vantor::app {

class ButtonPresser;

// The runner's --start-level and --advance (and the autopilot's and --levels' presses): taps on
// the game's own buttons, through the input module and the event system like a finger's, so the
// trace and a recorded script show them. Start is tapped once the home panel shows its start
// button; with advance, the result panel's button is tapped whenever one is shown. Content
// without the game's window (test fixtures) gets the level system's calls the buttons would make,
// the frame after the event that asks for them.
class PanelButtons {
 public:
  PanelButtons(bool start, bool advance);
  ~PanelButtons();
  PanelButtons(const PanelButtons&) = delete;
  PanelButtons& operator=(const PanelButtons&) = delete;

  // The run's input source with the taps added; call once, before the engine gets its input.
  std::unique_ptr<platform::input::InputSource> Wrap(
      std::unique_ptr<platform::input::InputSource> inner);

  // After each frame: taps (or calls) what is due.
  void AfterFrame(platform::Engine& engine);

  int taps() const;

 private:
  void Tap(const platform::GameObject& button);

  bool start_;
  bool advance_;
  ButtonPresser* presser_ = nullptr;
  platform::Ref<tarvo::Vantor::UI::Window>
      window_;  // owned by the engine's input module once wrapped
  bool started_ = false;
  bool firstLevel_ = true;
  bool lookForWindow_ = false;
  bool callStart_ = false, callNext_ = false, callRestart_ = false;
};

}  // namespace vantor::app
