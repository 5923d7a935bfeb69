#pragma once

#include <map>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui/GlyphAtlas.h"
#include "platform/ui/Sprite.h"

namespace platform::ui {

// Collects the quads of a frame's canvases (rounded rectangles, sprites, glyphs) in drawing
// order and draws them with one shader, one draw call per run of quads on the same texture
// (plain rectangles sample none, so they join any run: rectangles and text make one call).
// Positions are screen pixels, lower-left origin. Needs a current GL context; once warm a frame
// allocates nothing.
class UiBatch {
 public:
  UiBatch();
  ~UiBatch();
  UiBatch(const UiBatch&) = delete;
  UiBatch& operator=(const UiBatch&) = delete;

  void Begin();
  // A rectangle with corners rounded by `radius` pixels (anti-aliased edge).
  void AddRect(const glm::vec2& min, const glm::vec2& max, const glm::vec4& color, float radius);
  // A sprite stretched over the rectangle, multiplied by `color`, corners rounded by `radius`.
  void AddSprite(const std::shared_ptr<const Sprite>& sprite, const glm::vec2& min,
                 const glm::vec2& max, const glm::vec4& color, float radius);
  // A glyph box of the atlas texture, coverage × color.
  void AddGlyph(const glm::vec2& min, const glm::vec2& max, const glm::vec2& uvMin,
                const glm::vec2& uvMax, const glm::vec4& color);
  // Draws what was added into the bound framebuffer of `size` pixels.
  void End(unsigned framebuffer, glm::ivec2 size);

  GlyphAtlas& atlas() { return *atlas_; }
  std::size_t drawCalls() const { return drawCalls_; }
  std::size_t quads() const { return vertices_.size() / 4; }
  // The context is gone: drop GL names without GL calls.
  void Abandon();

 private:
  struct Vertex {
    glm::vec2 position;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec2 local;  // pixels from the rect's centre
    glm::vec2 halfSize;
    float radius;
    float mode;  // 0 plain, 1 sprite, 2 glyph
  };
  struct Run {
    unsigned texture;
    std::size_t firstQuad;
    std::size_t quadCount;
  };
  void AddQuad(const glm::vec2& min, const glm::vec2& max, const glm::vec2& uvMin,
               const glm::vec2& uvMax, const glm::vec4& color, float radius, float mode,
               unsigned texture);
  unsigned SpriteTexture(const std::shared_ptr<const Sprite>& sprite);

  unsigned program_ = 0;
  unsigned vao_ = 0;
  unsigned vertexBuffer_ = 0;
  unsigned indexBuffer_ = 0;
  std::size_t vertexCapacity_ = 0;
  std::size_t indexQuads_ = 0;
  int screenUniform_ = -1;
  int textureUniform_ = -1;
  std::unique_ptr<GlyphAtlas> atlas_;
  std::map<std::shared_ptr<const Sprite>, unsigned> spriteTextures_;
  std::vector<Vertex> vertices_;
  std::vector<Run> runs_;
  std::vector<unsigned> indices_;
  std::size_t drawCalls_ = 0;
};

}  // namespace platform::ui
