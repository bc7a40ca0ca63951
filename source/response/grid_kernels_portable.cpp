// The portable entry of the kernel table: every kernel text instantiated
// over one double.
#include "response/double_double_horner_kernels.h"
#include "response/grid_kernels.h"
#include "response/magnitude_values_kernels.h"
#include "response/phase_angles_kernels.h"
#include "response/phase_magnitude_kernels.h"
#include "response/plain_horner_kernels.h"
#include "response/root_products_kernels.h"
#include "response/shifted_horner_kernels.h"
#include "response/unit_values_kernels.h"

const grid_kernels grid_kernels_portable = {"portable",
                                            table_entries<double>,
                                            unit_values<double>,
                                            plain_unit_values<double>,
                                            plain_mirrored_units<double>,
                                            plain_horner<double>,
                                            dd_horner<double>,
                                            shifted_horner<double>,
                                            raw_phase_angles<double>,
                                            root_factors<double>,
                                            coefficient_magnitude_ratio<double>,
                                            raw_phase_and_magnitude<double>};
