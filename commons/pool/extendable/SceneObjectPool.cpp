/*
 * Holds the parts of SceneObjectPool that don't depend on the element type. The pool's constructor
 * loads the template, draws an id, may create a root object and then checks the template's
 * components; CreateNew later instantiates the loaded tree.
 */
#include "commons/pool/extendable/SceneObjectPool.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>

#include "platform/content/Resources.h"
#include "platform/core/Engine.h"

namespace tarvo::Commons::Pool::Extendable::detail {

std::shared_ptr<const platform::content::PreparedTree> LoadPoolTemplate(const std::string& path) {
  if (path.empty()) return nullptr;
  auto& resources = platform::content::Resources::Get();
  if (!resources.TemplateExists(path)) return nullptr;
  return resources.LoadTemplate(path);
}

platform::GameObject& InstantiatePoolTemplate(const platform::content::PreparedTree& tree) {
  return platform::content::Resources::Get().Instantiate(tree);
}

platform::GameObject& CreatePoolRoot(const std::string& name) {
  return platform::Engine::Current().CreateGameObject(name);
}

bool TemplateRootHas(const platform::content::PreparedTree& tree,
                     bool (*isT)(const platform::Component&)) {
  // front() needs at least one root; the pool's constructor rejects an empty tree before calling
  // this.
  for (const auto& component : tree.roots.front().components) {
    if (component.type == nullptr || !component.type->createComponent) continue;
    // A detached instance answers the type question without building the template.
    const std::unique_ptr<platform::Component> probe = component.type->createComponent();
    if (probe != nullptr && isT(*probe)) return true;
  }
  return false;
}

std::int32_t NextTemplateInstanceId() {
  static std::atomic<std::int32_t> next{-1};
  // fetch_sub returns the old value, so the first id is -1 and the next -2.
  return next.fetch_sub(1);
}

std::string TypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
  // The demangled text is malloc'ed, so it is freed once copied; freeing the null left by a
  // failure does nothing.
  std::free(demangled);
  return name;
}

}  // namespace tarvo::Commons::Pool::Extendable::detail
