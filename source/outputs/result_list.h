// The way every computation hands its result to the host: N float atoms on
// the host allocator, sent under the list selector, then released; and the
// working arrays of a computation, one block of them.
#pragma once

#include "box/sorvane.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Room for n atoms from the host allocator, or null.
ovro_atom *result_list_new(int32_t n);

// Room for n values of type Value from the host allocator, or null.
template <typename Value> Value *working_array_new(int32_t n) {
  const int64_t size = static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(Value));
  return static_cast<Value *>(sysmem_newptr(size));
}

// One block from the host allocator for several working arrays: each
// working_layout_add reserves room for an array and gives its offset, then
// working_block_new asks for the whole at once (one request, one release,
// instead of one of each for every array).
struct working_layout {
  int64_t bytes = 0;
};

template <typename Value> int64_t working_layout_add(working_layout &layout, int64_t n) {
  constexpr auto boundary = static_cast<int64_t>(alignof(std::max_align_t));
  const int64_t offset = (layout.bytes + boundary - 1) / boundary * boundary;
  layout.bytes = offset + n * static_cast<int64_t>(sizeof(Value));
  return offset;
}

// The block, or null.
inline std::byte *working_block_new(const working_layout &layout) {
  return static_cast<std::byte *>(sysmem_newptr(layout.bytes));
}

// The array of type Value at offset of block.
template <typename Value> Value *working_block_part(std::byte *block, int64_t offset) {
  return reinterpret_cast<Value *>(block + offset);
}

// Sets atom i to values[i] and sends the values.size() atoms on the outlet.
void result_list_send(ovro_outlet *outlet, ovro_atom *atoms, std::span<const double> values);

// count stored doubles as a span; empty where values is null or count is
// not positive.
std::span<const double> stored_values(const double *values, int32_t count);

// The coefficient arrays of the instance as spans; empty where an array is
// missing or its count is not positive.
std::span<const double> sorvane_numerator(const t_sorvane *x);
std::span<const double> sorvane_denominator(const t_sorvane *x);
