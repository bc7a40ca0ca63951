// Scaling the coefficients, through the host: the frequency lists (outlets
// 0 to 3) of a filter whose arrays are multiplied by a factor equal those
// of the filter itself, the magnitude times the factor where only the
// numerator is scaled. Over the whole exponent range: bit for bit for
// powers of two while every coefficient stays normal, within 1e-10 for
// powers of ten and where the magnitude itself is subnormal.
#include "input/test_filter.h"
#include "response_fixture.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct filter_arrays {
  std::vector<double> b;
  std::vector<double> a;
};

// The order-20 test filter, and a biquad whose coefficients have so few
// bits that they stay exact far into the subnormal range. Powers of ten
// round the coefficients, which moves the ill-conditioned test filter's
// passband by some 1e-6; the biquad's response moves by less than 1e-15.
filter_arrays test_filter() {
  return {{numerator_double.begin(), numerator_double.end()},
          {denominator_double.begin(), denominator_double.end()}};
}
filter_arrays short_biquad() { return {{1.0, 2.0, 1.0}, {1.0, -1.5, 0.5625}}; }

struct ScalingCase {
  std::string name;
  filter_arrays (*filter)();
  double factor;
  bool denominator_too;
  bool bit_for_bit;
};

void PrintTo(const ScalingCase &c, std::ostream *os) { *os << c.name; }

std::vector<double> scaled(std::vector<double> values, double factor) {
  for (double &v : values) {
    v *= factor;
  }
  return values;
}

constexpr int64_t points = 96;

} // namespace

class Scaling : public ResponseBox, public ::testing::WithParamInterface<ScalingCase> {
protected:
  // Outlets 0 to 3 of the dictionary message for b and a.
  std::vector<std::vector<double>> frequency_lists(const std::vector<double> &b,
                                                   const std::vector<double> &a) {
    void *box = make_box_with_points(points);
    connect_all(box);
    lists_for_dictionary(box, {{"numerator", b}, {"denominator", a}});
    std::vector<std::vector<double>> lists;
    for (int64_t outlet = 0; outlet <= 3; ++outlet) {
      lists.push_back(last_from(outlet));
    }
    delete_box(box);
    return lists;
  }
};

TEST_P(Scaling, GivesTheListsOfTheUnscaledFilter) {
  const ScalingCase &c = GetParam();
  const filter_arrays f = c.filter();
  const auto unscaled = frequency_lists(f.b, f.a);
  const auto lists =
      frequency_lists(scaled(f.b, c.factor), c.denominator_too ? scaled(f.a, c.factor) : f.a);
  ASSERT_TRUE(console.empty());
  for (std::size_t outlet = 0; outlet < lists.size(); ++outlet) {
    SCOPED_TRACE(outlet);
    std::vector<double> expected = unscaled[outlet];
    if (outlet == 0 && !c.denominator_too) {
      expected = scaled(expected, c.factor);
    }
    ASSERT_EQ(lists[outlet].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      if (c.bit_for_bit) {
        ASSERT_EQ(lists[outlet][i], expected[i]);
      } else {
        // Relative in magnitude; phase and delays in radians and samples.
        const double scale = outlet == 0 ? std::fabs(expected[i]) : 1.0;
        ASSERT_NEAR(lists[outlet][i], expected[i], 1e-10 * scale + 0x1p-1074);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Factors, Scaling,
    ::testing::Values(
        // The test filter's smallest numerator value is 2^-41, its largest
        // denominator value 2^12.2: 2^-980 and 2^1010 keep every value normal.
        ScalingCase{"both_times_2_to_minus_980", test_filter, 0x1p-980, true, true},
        ScalingCase{"both_times_2_to_minus_100", test_filter, 0x1p-100, true, true},
        ScalingCase{"both_times_2", test_filter, 2.0, true, true},
        ScalingCase{"both_times_2_to_500", test_filter, 0x1p500, true, true},
        ScalingCase{"both_times_2_to_1010", test_filter, 0x1p1010, true, true},
        ScalingCase{"numerator_times_2_to_minus_980", test_filter, 0x1p-980, false, true},
        ScalingCase{"numerator_times_2_to_1000", test_filter, 0x1p1000, false, true},
        // Powers of ten, the arrays rounded.
        ScalingCase{"both_times_1e_minus_300", short_biquad, 1e-300, true, false},
        ScalingCase{"both_times_1e_minus_100", short_biquad, 1e-100, true, false},
        ScalingCase{"both_times_1e250", short_biquad, 1e250, true, false},
        ScalingCase{"numerator_times_1e_minus_300", short_biquad, 1e-300, false, false},
        ScalingCase{"numerator_times_1e300", short_biquad, 1e300, false, false},
        // Subnormal coefficients, exact: the lists are those of the filter
        // itself (the magnitude subnormal in turn where only the numerator
        // is scaled).
        ScalingCase{"both_subnormal", short_biquad, 0x1p-1064, true, true},
        ScalingCase{"numerator_subnormal", short_biquad, 0x1p-1064, false, false}),
    [](const ::testing::TestParamInfo<ScalingCase> &info) { return info.param.name; });
