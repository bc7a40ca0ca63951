// Zero-pole evaluation of an instance record: the products use n - 1 poles
// and only the zeroes that are stored.
#include "response/frequency_response.h"
#include "response/root_products.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct ZeroPoleCase {
  const char *name;
  int32_t count;            // numerator_count = denominator_count = n
  int32_t zero_value_count; // doubles stored in zeroes
  std::size_t expected_zeroes;
  std::size_t expected_poles;
};

// Test names carry the case; gtest prints only the name.
void PrintTo(const ZeroPoleCase &c, std::ostream *os) { *os << c.name; }

} // namespace

class ZeroPoleProducts : public ::testing::TestWithParam<ZeroPoleCase> {};

TEST_P(ZeroPoleProducts, UseOnlyStoredRoots) {
  const ZeroPoleCase &c = GetParam();
  // Exactly as many zero values as recorded, so that a read beyond them shows
  // under the address sanitizer; poles always n - 1.
  std::vector<double> zeroes = {-1.0, 0.0, 0.25, 0.5, 0.0, -0.75};
  zeroes.resize(static_cast<std::size_t>(c.zero_value_count));
  std::vector<double> poles = {0.5, 0.0, -0.2, 0.1, 0.3, 0.3};
  poles.resize(2 * static_cast<std::size_t>(c.count > 0 ? c.count - 1 : 0));
  t_sorvane x{};
  x.zpk_mode = 1;
  x.numerator_count = c.count;
  x.denominator_count = c.count;
  x.zeroes = zeroes.empty() ? nullptr : zeroes.data();
  x.poles = poles.empty() ? nullptr : poles.data();
  x.zero_value_count = c.zero_value_count;

  constexpr std::size_t points = 6;
  std::vector<complex_value> z(points);
  std::vector<complex_value> p(points);
  std::vector<double> point_exponents(points);
  frequency_values values{z, p, 99, point_exponents};
  ASSERT_TRUE(sorvane_frequency_response(&x, values));
  EXPECT_EQ(values.exponent, 0);

  std::vector<complex_value> expected_z(points);
  std::vector<complex_value> expected_p(points);
  std::vector<double> zero_exponents(points);
  std::vector<double> pole_exponents(points);
  std::vector<double> storage(root_product_grid_size(points));
  root_product_grid grid = root_product_grid_build(points, storage);
  grid_root_products(grid, zeroes, c.expected_zeroes, expected_z, zero_exponents);
  grid_root_products(grid, poles, c.expected_poles, expected_p, pole_exponents);
  for (std::size_t i = 0; i < points; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(z[i].re, expected_z[i].re);
    EXPECT_EQ(z[i].im, expected_z[i].im);
    EXPECT_EQ(p[i].re, expected_p[i].re);
    EXPECT_EQ(p[i].im, expected_p[i].im);
    EXPECT_EQ(point_exponents[i], zero_exponents[i] - pole_exponents[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZeroPoleProducts,
                         ::testing::Values(ZeroPoleCase{"as_many_zeroes_as_poles", 3, 4, 2, 2},
                                           ZeroPoleCase{"fewer_zeroes_stored", 4, 2, 1, 3},
                                           ZeroPoleCase{"no_zeroes_stored", 3, 0, 0, 2},
                                           ZeroPoleCase{"odd_value_count", 3, 3, 1, 2},
                                           ZeroPoleCase{"zeroes_beyond_n_unused", 2, 6, 1, 1},
                                           ZeroPoleCase{"no_poles", 1, 4, 0, 0},
                                           ZeroPoleCase{"counts_zero", 0, 4, 0, 0}),
                         [](const ::testing::TestParamInfo<ZeroPoleCase> &info) {
                           return info.param.name;
                         });
