/*
 * Plays sounds and music on the engine's mixer and keeps the clips they need loaded: game-level
 * clips from Start on, level clips between the created and destroying events. A request first
 * finds its clip in the registry, then fetches the mixer afresh, and starts nothing when there is
 * none. Effects are fired and forgotten, while the single music voice is remembered in music_ and
 * musicName_. The functions at the end describe the audio types to the content system.
 */
#include "commons/audio/AudioSystem.h"

#include "commons/audio/AudioManager.h"
#include "commons/audio/SoundProducer.h"
#include "commons/levels/LevelEvents.h"
#include "platform/audio/AudioModule.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Commons::Audio {

using Levels::LevelEvents;

// Loads no clips itself: Start adds the game-level ones, and level clips wait for the next
// OnLevelCreated.
AudioSystem::AudioSystem(std::shared_ptr<const AudioLibrary> library)
    : registry_(std::move(library)) {
  LevelEvents::OnLevelCreated.Subscribe(this, &AudioSystem::LevelCreated);
  LevelEvents::OnLevelDestroying.Subscribe(this, &AudioSystem::LevelDestroying);
}

AudioSystem::~AudioSystem() {
  // Unsubscribing comes first so that no level event can reach a system that is being taken down.
  LevelEvents::OnLevelCreated.UnsubscribeAll(this);
  LevelEvents::OnLevelDestroying.UnsubscribeAll(this);
  if (platform::Mixer* mixer = Mixer()) {
    mixer->Stop(music_);
    registry_.Release(AudioLoadLevel::Level, mixer);
    registry_.Release(AudioLoadLevel::Game, mixer);
  }
}

AudioSystem* AudioSystem::Current() {
  // The slot may be absent (never started) or present but empty (after Stop); both give nullptr.
  std::unique_ptr<AudioSystem>* slot = current_.Find();
  return slot != nullptr ? slot->get() : nullptr;
}

AudioSystem& AudioSystem::Start(std::shared_ptr<const AudioLibrary> library) {
  auto system = std::make_unique<AudioSystem>(std::move(library));
  // Loading comes before the slot is touched, so a clip that fails to load throws and leaves an
  // earlier system running. The assignment below then destroys that earlier one.
  system->registry_.Load(AudioLoadLevel::Game, platform::content::Resources::Get());
  std::unique_ptr<AudioSystem>& slot = current_.Get();
  slot = std::move(system);
  return *slot;
}

void AudioSystem::Stop() {
  if (std::unique_ptr<AudioSystem>* slot = current_.Find()) slot->reset();
}

platform::Mixer* AudioSystem::Mixer() const {
  platform::AudioModule* module = platform::AudioModule::Find();
  return module != nullptr ? &module->mixer() : nullptr;
}

// The level number is ignored: every level uses the same set of level clips.
void AudioSystem::LevelCreated(int) {
  registry_.Load(AudioLoadLevel::Level, platform::content::Resources::Get());
}

void AudioSystem::LevelDestroying(int) {
  registry_.Release(AudioLoadLevel::Level, Mixer());
}

bool AudioSystem::PlaySound(const std::string& name, float volume, float pitch) {
  // Looked up before the other checks, so an unknown name throws even while the sound is off.
  const AudioRegistry::Entry& entry = registry_.Find(name);
  if (!soundOn_ || entry.clip == nullptr) return false;
  platform::Mixer* mixer = Mixer();
  if (mixer == nullptr) return false;
  const std::int64_t frame = platform::Engine::Current().time().frameCount;
  if (entry.lastFrame == frame) return false;
  // Stamped before Play, so a clip the mixer gives no voice is not tried again in this frame
  // either. The stamp belongs to the clip, not the caller: two producers sharing one clip start it
  // once.
  entry.lastFrame = frame;
  const AudioClipSettings& settings = *entry.settings;
  const platform::VoiceId voice = mixer->Play(entry.clip, settings.Channel(),
                                              settings.Volume() * volume, pitch, settings.Loop());
  if (!voice.valid()) return false;
  OnSoundPlayed.Raise(settings.Name(), settings.Channel());
  return true;
}

void AudioSystem::PlayMusic(const std::string& name, float fadeSeconds) {
  const AudioRegistry::Entry& entry = registry_.Find(name);
  platform::Mixer* mixer = Mixer();
  if (mixer == nullptr || entry.clip == nullptr) return;
  // The name alone is not enough, since it stays set after the voice has ended; only a voice still
  // playing makes the request a no-op.
  if (name == musicName_ && mixer->IsPlaying(music_)) return;
  mixer->Stop(music_, fadeSeconds);
  music_ = mixer->Play(entry.clip, AudioChannel::Music, entry.settings->Volume(), 1.0f,
                       /*loop=*/true, fadeSeconds);
  musicName_ = music_.valid() ? entry.settings->Name() : std::string();
  // Music starts even with the sound off, but is then not announced, and switching the sound on
  // later raises no event for it.
  if (music_.valid() && soundOn_) OnSoundPlayed.Raise(entry.settings->Name(), AudioChannel::Music);
}

void AudioSystem::StopMusic(float fadeSeconds) {
  if (platform::Mixer* mixer = Mixer()) mixer->Stop(music_, fadeSeconds);
  // Forgotten at once, even while the fade is still heard, so PlayMusic with the same name starts
  // a new voice.
  music_ = {};
  musicName_.clear();
}

void AudioSystem::DuckMusic(float gain, float holdSeconds, float releaseSeconds) {
  if (platform::Mixer* mixer = Mixer()) mixer->DuckMusic(gain, 0.05f, holdSeconds, releaseSeconds);
}

void AudioSystem::SetChannelVolume(AudioChannel channel, float volume) {
  if (platform::Mixer* mixer = Mixer()) mixer->SetChannelVolume(channel, volume);
}

void AudioSystem::SetSoundOn(bool on, bool ramp) {
  soundOn_ = on;
  if (platform::Mixer* mixer = Mixer()) mixer->SetMuted(!on, ramp);
}

void AudioSystem::SetPaused(bool paused) {
  if (platform::Mixer* mixer = Mixer()) mixer->SetPaused(paused);
}

void AudioClipSettings::Reflect(platform::content::TypeBuilder<AudioClipSettings>& b) {
  b.NonPublic("name", &AudioClipSettings::name)
      .NonPublic("file", &AudioClipSettings::file)
      .NonPublic("channel", &AudioClipSettings::channel)
      .NonPublic("loadLevel", &AudioClipSettings::loadLevel)
      .NonPublic("volume", &AudioClipSettings::volume)
      .NonPublic("loop", &AudioClipSettings::loop);
}

void AudioLibrary::Reflect(platform::content::TypeBuilder<AudioLibrary>& b) {
  b.NonPublic("clips", &AudioLibrary::clips);
}

void RegisterAudioTypes() {
  auto& registry = platform::content::TypeRegistry::Global();
  registry.RegisterEnum<AudioChannel>("tarvo.Commons.Audio.AudioChannel",
                                      {{"Effects", 0}, {"Interface", 1}, {"Music", 2}});
  registry.RegisterEnum<AudioLoadLevel>("tarvo.Commons.Audio.AudioLoadLevel",
                                        {{"Game", 0}, {"Level", 1}});
  registry.Register<AudioClipSettings>("tarvo.Commons.Audio.AudioClipSettings");
  registry.Register<AudioLibrary>("tarvo.Commons.Audio.AudioLibrary");
  registry.Register<AudioManager>("tarvo.Commons.Audio.AudioManager");
  registry.Register<SoundProducer>("tarvo.Commons.Audio.SoundProducer");
}

}  // namespace tarvo::Commons::Audio
