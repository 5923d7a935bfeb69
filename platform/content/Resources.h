#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/content/ObjectTree.h"
#include "platform/content/SettingsAsset.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"

namespace platform::content {

// The content of one asset root (assets/ by default): scenes, templates, settings assets and
// binary resources, loaded by resource path and cached. It is the engine's scene source.
// Loading is safe from the scene loader's worker thread; building objects is main-thread only.
class Resources final : public EngineModule, public SceneSource {
 public:
  // Installs itself as the engine's scene source.
  Resources(Engine& engine, std::filesystem::path assetRoot);
  ~Resources() override;

  // The resources of the current engine; throws std::logic_error when it has none.
  static Resources& Get();

  const std::filesystem::path& root() const { return root_; }
  // A folder searched after the content root for scenes/ and binary resources (meshes/...)
  // only: levels made while the game runs. Settings and templates come from the root alone.
  void AddSceneRoot(std::filesystem::path root);

  // assets/settings/<path>.json, loaded once and kept for the module's lifetime (settings are
  // shared by everything that names them); throws ContentError.
  std::shared_ptr<SettingsAsset> LoadSettings(const std::string& resourcePath);
  template <class T>
  std::shared_ptr<T> LoadSettings(const std::string& resourcePath) {
    auto asset = std::dynamic_pointer_cast<T>(LoadSettings(resourcePath));
    if (asset == nullptr)
      throw ContentError("settings/" + resourcePath + ".json: not of the requested type");
    return asset;
  }

  bool SettingsExist(const std::string& resourcePath) const;

  // assets/templates/<path>.json, loaded once and cached until UnloadUnusedAssets finds no
  // other holder; throws ContentError.
  std::shared_ptr<const PreparedTree> LoadTemplate(const std::string& resourcePath);
  bool TemplateExists(const std::string& resourcePath) const;
  // A new copy of a template's object tree in the active scene (or under `parent`). The
  // reference is valid until the object is destroyed; keep a Ref<GameObject> across frames.
  GameObject& Instantiate(const std::string& templatePath, Transform* parent = nullptr);
  GameObject& Instantiate(const PreparedTree& tree, Transform* parent = nullptr);

  // Binary resources by kind ("mesh", ...): a loader per kind turns a file into shared data,
  // cached like templates. `path` is relative to assets/<folder>/.
  using ResourceLoader =
      std::function<std::shared_ptr<const void>(const std::filesystem::path& file)>;
  void RegisterResourceLoader(const std::string& kind, std::string folder, ResourceLoader loader);
  std::shared_ptr<const void> LoadResource(const std::string& kind, const std::string& path);

  // Drops cached templates and resources that nothing else holds.
  void UnloadUnusedAssets();

  // SceneSource: assets/scenes/<name>.json.
  std::unique_ptr<PreparedScene> Prepare(const std::string& sceneName) override;
  void Instantiate(PreparedScene& prepared, Scene& scene) override;
  // Scene reads that are running stop at their next object; later ones stop at once.
  void CancelPrepares() override { preparesCancelled_ = true; }
  bool PreparesCancelled() const { return preparesCancelled_; }

  // Stops being the engine's scene source (every load has ended by now).
  void Shutdown() override;

  // Rejects absolute paths, "..", and anything but letters, digits, '_', '-', '.', ' ' and '/'.
  static void CheckResourcePath(const std::string& resourcePath, const std::string& what);

 private:
  // Roots a loaded scene has room for beyond its own: objects unparented during play.
  static constexpr std::size_t kPlayRootRoom = 256;
  // How many templates, or settings assets, one reading may be inside at once: each one met
  // inside another is read by a nested call.
  static constexpr std::size_t kMaxResourceNesting = 16;

  struct Loader {
    std::string folder;
    ResourceLoader load;
  };

  // `folder`/`relative` under the content root, else under the first scene root that has it;
  // the content root's path when none has it. Takes the lock.
  std::filesystem::path FindSceneFile(const std::string& folder,
                                      const std::filesystem::path& relative) const;

  Engine& engine_;
  std::filesystem::path root_;
  std::vector<std::filesystem::path> sceneRoots_;
  mutable std::recursive_mutex mutex_;
  std::map<std::string, std::shared_ptr<SettingsAsset>> settings_;
  std::set<std::string> settingsLoading_;
  std::map<std::string, std::shared_ptr<const PreparedTree>> templates_;
  std::set<std::string> templatesLoading_;
  std::map<std::string, Loader> loaders_;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<const void>> resources_;
  std::atomic<bool> preparesCancelled_{false};
};

}  // namespace platform::content
