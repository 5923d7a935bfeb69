#pragma once

#include <cstdint>

namespace platform {

// The frame loop's view of time. Read through the static accessors; the engine that runs the
// frame owns the state they read.
class Time {
 public:
  static constexpr float kMaximumFrameStep = 1.0f / 3.0f;
  static constexpr float kDefaultFixedStep = 0.02f;

  struct State {
    float deltaTime = 0.0f;          // seconds of scaled time this frame
    float unscaledDeltaTime = 0.0f;  // seconds of real time this frame (capped)
    float fixedDeltaTime = kDefaultFixedStep;
    float timeScale = 1.0f;
    double time = 0.0;                  // scaled game time since start
    double realtimeSinceStartup = 0.0;  // real time, never scaled
    double fixedTime = 0.0;
    std::int64_t frameCount = 0;  // frames begun so far; the first frame reads 1
    int targetFrameRate = -1;     // -1: platform default
    bool inFixedStep = false;
  };

  static float DeltaTime();  // the physics step inside FixedUpdate, else the frame step
  static float UnscaledDeltaTime();
  static float FixedDeltaTime();
  static float TimeScale();
  static void SetTimeScale(float scale);
  static double GameTime();
  static double RealtimeSinceStartup();
  static std::int64_t FrameCount();
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);

  // The state the accessors read; set by the engine that owns it.
  static State& Current();
  static void Bind(State* state);

 private:
  static State* current_;
};

}  // namespace platform
