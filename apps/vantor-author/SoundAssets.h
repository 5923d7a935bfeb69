#pragma once

#include <filesystem>
#include <ostream>

namespace vantor::author {

// Renders every sound of a recipe file into OUT/<name>.wav and prints one JSON line per sound
// (name, seconds, peak, RMS). With `check` it writes nothing and names every file under OUT
// that differs from what its recipe renders, returning 1 if any does.
int RenderSoundAssets(const std::filesystem::path& recipes, const std::filesystem::path& outDir,
                      bool check, std::ostream& out, std::ostream& err);

}  // namespace vantor::author
