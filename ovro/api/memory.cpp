// The host allocator: sysmem blocks with an account of live blocks and bytes,
// a request counter and a switch that makes one chosen request fail.
#include "internal.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

namespace {

struct memory_account {
  std::unordered_map<void *, int64_t> live; // block -> size in bytes
  int64_t live_bytes = 0;
  int64_t requests = 0;
  int64_t refused = 0;
  int64_t fail_countdown = 0; // the request that brings it to 0 fails
};

// Made in static storage and never destroyed, since blocks may still be
// freed while the process exits; an empty map takes no memory, so making
// the account cannot fail.
memory_account &account() {
  alignas(memory_account) static unsigned char storage[sizeof(memory_account)];
  static auto *a = new (storage) memory_account();
  return *a;
}

// Counts the request and tells whether fault injection refuses it.
bool request_refused() {
  memory_account &a = account();
  ++a.requests;
  if (a.fail_countdown > 0) {
    --a.fail_countdown;
    return a.fail_countdown == 0;
  }
  return false;
}

void *take_block(int64_t size, bool clear) {
  memory_account &a = account();
  if (request_refused() || size < 0) {
    ++a.refused;
    return nullptr;
  }
  // A block of 0 bytes is still a distinct, valid pointer.
  const size_t bytes = size > 0 ? static_cast<size_t>(size) : 1;
  void *block = clear ? std::calloc(1, bytes) : std::malloc(bytes);
  if (block == nullptr) {
    ++a.refused;
    return nullptr;
  }
  try {
    a.live.emplace(block, size);
  } catch (...) {
    std::free(block); // no memory to account for it
    ++a.refused;
    return nullptr;
  }
  a.live_bytes += size;
  return block;
}

} // namespace

extern "C" {

OVRO_API void *sysmem_newptr(int64_t size) { return take_block(size, false); }

OVRO_API void *sysmem_newptrclear(int64_t size) { return take_block(size, true); }

OVRO_API void sysmem_freeptr(void *block) {
  if (block == nullptr) {
    return;
  }
  memory_account &a = account();
  auto it = a.live.find(block);
  if (it == a.live.end()) {
    // Not ours, or freed before: freeing it would corrupt the heap.
    ovro_internal::console_post(nullptr, "sysmem_freeptr: the block is not a live sysmem block");
    return;
  }
  a.live_bytes -= it->second;
  a.live.erase(it);
  std::free(block);
}

OVRO_API int64_t ovro_sysmem_live_blocks(void) {
  return static_cast<int64_t>(account().live.size());
}

OVRO_API int64_t ovro_sysmem_live_bytes(void) { return account().live_bytes; }

OVRO_API int64_t ovro_sysmem_request_count(void) { return account().requests; }

OVRO_API int64_t ovro_sysmem_refused_count(void) { return account().refused; }

OVRO_API void ovro_sysmem_fail_request(int64_t k) { account().fail_countdown = k > 0 ? k : 0; }

} // extern "C"
