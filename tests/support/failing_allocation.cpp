/*
 * Counts allocations down in a replaced operator new and makes one of them throw; the rest go to
 * malloc.
 */
#include "failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations to let through before the one that fails; -1: none fails.
std::atomic<long> toPass{-1};
std::atomic<bool> failed{false};

} // namespace

void test_support::failAnAllocation(unsigned passing) {
    failed = false;
    toPass = static_cast<long>(passing);
}

bool test_support::anAllocationFailed() { return failed; }

void* operator new(std::size_t bytes) {
    long left = toPass.load();
    // A failed exchange reloads left, so no two threads take the same count. With passing 2, calls
    // see 2, 1, then 0, which throws and leaves -1.
    while (left >= 0 && !toPass.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) {
        failed = true;
        throw std::bad_alloc();
    }
    // malloc(0) may return null without having failed, so one byte is asked for.
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
