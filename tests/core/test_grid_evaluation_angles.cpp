// The raw phase by vector atan2 agrees with the C library's atan2 to within
// an ulp or two, and gives the same special values: signed zeros, the
// negative real axis, infinities and NaN.
#include "reference_response.h"
#include "response/phase_angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

std::vector<double> both_ways(const std::vector<complex_value> &b,
                              const std::vector<complex_value> &a, std::vector<double> &library) {
  std::vector<double> phi(b.size(), 42.0);
  library.assign(b.size(), 42.0);
  phase_angles(b, a, phi);
  raw_phase(b, a, library);
  return phi;
}

} // namespace

TEST(PhaseAngles, AgreeWithTheLibraryAtan2OnOrdinaryValues) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> value(-3.0, 3.0);
  std::vector<complex_value> b(1003), a(1003);
  for (std::size_t i = 0; i < b.size(); ++i) {
    b[i] = {value(random), value(random)};
    a[i] = {value(random) * 1e-9, value(random)};
  }
  std::vector<double> library;
  const auto phi = both_ways(b, a, library);
  for (std::size_t i = 0; i < phi.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(phi[i], library[i], 4.0 * std::numeric_limits<double>::epsilon() * 2.0 * M_PI);
  }
}

TEST(PhaseAngles, GiveTheLibrarysSpecialValues) {
  // Eight lanes of each case, so that the vector path meets them all.
  const std::vector<complex_value> special = {
      {0.0, 0.0},          {0.0, -0.0},         {-1.0, 0.0},     {-1.0, -0.0},
      {-0.0, 0.0},         {infinity, 1.0},     {1.0, infinity}, {-infinity, -infinity},
      {not_a_number, 1.0}, {1.0, not_a_number}, {0.5, 0.25},     {-0.5, -0.25}};
  std::vector<complex_value> b;
  std::vector<complex_value> a;
  for (const complex_value &v : special) {
    for (const complex_value &w : {complex_value{1.0, 0.0}, complex_value{-2.0, 0.0}}) {
      b.push_back(v);
      a.push_back(w);
      b.push_back(w);
      a.push_back(v);
    }
  }
  std::vector<double> library;
  const auto phi = both_ways(b, a, library);
  for (std::size_t i = 0; i < phi.size(); ++i) {
    SCOPED_TRACE(i);
    if (std::isnan(library[i])) {
      EXPECT_TRUE(std::isnan(phi[i]));
    } else {
      EXPECT_NEAR(phi[i], library[i], 1e-15);
      EXPECT_EQ(std::signbit(phi[i]), std::signbit(library[i]));
    }
  }
}
