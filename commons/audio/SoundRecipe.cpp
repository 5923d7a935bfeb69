/*
 * Turns JSON sound recipes into audio clips by synthesis. Parsing is strict: each object is
 * checked for unknown fields and each number for its range, and the first fault throws with its
 * place in the file. Rendering adds the layers into one buffer sample by sample, each through its
 * oscillator, optional filter and envelope, then high-passes, fades and scales the whole. The
 * renderer relies on the parser's ranges to keep its divisions away from zero, so a recipe built
 * by hand must keep to them too.
 */
#include "commons/audio/SoundRecipe.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <set>
#include <sstream>

namespace tarvo::Commons::Audio {
namespace {

using Json = nlohmann::json;
constexpr float kRate = static_cast<float>(platform::kMixerSampleRate);
constexpr float kMaxDuration = 60.0f;  // seconds: a loop of a minute at most

// Where in the file a value is, for messages.
struct Where {
  // Only borrowed, so the file name must outlive every Where made from it; the path is a copy.
  const std::string& file;
  std::string path;
  [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
    // Gives, for example, "sounds.json: sounds[2] 'hit': field 'peak': ..."; at the top of the
    // file the path is empty and its part is left out.
    throw SoundRecipeError(file + ": " + path + (path.empty() ? "" : ": ") + "field '" + field +
                           "': " + what);
  }
};

void CheckFields(const Json& object, const std::set<std::string>& allowed, const Where& where) {
  for (const auto& [key, value] : object.items())
    if (!allowed.contains(key)) where.Fail(key, "unknown field");
}

float Number(const Json& object, const char* field, float fallback, float low, float high,
             const Where& where) {
  auto it = object.find(field);
  // The fallback is not range-checked, which lets ParseLayer use -1 to mean "not given" for fields
  // where a written -1 is an error.
  if (it == object.end()) return fallback;
  if (!it->is_number()) where.Fail(field, "expected a number, got " + it->dump());
  const float v = it->get<float>();
  if (!std::isfinite(v) || v < low || v > high) {
    std::ostringstream range;
    range << "must lie in " << low << ".." << high << ", got " << it->dump();
    where.Fail(field, range.str());
  }
  return v;
}

template <class E>
E Choice(const Json& object, const char* field, E fallback,
         std::initializer_list<std::pair<const char*, E>> names, const Where& where) {
  auto it = object.find(field);
  if (it == object.end()) return fallback;
  if (it->is_string())
    for (const auto& [name, value] : names)
      if (*it == name) return value;
  // Reached both by an unknown name and by a value that is not a text; the message lists the names
  // allowed.
  std::string list;
  for (const auto& [name, value] : names)
    list += (list.empty() ? "" : ", ") + std::string(name);
  where.Fail(field, "expected one of " + list + ", got " + it->dump());
}

FilterRecipe ParseFilter(const Json& j, const Where& where) {
  if (!j.is_object()) where.Fail("filter", "expected an object");
  Where inner{where.file, where.path + ": filter"};
  CheckFields(j, {"type", "cutoff", "cutoffEnd", "resonance"}, inner);
  FilterRecipe f;
  // The mere presence of a filter object switches the filter on: with no type given it is a
  // low-pass, not None.
  f.kind = Choice(j, "type", FilterKind::LowPass,
                  {{"lowpass", FilterKind::LowPass},
                   {"highpass", FilterKind::HighPass},
                   {"bandpass", FilterKind::BandPass}},
                  inner);
  f.cutoff = Number(j, "cutoff", 1000.0f, 20.0f, 20000.0f, inner);
  // Falls back to the cutoff just read, so leaving it out gives a filter that does not glide.
  f.cutoffEnd = Number(j, "cutoffEnd", f.cutoff, 20.0f, 20000.0f, inner);
  f.resonance = Number(j, "resonance", 0.7f, 0.3f, 20.0f, inner);
  return f;
}

LayerRecipe ParseLayer(const Json& j, const Where& where) {
  if (!j.is_object())
    throw SoundRecipeError(where.file + ": " + where.path + ": expected an object");
  CheckFields(j,
              {"wave", "start", "length", "frequency", "frequencyEnd", "attack", "decay", "sustain",
               "release", "gain", "pulseWidth", "vibratoRate", "vibratoDepth", "notes", "step",
               "gate", "seed", "filter"},
              where);
  LayerRecipe l;
  l.wave = Choice(j, "wave", Wave::Sine,
                  {{"sine", Wave::Sine},
                   {"triangle", Wave::Triangle},
                   {"square", Wave::Square},
                   {"saw", Wave::Saw},
                   {"noise", Wave::Noise}},
                  where);
  l.start = Number(j, "start", 0.0f, 0.0f, kMaxDuration, where);
  l.length = Number(j, "length", -1.0f, 0.001f, kMaxDuration, where);
  l.frequency = Number(j, "frequency", 440.0f, 1.0f, 20000.0f, where);
  l.frequencyEnd = Number(j, "frequencyEnd", -1.0f, 1.0f, 20000.0f, where);
  // Attack and release have a least value above 0 because Envelope divides by them. Decay may be
  // 0, as Envelope then skips its decay branch.
  l.attack = Number(j, "attack", 0.005f, 0.001f, kMaxDuration, where);
  l.decay = Number(j, "decay", 0.1f, 0.0f, kMaxDuration, where);
  l.sustain = Number(j, "sustain", 0.7f, 0.0f, 1.0f, where);
  l.release = Number(j, "release", 0.05f, 0.001f, kMaxDuration, where);
  l.gain = Number(j, "gain", 1.0f, 0.0f, 4.0f, where);
  l.pulseWidth = Number(j, "pulseWidth", 0.5f, 0.05f, 0.95f, where);
  l.vibratoRate = Number(j, "vibratoRate", 0.0f, 0.0f, 50.0f, where);
  l.vibratoDepth = Number(j, "vibratoDepth", 0.0f, 0.0f, 12.0f, where);
  l.step = Number(j, "step", 0.25f, 0.01f, 10.0f, where);
  l.gate = Number(j, "gate", 0.8f, 0.05f, 1.0f, where);
  // Read as a float and cut to a whole number, so 2.7 gives seed 2.
  l.seed = static_cast<std::uint32_t>(Number(j, "seed", 1.0f, 1.0f, 1e9f, where));
  if (auto n = j.find("notes"); n != j.end()) {
    if (!n->is_string()) where.Fail("notes", "expected a text of note names, got " + n->dump());
    std::istringstream words(n->get<std::string>());
    std::string word;
    // Words are split at white space: "C4 - E4" becomes about 261.6, 0 and 329.6 Hz, the 0 marking
    // a rest.
    while (words >> word) {
      if (word == "-") {
        l.notes.push_back(0.0f);
        continue;
      }
      const auto f = NoteFrequency(word);
      if (!f) where.Fail("notes", "'" + word + "' is not a note name (like C4, F#3, Bb2, or -)");
      l.notes.push_back(*f);
    }
    // A blank text must be refused here, since an empty list tells RenderLayer that the layer is
    // no tune.
    if (l.notes.empty()) where.Fail("notes", "names no note");
    // With the default step of 0.25 s, 240 notes just fit into the 60 s and 241 do not.
    if (l.step * static_cast<float>(l.notes.size()) > kMaxDuration)
      where.Fail("notes", "the tune lasts longer than " + std::to_string(int(kMaxDuration)) + " s");
  }
  if (auto f = j.find("filter"); f != j.end()) l.filter = ParseFilter(*f, where);
  return l;
}

// The envelope of a note of `length` seconds at `t` seconds into it.
float Envelope(const LayerRecipe& l, float t, float length) {
  if (t < 0.0f || t >= length) return 0.0f;
  // Release takes at most half the note and attack at most what is left, so short notes still
  // reach full level. A 0.04 s note with a release of 0.05 and an attack of 0.03 gets 0.02 of
  // each.
  const float release = std::min(l.release, length * 0.5f);
  const float attack = std::min(l.attack, length - release);
  float level;
  if (t < attack)
    level = t / attack;
  else if (t < attack + l.decay)
    level = 1.0f - (1.0f - l.sustain) * ((t - attack) / l.decay);
  else
    level = l.sustain;
  const float untilEnd = length - t;
  // Scales whatever level the note has by now, so a release that begins during the decay makes no
  // jump.
  if (untilEnd < release) level *= untilEnd / release;
  return level;
}

// A deterministic white noise in [-1, 1] (xorshift32).
struct Noise {
  // Must not start at 0: the shifts would keep it there and every sample would be -1.
  std::uint32_t state;
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Dividing by 2^31 maps the 32-bit state to 0..2, and the subtraction centres it on 0.
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

// Simper's state-variable filter: stable while its cutoff moves.
struct Svf {
  // The filter's memory between samples; each layer needs a filter of its own, or one would colour
  // the next.
  float ic1 = 0.0f, ic2 = 0.0f;
  float Process(float x, const FilterRecipe& f, float cutoff) {
    // The tangent grows without bound towards half the sample rate. Holding the cutoff to 0.45 of
    // the rate keeps g at about 6.3 or less.
    const float g = std::tan(std::numbers::pi_v<float> * std::min(cutoff, kRate * 0.45f) / kRate);
    const float k = 1.0f / f.resonance;
    // Worked out anew for each sample because the cutoff may glide.
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float v3 = x - ic2;
    const float v1 = a1 * ic1 + a2 * v3;
    const float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0f * v1 - ic1;
    ic2 = 2.0f * v2 - ic2;
    switch (f.kind) {
      case FilterKind::LowPass:
        return v2;
      case FilterKind::HighPass:
        // What is left of the input once the damped band-pass and the low-pass parts are taken
        // away.
        return x - k * v1 - v2;
      case FilterKind::BandPass:
        return v1;
      case FilterKind::None:
        break;
    }
    return x;
  }
};

float Oscillator(Wave wave, double phase, float pulseWidth, Noise& noise) {
  // Only the fraction counts, so callers may let the phase grow; one whole unit is one period.
  const auto p = static_cast<float>(phase - std::floor(phase));
  switch (wave) {
    case Wave::Sine:
      return std::sin(2.0f * std::numbers::pi_v<float> * p);
    case Wave::Triangle:
      // Runs from -1 at p = 0 through 0 at 0.25 to 1 at 0.5, and back down.
      return 1.0f - 4.0f * std::fabs(p - 0.5f);
    case Wave::Square:
      return p < pulseWidth ? 1.0f : -1.0f;
    case Wave::Saw:
      return 2.0f * p - 1.0f;
    case Wave::Noise:
      // Takes the next random value whatever the phase, so frequency, sweep and vibrato have no
      // effect on noise.
      return noise.Next();
  }
  return 0.0f;
}

// Adds one layer into `out`, wrapping past the end when the sound loops.
void RenderLayer(const LayerRecipe& l, const SoundRecipe& sound, std::vector<float>& out) {
  const auto total = static_cast<std::int64_t>(out.size());
  // Without a length the layer fills the rest of the sound: a start of 0.2 in a 0.5 s sound gives
  // 0.3. The least value keeps the length above 0 for a layer that starts at or after the end.
  const float length = l.length > 0.0f ? l.length : std::max(0.001f, sound.duration - l.start);
  const bool tune = !l.notes.empty();
  // A tune ignores the length: eight notes of 0.25 s span 2 s.
  const float span = tune ? l.step * static_cast<float>(l.notes.size()) : length;
  const auto first = static_cast<std::int64_t>(std::llround(l.start * kRate));
  const auto count = static_cast<std::int64_t>(std::ceil(span * kRate));
  // The multiplication wraps at 32 bits and spreads neighbouring seeds apart, so seeds 1 and 2
  // start from very different states.
  Noise noise{l.seed * 2654435761u + 1u};
  Svf filter;
  double phase = 0.0;
  int lastNote = -1;
  for (std::int64_t i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / kRate;
    float frequency = l.frequency;
    float env;
    if (tune) {
      // Rounding up the sample count, or rounding in the division, could give an index one past
      // the last note; the limit holds it there.
      const int note = std::min(static_cast<int>(t / l.step), static_cast<int>(l.notes.size()) - 1);
      if (note != lastNote) {
        lastNote = note;
        // Every note starts at the beginning of its wave, so equal notes of a pitched wave start
        // alike.
        phase = 0.0;
      }
      frequency = l.notes[static_cast<std::size_t>(note)];
      const float inNote = t - static_cast<float>(note) * l.step;
      const float noteLength = l.step * l.gate;
      // With a step of 0.25 and a gate of 0.8 the note sounds for 0.2 s; for the other 0.05 s
      // Envelope returns 0.
      env = frequency > 0.0f ? Envelope(l, inNote, noteLength) : 0.0f;
      // The rest is already silent through env; 1 Hz only stands in so that the phase and pitch
      // arithmetic below has a positive frequency.
      if (frequency <= 0.0f) frequency = 1.0f;
      // A sweep bends every note by the same ratio (a drum's falling pitch).
      if (l.frequencyEnd > 0.0f)
        frequency *= std::pow(l.frequencyEnd / l.frequency, std::min(inNote / noteLength, 1.0f));
    } else {
      env = Envelope(l, t, length);
      if (l.frequencyEnd > 0.0f)
        frequency = l.frequency * std::pow(l.frequencyEnd / l.frequency, t / length);
    }
    if (l.vibratoDepth > 0.0f)
      frequency *= std::exp2(l.vibratoDepth / 12.0f *
                             std::sin(2.0f * std::numbers::pi_v<float> * l.vibratoRate * t));
    float v = Oscillator(l.wave, phase, l.pulseWidth, noise);
    // Adding up steps keeps the wave unbroken while the frequency changes; computing the phase as
    // frequency times t would make it jump.
    phase += frequency / kRate;
    if (l.filter.kind != FilterKind::None) {
      // Measured over the whole span, so in a tune the cutoff glides once across all notes, not
      // once per note.
      const float u = std::clamp(t / span, 0.0f, 1.0f);
      const float cutoff = l.filter.cutoff * std::pow(l.filter.cutoffEnd / l.filter.cutoff, u);
      v = filter.Process(v, l.filter, cutoff);
    }
    std::int64_t at = first + i;
    if (at >= total) {
      if (!sound.loop) break;
      // The remainder also covers layers longer than the loop, which then wrap several times. In a
      // loop of 100 samples, sample 105 lands on 5.
      at %= total;
    }
    // Layers simply add up and may pass 1 here; RenderSound scales the sum at the end.
    out[static_cast<std::size_t>(at)] += v * env * l.gain;
  }
}

}  // namespace

std::optional<float> NoteFrequency(const std::string& note) {
  // Octave numbers change at C, which is why A and B, first in the table, have the highest values.
  static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') return std::nullopt;
  int semitone = kSemitone[note[0] - 'A'];
  std::size_t at = 1;
  if (note[at] == '#') {
    ++semitone;
    ++at;
  } else if (note[at] == 'b') {
    --semitone;
    ++at;
  }
  // The length is tested first: for "C#" the index already stands at the end, and the test fails
  // before a digit is read.
  if (at + 1 != note.size() || note[at] < '0' || note[at] > '8') return std::nullopt;
  const int octave = note[at] - '0';
  // C4 is 9 semitones below A4, about 261.6 Hz. Accidentals may cross the octave: Cb4 comes to
  // -10, the same as B3.
  const int fromA4 = semitone - 9 + (octave - 4) * 12;
  return 440.0f * std::exp2(static_cast<float>(fromA4) / 12.0f);
}

std::vector<SoundRecipe> ParseSoundRecipes(const std::string& text, const std::string& display) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::exception& e) {  // a syntax error, or a number past any range
    throw SoundRecipeError(display + ": not JSON: " + e.what());
  }
  const Where top{display, ""};
  if (!root.is_object()) throw SoundRecipeError(display + ": expected an object");
  CheckFields(root, {"sampleRate", "sounds"}, top);
  // The field is optional and converts nothing; it only refuses a file written for another rate.
  if (root.contains("sampleRate") && root["sampleRate"] != platform::kMixerSampleRate)
    top.Fail("sampleRate",
             "must be " + std::to_string(platform::kMixerSampleRate) + ", the mixer's rate");
  if (!root.contains("sounds") || !root["sounds"].is_array())
    top.Fail("sounds", "expected an array of sounds");
  std::vector<SoundRecipe> sounds;
  std::set<std::string> names;
  for (std::size_t i = 0; i < root["sounds"].size(); ++i) {
    const Json& s = root["sounds"][i];
    const Where at{display, "sounds[" + std::to_string(i) + "]"};
    if (!s.is_object()) throw SoundRecipeError(display + ": " + at.path + ": expected an object");
    CheckFields(s, {"name", "duration", "peak", "loop", "layers"}, at);
    SoundRecipe r;
    auto name = s.find("name");
    if (name == s.end() || !name->is_string() || name->get<std::string>().empty())
      at.Fail("name", "expected the sound's name");
    r.name = name->get<std::string>();
    if (r.name.find_first_of("/\\. ") != std::string::npos)
      at.Fail("name", "'" + r.name + "' must be a plain file name (no '/', '\\', '.' or space)");
    if (!names.insert(r.name).second) at.Fail("name", "'" + r.name + "' is named twice");
    // From here on messages carry the sound's name as well as its index.
    const Where named{display, at.path + " '" + r.name + "'"};
    r.duration = Number(s, "duration", 0.5f, 0.01f, kMaxDuration, named);
    r.peak = Number(s, "peak", 0.8f, 0.01f, 0.98f, named);
    if (auto loop = s.find("loop"); loop != s.end()) {
      if (!loop->is_boolean()) named.Fail("loop", "expected true or false");
      r.loop = loop->get<bool>();
    }
    auto layers = s.find("layers");
    if (layers == s.end() || !layers->is_array() || layers->empty())
      named.Fail("layers", "expected an array of at least one layer");
    for (std::size_t k = 0; k < layers->size(); ++k)
      r.layers.push_back(ParseLayer(
          (*layers)[k], Where{display, named.path + ": layers[" + std::to_string(k) + "]"}));
    sounds.push_back(std::move(r));
  }
  return sounds;
}

