#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "commons/pool/extendable/PoolBase.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOR_POOL_ASAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define VANTOR_POOL_ASAN 1
#endif
#ifdef VANTOR_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace tarvo::Commons::Pool::Extendable {

// The extendable pool of plain objects, made with their constructor without arguments and
// owned by the pool until it destroys them. Elements live in cells of a few blocks that double
// as the pool grows (never beyond what maxCapacity needs while it is respected), so an element's
// record follows from its address: taking back hashes nothing. Blocks are kept until the pool
// goes, so a pool that shrinks and grows again allocates nothing.
template <class T>
class PureObjectPool final : public PoolBase<T> {
  static_assert(std::is_default_constructible_v<T>, "plain pooled objects need T()");

 public:
  explicit PureObjectPool(const PoolParameters& parameters,
                          BackOffPredicateType backOffPredicate = {})
      : PoolBase<T>(parameters, std::move(backOffPredicate)) {
    blocks.reserve(kMostBlocks);
  }
  ~PureObjectPool() override {
    this->ForEachLive([](T& element) { element.~T(); });
    for (const Block& block : blocks)
      Unpoison(block.cells.get(), block.size * sizeof(T));
  }

  void Recycle(T& element) override {
    const std::int64_t index = IndexOf(element);
    if (index >= 0 && this->IsInUseAt(static_cast<std::uint32_t>(index))) [[likely]]
      this->RecycleAt(static_cast<std::uint32_t>(index));
  }

 protected:
  T& CreateNew() override {
    const std::uint32_t index = this->NextRecordIndex();
    void* cell = CellAt(index);
    Unpoison(cell, sizeof(T));
    T* element = nullptr;
    try {
      element = ::new (cell) T();
    } catch (...) {
      Poison(cell, sizeof(T));
      throw;
    }
    try {
      element->InitElement();
    } catch (...) {
      element->~T();
      Poison(cell, sizeof(T));
      throw;
    }
    this->AddLive(*element);
    this->QueueIdle(index);
    return *element;
  }

  void Destroy(T& element) override {
    const std::int64_t index = IndexOf(element);
    if (index < 0) return;
    this->RemoveLive(static_cast<std::uint32_t>(index));
    element.~T();
    Poison(&element, sizeof(T));
  }

  std::int64_t IndexOf(const T& element) const override {
    const auto at = reinterpret_cast<std::uintptr_t>(&element);
    for (const Block& block : blocks) {
      const std::uintptr_t offset = at - reinterpret_cast<std::uintptr_t>(block.cells.get());
      if (offset >= std::uintptr_t{block.size} * sizeof(T)) continue;
      // Only the start of a cell holding a live element is one.
      if (offset % sizeof(T) != 0) return -1;
      const auto index = static_cast<std::uint32_t>(block.first + offset / sizeof(T));
      return this->ElementAt(index) == &element ? std::int64_t{index} : -1;
    }
    return -1;
  }

 private:
  struct alignas(T) Cell {
    unsigned char bytes[sizeof(T)];
  };
  struct Block {
    std::unique_ptr<Cell[]> cells;
    std::uint32_t first = 0;  // record index of cells[0]
    std::uint32_t size = 0;
  };
  // Doubling from one cell reaches every 32-bit index within this many blocks.
  static constexpr std::size_t kMostBlocks = 34;

  // The cell for record index `index`, adding blocks up to it.
  void* CellAt(std::uint32_t index) {
    for (;;) {
      for (Block& block : blocks)
        if (index - block.first < block.size) return &block.cells[index - block.first];
      AddBlock();
    }
  }

  void AddBlock() {
    const std::uint32_t capacity = this->parameters.maxCapacity;
    const std::uint32_t total = blocks.empty() ? 0 : blocks.back().first + blocks.back().size;
    std::uint32_t size = 0;
    if (total == 0)
      size = std::max({this->parameters.min, this->parameters.max, std::uint32_t{1}});
    else
      size = total;
    if (total < capacity) size = std::min(size, capacity - total);
    Block block{std::make_unique_for_overwrite<Cell[]>(size), total, size};
    Poison(block.cells.get(), std::size_t{size} * sizeof(T));
    blocks.push_back(std::move(block));
  }

  static void Poison([[maybe_unused]] const void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef VANTOR_POOL_ASAN
    ASAN_POISON_MEMORY_REGION(at, bytes);
#endif
  }
  static void Unpoison([[maybe_unused]] const void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef VANTOR_POOL_ASAN
    ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#endif
  }

  std::vector<Block> blocks;
};

}  // namespace tarvo::Commons::Pool::Extendable
