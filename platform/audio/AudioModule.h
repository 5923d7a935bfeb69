#pragma once

#include <memory>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Engine.h"

namespace platform {

// The engine's sound: one mixer and the output its samples go to (silent until another is set).
// At the end of every frame the output takes the frame's real step of sound.
class AudioModule final : public EngineModule {
 public:
  explicit AudioModule(Engine& engine);
  ~AudioModule() override;

  Mixer& mixer() { return mixer_; }
  // Replaces the output; the old one is closed first.
  void SetOutput(std::unique_ptr<AudioOutput> output);
  // Closes the output (the rest of the run mixes silently) and says why its samples did not all
  // reach it, if they did not.
  std::optional<std::string> CloseOutput();

  // The current engine's module, or nullptr when it has none.
  static AudioModule* Find();

  void EndFrame() override;
  void Shutdown() override;

 private:
  Engine& engine_;
  Mixer mixer_;
  std::unique_ptr<AudioOutput> output_;
};

}  // namespace platform
