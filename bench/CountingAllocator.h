#pragma once
// Counts heap allocations made through operator new in this program (benchmarks only).

#include <cstdint>

namespace bench {
uint64_t allocationCount();
}
