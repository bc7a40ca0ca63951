// The global operator new and delete of the allocation-failure tests, with
// a countdown to the allocation that fails and an account of live blocks.
#include "failing_new.h"

#include <cstdlib>
#include <new>

namespace {

int64_t countdown = 0;
bool refused_since_armed = false;
int64_t live = 0;

// Counts the request and tells whether it is the one that fails.
bool refuse_this_one() {
  if (countdown > 0 && --countdown == 0) {
    refused_since_armed = true;
    return true;
  }
  return false;
}

void *take(std::size_t size) {
  if (refuse_this_one()) {
    return nullptr;
  }
  void *block = std::malloc(size > 0 ? size : 1);
  if (block != nullptr) {
    ++live;
  }
  return block;
}

void give_back(void *block) {
  if (block != nullptr) {
    --live;
    std::free(block);
  }
}

} // namespace

namespace failing_new {

void fail_allocation(int64_t k) {
  countdown = k > 0 ? k : 0;
  refused_since_armed = false;
}

bool refused() { return refused_since_armed; }

int64_t live_blocks() { return live; }

bool allocations_can_fail() {
  fail_allocation(1);
  try {
    ::operator delete(::operator new(1));
  } catch (const std::bad_alloc &) {
  }
  const bool injected = refused();
  fail_allocation(0);
  return injected;
}

} // namespace failing_new

void *operator new(std::size_t size) {
  void *block = take(size);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}

void *operator new[](std::size_t size) { return ::operator new(size); }

void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return take(size); }

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return take(size); }

void operator delete(void *block) noexcept { give_back(block); }

void operator delete[](void *block) noexcept { give_back(block); }

void operator delete(void *block, std::size_t) noexcept { give_back(block); }

void operator delete[](void *block, std::size_t) noexcept { give_back(block); }

void operator delete(void *block, const std::nothrow_t &) noexcept { give_back(block); }

void operator delete[](void *block, const std::nothrow_t &) noexcept { give_back(block); }
