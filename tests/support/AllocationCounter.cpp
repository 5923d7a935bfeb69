// Replaces the global allocation functions of the program to count heap allocations. Kept in
// its own file so the compiler cannot inline them into their callers.

#include "tests/support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Relaxed order is enough: the counter only has to be exact, and no other data is published
// through it.
std::atomic<std::size_t> gAllocations{0};
std::atomic<vantor::testing::AllocationHook> gHook{nullptr};
// Set while this thread runs the hook, so that an allocation inside the hook is counted but
// doesn't call the hook again.
thread_local bool tInHook = false;

void Count(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  const vantor::testing::AllocationHook hook = gHook.load(std::memory_order_relaxed);
  if (hook == nullptr || tInHook) return;
  tInHook = true;
  hook(size);
  tInHook = false;
}

void* Allocate(std::size_t size) {
  Count(size);
  // malloc(0) may return null, which operator new would take for a failure, so an empty request
  // asks for one byte.
  return std::malloc(size == 0 ? 1 : size);
}
void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  Count(size);
  const auto a = static_cast<std::size_t>(alignment);
  // Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at 16
  // become 32, and 0 becomes 16.
  return std::aligned_alloc(a, (std::max<std::size_t>(size, 1) + a - 1) / a * a);
}
}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
  if (void* p = AllocateAligned(size, a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) {
  if (void* p = AllocateAligned(size, a)) return p;
  throw std::bad_alloc();
}
// Memory from malloc and aligned_alloc alike goes back through free, so every form of delete does
// the same. Frees aren't counted.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace vantor::testing {
// The total only grows, so callers compare two readings.
std::size_t AllocationCount() {
  return gAllocations.load(std::memory_order_relaxed);
}
// Passing null turns the hook off. It runs on the allocating thread, before the memory is
// obtained.
void SetAllocationHook(AllocationHook hook) {
  gHook.store(hook, std::memory_order_relaxed);
}
}  // namespace vantor::testing
