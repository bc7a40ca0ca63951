// A replacement of the global operator new for the allocation-failure tests
// of OvroAPI: it can make the k-th allocation from now fail (new throws
// std::bad_alloc, the nothrow forms return null), and it counts the blocks
// that are live, so that a test sees whether a failed operation left any.
// It replaces operator new for the whole test program, the OvroAPI library
// included, so only the program that tests this links it.
#pragma once

#include <cstdint>

namespace failing_new {

// Makes the k-th allocation from now fail (k >= 1); 0 turns failure off.
void fail_allocation(int64_t k);
// Whether an allocation has been refused since the last fail_allocation.
bool refused();
// Blocks from operator new that are not deleted yet.
int64_t live_blocks();
// Whether this operator new is the one in use: a tool that puts its own in
// place (valgrind) leaves no allocation to make fail.
bool allocations_can_fail();

} // namespace failing_new
