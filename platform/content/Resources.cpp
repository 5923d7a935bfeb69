/*
 * Loads settings, templates, binary resources and scenes by resource path, and caches the first
 * three. A cached load checks the path, takes the lock, looks in the cache and stores its result
 * as the last step, so a load that throws leaves no entry behind. Parse contexts call back into
 * the same Resources on the same thread, which is why the lock is recursive and why guards track
 * the chain of files being read. Scenes take two steps: Prepare reads a file into a tree, and
 * Instantiate builds that tree into a scene.
 */
#include "platform/content/Resources.h"

#include <nlohmann/json.hpp>

#include "platform/content/Json.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace platform::content {
namespace {

// What Prepare hands out behind the PreparedScene interface; Instantiate casts it back to reach
// the tree.
class ScenePrepared final : public PreparedScene {
 public:
  PreparedTree tree;
};

// Settings assets hold no scene objects; a reference field in one is an error.
class SettingsParseContext final : public ResourceParseContext {
 public:
  using ResourceParseContext::ResourceParseContext;
  void NoteReference(long long) override {
    Fail("a settings asset cannot reference scene objects");
  }
};

// Marks a resource path as being loaded for as long as it lives; a path met again while it is
// being loaded is a cycle.
// Only one thread loads at a time (the resources' lock is held throughout), so the set holds the
// chain of resources this reading is inside.
class LoadingGuard {
 public:
  // A throw here means the destructor does not run, so on a cycle the path stays marked for the
  // outer guard that put it there. With a limit of 16, the sixteenth nested load still passes and
  // the seventeenth fails.
  LoadingGuard(std::set<std::string>& loading, const std::string& path, const std::string& cycle,
               const std::string& tooDeep, std::size_t maxNesting)
      : loading_(loading), path_(path) {
    if (loading_.count(path_) != 0) throw ContentError(cycle);
    if (loading_.size() >= maxNesting) throw ContentError(tooDeep);
    loading_.insert(path_);
  }
  ~LoadingGuard() { loading_.erase(path_); }
  // A copy would erase the path when it died, while the original load was still running.
  LoadingGuard(const LoadingGuard&) = delete;
  LoadingGuard& operator=(const LoadingGuard&) = delete;

 private:
  std::set<std::string>& loading_;
  std::string path_;
};

// Fills the resolver argument of the apply functions for settings, where SettingsParseContext has
// already refused any reference noted during parsing.
class NoObjects final : public Resolver {
 public:
  Object* Resolve(long long) const override { return nullptr; }
};

}  // namespace

std::shared_ptr<SettingsAsset> ResourceParseContext::LoadSettings(const std::string& path) {
  try {
    return resources_.LoadSettings(path);
  } catch (const ContentError& e) {
    // Fail never returns, so the function needs no value after the catch. The inner message
    // becomes the text of an error at the field being read.
    Fail(e.what());
  }
}

std::shared_ptr<const void> ResourceParseContext::LoadResource(const std::string& kind,
                                                               const std::string& path) {
  try {
    return resources_.LoadResource(kind, path);
  } catch (const ContentError& e) {
    Fail(e.what());
  }
}

Resources::Resources(Engine& engine, std::filesystem::path assetRoot)
    : engine_(engine), root_(std::move(assetRoot)) {
  engine_.sceneManager().SetSource(this);
}

Resources::~Resources() {
  Shutdown();
}

void Resources::Shutdown() {
  // Leaves a source installed later by someone else in place. It also makes a second call
  // harmless, as happens when the destructor follows an explicit Shutdown.
  if (engine_.sceneManager().source() == this) engine_.sceneManager().SetSource(nullptr);
}

Resources& Resources::Get() {
  auto* r = Engine::Current().GetModule<Resources>();
  if (r == nullptr) throw std::logic_error("the engine has no content resources");
  return *r;
}

void Resources::CheckResourcePath(const std::string& path, const std::string& what) {
  // Two dots in a row are refused anywhere, so "a..b" fails as well as "../a".
  bool ok = !path.empty() && path.front() != '/' && path.find("..") == std::string::npos;
  // The cast is needed because std::isalnum is undefined for negative values, which a plain char
  // can hold for bytes above 127.
  for (char c : path)
    ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
                c == ' ' || c == '/');
  if (!ok) throw ContentError(what + " '" + path + "' is not a valid resource path");
}

