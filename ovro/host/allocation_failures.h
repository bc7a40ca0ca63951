// How many allocations have failed in the process: the host allocator's
// refused requests and every failed operator new (seen by a new handler),
// so that the host can tell when a box ran out of memory while it answered,
// whichever allocator the box used.
#pragma once

#include <cstdint>

// Installs the new handler that counts; it then throws std::bad_alloc as
// operator new would. Returns the handler it replaced.
using NewHandler = void (*)();
NewHandler count_allocation_failures();

// Allocations refused so far: host allocator requests and operator new
// calls together.
int64_t allocation_failures();
