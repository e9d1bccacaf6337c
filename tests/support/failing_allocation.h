// One allocation in this process made to fail, as when memory runs out
// part way through a call: for code that must turn that into a failure of
// its own, such as the simulated board's exported functions. Linking this
// replaces the process's operator new; until failAnAllocation is called,
// every allocation goes through.
#pragma once

namespace test_support {

// After `passing` more allocations go through, the next one throws
// std::bad_alloc, once.
void failAnAllocation(unsigned passing = 0);
// Whether that one has failed since.
bool anAllocationFailed();

} // namespace test_support
