#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/audio/AudioClip.h"

namespace platform {

// The groups a sound plays in, each with its own volume.
enum class AudioChannel : std::int32_t { Effects = 0, Interface = 1, Music = 2 };
inline constexpr int kAudioChannelCount = 3;
const char* ToString(AudioChannel channel);

// A playing sound; reads as stopped once its voice has finished or been reused.
struct VoiceId {
  std::int32_t index = -1;
  std::uint32_t generation = 0;
  bool valid() const { return index >= 0; }
};

// Mixes up to kVoices mono clips into one mono stream at kMixerSampleRate. Every volume change
// is ramped over a few milliseconds so nothing clicks, and the sum goes through a soft limiter,
// so many sounds at once never clip. The same calls and the same Mix sizes give the same
// samples. Thread-safe: a device thread may call Mix while the game calls the rest; nothing
// allocates after construction.
class Mixer {
 public:
  static constexpr int kVoices = 32;

  Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Starts `clip` at `gain` (linear), its rate scaled by `pitch` (2 is an octave up), fading in
  // over `fadeInSeconds` (real seconds). With every voice busy the oldest non-looping voice of
  // the lowest-priority channel is taken; an invalid id means nothing could play.
  VoiceId Play(std::shared_ptr<const AudioClip> clip, AudioChannel channel, float gain = 1.0f,
               float pitch = 1.0f, bool loop = false, float fadeInSeconds = 0.0f);
  // Fades the voice out over `fadeOutSeconds` and frees it.
  void Stop(VoiceId voice, float fadeOutSeconds = 0.0f);
  // Stops at once every voice playing `clip`, so it can be released.
  void StopClip(const AudioClip* clip);
  void StopAll();
  bool IsPlaying(VoiceId voice) const;
  int PlayingVoices() const;

  void SetChannelVolume(AudioChannel channel, float volume);
  float ChannelVolume(AudioChannel channel) const;
  // Silences everything, keeping what plays running, so unmuting resumes in time. Ramped
  // unless `ramp` is false.
  void SetMuted(bool muted, bool ramp = true);
  bool Muted() const;
  // While paused nothing plays and nothing moves on (the app is in the background); resuming
  // carries on where it stopped.
  void SetPaused(bool paused);
  // Lowers the music channel to `gain` within `attackSeconds`, holds it for `holdSeconds`, then
  // brings it back within `releaseSeconds`.
  void DuckMusic(float gain, float attackSeconds, float holdSeconds, float releaseSeconds);

  // Mixes the next `count` samples into `out` and advances every voice by as much.
  void Mix(std::int16_t* out, int count);
  // Advances every voice, fade and duck by `count` samples without making them: for an output
  // nobody hears, so sounds still end when they would at a fraction of the cost.
  void Skip(int count);
  // Samples mixed or skipped since construction.
  std::int64_t samplesMixed() const;

 private:
  struct Ramp {
    float value = 1.0f;
    float target = 1.0f;
    float step = 0.0f;  // per sample
    void Set(float to, float seconds);
    void Advance(int samples) {
      const float by = step * static_cast<float>(samples);
      value = value < target ? std::min(value + by, target) : std::max(value - by, target);
    }
    float Next() {
      if (value != target) {
        value = value < target ? std::min(value + step, target) : std::max(value - step, target);
      }
      return value;
    }
  };
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    double position = 0.0;  // in clip samples
    double step = 1.0;      // clip samples per mixer sample
    float gain = 1.0f;
    Ramp fade;
    bool stopWhenSilent = false;
    bool loop = false;
    bool active = false;
    AudioChannel channel = AudioChannel::Effects;
    std::uint32_t generation = 0;
    std::uint64_t startOrder = 0;
  };
  static constexpr int kBlock = 256;

  int PickVoice() const;
  void MixVoice(Voice& voice, const float* channelGain, float* sum, int count);

  mutable std::mutex mutex_;
  std::array<Voice, kVoices> voices_;
  std::array<Ramp, kAudioChannelCount> channels_;
  Ramp master_;
  Ramp duck_;
  std::int64_t duckHold_ = 0;  // samples left at the ducked level
  float duckRelease_ = 0.0f;   // seconds
  std::uint64_t nextOrder_ = 0;
  std::int64_t mixed_ = 0;
  bool paused_ = false;
};

}  // namespace platform
