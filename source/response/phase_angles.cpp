// Raw phase by the chosen kernel of the table, the points that do not fill
// a whole vector by the portable one (the same bits).
#include "response/phase_angles.h"

#include "response/grid_kernels.h"
#include "response/phase_angles_kernels.h"

#include <cstdint>

void phase_angles(std::span<const complex_value> numerator_values,
                  std::span<const complex_value> denominator_values, std::span<double> phi) {
  const auto count = static_cast<int32_t>(phi.size());
  const int32_t whole = count / grid_kernel_lanes * grid_kernel_lanes;
  grid_kernels_chosen().raw_phase(numerator_values.data(), denominator_values.data(), phi.data(),
                                  whole);
  grid_kernels_portable.raw_phase(numerator_values.data() + whole,
                                  denominator_values.data() + whole, phi.data() + whole,
                                  count - whole);
}

double phase_atan2(double y, double x) { return lane_atan2(y, x); }
