/*
 * Gathers rectangles, sprites and glyphs as quads in memory and draws them with OpenGL ES. Begin
 * empties the lists, the Add calls lead to AddQuad, which appends four vertices and extends the
 * last run or opens a new one, and End uploads the vertices and issues one indexed draw per run,
 * in the order of the calls. One shader serves the three kinds, told apart by a mode in each
 * vertex, so only a change of texture splits a run. The GL names belong to the context current at
 * construction: destroy the batch with that context current, or call Abandon first.
 */
#include "platform/ui/UiBatch.h"

#include <cstddef>

#include <GLES3/gl3.h>

#include "platform/render/GlProgram.h"

namespace platform::ui {
namespace {

constexpr const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec2 aHalfSize;
layout(location = 5) in vec2 aRadiusMode;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec2 vHalfSize;
out vec2 vRadiusMode;
void main() {
  vUv = aUv;
  vColor = aColor;
  vLocal = aLocal;
  vHalfSize = aHalfSize;
  vRadiusMode = aRadiusMode;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Rounded corners as a signed distance to the rounded box, one pixel of anti-aliasing.
constexpr const char* kFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec2 vHalfSize;
in vec2 vRadiusMode;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  float radius = vRadiusMode.x;
  float coverage = 1.0;
  if (radius > 0.0) {
    vec2 q = abs(vLocal) - vHalfSize + radius;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    coverage = clamp(0.5 - d, 0.0, 1.0);
  }
  vec4 color = vColor;
  if (vRadiusMode.y > 1.5) {
    color.a *= texture(uTexture, vUv).r;
  } else if (vRadiusMode.y > 0.5) {
    color *= texture(uTexture, vUv);
  }
  fragColor = vec4(color.rgb, color.a * coverage);
}
)";

constexpr std::size_t kInitialQuads = 1024;

}  // namespace

UiBatch::UiBatch() {
  program_ = platform::LinkProgram(kVertex, kFragment, "the UI shader");
  screenUniform_ = glGetUniformLocation(program_, "uScreen");
  textureUniform_ = glGetUniformLocation(program_, "uTexture");

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vertexBuffer_);
  glGenBuffers(1, &indexBuffer_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at the time of the call, so
  // vertexBuffer_ has to be bound before this runs.
  const auto attribute = [](GLuint index, GLint count, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offset));
  };
  // The indices match the layout locations in kVertex; change both together.
  attribute(0, 2, offsetof(Vertex, position));
  attribute(1, 2, offsetof(Vertex, uv));
  attribute(2, 4, offsetof(Vertex, color));
  attribute(3, 2, offsetof(Vertex, local));
  attribute(4, 2, offsetof(Vertex, halfSize));
  // Reads two floats from radius on, so mode must stay directly behind it in Vertex.
  attribute(5, 2, offsetof(Vertex, radius));
  // The element buffer binding is part of the vertex array's state, so it is made while vao_ is
  // bound; End then gets it back with vao_.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBindVertexArray(0);

  atlas_ = std::make_unique<GlyphAtlas>();
  vertices_.reserve(kInitialQuads * 4);
  runs_.reserve(64);
}

