// Helpers for the behaviour tests of the sorvane computations: boxes with a
// given point count, a view of the instance record, and comparisons of the
// lists received that treat infinities and NaN as values.
#pragma once

#include "box_fixture.h"
#include "host/sorvane.h"

#include <cmath>
#include <cstdint>
#include <vector>

class ResponseBox : public SorvaneBox {
protected:
  void *make_box_with_points(int64_t numpoints) {
    return make_box({sym_atom("@numpoints"), long_atom(numpoints)});
  }

  static t_sorvane *record(void *box) { return static_cast<t_sorvane *>(box); }

  // The lists that one list message to the box sends, in arrival order.
  std::vector<SentList> lists_for(void *box, const std::vector<double> &biquad) {
    sent.clear();
    send_list(box, biquad);
    return sent;
  }
};

// Values agree within tolerance; an expected infinity or NaN must be matched
// exactly in kind.
inline void expect_values_near(const std::vector<double> &actual,
                               const std::vector<double> &expected, double tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(actual[i])) << "element " << i << ": " << actual[i];
    } else if (std::isinf(expected[i])) {
      EXPECT_EQ(actual[i], expected[i]) << "element " << i;
    } else {
      EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
    }
  }
}

// The outlets that one complete list message sends on, in arrival order.
inline const std::vector<int64_t> six_list_order = {5, 4, 3, 2, 1, 0};
