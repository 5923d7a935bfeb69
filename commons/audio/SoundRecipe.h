#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace tarvo::Commons::Audio {

// A recipe file that cannot be read or asks for something impossible; the message names the
// file, the sound and the field.
class SoundRecipeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Wave { Sine, Triangle, Square, Saw, Noise };
enum class FilterKind { None, LowPass, HighPass, BandPass };

// A resonant filter whose cutoff glides exponentially from `cutoff` to `cutoffEnd` over the
// layer (Hz).
struct FilterRecipe {
  FilterKind kind = FilterKind::None;
  float cutoff = 1000.0f;
  float cutoffEnd = 1000.0f;
  float resonance = 0.7f;  // Q
};

// One voice of a sound: an oscillator or noise with an attack-decay-sustain-release envelope and
// an exponential pitch sweep, started `start` seconds into the sound. With `notes` it plays a
// tune instead: one note every `step` seconds (note names like "C4", "F#3", "-" for a rest),
// each with the envelope over `gate` of its step; a sweep then bends each note by
// frequencyEnd / frequency.
struct LayerRecipe {
  Wave wave = Wave::Sine;
  float start = 0.0f;          // seconds
  float length = -1.0f;        // seconds; below 0: to the end of the sound
  float frequency = 440.0f;    // Hz
  float frequencyEnd = -1.0f;  // Hz; below 0: no sweep
  float attack = 0.005f;       // seconds
  float decay = 0.1f;          // seconds
  float sustain = 0.7f;        // level after the decay, of the peak
  float release = 0.05f;       // seconds, ending with the layer
  float gain = 1.0f;
  float pulseWidth = 0.5f;    // square: share of the period spent high
  float vibratoRate = 0.0f;   // Hz
  float vibratoDepth = 0.0f;  // semitones
  std::vector<float> notes;   // Hz, 0 for a rest
  float step = 0.25f;         // seconds per note
  float gate = 0.8f;          // share of a step a note sounds
  std::uint32_t seed = 1;     // of the noise
  FilterRecipe filter;
};

struct SoundRecipe {
  std::string name;
  float duration = 0.5f;  // seconds
  float peak = 0.8f;      // the rendered sound is scaled so its loudest sample is this
  // A loop's tails wrap round to its start, so it repeats without a seam.
  bool loop = false;
  std::vector<LayerRecipe> layers;
};

// Reads a recipe file: {"sampleRate": 44100, "sounds": [{"name": ..., "layers": [...]}]}.
// Strict: an unknown field, a wrong type or a value out of range is an error naming the file,
// the sound and the field.
std::vector<SoundRecipe> ReadSoundRecipes(const std::filesystem::path& file,
                                          const std::string& display);
std::vector<SoundRecipe> ParseSoundRecipes(const std::string& text, const std::string& display);

// Renders one sound at kMixerSampleRate: mono, no DC, starting and (unless it loops) ending at
// silence, its peak at the recipe's. The same recipe gives the same samples.
platform::AudioClip RenderSound(const SoundRecipe& recipe);

// The frequency of a note name ("A4" = 440 Hz, "C#5", "Eb3"); nullopt for a bad name.
std::optional<float> NoteFrequency(const std::string& note);

}  // namespace tarvo::Commons::Audio
