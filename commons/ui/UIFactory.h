#pragma once

#include <string>
#include <typeindex>

#include "commons/ui/Panel.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/EngineStore.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace platform::ui {
class Canvas;
}

namespace tarvo::Commons::UI {

// Owns the canvas panels are made on and makes them from templates. The first one created
// registers itself and survives scene loads; any later one destroys its own object at once (it
// gets no more calls; the memory goes at the end of the frame).
class UIFactory final : public platform::Component {
 public:
  UIFactory();
  ~UIFactory() override;

  // The registered factory of the current engine, or null.
  static UIFactory* Instance();

  platform::ui::Canvas* Canvas() const { return canvas.Get(); }

  // A copy of the template at `path` (assets/templates/<path>.json) under the canvas, and its T
  // component. Throws platform::content::ContentError naming the file when the template is
  // missing, has no T on its root, or leaves a field the panel needs unset; nothing is kept then.
  template <class T>
  T& GetPanel(const std::string& path) {
    platform::GameObject& object = InstantiatePanel(path);
    T* panel = object.GetComponent<T>();
    CheckPanel(path, object, panel, typeid(T));
    return *panel;
  }

  static void Reflect(platform::content::TypeBuilder<UIFactory>& b);

  // Set in the editor.
  platform::Ref<platform::ui::Canvas> canvas;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  platform::GameObject& InstantiatePanel(const std::string& path);
  // Throws, destroying `object`, when `panel` is null or misses a required field.
  void CheckPanel(const std::string& path, platform::GameObject& object, const Panel* panel,
                  std::type_index type);

  static inline platform::EngineScoped<platform::Ref<UIFactory>> instance_;
};

}  // namespace tarvo::Commons::UI
