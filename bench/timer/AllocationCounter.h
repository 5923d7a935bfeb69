#pragma once

#include <cstddef>

// Heap allocations made through operator new so far in this program.
std::size_t AllocationCount();