std::shared_ptr<SettingsAsset> Resources::LoadSettings(const std::string& resourcePath) {
  CheckResourcePath(resourcePath, "settings asset");
  std::lock_guard lock(mutex_);
  // Looked up before the guard is set: a finished asset may be named many times, and only one
  // still being read counts as a cycle.
  if (auto it = settings_.find(resourcePath); it != settings_.end()) return it->second;
  const std::string display = "settings/" + resourcePath + ".json";
  LoadingGuard guard(settingsLoading_, resourcePath,
                     display + ": settings assets reference each other in a cycle",
                     display + ": settings assets reference each other more than " +
                         std::to_string(kMaxResourceNesting) + " deep",
                     kMaxResourceNesting);

  const auto file = root_ / "settings" / (resourcePath + ".json");
  if (!std::filesystem::exists(file)) throw ContentError(display + ": no such settings asset");
  const Json doc = ReadJsonFile(file, display);
  SettingsParseContext ctx(*this);
  ctx.location.file = display;
  if (!doc.is_object()) ctx.Fail("a settings asset must be a JSON object");
  ExpectOnlyKeys(doc, {"type", "fields"}, ctx.location);
  if (!doc.contains("type") || !doc["type"].is_string()) ctx.Fail("missing \"type\" text");
  const auto typeName = doc["type"].get<std::string>();
  const TypeInfo* type = TypeRegistry::Global().Find(typeName);
  if (type == nullptr) ctx.Fail("unknown type " + typeName);
  if (type->kind != TypeKind::Settings) ctx.Fail(typeName + " is not a settings asset type");
  if (!type->createSettings) ctx.Fail(typeName + " is abstract");
  ctx.location.component = typeName;
  static const Json kNoFields = Json::object();
  const auto fieldsAt = doc.find("fields");
  // May come back to LoadSettings on this thread for assets that the fields name; the guard above
  // is still alive then and catches a loop.
  auto fields = ParseFields(*type, fieldsAt == doc.end() ? kNoFields : *fieldsAt, ctx);
  std::shared_ptr<SettingsAsset> asset = type->createSettings();
  asset->resourcePath_ = resourcePath;
  asset->typeName_ = typeName;
  NoObjects none;
  void* root = asset.get();
  // Applied at once, unlike in BuildTree, because there are no objects to wait for.
  for (const auto& [field, apply] : fields)
    apply(root, none);
  if (const FieldInfo* unset = type->UnsetRequiredField(root)) {
    // The location still holds the file and the type, so setting the field completes it for the
    // error.
    ctx.location.field = unset->name;
    ctx.Fail("must be set: it names no " + unset->typeName + " this asset can use");
  }
  // Stored after the required fields have been checked, so a failed asset is read again on the
  // next request.
  settings_[resourcePath] = asset;
  return asset;
}

// Follows the same steps as LoadSettings with its own cache and loading set. Templates included by
// this one are loaded through nested calls and copied into its tree, so the result does not depend
// on their cache entries.
std::shared_ptr<const PreparedTree> Resources::LoadTemplate(const std::string& resourcePath) {
  CheckResourcePath(resourcePath, "template");
  std::lock_guard lock(mutex_);
  if (auto it = templates_.find(resourcePath); it != templates_.end()) return it->second;
  const std::string display = "templates/" + resourcePath + ".json";
  LoadingGuard guard(templatesLoading_, resourcePath, display + ": the template contains itself",
                     display + ": templates contain each other more than " +
                         std::to_string(kMaxResourceNesting) + " deep",
                     kMaxResourceNesting);
  const auto file = root_ / "templates" / (resourcePath + ".json");
  if (!std::filesystem::exists(file)) throw ContentError(display + ": no such template");
  auto tree = std::make_shared<PreparedTree>(
      ParseTemplateJson(ReadJsonFile(file, display), display, *this));
  templates_[resourcePath] = tree;
  return tree;
}

namespace {
bool ResourceFileExists(const std::filesystem::path& root, const char* folder,
                        const std::string& resourcePath) {
  // A malformed path answers false instead of throwing. The file is not opened, so true does not
  // mean that it will parse.
  try {
    Resources::CheckResourcePath(resourcePath, folder);
  } catch (const ContentError&) {
    return false;
  }
  return std::filesystem::exists(root / folder / (resourcePath + ".json"));
}
}  // namespace

bool Resources::TemplateExists(const std::string& resourcePath) const {
  return ResourceFileExists(root_, "templates", resourcePath);
}

