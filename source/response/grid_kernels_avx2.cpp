// The AVX2 entry of the kernel table: every kernel text instantiated over
// four doubles in an AVX2 register. CMake compiles this file alone with
// -mavx2 -mfma; lanes.h says why nothing of it can reach a processor
// without them.
#include "response/double_double_horner_kernels.h"
#include "response/grid_kernels.h"
#include "response/magnitude_values_kernels.h"
#include "response/phase_angles_kernels.h"
#include "response/phase_magnitude_kernels.h"
#include "response/plain_horner_kernels.h"
#include "response/root_products_kernels.h"
#include "response/shifted_horner_kernels.h"
#include "response/unit_values_kernels.h"

const grid_kernels grid_kernels_avx2 = {"avx2",
                                        table_entries<avx2_lane>,
                                        unit_values<avx2_lane>,
                                        plain_unit_values<avx2_lane>,
                                        plain_mirrored_units<avx2_lane>,
                                        plain_horner<avx2_lane>,
                                        dd_horner<avx2_lane>,
                                        shifted_horner<avx2_lane>,
                                        raw_phase_angles<avx2_lane>,
                                        root_factors<avx2_lane>,
                                        coefficient_magnitude_ratio<avx2_lane>,
                                        raw_phase_and_magnitude<avx2_lane>};
