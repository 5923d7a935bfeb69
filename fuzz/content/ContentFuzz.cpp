// Feeds arbitrary bytes to the scene reader as a scene file of the game's own types: any input
// is either read into a checked object tree or refused with a ContentError, never a crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "game/init/GameInitializer.h"
#include "platform/content/Json.h"
#include "platform/content/ObjectTree.h"
#include "platform/content/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    tarvo::Vantor::Init::RegisterAllTypes();
    return true;
  }();
  (void)registered;
  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::Engine engine;
  // An empty content root: references to settings or templates are refused as missing.
  auto& resources = engine.AddModule<platform::content::Resources>(
      engine, std::filesystem::temp_directory_path() / "vantor-fuzz-empty-content");
  try {
    platform::content::ParseSceneJson(platform::content::ParseJsonStrict(text, "fuzz.json"),
                                      "fuzz.json", resources);
  } catch (const platform::content::ContentError&) {
  }
  return 0;
}
