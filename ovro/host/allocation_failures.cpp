// The count of failed allocations: a new handler and the host allocator's
// own count.
#include "allocation_failures.h"

#include <ovro/ovro.h>

#include <atomic>
#include <new>

namespace {

std::atomic<int64_t> failed_new{0};

void count_and_throw() {
  failed_new.fetch_add(1, std::memory_order_relaxed);
  throw std::bad_alloc();
}

} // namespace

NewHandler count_allocation_failures() { return std::set_new_handler(count_and_throw); }

int64_t allocation_failures() {
  return failed_new.load(std::memory_order_relaxed) + ovro_sysmem_refused_count();
}
