/*
 * Checks the path from a JSON text of sound recipes to rendered samples. ParseSoundRecipes must
 * reject faulty input with a message that leads to the exact field, and RenderSound must turn each
 * accepted recipe into a clip with clean ends, no offset and the peak asked for. Note names are
 * tested apart, since tunes in recipes depend on them.
 */
#include "commons/audio/SoundRecipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tarvo::Commons::Audio {
namespace {

// Supplies a valid sample rate, so that a case fails over the sound it describes and not over the
// frame around it.
std::string Recipes(const std::string& sound) {
  return R"({"sampleRate": 44100, "sounds": [)" + sound + "]}";
}

TEST(SoundRecipeTest, BadRecipesAreErrorsNamingFileSoundAndField) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  // A sound is named by its index until its name has been accepted, then by index and name, as in
  // sounds[0] 'A'. An empty layer object is enough where the layer is not the point, as its fields
  // have defaults. In the endless tune, seven notes at a step of 9 s make 63 s, just over the
  // limit of 60.
  const Case cases[] = {
      {"not json", "{", "Sounds.json: not JSON"},
      {"wrong rate", R"({"sampleRate": 48000, "sounds": []})",
       "Sounds.json: field 'sampleRate': must be 44100"},
      {"no sounds", R"({"sampleRate": 44100})", "Sounds.json: field 'sounds'"},
      {"unknown sound field", Recipes(R"({"name": "A", "volume": 1, "layers": [{}]})"),
       "Sounds.json: sounds[0]: field 'volume': unknown field"},
      {"no name", Recipes(R"({"layers": [{}]})"), "Sounds.json: sounds[0]: field 'name'"},
      {"path in name", Recipes(R"({"name": "../A", "layers": [{}]})"),
       "sounds[0]: field 'name': '../A' must be a plain file name"},
      {"twice", Recipes(R"({"name": "A", "layers": [{}]}, {"name": "A", "layers": [{}]})"),
       "Sounds.json: sounds[1]: field 'name': 'A' is named twice"},
      {"no layers", Recipes(R"({"name": "A", "layers": []})"),
       "Sounds.json: sounds[0] 'A': field 'layers'"},
      {"unknown wave", Recipes(R"({"name": "A", "layers": [{"wave": "sinus"}]})"),
       "Sounds.json: sounds[0] 'A': layers[0]: field 'wave': expected one of sine, triangle, "
       "square, saw, noise, got \"sinus\""},
      {"frequency out of range", Recipes(R"({"name": "A", "layers": [{"frequency": -5}]})"),
       "sounds[0] 'A': layers[0]: field 'frequency': must lie in 1..20000, got -5"},
      {"text for a number", Recipes(R"({"name": "A", "layers": [{"attack": "fast"}]})"),
       "sounds[0] 'A': layers[0]: field 'attack': expected a number"},
      {"bad note", Recipes(R"({"name": "A", "layers": [{"notes": "C4 H4"}]})"),
       "sounds[0] 'A': layers[0]: field 'notes': 'H4' is not a note name"},
      {"unknown filter", Recipes(R"({"name": "A", "layers": [{"filter": {"type": "comb"}}]})"),
       "sounds[0] 'A': layers[0]: filter: field 'type'"},
      {"duration too long", Recipes(R"({"name": "A", "duration": 600, "layers": [{}]})"),
       "sounds[0] 'A': field 'duration': must lie in"},
      {"endless tune",
       Recipes(R"({"name": "A", "layers": [{"notes": "C4 D4 E4 F4 G4 A4 B4", "step": 9}]})"),
       "sounds[0] 'A': layers[0]: field 'notes': the tune lasts longer than 60 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // The second argument supplies the file name for the messages; the text to parse is the
      // first.
      ParseSoundRecipes(c.text, "tools/sounds/Sounds.json");
      ADD_FAILURE() << "accepted";
    } catch (const SoundRecipeError& e) {
      // Searched for as a part of the message, so cases may leave out the leading path or the tail
      // of a long text.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(SoundRecipeTest, NoteNamesAreEqualTemperedFromA440) {
  // Each semitone is a factor of 2^(1/12). C4 lies nine below A4, so 440 * 2^(-9/12) = 261.63 Hz;
  // C#4 and Db4 are one key, eight below, at 277.18 Hz.
  const std::pair<const char*, float> cases[] = {{"A4", 440.0f},   {"A3", 220.0f},
                                                 {"C4", 261.63f},  {"C#4", 277.18f},
                                                 {"Db4", 277.18f}, {"B0", 30.87f}};
  // A name that is wrongly refused becomes 0 Hz and fails the comparison, where reading the empty
  // optional would be undefined.
  for (const auto& [name, hz] : cases)
    EXPECT_NEAR(NoteFrequency(name).value_or(0.0f), hz, 0.01f) << name;
  // These lack an octave or a letter, use a lower-case or unknown letter, or give two digits. A9
  // is well formed but lies above the accepted octaves.
  for (const char* bad : {"", "A", "H4", "A#", "a4", "A44", "A9"})
    EXPECT_FALSE(NoteFrequency(bad).has_value()) << bad;
}

// What a listener would hear as a fault: a click at either end, an offset, clipping, silence.
TEST(SoundRecipeTest, ARenderedSoundStartsAndEndsSilentWithoutOffsetAtItsPeak) {
  // Pulse is chosen to be awkward. High for a fifth of its period, a wave between -1 and 1
  // averages 0.2 - 0.8 = -0.6, an offset the renderer has to remove, and its layer of 0.5 s is cut
  // off by the duration of 0.4 s.
  const auto sounds =
      ParseSoundRecipes(Recipes(R"({"name": "Pulse", "duration": 0.4, "peak": 0.7, "layers": [
                   {"wave": "square", "pulseWidth": 0.2, "frequency": 200, "length": 0.5}]},
                 {"name": "Noise", "duration": 0.3, "layers": [
                   {"wave": "noise", "filter": {"type": "lowpass", "cutoff": 300}}]})"),
                        "x.json");
  for (const SoundRecipe& recipe : sounds) {
    SCOPED_TRACE(recipe.name);
    const platform::AudioClip clip = RenderSound(recipe);
    // Fatal on purpose, because front and back below need at least one sample. Rounding matters as
    // 0.4 has no exact binary form; the expected length is 17640.
    ASSERT_EQ(clip.samples.size(), static_cast<std::size_t>(std::lround(recipe.duration * 44100)));
    const auto& s = clip.samples;
    EXPECT_LT(std::fabs(s.front()), 0.01f);
    EXPECT_LT(std::fabs(s.back()), 0.01f) << "a layer cut by the duration still ends in silence";
    const double mean = std::accumulate(s.begin(), s.end(), 0.0) / static_cast<double>(s.size());
    EXPECT_LT(std::fabs(mean), 0.005) << "no DC offset, even from a narrow pulse";
    // Compared by magnitude, so a peak on the negative side is found as well.
    const float peak = std::fabs(*std::max_element(
        s.begin(), s.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    EXPECT_NEAR(peak, recipe.peak, 1e-4f);
    // Holds for the noise layer too, so its random values must start from the same state on each
    // rendering.
    EXPECT_EQ(RenderSound(recipe).samples, s) << "the same recipe, the same samples";
  }
}

TEST(SoundRecipeTest, ALoopJoinsItsEndToItsStart) {
  // A note that rings past the end of the loop carries on at its start.
  const auto sounds =
      ParseSoundRecipes(Recipes(R"({"name": "Loop", "duration": 1, "loop": true, "layers": [
                   {"wave": "sine", "frequency": 220, "start": 0.75, "length": 0.5,
                    "attack": 0.01, "decay": 0, "sustain": 1, "release": 0.01}]})"),
                        "x.json");
  const platform::AudioClip clip = RenderSound(sounds[0]);
  const auto& s = clip.samples;
  // The note sounds from 0.75 s to at least 1.25 s, so a quarter of a second belongs to the start
  // of the loop. The 8820 samples looked at here are the first 0.2 s, where nothing but that tail
  // can sound.
  const float head = std::fabs(*std::max_element(
      s.begin(), s.begin() + 8820, [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
  EXPECT_GT(head, 0.5f) << "the tail wrapped round";
  // The last and first samples are neighbours once the loop repeats. A 220 Hz sine of amplitude 1
  // moves by at most 2 * pi * 220 / 44100 = 0.031 per sample, so 0.05 allows the wave's own slope
  // but no click.
  EXPECT_LT(std::fabs(s.back() - s.front()), 0.05f) << "no step where the loop repeats";
}

}  // namespace
}  // namespace tarvo::Commons::Audio
