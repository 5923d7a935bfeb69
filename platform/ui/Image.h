#pragma once

#include <memory>
#include <string>

#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace platform::ui {

// A filled rectangle with optionally rounded corners, or a sprite stretched over the rect and
// multiplied by the colour.
class Image : public Graphic {
 public:
  // Corner radius in canvas units; clamped to half the shorter side when drawn.
  float cornerRadius = 0.0f;
  // A PNG resource path under assets/ ("ui/Hand.png"); empty for a plain colour. Read when the
  // image wakes; a file that cannot be read is an error naming it.
  std::string sprite;
  // Keeps the sprite's aspect ratio, centred in the rect.
  bool preserveAspect = false;

  // The picture drawn (from `sprite`, or set in code); nullptr draws the plain colour.
  const std::shared_ptr<const Sprite>& spriteImage() const { return spriteImage_; }
  void SetSpriteImage(std::shared_ptr<const Sprite> image) { spriteImage_ = std::move(image); }

  static void Reflect(content::TypeBuilder<Image>& b);

 protected:
  void Awake() override;

 private:
  std::shared_ptr<const Sprite> spriteImage_;
};

}  // namespace platform::ui
