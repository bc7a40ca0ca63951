// The blocked root products equal the point-by-point products bit for bit
// (a NaN is only required to be a NaN: which operand's NaN an operation
// passes on is the compiler's choice), infinities and NaN among the roots
// included, and read no more roots than asked for or stored.
#include "reference_response.h"
#include "response/grid.h"
#include "response/root_products.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

struct roots_case {
  std::string name;
  std::vector<double> roots;
  std::size_t count;
  int32_t n;
};

class RootProducts : public ::testing::TestWithParam<roots_case> {};

bool same_value(double a, double b) {
  return std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof(double)) == 0;
}

} // namespace

TEST_P(RootProducts, EqualThePointByPointProductsBitForBit) {
  const auto &c = GetParam();
  std::vector<double> w(static_cast<std::size_t>(c.n));
  radian_frequency_grid(c.n, w);
  std::vector<complex_value> blocked(w.size(), {99.0, 99.0});
  std::vector<complex_value> literal(w.size(), {99.0, 99.0});
  grid_root_products(c.roots, c.count, w, blocked);
  evaluate_root_product(c.roots, c.count, w, literal);
  for (std::size_t i = 0; i < w.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(same_value(blocked[i].re, literal[i].re))
        << blocked[i].re << " vs " << literal[i].re;
    EXPECT_TRUE(same_value(blocked[i].im, literal[i].im))
        << blocked[i].im << " vs " << literal[i].im;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Roots, RootProducts,
    ::testing::Values(
        roots_case{"none", {}, 0, 9}, roots_case{"conjugate_pair", {0.5, 0.5, 0.5, -0.5}, 2, 777},
        roots_case{"zeros_at_minus_one", std::vector<double>{-1.0, 0.0, -1.0, 0.0, -1.0, 0.0}, 3,
                   1000},
        roots_case{"count_beyond_stored", {0.9, 0.1}, 5, 300},
        roots_case{"fewer_than_stored", {0.9, 0.1, 0.2, 0.3}, 1, 16},
        roots_case{
            "infinite_root", {std::numeric_limits<double>::infinity(), 0.0, 0.5, 0.0}, 2, 40},
        roots_case{"nan_root", {std::numeric_limits<double>::quiet_NaN(), 1.0}, 1, 33}),
    [](const auto &info) { return info.param.name; });
