#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include "platform/time/Clock.h"

namespace platform {

// Wall-clock time for windowed play that stands still while the app is paused, so a window
// restored after minutes resumes where it stopped instead of with a long frame.
class WindowClock final : public Clock {
 public:
  using Steady = std::chrono::steady_clock;

  // `now` reads the wall clock; tests give one of their own.
  explicit WindowClock(std::function<Steady::time_point()> now = &Steady::now)
      : now_(std::move(now)), start_(now_()) {}

  double BeginFrame() override { return Now(); }
  double Now() const override { return At(paused_ ? pausedAt_ : now_()); }
  bool IsVirtual() const override { return false; }

  void Pause() {
    if (paused_) return;
    paused_ = true;
    pausedAt_ = now_();
  }
  void Resume() {
    if (!paused_) return;
    paused_ = false;
    stopped_ += now_() - pausedAt_;
  }
  bool paused() const { return paused_; }

 private:
  double At(Steady::time_point t) const {
    return std::chrono::duration<double>(t - start_ - stopped_).count();
  }

  std::function<Steady::time_point()> now_;
  Steady::time_point start_;
  Steady::time_point pausedAt_{};
  Steady::duration stopped_{};
  bool paused_ = false;
};

}  // namespace platform
