// The unwrapping sweep's view of its arrays and of the counts from its last
// event on (unwrap.cpp), as the kernel table's unwrap_quiet_blocks takes
// them (unwrap_kernels.h).
#pragma once

// The raw phase and the grid, and the three lists the sweep fills.
struct unwrap_arrays {
  const double *phi;
  const double *w;
  double *response;
  double *phase_delay;
  double *group_delay;
};

// The half turns of the elements from the last event on: whole, those of
// the whole-turn rule alone, and all, those of both rules; each with its
// multiple of pi as a double-double high + low (unwrap.cpp).
struct unwrap_counts {
  double whole;
  double all;
  double whole_high;
  double whole_low;
  double all_high;
  double all_low;
};
