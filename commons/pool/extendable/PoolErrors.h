#pragma once

#include <stdexcept>
#include <string>

namespace tarvo::Commons::Pool::Extendable {

// Misuse of the pool's queue: enqueueing into a full one or dequeueing from an empty one.
class InvalidOperationError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Base of the pool's application errors. Each keeps the invalid-operation error that stands
// behind it, when there is one.
class PoolError : public std::runtime_error {
 public:
  explicit PoolError(const std::string& message, std::string inner = {})
      : std::runtime_error(message), inner_(std::move(inner)) {}
  // The message of the inner invalid-operation error; empty when there is none.
  const std::string& InnerMessage() const { return inner_; }

 private:
  std::string inner_;
};

class PoolNotReadyException : public PoolError {
 public:
  static constexpr const char* kMessage =
      "Pool hasn't been properly setup. Max capacity should be greater or equal to max element "
      "count and max element count should be bigger than 0 ";
  explicit PoolNotReadyException(std::string inner = "the pool is not set up")
      : PoolError(kMessage, std::move(inner)) {}
};

class PoolOvercapacityException : public PoolError {
 public:
  static constexpr const char* kMessage =
      "Cannot provide more objects than maxCapacity. Consider increasing pool max capacity.";
  explicit PoolOvercapacityException(std::string inner = "every element is in use")
      : PoolError(kMessage, std::move(inner)) {}
};

class PoolMismatchException : public PoolError {
 public:
  using PoolError::PoolError;
};

// SelfRecycle of an element that was given no recycler.
class SelfRecycleError : public PoolError {
 public:
  static constexpr const char* kMessage = "This poolable object is not self recycler enabled.";
  SelfRecycleError() : PoolError(kMessage) {}
};

}  // namespace tarvo::Commons::Pool::Extendable
