#pragma once

namespace tarvo::Vantor::Data {

// The sound and vibration switches of the home screen, kept in the progress map (saved with
// it) and applied to the audio system and the haptics service.
class PlayerSwitches {
 public:
  // The stored switch; a missing key is on, and so is a value the game cannot read (it is
  // replaced by 1 and logged once).
  static bool SoundOn();
  static bool VibrationOn();
  // Stores the switch and applies it at once.
  static void SetSoundOn(bool on);
  static void SetVibrationOn(bool on);
  // Applies both stored switches: the sound's without a ramp, so a game started with sound off
  // never makes a sample.
  static void Apply();
};

}  // namespace tarvo::Vantor::Data
