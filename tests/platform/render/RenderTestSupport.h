#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/render/EglOffscreenContext.h"
#include "platform/render/Image.h"

namespace platform::testing {

// An off-screen context, or the reason none could be made (the test then skips).
inline std::unique_ptr<EglOffscreenContext> TryOffscreen(glm::ivec2 size, int samples,
                                                         std::string& whyNot) {
  try {
    return std::make_unique<EglOffscreenContext>(size, samples);
  } catch (const GlUnavailable& e) {
    whyNot = e.what();
    return nullptr;
  }
}

// The longest run of neighbouring pixels, along a row or a column, across which what an effect
// adds to the picture (the largest channel difference between `with` and `without`) changes by
// at least `step` from one pixel to the next: a straight edge, as a quad cut off by a surface
// leaves, where a soft effect fades.
inline int LongestStraightEdge(const Image& with, const Image& without, int step) {
  auto added = [&](int x, int y) {
    const glm::ivec4 d = glm::abs(glm::ivec4(with.At(x, y)) - glm::ivec4(without.At(x, y)));
    return std::max({d.r, d.g, d.b});
  };
  int longest = 0;
  for (const bool rows : {true, false}) {
    const int lines = rows ? with.height - 1 : with.width - 1;
    const int along = rows ? with.width : with.height;
    for (int line = 0; line < lines; ++line) {
      int run = 0;
      for (int i = 0; i < along; ++i) {
        const int x = rows ? i : line, y = rows ? line : i;
        const int change = rows ? added(x, y) - added(x, y + 1) : added(x, y) - added(x + 1, y);
        run = std::abs(change) >= step ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    }
  }
  return longest;
}

// The largest change, in any channel from one pixel to the next, along 64 rays from `centre` out
// to `radius` pixels, of the picture as a viewer shows it over a `page` colour (0…255 each): its
// colour weighed by its alpha over the page. A glow that fades out changes a little a pixel; a
// rim, in the colour or in what the alpha lets through, is one big step.
inline int LargestRadialStep(const Image& image, glm::ivec2 centre, int radius,
                             const glm::vec3& page) {
  auto shown = [&](int x, int y) {
    const glm::vec4 c(image.At(x, y));
    const float a = c.a / 255.0f;
    return glm::vec3(c) * a + page * (1.0f - a);
  };
  float largest = 0.0f;
  constexpr int kRays = 64;
  for (int ray = 0; ray < kRays; ++ray) {
    const float angle = 6.2831853f * static_cast<float>(ray) / kRays;
    const glm::vec2 direction(std::cos(angle), std::sin(angle));
    glm::ivec2 last = centre;
    for (int r = 1; r <= radius; ++r) {
      const glm::ivec2 p = centre + glm::ivec2(glm::round(direction * static_cast<float>(r)));
      if (p.x < 0 || p.y < 0 || p.x >= image.width || p.y >= image.height) break;
      if (p == last) continue;
      const glm::vec3 step = glm::abs(shown(p.x, p.y) - shown(last.x, last.y));
      largest = std::max({largest, step.r, step.g, step.b});
      last = p;
    }
  }
  return static_cast<int>(std::lround(largest));
}

}  // namespace platform::testing

// Skips the test when the machine has no off-screen GL.
#define VANTOR_REQUIRE_OFFSCREEN(var, size, samples)                        \
  std::string var##WhyNot;                                                  \
  auto var = ::platform::testing::TryOffscreen(size, samples, var##WhyNot); \
  if (var == nullptr) GTEST_SKIP() << "no off-screen OpenGL ES 3: " << var##WhyNot
