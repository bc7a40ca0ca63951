// The portable entry of the kernel table: every kernel text instantiated
// over one double.
#include "response/grid_kernels.h"
#include "response/root_products_kernels.h"
#include "response/unit_values_kernels.h"

const grid_kernels grid_kernels_portable = {"portable", table_entries<double>, unit_values<double>,
                                            root_factors<double>};
