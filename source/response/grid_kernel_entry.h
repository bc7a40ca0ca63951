// The one way a table entry is made: every kernel text instantiated over one
// lane type. grid_kernels_portable.cpp and each vector entry's file include
// this (a vector file after its lane header) and define their entry as
// make_entry<Lane>(name); a new kernel is a member of grid_kernels and a
// line here.
#pragma once

#include "response/double_double_horner_kernels.h"
#include "response/grid_kernels.h"
#include "response/magnitude_values_kernels.h"
#include "response/phase_angles_kernels.h"
#include "response/phase_magnitude_kernels.h"
#include "response/plain_horner_kernels.h"
#include "response/root_products_kernels.h"
#include "response/shifted_horner_kernels.h"
#include "response/taylor_tables_kernels.h"
#include "response/transform_kernels.h"
#include "response/unit_values_kernels.h"
#include "response/unwrap_kernels.h"

namespace {

template <typename Lane> constexpr grid_kernels make_entry(const char *name) {
  static_assert(grid_kernel_lanes % lane_traits<Lane>::width == 0,
                "grid_kernel_lanes must hold whole vectors");
  return {.name = name,
          .table_entries = table_entries<Lane>,
          .unit_values = unit_values<Lane>,
          .plain_unit_values = plain_unit_values<Lane>,
          .plain_mirrored_units = plain_mirrored_units<Lane>,
          .grid_roots = grid_roots<Lane>,
          .transform_offsets = transform_offsets<Lane>,
          .transform_start = transform_start<Lane>,
          .transform_pass = transform_pass<Lane>,
          .transform_accumulate = transform_accumulate<Lane>,
          .transform_finish = transform_finish<Lane>,
          .transform_prediction = transform_prediction<Lane>,
          .plain_horner = plain_horner<Lane>,
          .dd_horner = dd_horner<Lane>,
          .shifted_horner = shifted_horner<Lane>,
          .raw_phase = raw_phase_angles<Lane>,
          .root_factors = root_factors<Lane>,
          .coefficient_magnitude = coefficient_magnitude_ratio<Lane>,
          .zero_pole_magnitude = zero_pole_magnitude_ratio<Lane>,
          .raw_phase_and_magnitude = raw_phase_and_magnitude<Lane>,
          .unwrap_quiet_blocks = unwrap_quiet_blocks<Lane>};
}

} // namespace
