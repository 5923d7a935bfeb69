#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {

// The time base and wake-up of an outside client's worker thread. Times are milliseconds since
// the Unix epoch. The real clock reads the system clock; tests use ManualServiceClock and move
// time themselves, so intervals and back-offs pass without waiting.
class ServiceClock {
 public:
  virtual ~ServiceClock() = default;
  virtual std::int64_t NowMs() const = 0;
  // Blocks the calling worker until NowMs() reaches `deadlineMs` or `woken()` is true;
  // `woken` is checked again after every Notify.
  virtual void WaitUntil(std::int64_t deadlineMs, const std::function<bool()>& woken) = 0;
  // Makes a waiter check its `woken` again.
  virtual void Notify() = 0;
};

class SystemServiceClock final : public ServiceClock {
 public:
  std::int64_t NowMs() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  void WaitUntil(std::int64_t deadlineMs, const std::function<bool()>& woken) override {
    std::unique_lock lock(mutex_);
    const auto deadline =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(deadlineMs));
    cv_.wait_until(lock, deadline, woken);
  }
  void Notify() override {
    { std::lock_guard lock(mutex_); }
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
};

// Time that moves only when Advance is called. A worker waiting on it wakes when its deadline
// is reached or it is notified.
class ManualServiceClock final : public ServiceClock {
 public:
  explicit ManualServiceClock(std::int64_t startMs = 1'700'000'000'000) : now_(startMs) {}

  // Lock-free, as the system clock is: the main thread reads it for every event.
  std::int64_t NowMs() const override { return now_.load(std::memory_order_acquire); }
  void Advance(std::int64_t ms) {
    {
      std::lock_guard lock(mutex_);
      now_.fetch_add(ms, std::memory_order_acq_rel);
      ++epoch_;
    }
    cv_.notify_all();
  }
  void WaitUntil(std::int64_t deadlineMs, const std::function<bool()>& woken) override {
    std::unique_lock lock(mutex_);
    ++waiting_;
    cv_.wait(lock, [&] {
      seen_ = epoch_;
      const bool done = now_ >= deadlineMs || woken();
      if (!done) cv_.notify_all();  // a test may be waiting for this worker to be idle
      return done;
    });
    --waiting_;
  }
  void Notify() override {
    {
      std::lock_guard lock(mutex_);
      ++epoch_;
    }
    cv_.notify_all();
  }
  // Blocks until the worker waits with nothing due, having seen the latest Advance and Notify:
  // everything due at the current time has been done. A synchronisation for tests, not a wait
  // for time to pass; false if the worker did not get there within `guard`.
  bool WaitForIdleWorker(std::chrono::milliseconds guard = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, guard, [&] { return waiting_ > 0 && seen_ == epoch_; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::atomic<std::int64_t> now_;
  std::uint64_t epoch_ = 0;
  std::uint64_t seen_ = ~std::uint64_t{0};
  int waiting_ = 0;
};

}  // namespace platform
