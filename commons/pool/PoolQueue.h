#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tarvo::Commons::Pool {

// First-in-first-out ring over a vector: once it has grown to the largest count it held,
// pushing and popping allocate nothing.
template <class T>
class PoolQueue {
 public:
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  // Room for `count` elements, so that pushing up to that many allocates nothing.
  void reserve(std::size_t count) {
    if (count > slots_.size()) Resize(count);
  }

  void push(T value) {
    if (count_ == slots_.size()) Resize(slots_.empty() ? 4 : slots_.size() * 2);
    slots_[(head_ + count_) % slots_.size()] = std::move(value);
    ++count_;
  }

  // Removes and returns the oldest element; the queue must not be empty.
  T pop() {
    T value = std::move(slots_[head_]);
    slots_[head_] = T{};
    head_ = (head_ + 1) % slots_.size();
    --count_;
    return value;
  }

 private:
  void Resize(std::size_t size) {
    std::vector<T> grown(size);
    for (std::size_t i = 0; i < count_; ++i)
      grown[i] = std::move(slots_[(head_ + i) % slots_.size()]);
    slots_ = std::move(grown);
    head_ = 0;
  }

  std::vector<T> slots_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace tarvo::Commons::Pool
