#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "commons/pool/extendable/PoolParameters.h"

namespace tarvo::Commons::Pool::Extendable {

// Decides when an over-full pool destroys idle elements: each Refresh asks the predicate and
// destroys as many elements as it answers, until the owner says it is no longer over its limit.
class PoolBackoffEngine {
 public:
  // `onShouldDestroyOne` destroys one idle element and returns whether the pool is still over
  // its limit.
  PoolBackoffEngine(BackOffPredicateType backOffPredicate, std::function<bool()> onShouldDestroyOne)
      : backOffPredicate_(std::move(backOffPredicate)),
        onShouldDestroyOne_(std::move(onShouldDestroyOne)) {}

  // One step of `deltaTime` seconds.
  void Refresh(float deltaTime) {
    std::uint32_t count = 0;
    if (backOffPredicate_(elapsed_, elapsed_ - lastDestroyTime_, count)) {
      for (std::uint32_t i = 0; i < count; ++i) {
        lastDestroyTime_ = elapsed_;
        if (!onShouldDestroyOne_()) break;
      }
    }
    elapsed_ += deltaTime;
  }

  // Starts the timing over: the pool is in demand again.
  void Reset() {
    elapsed_ = 0.0f;
    lastDestroyTime_ = 0.0f;
  }

  // Seconds refreshed since the last reset, and the time of the last destruction within them.
  float Elapsed() const { return elapsed_; }
  float LastDestroyTime() const { return lastDestroyTime_; }

  // One element per refresh while over the limit.
  static bool DefaultPredicate(float, float, std::uint32_t& count) {
    count = 1;
    return true;
  }

 private:
  BackOffPredicateType backOffPredicate_;
  std::function<bool()> onShouldDestroyOne_;
  float elapsed_ = 0.0f;
  float lastDestroyTime_ = 0.0f;
};

}  // namespace tarvo::Commons::Pool::Extendable
