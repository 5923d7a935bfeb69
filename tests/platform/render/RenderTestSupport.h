#pragma once

#include <algorithm>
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

}  // namespace platform::testing

// Skips the test when the machine has no off-screen GL.
#define VANTOR_REQUIRE_OFFSCREEN(var, size, samples)                        \
  std::string var##WhyNot;                                                  \
  auto var = ::platform::testing::TryOffscreen(size, samples, var##WhyNot); \
  if (var == nullptr) GTEST_SKIP() << "no off-screen OpenGL ES 3: " << var##WhyNot
