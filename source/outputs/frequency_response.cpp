// Selects the evaluation by zpk_mode, and runs the frequency group a block
// of points at a time. In zero-pole form the counts give n - 1 poles; only
// the zeroes that the last dictionary stored are used, so that nothing
// reads past the zero array.
#include "outputs/frequency_response.h"

#include "outputs/result_list.h"
#include "response/grid.h"
#include "response/magnitude_values.h"
#include "response/phase_angles.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

// The longer of the two coefficient arrays, which the evaluation's room is
// sized for.
std::size_t longest_coefficients(const t_sorvane *x) {
  return std::max(sorvane_numerator(x).size(), sorvane_denominator(x).size());
}

// The bytes of the evaluation's room for a grid of n points, or 0 where
// they exceed what one request can ask for.
std::size_t evaluation_bytes(const t_sorvane *x, int32_t n) {
  const std::size_t bytes =
      x->zpk_mode == 0 ? grid_block_workspace_size(n, frequency_block, longest_coefficients(x))
                       : zero_pole_block_workspace_size(n, frequency_block) * sizeof(double);
  return bytes > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) ? 0 : bytes;
}

// The arrays of the frequency group beyond the evaluation: the grid (with
// pi after it), the raw phase and the three lists of the phase group, the
// magnitudes, and one array of atoms that the lists are sent from in turn.
// Each is a request of its own of at most N + 1 doubles or N atoms.
struct group_arrays {
  double *w = nullptr;
  double *phi = nullptr;
  double *phase_response = nullptr;
  double *phase_delay = nullptr;
  double *group_delay = nullptr;
  double *magnitude = nullptr;
  ovro_atom *atoms = nullptr;

  // Takes the arrays of the computations chosen; false, with nothing held,
  // where one cannot be had.
  bool take(int32_t n, bool phase, bool magnitude_chosen) {
    bool taken = (atoms = result_list_new(n)) != nullptr;
    if (phase) {
      for (double **array : {&phi, &phase_response, &phase_delay, &group_delay}) {
        taken = taken && (*array = working_array_new<double>(n)) != nullptr;
      }
      taken = taken && (w = working_array_new<double>(n + 1)) != nullptr;
    }
    if (magnitude_chosen) {
      taken = taken && (magnitude = working_array_new<double>(n)) != nullptr;
    }
    if (!taken) {
      release();
    }
    return taken;
  }

  void release() {
    for (void *array :
         {static_cast<void *>(atoms), static_cast<void *>(phi), static_cast<void *>(phase_response),
          static_cast<void *>(phase_delay), static_cast<void *>(group_delay),
          static_cast<void *>(w), static_cast<void *>(magnitude)}) {
      sysmem_freeptr(array);
    }
    *this = {};
  }
};

// The raw phase and the magnitudes of points first ... first + count - 1,
// from the values of that block: in coefficient form both from one pass.
void block_angles_and_magnitudes(const t_sorvane *x, const frequency_values &values,
                                 const group_arrays &arrays, int32_t first) {
  const std::size_t count = values.numerator.size();
  const auto at = static_cast<std::size_t>(first);
  const std::span<double> phi{arrays.phi == nullptr ? nullptr : arrays.phi + at,
                              arrays.phi == nullptr ? 0 : count};
  const std::span<double> magnitude{arrays.magnitude == nullptr ? nullptr : arrays.magnitude + at,
                                    arrays.magnitude == nullptr ? 0 : count};
  if (!phi.empty() && !magnitude.empty() && x->zpk_mode == 0) {
    coefficient_phase_and_magnitude(values.numerator, values.denominator, values.exponent, phi,
                                    magnitude);
    return;
  }
  if (!phi.empty()) {
    phase_angles(values.numerator, values.denominator, phi);
  }
  if (!magnitude.empty()) {
    if (x->zpk_mode == 0) {
      coefficient_magnitude(values.numerator, values.denominator, values.exponent, magnitude);
    } else {
      zero_pole_magnitude(x->gain, values.numerator, values.denominator, values.point_exponents,
                          magnitude);
    }
  }
}

