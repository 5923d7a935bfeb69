#pragma once

#include <cstddef>

namespace vantor::testing {

// Heap allocations made through the global operator new since the program started. Linking
// the allocation-counter library replaces operator new for the whole program.
std::size_t AllocationCount();

// Called with the size of every counted allocation while set; nullptr removes it. For finding
// where a frame allocates: the hook runs inside operator new, and allocations it makes itself
// are counted but not reported to it.
using AllocationHook = void (*)(std::size_t size);
void SetAllocationHook(AllocationHook hook);

}  // namespace vantor::testing
