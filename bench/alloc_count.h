// Heap allocations made by this process so far: the benchmarks that link
// alloc_count.cpp replace the global operator new to count them.
#pragma once
#include <atomic>
#include <cstdint>

inline std::atomic<uint64_t> g_allocations{0};