// Evaluates the grid a block at a time into the raw phase and the
// magnitudes of arrays; false, with nothing evaluated, where the room of
// the evaluation cannot be had. A grid of no points has nothing to
// evaluate.
bool evaluate_blocks(const t_sorvane *x, int32_t n, const group_arrays &arrays) {
  if (n <= 0) {
    return true;
  }
  frequency_evaluation evaluation;
  if (!frequency_evaluation_start(x, n, evaluation)) {
    return false;
  }
  const auto block = static_cast<std::size_t>(std::min(frequency_block, n));
  frequency_values values{{evaluation.numerator, block},
                          {evaluation.denominator, block},
                          0,
                          {evaluation.point_exponents, block}};
  for (int32_t first = 0; first < n; first += frequency_block) {
    const auto count = static_cast<std::size_t>(std::min(frequency_block, n - first));
    values.numerator = values.numerator.first(count);
    values.denominator = values.denominator.first(count);
    values.point_exponents = values.point_exponents.first(count);
    frequency_evaluation_block(x, evaluation, first, values);
    block_angles_and_magnitudes(x, values, arrays, first);
  }
  frequency_evaluation_end(evaluation);
  return true;
}

} // namespace

bool frequency_evaluation_start(const t_sorvane *x, int32_t n, frequency_evaluation &evaluation) {
  evaluation = {};
  const std::size_t bytes = evaluation_bytes(x, n);
  const auto block = static_cast<int64_t>(std::min(frequency_block, std::max(n, 1)));
  working_layout layout;
  const int64_t numerator_at = working_layout_add<complex_value>(layout, block);
  const int64_t denominator_at = working_layout_add<complex_value>(layout, block);
  const int64_t exponents_at = working_layout_add<double>(layout, block);
  const int64_t workspace_at = working_layout_add<double>(
      layout, static_cast<int64_t>((bytes + sizeof(double) - 1) / sizeof(double)));
  if (bytes == 0 || layout.bytes > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  std::byte *storage = working_block_new(layout);
  if (storage == nullptr) {
    return false;
  }
  evaluation.storage = storage;
  evaluation.numerator = working_block_part<complex_value>(storage, numerator_at);
  evaluation.denominator = working_block_part<complex_value>(storage, denominator_at);
  evaluation.point_exponents = working_block_part<double>(storage, exponents_at);
  auto *workspace = working_block_part<double>(storage, workspace_at);
  if (x->zpk_mode == 0) {
    evaluation.coefficients = grid_blocks_start(n, frequency_block, longest_coefficients(x),
                                                {reinterpret_cast<std::byte *>(workspace), bytes});
  } else {
    evaluation.zero_pole =
        zero_pole_blocks_start(n, frequency_block, {workspace, bytes / sizeof(double)});
  }
  return true;
}

void frequency_evaluation_block(const t_sorvane *x, const frequency_evaluation &evaluation,
                                int32_t first, frequency_values &values) {
  values.exponent = 0;
  if (x->zpk_mode == 0) {
    const grid_filter_exponents e = grid_evaluate_filter_block(
        evaluation.coefficients, sorvane_numerator(x), sorvane_denominator(x), first,
        values.numerator, values.denominator);
    values.exponent = e.numerator - e.denominator;
    return;
  }
  const int32_t pole_count = sorvane_pole_count(x);
  const int32_t zero_count = sorvane_zero_count(x);
  grid_zero_pole_products_block(evaluation.zero_pole, stored_values(x->zeroes, 2 * zero_count),
                                static_cast<std::size_t>(zero_count),
                                stored_values(x->poles, 2 * pole_count),
                                static_cast<std::size_t>(pole_count), first, values.numerator,
                                values.denominator, values.point_exponents);
}

void frequency_evaluation_end(frequency_evaluation &evaluation) {
  sysmem_freeptr(evaluation.storage);
  evaluation = {};
}

void sorvane_frequency_group(t_sorvane *x, bool phase, bool magnitude) {
  if (!phase && !magnitude) {
    return;
  }
  const int32_t n = sorvane_point_count(x);
  const auto size = static_cast<std::size_t>(n);
  group_arrays arrays;
  bool evaluated = false;
  if (arrays.take(n, phase, magnitude)) {
    evaluated = evaluate_blocks(x, n, arrays);
    if (evaluated && phase) {
      radian_frequency_grid(n, {arrays.w, size + 1});
      sorvane_phase_from_angles(x, {arrays.w, size + 1}, size,
                                {arrays.phi, arrays.phase_response, arrays.phase_delay,
                                 arrays.group_delay, arrays.atoms});
    }
    if (evaluated && magnitude) {
      sorvane_magnitude_send(x, size, {arrays.magnitude, arrays.atoms});
    }
    arrays.release();
  }
  if (!evaluated && phase && magnitude) {
    sorvane_frequency_group(x, false, true);
  }
}

void sorvane_magnitude(t_sorvane *x) { sorvane_frequency_group(x, false, true); }

void sorvane_phase(t_sorvane *x) { sorvane_frequency_group(x, true, false); }
