/*
 * Replaces the program's global new and delete with malloc and free, and counts a thread's
 * allocations while its own flag is on.
 */
#include "CountingNew.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool gCounting = false;
thread_local int gCount = 0;
}  // namespace

namespace testing_support {
void startCountingAllocations() {
    gCount = 0;
    gCounting = true;
}
int stopCountingAllocations() {
    gCounting = false;
    return gCount;
}
}  // namespace testing_support

void* operator new(std::size_t size) {
    if (gCounting) ++gCount;
    // malloc(0) may return null, which would look like a failure, so a zero size asks for one
    // byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    // Goes through the single form, so an array counts once.
    return operator new(size);
}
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
