#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/render/EglOffscreenContext.h"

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

}  // namespace platform::testing

// Skips the test when the machine has no off-screen GL.
#define VANTOR_REQUIRE_OFFSCREEN(var, size, samples)                        \
  std::string var##WhyNot;                                                  \
  auto var = ::platform::testing::TryOffscreen(size, samples, var##WhyNot); \
  if (var == nullptr) GTEST_SKIP() << "no off-screen OpenGL ES 3: " << var##WhyNot