// A zero program_ is the mark Abandon leaves, and it skips every GL call here.
UiBatch::~UiBatch() {
  if (program_ == 0) return;
  for (const auto& [sprite, texture] : spriteTextures_)
    glDeleteTextures(1, &texture);
  glDeleteBuffers(1, &vertexBuffer_);
  glDeleteBuffers(1, &indexBuffer_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

// Deleting the old names in another context could hit objects that happen to have the same numbers
// there.
void UiBatch::Abandon() {
  program_ = 0;
  spriteTextures_.clear();
  atlas_->Abandon();
}

void UiBatch::Begin() {
  vertices_.clear();
  runs_.clear();
  drawCalls_ = 0;
}

// Uploads a sprite on first use and returns the stored name afterwards. The shared_ptr key keeps
// the sprite alive, so no other sprite can come to the same address and be given this texture.
unsigned UiBatch::SpriteTexture(const std::shared_ptr<const Sprite>& sprite) {
  if (auto it = spriteTextures_.find(sprite); it != spriteTextures_.end()) return it->second;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sprite->width, sprite->height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, sprite->rgba.data());
  // The default minifying filter needs mipmaps; with only level 0 uploaded, the texture would be
  // incomplete without this.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  spriteTextures_.emplace(sprite, texture);
  return texture;
}

void UiBatch::AddQuad(const glm::vec2& min, const glm::vec2& max, const glm::vec2& uvMin,
                      const glm::vec2& uvMax, const glm::vec4& color, float radius, float mode,
                      unsigned texture) {
  if (color.a <= 0.0f || max.x <= min.x || max.y <= min.y) return;
  const std::size_t quad = vertices_.size() / 4;
  // Plain rectangles sample no texture, so they join whatever run is open.
  if (mode == 0.0f && !runs_.empty()) texture = runs_.back().texture;
  // Text, rectangle, sprite, rectangle, text makes three runs: the first rectangle extends the
  // atlas run, the second the sprite run.
  if (runs_.empty() || runs_.back().texture != texture) runs_.push_back(Run{texture, quad, 0});
  ++runs_.back().quadCount;
  // The shader measures each pixel's distance to the rounded edge from these. For a 100 by 40 quad
  // with radius 10, the middle of the right side has q = (10, -10), distance 0 and coverage 0.5,
  // while the corner has q = (10, 10), distance about 4.1 and coverage 0.
  const glm::vec2 half = 0.5f * (max - min);
  const glm::vec2 centre = 0.5f * (min + max);
  // A radius of 50 on a 100 by 20 quad becomes 10, which gives half-round ends.
  radius = glm::clamp(radius, 0.0f, glm::min(half.x, half.y));
  // Counter-clockwise from the lower left; the index pattern in End depends on this order.
  const glm::vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
  // Texture rows run top first, so the top of the quad takes uvMin.y.
  const glm::vec2 uvs[4] = {{uvMin.x, uvMax.y}, uvMax, {uvMax.x, uvMin.y}, uvMin};
  for (int i = 0; i < 4; ++i)
    vertices_.push_back(Vertex{corners[i], uvs[i], color, corners[i] - centre, half, radius, mode});
}

void UiBatch::AddRect(const glm::vec2& min, const glm::vec2& max, const glm::vec4& color,
                      float radius) {
  // The atlas texture counts only when this quad opens the first run, and text that follows can
  // then join it.
  AddQuad(min, max, {0, 0}, {1, 1}, color, radius, 0.0f, atlas_->texture());
}

void UiBatch::AddSprite(const std::shared_ptr<const Sprite>& sprite, const glm::vec2& min,
                        const glm::vec2& max, const glm::vec4& color, float radius) {
  if (sprite == nullptr || sprite->width <= 0 || sprite->height <= 0) {
    AddRect(min, max, color, radius);
    return;
  }
  AddQuad(min, max, {0, 0}, {1, 1}, color, radius, 1.0f, SpriteTexture(sprite));
}

void UiBatch::AddGlyph(const glm::vec2& min, const glm::vec2& max, const glm::vec2& uvMin,
                       const glm::vec2& uvMax, const glm::vec4& color) {
  AddQuad(min, max, uvMin, uvMax, color, 0.0f, 2.0f, atlas_->texture());
}

void UiBatch::End(unsigned framebuffer, glm::ivec2 size) {
  if (vertices_.empty()) return;
  const std::size_t quads = vertices_.size() / 4;
  // The index pattern depends on the quad count alone, so it is uploaded again only on growth. A
  // frame of 1500 quads makes room for 3000, and later frames up to that size reuse it. Quad 1
  // gets 4, 5, 6 and 4, 6, 7.
  if (quads > indexQuads_) {
    indexQuads_ = quads * 2;
    indices_.resize(indexQuads_ * 6);
    for (std::size_t q = 0; q < indexQuads_; ++q) {
      const auto base = static_cast<unsigned>(q * 4);
      const unsigned quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
      for (int k = 0; k < 6; ++k)
        indices_[q * 6 + static_cast<std::size_t>(k)] = quad[k];
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices_.size() * sizeof(unsigned)), indices_.data(),
                 GL_STATIC_DRAW);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: a source alpha of 0.5 over 1
  // gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(screenUniform_, static_cast<float>(size.x), static_cast<float>(size.y));
  glUniform1i(textureUniform_, 0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  // glBufferSubData cannot grow a buffer, so storage is made first, for the vector's whole
  // capacity, to spare the next larger frames a new allocation.
  if (vertices_.size() > vertexCapacity_) {
    vertexCapacity_ = vertices_.capacity();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCapacity_ * sizeof(Vertex)),
                 nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                  vertices_.data());
  glActiveTexture(GL_TEXTURE0);
  for (const Run& run : runs_) {
    glBindTexture(GL_TEXTURE_2D, run.texture);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.quadCount * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(run.firstQuad * 6 * sizeof(unsigned)));
    ++drawCalls_;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  // A depth clear obeys the depth mask, so leaving it off would make later clears of the depth
  // buffer do nothing.
  glDepthMask(GL_TRUE);
}

}  // namespace platform::ui
