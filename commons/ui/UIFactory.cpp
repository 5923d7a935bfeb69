/*
 * Makes panels from templates under one canvas and keeps one factory registered per engine. Awake
 * registers the first factory and OnDestroy withdraws it. GetPanel in the header runs
 * InstantiatePanel and then CheckPanel, which returns only for a panel that can be used.
 */
#include "commons/ui/UIFactory.h"

#include "platform/content/ContentError.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"

namespace tarvo::Commons::UI {

void UIFactory::Reflect(platform::content::TypeBuilder<UIFactory>& b) {
  b.Field("canvas", &UIFactory::canvas);
}

UIFactory::UIFactory() = default;
UIFactory::~UIFactory() = default;

UIFactory* UIFactory::Instance() {
  platform::Ref<UIFactory>* registered = instance_.Find();
  return registered != nullptr ? registered->Get() : nullptr;
}

void UIFactory::Awake() {
  UIFactory* registered = Instance();
  if (registered != nullptr && registered != this) {
    // Marked now, so it takes no further part; freed at the end of the frame, as the scene
    // that made it may still be waking its other objects.
    platform::Engine::Current().Destroy(gameObject());
    return;
  }
  if (registered == nullptr) {
    instance_.Get() = platform::Ref(this);
    platform::Engine::Current().DontDestroyOnLoad(gameObject());
  }
}

void UIFactory::OnDestroy() {
  // The test keeps a duplicate's destruction from clearing the first factory's registration.
  if (Instance() == this) instance_.Get().Reset();
}

platform::GameObject& UIFactory::InstantiatePanel(const std::string& path) {
  platform::ui::Canvas* target = canvas.Get();
  // Checked before the template is copied, so no object is left over when the canvas is unset.
  if (target == nullptr)
    throw platform::content::ContentError("UIFactory on '" + gameObject().name() +
                                          "': field 'canvas' names no canvas");
  return platform::content::Resources::Get().Instantiate(path, &target->transform());
}

// GetPanel dereferences the panel right after this call, so a null panel must end in the throw.
// For the path menus/shop the message begins with templates/menus/shop.json.
void UIFactory::CheckPanel(const std::string& path, platform::GameObject& object,
                           const Panel* panel, std::type_index type) {
  const auto* info = platform::content::TypeRegistry::Global().Find(type);
  const std::string typeName = info != nullptr ? info->fullName : std::string(type.name());
  std::string problem;
  if (panel == nullptr) {
    problem = "the root object '" + object.name() + "' has no " + typeName + " component";
  } else if (const char* field = panel->MissingRequiredField()) {
    problem = "object '" + object.name() + "', component " + typeName + ", field '" + field +
              "' is not set";
  } else {
    return;
  }
  // The message is built before this point because it reads the object's name. Destroying at once
  // leaves no rejected copy under the canvas when the exception reaches the caller.
  platform::Engine::Current().DestroyImmediate(object);
  throw platform::content::ContentError("templates/" + path + ".json: " + problem);
}

}  // namespace tarvo::Commons::UI
