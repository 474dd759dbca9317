#pragma once
// Heap allocations made by this test program so far: its operator new counts each one (allocation_count.cpp).
#include <cstdint>

namespace engine::testing_support {

uint64_t allocationCount();

}  // namespace engine::testing_support
