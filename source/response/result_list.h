// The way every computation hands its result to the host: N float atoms on
// the host allocator, sent under the list selector, then released.
#pragma once

#include "host/sorvane.h"

#include <cstdint>
#include <span>

// Room for n atoms from the host allocator, or null.
ovro_atom *result_list_new(int32_t n);

// Room for n values of type Value from the host allocator, or null.
template <typename Value> Value *working_array_new(int32_t n) {
  const int64_t size = static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(Value));
  return static_cast<Value *>(sysmem_newptr(size));
}

// Sets atom i to values[i] and sends the values.size() atoms on the outlet.
void result_list_send(ovro_outlet *outlet, ovro_atom *atoms, std::span<const double> values);

// The coefficient arrays of the instance as spans; empty where an array is
// missing or its count is not positive.
std::span<const double> sorvane_numerator(const t_sorvane *x);
std::span<const double> sorvane_denominator(const t_sorvane *x);
