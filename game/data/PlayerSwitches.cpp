/*
 * Keeps two on/off values as integers in the shared Persistence map and passes them on to sound
 * and haptics. The setters store first and then push the new value out; Apply reads both stored
 * values and pushes them without storing a new choice.
 */
#include "game/data/PlayerSwitches.h"

#include <cstdint>
#include <variant>

#include "commons/audio/AudioSystem.h"
#include "commons/data/Persistence.h"
#include "game/data/PersistenceData.h"
#include "platform/log/Log.h"
#include "platform/services/Haptics.h"

namespace tarvo::Vantor::Data {
namespace {

using Commons::Data::Persistence;

bool Read(std::int32_t key, const char* what) {
  Persistence& store = Persistence::Instance();
  auto it = store.Map().find(key);
  if (it != store.Map().end() && !std::holds_alternative<std::int32_t>(it->second)) {
    platform::log::Warning("{}: the {} switch (key {}) is not an integer; it is on again",
                           store.FilePath().string(), what, key);
    // Overwriting the value of the wrong type lets GetData below read an integer, and keeps later
    // reads from warning again.
    store.SetData<std::int32_t>(key, 1);
  }
  return store.GetData<std::int32_t>(key, 1) != 0;
}

void ApplySound(bool on, bool ramp) {
  // With no audio system present nothing is applied; the stored value stays for a later Apply.
  if (auto* audio = Commons::Audio::AudioSystem::Current()) audio->SetSoundOn(on, ramp);
}

}  // namespace

bool PlayerSwitches::SoundOn() {
  return Read(PersistenceData::SoundOn, "sound");
}

bool PlayerSwitches::VibrationOn() {
  return Read(PersistenceData::VibrationOn, "vibration");
}

void PlayerSwitches::SetSoundOn(bool on) {
  Persistence::Instance().SetData<std::int32_t>(PersistenceData::SoundOn, on ? 1 : 0);
  ApplySound(on, /*ramp=*/true);
}

void PlayerSwitches::SetVibrationOn(bool on) {
  Persistence::Instance().SetData<std::int32_t>(PersistenceData::VibrationOn, on ? 1 : 0);
  platform::HapticPlugin::SetEnabled(on);
}

void PlayerSwitches::Apply() {
  ApplySound(SoundOn(), /*ramp=*/false);
  platform::HapticPlugin::SetEnabled(VibrationOn());
}

}  // namespace tarvo::Vantor::Data
