#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Source of real time for the frame loop. A frame asks it once, at its start.
class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds of real time since the clock was made, read at the start of a frame.
  virtual double BeginFrame() = 0;
  // Seconds of real time since the clock was made, read now (equals BeginFrame's on a virtual
  // clock, where time moves only between frames).
  virtual double Now() const = 0;
  virtual bool IsVirtual() const = 0;
};

// Wall-clock time, for windowed play.
class RealClock final : public Clock {
 public:
  RealClock() : start_(std::chrono::steady_clock::now()) {}
  double BeginFrame() override { return Now(); }
  double Now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  bool IsVirtual() const override { return false; }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Fixed 1/60 s a frame: headless runs and tests repeat exactly.
class VirtualClock final : public Clock {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60.0;

  double BeginFrame() override {
    ++frames_;
    return Now();
  }
  double Now() const override { return static_cast<double>(frames_) * kFrameSeconds; }
  bool IsVirtual() const override { return true; }

 private:
  std::int64_t frames_ = 0;
};

}  // namespace platform
