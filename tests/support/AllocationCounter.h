#pragma once

#include <cstddef>

namespace vantor::testing {

// Heap allocations made through the global operator new since the program started. Linking
// the allocation-counter library replaces operator new for the whole program.
std::size_t AllocationCount();

}  // namespace vantor::testing
