/*
 * Opens SDL's default playback device and connects it to a mixer by callback. The device opens
 * paused; the first EndFrame stores the mixer's address and starts playback, after which SDL's
 * audio thread pulls samples through Pull. The mixer is borrowed, so it must outlive Close.
 */
#include "platform/audio/SdlAudioOutput.h"

#include <SDL2/SDL.h>

#include "platform/log/Log.h"

namespace platform {
namespace {

class SdlAudioOutput final : public AudioOutput {
 public:
  SdlAudioOutput() = default;
  ~SdlAudioOutput() override { Close(); }

  bool Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      log::Info("No audio device ({}): playing without sound", SDL_GetError());
      return false;
    }
    SDL_AudioSpec want{};
    want.freq = kMixerSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlAudioOutput::Pull;
    want.userdata = this;
    SDL_AudioSpec have{};
    // SDL converts to whatever the device wants, so the mixer always makes mono 16-bit.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      log::Info("No audio device ({}): playing without sound", SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    return true;
  }

  void EndFrame(Mixer& mixer, double) override {
    if (mixer_ == nullptr) {
      // Holding the device lock keeps Pull from running while the pointer is set.
      SDL_LockAudioDevice(device_);
      mixer_ = &mixer;
      SDL_UnlockAudioDevice(device_);
      SDL_PauseAudioDevice(device_, 0);
    }
  }

  void Close() override {
    if (device_ == 0) return;
    // Closing the device ends the callbacks, so it comes before mixer_ is cleared.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
    mixer_ = nullptr;
  }

 private:
  static void SDLCALL Pull(void* self, Uint8* stream, int bytes) {
    auto* out = static_cast<SdlAudioOutput*>(self);
    if (out->mixer_ == nullptr) {
      SDL_memset(stream, 0, static_cast<std::size_t>(bytes));
      return;
    }
    // SDL counts bytes and Mix counts samples: a 1024-byte buffer takes 512 mono samples.
    out->mixer_->Mix(reinterpret_cast<std::int16_t*>(stream), bytes / 2);
  }

  Mixer* mixer_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenSdlAudioOutput() {
  auto output = std::make_unique<SdlAudioOutput>();
  // Destroying the failed output does nothing more, as device_ is still 0.
  if (!output->Open()) return MakeSilentAudioOutput();
  return output;
}

}  // namespace platform
