/*
 * Plays clips on a fixed set of voices and sums them into 16-bit mono samples. Play fills a voice
 * and returns an id; Mix or Skip then moves the voices, volume ramps and music duck forward, and
 * ends voices that ran out or faded to silence. Control calls and mixing may come from different
 * threads, so shared state is touched under mutex_; PickVoice and MixVoice take no lock because
 * their callers hold it.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/WavFile.h"

namespace platform {
namespace {

// Volume changes of the game (a switch, a channel volume) take this long, which is short to the
// ear and long enough not to click.
constexpr float kDeclickSeconds = 0.01f;
// The limiter passes the sum unchanged up to the knee and bends what is above it towards the
// ceiling, which it never reaches, so a loud moment is squeezed rather than clipped.
constexpr float kLimiterKnee = 0.8f;
constexpr float kLimiterCeiling = 0.98f;

// The curve leaves the knee with slope 1, so there is no kink where bending begins. An input of
// 1.0 comes out at about 0.945, and -1.0 at the same size below zero.
float Limit(float x) {
  const float a = std::fabs(x);
  if (a <= kLimiterKnee) return x;
  const float room = kLimiterCeiling - kLimiterKnee;
  const float bent = kLimiterKnee + room * std::tanh((a - kLimiterKnee) / room);
  return x < 0.0f ? -bent : bent;
}

}  // namespace

const char* ToString(AudioChannel channel) {
  switch (channel) {
    case AudioChannel::Effects:
      return "Effects";
    case AudioChannel::Interface:
      return "Interface";
    case AudioChannel::Music:
      return "Music";
  }
  return "?";
}

// Starts from the current value, so a ramp set during another goes on without a jump. From 1 to 0
// in 0.01 s is 441 samples, a step of about 0.0023. The lower bounds prevent a division by zero
// and a step of zero.
void Mixer::Ramp::Set(float to, float seconds) {
  target = to;
  const float samples = std::max(1.0f, seconds * static_cast<float>(kMixerSampleRate));
  step = std::max(std::fabs(target - value) / samples, 1e-7f);
}

Mixer::Mixer() = default;

int Mixer::PickVoice() const {
  int oldest = -1;
  for (int i = 0; i < kVoices; ++i) {
    if (!voices_[i].active) return i;
  }
  // Every voice busy: take the oldest one-shot, effects before interface; music is never taken.
  for (AudioChannel channel : {AudioChannel::Effects, AudioChannel::Interface}) {
    for (int i = 0; i < kVoices; ++i) {
      const Voice& v = voices_[i];
      // Loops are passed over on these channels too, as their owner expects them to last until
      // stopped.
      if (v.loop || v.channel != channel) continue;
      if (oldest < 0 || v.startOrder < voices_[oldest].startOrder) oldest = i;
    }
    if (oldest >= 0) return oldest;
  }
  return -1;
}

VoiceId Mixer::Play(std::shared_ptr<const AudioClip> clip, AudioChannel channel, float gain,
                    float pitch, bool loop, float fadeInSeconds) {
  // Written as a negation so that a NaN pitch is refused as well.
  if (clip == nullptr || clip->samples.empty() || !(pitch > 0.0f)) return {};
  std::lock_guard lock(mutex_);
  const int index = PickVoice();
  if (index < 0) return {};
  Voice& v = voices_[index];
  v.clip = std::move(clip);
  v.position = 0.0;
  // Clip samples per output sample: a 22050 Hz clip advances by 0.5 at pitch 1 and by 1 at pitch
  // 2.
  v.step = static_cast<double>(pitch) * v.clip->sampleRate / kMixerSampleRate;
  v.gain = std::max(0.0f, gain);
  // Set before the ramp, which works out its step from this value.
  v.fade.value = fadeInSeconds > 0.0f ? 0.0f : 1.0f;
  v.fade.Set(1.0f, fadeInSeconds);
  v.stopWhenSilent = false;
  v.loop = loop;
  v.active = true;
  v.channel = channel;
  // Makes ids from the voice's earlier sounds stale, so a late Stop cannot end the new one.
  v.generation += 1;
  v.startOrder = nextOrder_++;
  return {index, v.generation};
}

void Mixer::Stop(VoiceId id, float fadeOutSeconds) {
  if (!id.valid() || id.index >= kVoices) return;
  std::lock_guard lock(mutex_);
  Voice& v = voices_[id.index];
  if (!v.active || v.generation != id.generation) return;
  // A fade of no length still takes a few milliseconds, so a stop never clicks.
  v.fade.Set(0.0f, std::max(fadeOutSeconds, kDeclickSeconds));
  // The voice stays active, and IsPlaying true, until mixing or skipping brings the fade to zero.
  v.stopWhenSilent = true;
}

// Cuts the clip off without a fade; on return no voice holds a reference to it.
void Mixer::StopClip(const AudioClip* clip) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (v.active && v.clip.get() == clip) {
      v.active = false;
      v.clip.reset();
    }
  }
}

void Mixer::StopAll() {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    v.active = false;
    v.clip.reset();
  }
}

bool Mixer::IsPlaying(VoiceId id) const {
  if (!id.valid() || id.index >= kVoices) return false;
  std::lock_guard lock(mutex_);
  const Voice& v = voices_[id.index];
  return v.active && v.generation == id.generation;
}

int Mixer::PlayingVoices() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(
      std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

void Mixer::SetChannelVolume(AudioChannel channel, float volume) {
  std::lock_guard lock(mutex_);
  channels_[static_cast<int>(channel)].Set(std::clamp(volume, 0.0f, 1.0f), kDeclickSeconds);
}

float Mixer::ChannelVolume(AudioChannel channel) const {
  std::lock_guard lock(mutex_);
  // The target, not the ramp's present value, so a volume just set reads back at once.
  return channels_[static_cast<int>(channel)].target;
}

void Mixer::SetMuted(bool muted, bool ramp) {
  std::lock_guard lock(mutex_);
  master_.Set(muted ? 0.0f : 1.0f, kDeclickSeconds);
  if (!ramp) master_.value = master_.target;
}

bool Mixer::Muted() const {
  std::lock_guard lock(mutex_);
  return master_.target == 0.0f;
}

void Mixer::DuckMusic(float gain, float attackSeconds, float holdSeconds, float releaseSeconds) {
  std::lock_guard lock(mutex_);
  duck_.Set(std::clamp(gain, 0.0f, 1.0f), std::max(attackSeconds, kDeclickSeconds));
  // The count runs from now and so covers the attack: 0.25 s of attack and 0.5 s of hold make
  // 33075 samples, after which the release begins.
  duckHold_ = static_cast<std::int64_t>(
      std::ceil((std::max(attackSeconds, 0.0f) + std::max(holdSeconds, 0.0f)) * kMixerSampleRate));
  duckRelease_ = std::max(releaseSeconds, kDeclickSeconds);
}

std::int64_t Mixer::samplesMixed() const {
  std::lock_guard lock(mutex_);
  return mixed_;
}

void Mixer::MixVoice(Voice& v, const float* channelGain, float* sum, int count) {
  const std::vector<float>& s = v.clip->samples;
  const auto length = static_cast<double>(s.size());
  for (int i = 0; i < count; ++i) {
    if (v.position >= length) {
      if (!v.loop) {
        v.active = false;
        break;
      }
      // Keeps the overshoot, so a loop stays in time: with 100 samples, position 100.5 becomes
      // 0.5.
      v.position = std::fmod(v.position, length);
    }
    const auto at = static_cast<std::size_t>(v.position);
    const float frac = static_cast<float>(v.position - static_cast<double>(at));
    // The sample after the last is the first for a loop and silence for a one-shot, so neither
    // end clicks.
    const float next = at + 1 < s.size() ? s[at + 1] : (v.loop ? s[0] : 0.0f);
    // Linear interpolation: position 2.25 gives sample 2 plus a quarter of the way to sample 3.
    const float value = s[at] + (next - s[at]) * frac;
    sum[i] += value * v.gain * v.fade.Next() * channelGain[i];
    v.position += v.step;
    // Silence alone does not end a voice, as a fade-in also starts from zero.
    if (v.stopWhenSilent && v.fade.value == 0.0f) {
      v.active = false;
      break;
    }
  }
  if (!v.active) v.clip.reset();
}

void Mixer::SetPaused(bool paused) {
  std::lock_guard lock(mutex_);
  paused_ = paused;
}

void Mixer::Skip(int count) {
  std::lock_guard lock(mutex_);
  // A pause freezes voices, ramps and the duck, while the sample count runs on.
  if (paused_) {
    mixed_ += count;
    return;
  }
  master_.Advance(count);
  channels_[0].Advance(count);
  channels_[1].Advance(count);
  channels_[2].Advance(count);
  if (duckHold_ > 0) {
    duckHold_ -= count;
    // A hold that ends within this step starts its release at the beginning of the step, where Mix
    // finds the exact sample.
    if (duckHold_ <= 0) {
      duckHold_ = 0;
      duck_.Set(1.0f, duckRelease_);
    }
  }
  duck_.Advance(count);
  for (Voice& v : voices_) {
    if (!v.active) continue;
    v.fade.Advance(count);
    v.position += v.step * count;
    const auto length = static_cast<double>(v.clip->samples.size());
    if (v.position >= length && v.loop) v.position = std::fmod(v.position, length);
    if ((v.position >= length && !v.loop) || (v.stopWhenSilent && v.fade.value == 0.0f)) {
      v.active = false;
      v.clip.reset();
    }
  }
  mixed_ += count;
}

void Mixer::Mix(std::int16_t* out, int count) {
  std::lock_guard lock(mutex_);
  if (paused_) {
    std::fill(out, out + count, std::int16_t{0});
    mixed_ += count;
    return;
  }
  // Working in blocks keeps the buffers at a fixed size, whatever count is asked for.
  std::array<float, kBlock> sum{};
  std::array<std::array<float, kBlock>, kAudioChannelCount> gain{};
  while (count > 0) {
    const int n = std::min(count, kBlock);
    for (int i = 0; i < n; ++i) {
      // The ramps advance here, once per sample, and the gains are stored; advancing them per
      // voice would speed them up with the number of voices playing.
      const float master = master_.Next();
      if (duckHold_ > 0 && --duckHold_ == 0) duck_.Set(1.0f, duckRelease_);
      const float duck = duck_.Next();
      for (int c = 0; c < kAudioChannelCount; ++c)
        gain[c][i] = master * channels_[c].Next() *
                     (c == static_cast<int>(AudioChannel::Music) ? duck : 1.0f);
      sum[i] = 0.0f;
    }
    for (Voice& v : voices_)
      if (v.active) MixVoice(v, gain[static_cast<int>(v.channel)].data(), sum.data(), n);
    // The limiter works on the finished sum, since voices that are quiet enough alone can exceed
    // the range together.
    for (int i = 0; i < n; ++i)
      out[i] = ToPcm16(Limit(sum[i]));
    out += n;
    count -= n;
    mixed_ += n;
  }
}

}  // namespace platform
