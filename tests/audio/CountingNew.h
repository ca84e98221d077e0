#pragma once
// Counts the heap allocations this thread makes between start and stop (the audio tests check
// that mixing makes none). The program's operator new is replaced for that (CountingNew.cpp).

namespace testing_support {
void startCountingAllocations();
int stopCountingAllocations();  // the allocations since the start
}  // namespace testing_support
