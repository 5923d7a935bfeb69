/*
 * Feeds the mixer to one output at the end of each frame, with a silent output standing in when
 * none is given; after Shutdown there is no output, hence the null checks.
 */
#include "platform/audio/AudioModule.h"

namespace platform {

AudioModule::AudioModule(Engine& engine) : engine_(engine), output_(MakeSilentAudioOutput()) {}

AudioModule::~AudioModule() {
  Shutdown();
}

void AudioModule::SetOutput(std::unique_ptr<AudioOutput> output) {
  if (output_ != nullptr) output_->Close();
  output_ = output != nullptr ? std::move(output) : MakeSilentAudioOutput();
}

std::optional<std::string> AudioModule::CloseOutput() {
  if (output_ == nullptr) return std::nullopt;
  output_->Close();
  // Read after Close, since finishing the output can fail too, and before the output is replaced.
  auto error = output_->error();
  output_ = MakeSilentAudioOutput();
  return error;
}

AudioModule* AudioModule::Find() {
  Engine* engine = Engine::TryCurrent();
  return engine != nullptr ? engine->GetModule<AudioModule>() : nullptr;
}

void AudioModule::EndFrame() {
  if (output_ != nullptr) output_->EndFrame(mixer_, engine_.time().unscaledDeltaTime);
}

void AudioModule::Shutdown() {
  if (output_ != nullptr) output_->Close();
  output_.reset();
  mixer_.StopAll();
}

}  // namespace platform
