// The sound recipe reader on arbitrary text: it returns recipes or throws SoundRecipeError.
// Short sounds are rendered too, and must come out finite, within full scale.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "commons/audio/SoundRecipe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvo::Commons::Audio;
  try {
    const auto sounds =
        ParseSoundRecipes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
    for (const SoundRecipe& recipe : sounds) {
      if (recipe.duration > 0.25f || recipe.layers.size() > 8) continue;
      bool shortLayers = true;
      for (const LayerRecipe& layer : recipe.layers)
        shortLayers = shortLayers && layer.length <= 1.0f &&
                      layer.step * static_cast<float>(layer.notes.size()) <= 1.0f;
      if (!shortLayers) continue;
      for (const float s : RenderSound(recipe).samples)
        if (!std::isfinite(s) || std::fabs(s) > 1.0f) __builtin_trap();
    }
  } catch (const SoundRecipeError&) {
  }
  return 0;
}
