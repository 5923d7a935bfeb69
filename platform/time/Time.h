#pragma once

#include <cstdint>

namespace platform {

// The frame loop's view of time. Read through the static accessors; the engine that runs the
// frame owns the state they read.
class Time {
 public:
  // Longest frame step in seconds of real time; a longer stall counts as this much.
  static constexpr float kMaximumFrameStep = 1.0f / 3.0f;
  // Physics step in seconds of scaled time.
  static constexpr float kDefaultFixedStep = 0.02f;

  struct State {
    float deltaTime = 0.0f;                    // seconds of scaled time this frame
    float unscaledDeltaTime = 0.0f;            // seconds of real time this frame (capped)
    float fixedDeltaTime = kDefaultFixedStep;  // seconds of scaled time per physics step
    float timeScale = 1.0f;                    // scaled seconds per real second; 0 freezes
    double time = 0.0;                         // scaled game time since start
    double realtimeSinceStartup = 0.0;         // real time, never scaled
    double fixedTime = 0.0;                    // scaled time at the last physics step
    std::int64_t frameCount = 0;               // frames begun so far; the first frame reads 1
    int targetFrameRate = -1;                  // -1: platform default
    bool inFixedStep = false;
  };

  static float DeltaTime();          // the physics step inside FixedUpdate, else the frame step
  static float UnscaledDeltaTime();  // seconds of real time this frame, capped
  static float FixedDeltaTime();     // seconds of scaled time per physics step
  static float TimeScale();
  static void SetTimeScale(float scale);
  static double GameTime();              // seconds of scaled time since start
  static double RealtimeSinceStartup();  // seconds of real time since start, never scaled
  static std::int64_t FrameCount();
  static int TargetFrameRate();  // frames per second; -1 for the platform default
  static void SetTargetFrameRate(int fps);

  // The state the accessors read; set by the engine that owns it.
  static State& Current();
  static void Bind(State* state);

 private:
  static State* current_;
};

}  // namespace platform