std::vector<SoundRecipe> ReadSoundRecipes(const std::filesystem::path& file,
                                          const std::string& display) {
  std::ifstream in(file);
  if (!in) throw SoundRecipeError(display + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  return ParseSoundRecipes(text.str(), display);
}

platform::AudioClip RenderSound(const SoundRecipe& recipe) {
  platform::AudioClip clip;
  clip.name = recipe.name;
  clip.sampleRate = platform::kMixerSampleRate;
  // The buffer's length is fixed by the duration; layers never extend it.
  std::vector<float> out(static_cast<std::size_t>(std::llround(recipe.duration * kRate)), 0.0f);
  for (const LayerRecipe& layer : recipe.layers)
    RenderLayer(layer, recipe, out);
  // A 20 Hz high-pass takes out any offset (noise and pulse waves leave one); a loop is run
  // through it twice so its start already has the filter's settled state.
  const float r = 1.0f - 2.0f * std::numbers::pi_v<float> * 20.0f / kRate;
  // Declared outside the pass loop so that the second pass goes on from the state the first one
  // ended in, and overwrites its output.
  float x1 = 0.0f, y1 = 0.0f;
  const int passes = recipe.loop ? 2 : 1;
  std::vector<float> filtered(out.size());
  for (int pass = 0; pass < passes; ++pass)
    for (std::size_t i = 0; i < out.size(); ++i) {
      const float y = out[i] - x1 + r * y1;
      x1 = out[i];
      y1 = y;
      filtered[i] = y;
    }
  if (!recipe.loop) {
    // The last 5 ms fade to silence, so a tail cut by the duration does not click.
    const std::size_t fade = std::min<std::size_t>(filtered.size(), 220);
    // Counts from the end: the last sample is multiplied by 0, the one 110 before it by one half.
    for (std::size_t i = 0; i < fade; ++i)
      filtered[filtered.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
  }
  // Scaling comes last because both the high-pass and the fade change the peak.
  float peak = 0.0f;
  for (float v : filtered)
    peak = std::max(peak, std::fabs(v));
  // A sound of nothing but rests or zero gains has no peak to scale by and stays silent.
  if (peak > 0.0f)
    for (float& v : filtered)
      v *= recipe.peak / peak;
  clip.samples = std::move(filtered);
  return clip;
}

}  // namespace tarvo::Commons::Audio
