/*
 * Loads an image's sprite from its resource path when the component wakes. A picture already set
 * in code is kept, and without an engine or Resources module the image stays without one.
 */
#include "platform/ui/Image.h"

#include "platform/content/ContentError.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"

namespace platform::ui {

void Image::Awake() {
  Graphic::Awake();
  if (sprite.empty() || spriteImage_ != nullptr) return;
  Engine* engine = Engine::TryCurrent();
  auto* resources = engine != nullptr ? engine->GetModule<content::Resources>() : nullptr;
  if (resources == nullptr) return;
  content::Resources::CheckResourcePath(sprite, "sprite");
  try {
    // A read failure is rethrown with the object's name and sprite path, so the faulty content can
    // be found.
    spriteImage_ = LoadSpritePngCached(resources->root() / sprite);
  } catch (const std::runtime_error& e) {
    throw content::ContentError(gameObject().name() + ": platform.ui.Image: sprite '" + sprite +
                                "': " + e.what());
  }
}

void Image::Reflect(content::TypeBuilder<Image>& b) {
  b.Base<Graphic>()
      .Field("cornerRadius", &Image::cornerRadius)
      .Field("sprite", &Image::sprite)
      .Field("preserveAspect", &Image::preserveAspect);
}

}  // namespace platform::ui
