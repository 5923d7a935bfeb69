/*
 * Renders each recipe of a file to a WAV file and either keeps it or compares it with the one in
 * the output folder. A check renders into a scratch folder, so that both sides are finished WAV
 * files and can be compared byte by byte. Otherwise the files go straight to the output folder,
 * and their loudness figures are printed.
 */
#include "apps/vantor-author/SoundAssets.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

#include "commons/audio/SoundRecipe.h"
#include "platform/audio/WavFile.h"

namespace vantor::author {
namespace {

// A file that cannot be opened gives an empty vector.
std::vector<char> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int RenderSoundAssets(const std::filesystem::path& recipes, const std::filesystem::path& outDir,
                      bool check, std::ostream& out, std::ostream& err) {
  using namespace tarvo::Commons::Audio;
  const auto sounds = ReadSoundRecipes(recipes, recipes.string());
  // The process id keeps runs at the same time apart.
  const auto scratch = std::filesystem::temp_directory_path() /
                       fmt::format("vantor-author-sound-{}", static_cast<long>(::getpid()));
  if (check)
    std::filesystem::create_directories(scratch);
  else
    std::filesystem::create_directories(outDir);
  int differing = 0;
  for (const SoundRecipe& recipe : sounds) {
    const platform::AudioClip clip = RenderSound(recipe);
    const auto target = outDir / (recipe.name + ".wav");
    const auto written = check ? scratch / (recipe.name + ".wav") : target;
    platform::WriteWavFile(written, clip.samples, clip.sampleRate);
    if (check) {
      if (!std::filesystem::exists(target) || Bytes(target) != Bytes(written)) {
        err << "vantor-author: " << target.string() << " differs from its recipe in "
            << recipes.string() << "\n";
        ++differing;
      }
      continue;
    }
    double sum = 0.0;
    float peak = 0.0f;
    for (float v : clip.samples) {
      sum += static_cast<double>(v) * v;
      peak = std::max(peak, std::fabs(v));
    }
    // An empty clip would divide zero by zero. Samples 0.5 and -0.5 give an RMS of 0.5.
    const double rms = clip.samples.empty() ? 0.0 : std::sqrt(sum / clip.samples.size());
    out << fmt::format(
        "{{\"name\": \"{}\", \"seconds\": {:.3f}, \"peak\": {:.3f}, \"rms\": {:.3f}}}\n",
        recipe.name, clip.Seconds(), peak, rms);
  }
  if (check) std::filesystem::remove_all(scratch);
  return differing == 0 ? 0 : 1;
}

}  // namespace vantor::author
