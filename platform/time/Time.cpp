/*
 * Forwards the static accessors to the state that Bind last selected, or to a file-local fallback
 * when none is bound, so they work without an engine. The pointer is a plain static without
 * locking, and a bound state must outlive its binding.
 */
#include "platform/time/Time.h"

namespace platform {
namespace {
Time::State gFallback;
}

Time::State* Time::current_ = &gFallback;

Time::State& Time::Current() {
  return *current_;
}
void Time::Bind(State* state) {
  current_ = state != nullptr ? state : &gFallback;
}

float Time::DeltaTime() {
  return current_->inFixedStep ? current_->fixedDeltaTime : current_->deltaTime;
}
float Time::UnscaledDeltaTime() {
  return current_->unscaledDeltaTime;
}
float Time::FixedDeltaTime() {
  return current_->fixedDeltaTime;
}
float Time::TimeScale() {
  return current_->timeScale;
}
void Time::SetTimeScale(float scale) {
  // A negative scale becomes 0: -2 freezes time and never runs it backwards.
  current_->timeScale = scale < 0.0f ? 0.0f : scale;
}
double Time::GameTime() {
  return current_->time;
}
double Time::RealtimeSinceStartup() {
  return current_->realtimeSinceStartup;
}
std::int64_t Time::FrameCount() {
  return current_->frameCount;
}
int Time::TargetFrameRate() {
  return current_->targetFrameRate;
}
void Time::SetTargetFrameRate(int fps) {
  current_->targetFrameRate = fps;
}

}  // namespace platform