bool Resources::SettingsExist(const std::string& resourcePath) const {
  return ResourceFileExists(root_, "settings", resourcePath);
}

GameObject& Resources::Instantiate(const std::string& templatePath, Transform* parent) {
  // The temporary shared pointer lives until the whole expression ends, so the tree stays held
  // during the build even if a hook unloads unused assets.
  return Instantiate(*LoadTemplate(templatePath), parent);
}

GameObject& Resources::Instantiate(const PreparedTree& tree, Transform* parent) {
  // Needs a tree with at least one root. Template trees have exactly one; of a tree with more, all
  // are built but just the first is returned.
  return *BuildTree(engine_, tree, nullptr, parent).front();
}

void Resources::AddSceneRoot(std::filesystem::path root) {
  std::lock_guard lock(mutex_);
  sceneRoots_.push_back(std::move(root));
}

std::filesystem::path Resources::FindSceneFile(const std::string& folder,
                                               const std::filesystem::path& relative) const {
  std::lock_guard lock(mutex_);
  const auto shipped = root_ / folder / relative;
  std::error_code ec;
  // The content root wins over added roots, and without added roots the disk is not touched. The
  // error_code overload turns a failed file query into "not there" instead of an exception.
  if (sceneRoots_.empty() || std::filesystem::exists(shipped, ec)) return shipped;
  for (const auto& root : sceneRoots_)
    if (auto file = root / folder / relative; std::filesystem::exists(file, ec)) return file;
  return shipped;
}

void Resources::RegisterResourceLoader(const std::string& kind, std::string folder,
                                       ResourceLoader loader) {
  std::lock_guard lock(mutex_);
  // Replaces an earlier loader of the same kind, but data already cached under that kind stays.
  loaders_[kind] = Loader{std::move(folder), std::move(loader)};
}

std::shared_ptr<const void> Resources::LoadResource(const std::string& kind,
                                                    const std::string& path) {
  CheckResourcePath(path, kind);
  std::lock_guard lock(mutex_);
  // The kind is part of the key, so one path read by two loaders gives two separate entries.
  auto key = std::make_pair(kind, path);
  if (auto it = resources_.find(key); it != resources_.end()) return it->second;
  auto l = loaders_.find(kind);
  if (l == loaders_.end()) throw ContentError("no loader for resources of kind '" + kind + "'");
  const auto file = FindSceneFile(l->second.folder, path);
  if (!std::filesystem::exists(file))
    throw ContentError(l->second.folder + "/" + path + ": no such " + kind);
  // Runs with the lock held: other threads wait for it, while the loader itself may call back into
  // this object.
  auto data = l->second.load(file);
  resources_[key] = data;
  return data;
}

void Resources::UnloadUnusedAssets() {
  std::lock_guard lock(mutex_);
  // A count of 1 means that the cache is the sole owner, and the lock keeps other threads from
  // fetching a new share from the map meanwhile. Templates go first, so a resource last held by a
  // dropped tree can go in the same call. Settings are left alone.
  std::erase_if(templates_, [](const auto& kv) { return kv.second.use_count() == 1; });
  std::erase_if(resources_, [](const auto& kv) { return kv.second.use_count() == 1; });
}

// Does not hold the lock for the whole read; the calls that need it take it themselves. Cancelling
// is tested here, passed on to the file reader, and tested again before each root object.
std::unique_ptr<PreparedScene> Resources::Prepare(const std::string& sceneName) {
  CheckResourcePath(sceneName, "scene");
  const std::string display = "scenes/" + sceneName + ".json";
  if (preparesCancelled_) throw ContentError(display + ": reading was cancelled");
  const auto file = FindSceneFile("scenes", sceneName + ".json");
  if (!std::filesystem::exists(file))
    throw ContentError("scene '" + sceneName + "' does not exist (no file " + file.string() + ")");
  auto prepared = std::make_unique<ScenePrepared>();
  prepared->tree = ParseSceneJson(ReadJsonFile(file, display, &preparesCancelled_), display, *this);
  return prepared;
}

void Resources::Instantiate(PreparedScene& prepared, Scene& scene) {
  // The cast is unchecked, so `prepared` must be an object that Prepare returned.
  BuildTree(engine_, static_cast<ScenePrepared&>(prepared).tree, &scene, nullptr);
  // Comes after the build so that rootCount includes the new roots: a scene that now has 10 gets
  // room for 266.
  scene.ReserveRoots(scene.rootCount() + kPlayRootRoom);
}

}  // namespace platform::content
