// Raw phase by the chosen kernel of the table, the points that do not fill
// a whole vector by the portable one (the same bits).
#include "response/phase_angles.h"

#include "response/grid_kernels.h"
#include "response/phase_angles_kernels.h"

#include <cstdint>

void phase_angles(std::span<const complex_value> numerator_values,
                  std::span<const complex_value> denominator_values, std::span<double> phi) {
  grid_kernels_run_unpadded(static_cast<int32_t>(phi.size()), [&](const grid_kernels &kernels,
                                                                  int32_t first, int32_t points) {
    kernels.raw_phase(numerator_values.data() + first, denominator_values.data() + first,
                      phi.data() + first, points);
  });
}

double phase_atan2(double y, double x) { return lane_atan2(y, x); }
