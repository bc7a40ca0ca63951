// Fixed-point numbers of many 64-bit limbs, for the escalation stage of the
// grid evaluation (certified_horner.h): a value is a two's complement
// integer X of `limbs` limbs (least significant first) standing for
// X * 2^(-64 (limbs - 1)), so one signed limb of whole part and limbs - 1
// limbs of fraction; ulp = 2^(-64 (limbs - 1)). Written once over the limb
// count. Everything is integer arithmetic: exact where it says so, and
// truncated toward zero in magnitude by less than one ulp where it says
// so, with the same bits on every processor and compiler.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

__extension__ using fixed_wide = unsigned __int128;

template <int limbs> struct fixed_number { std::array<std::uint64_t, limbs> limb; };

template <int limbs> struct fixed_complex {
  fixed_number<limbs> re;
  fixed_number<limbs> im;
};

template <int limbs> inline bool fixed_is_negative(const fixed_number<limbs> &a) {
  return (a.limb[limbs - 1] >> 63) != 0;
}

template <int limbs> inline bool fixed_is_zero(const fixed_number<limbs> &a) {
  for (const std::uint64_t v : a.limb) {
    if (v != 0) {
      return false;
    }
  }
  return true;
}

// a + b, exact (the whole part stays far inside its limb in every use).
template <int limbs>
inline fixed_number<limbs> fixed_add(const fixed_number<limbs> &a, const fixed_number<limbs> &b) {
  fixed_number<limbs> s{};
  std::uint64_t carry = 0;
  for (int k = 0; k < limbs; ++k) {
    const fixed_wide t = fixed_wide{a.limb[k]} + b.limb[k] + carry;
    s.limb[k] = static_cast<std::uint64_t>(t);
    carry = static_cast<std::uint64_t>(t >> 64);
  }
  return s;
}

// -a, exact.
template <int limbs> inline fixed_number<limbs> fixed_neg(const fixed_number<limbs> &a) {
  fixed_number<limbs> r{};
  std::uint64_t carry = 1;
  for (int k = 0; k < limbs; ++k) {
    const fixed_wide t = fixed_wide{~a.limb[k]} + carry;
    r.limb[k] = static_cast<std::uint64_t>(t);
    carry = static_cast<std::uint64_t>(t >> 64);
  }
  return r;
}

template <int limbs>
inline fixed_number<limbs> fixed_sub(const fixed_number<limbs> &a, const fixed_number<limbs> &b) {
  return fixed_add(a, fixed_neg(b));
}

template <int limbs> inline fixed_number<limbs> fixed_abs(const fixed_number<limbs> &a) {
  return fixed_is_negative(a) ? fixed_neg(a) : a;
}

// The products x[i] y[j] with i + j >= first_column of the magnitudes x
// and y, added exactly into the limbs of full from first_column up. Rows
// of x that are 0 cost nothing. The rows are written out one by one, each
// with its own first column, and each row's loop unrolled: the rows' start
// chosen at run time left cic64_6's product no faster.
template <int limbs, int first_column>
inline std::array<std::uint64_t, 2 * limbs> fixed_product_columns(const fixed_number<limbs> &x,
                                                                  const fixed_number<limbs> &y) {
  std::array<std::uint64_t, 2 * limbs> full{};
  auto row = [&]<int i>() {
    if (x.limb[i] == 0) {
      return;
    }
    std::uint64_t carry = 0;
#pragma GCC unroll 9
    for (int j = first_column > i ? first_column - i : 0; j < limbs; ++j) {
      const fixed_wide t =
          fixed_wide{x.limb[i]} * y.limb[j] + full[static_cast<std::size_t>(i + j)] + carry;
      full[static_cast<std::size_t>(i + j)] = static_cast<std::uint64_t>(t);
      carry = static_cast<std::uint64_t>(t >> 64);
    }
    full[static_cast<std::size_t>(i + limbs)] = carry;
  };
  [&]<int... i>(std::integer_sequence<int, i...>) { (row.template operator()<i>(), ...); }
  (std::make_integer_sequence<int, limbs>{});
  return full;
}

// a * b, truncated toward zero in magnitude: less than one ulp from the
// exact product, and exact where one factor is a whole number; the limbs
// of a that are 0 cost nothing, so put the shorter factor first. The
// result is limbs limbs - 1 up of the full product, and the columns below
// limbs - 3 reach them only through a carry: their products, each below
// 2^128 2^(64 (i + j)), add up to less than limbs - 2 units U of limb
// limbs - 2, and limbs limbs - 3 and limbs - 2 of the other columns' sum
// to less than (h + 1) U, h the latter. So where h <= 2^64 - limbs the
// carry cannot come, and the other columns alone give the same bits;
// otherwise every column is taken. A call of its own: inlined into the
// stages' long functions, the rows lost their registers, and the deep
// zeroes of a CIC decimator at 512 bits (fixed_unit_values.h) took 1.26
// times as long.
template <int limbs>
[[gnu::noinline]] inline fixed_number<limbs> fixed_mul(const fixed_number<limbs> &a,
                                                       const fixed_number<limbs> &b) {
  const bool negative = fixed_is_negative(a) != fixed_is_negative(b);
  const fixed_number<limbs> x = fixed_abs(a);
  const fixed_number<limbs> y = fixed_abs(b);
  constexpr int first_needed = limbs > 3 ? limbs - 3 : 0;
  auto full = fixed_product_columns<limbs, first_needed>(x, y);
  if constexpr (first_needed > 0) {
    constexpr std::uint64_t largest_carry_free = ~std::uint64_t{0} - (limbs - 1);
    if (full[limbs - 2] > largest_carry_free) [[unlikely]] {
      full = fixed_product_columns<limbs, 0>(x, y);
    }
  }
  fixed_number<limbs> p{};
  for (int k = 0; k < limbs; ++k) {
    p.limb[k] = full[static_cast<std::size_t>(k + limbs - 1)];
  }
  return negative ? fixed_neg(p) : p;
}

// a / d for a >= 0 and a whole 0 < d < 2^32, truncated: less than one ulp
// below the exact quotient. By halves of limbs, so that each division is
// one of 64 by 32 bits.
template <int limbs>
inline fixed_number<limbs> fixed_div_whole(const fixed_number<limbs> &a, std::uint32_t d) {
  fixed_number<limbs> q{};
  std::uint64_t rest = 0;
  for (int k = limbs - 1; k >= 0; --k) {
    const std::uint64_t limb = a.limb[static_cast<std::size_t>(k)];
    const std::uint64_t high = (rest << 32) | (limb >> 32);
    const std::uint64_t high_quotient = high / d;
    rest = high % d;
    const std::uint64_t low = (rest << 32) | (limb & 0xffffffffU);
    q.limb[static_cast<std::size_t>(k)] = (high_quotient << 32) | (low / d);
    rest = low % d;
  }
  return q;
}

// The finite double v (|v| < 2^62), truncated toward zero to the fixed
// grid; exact is cleared where that drops bits.
template <int limbs> inline fixed_number<limbs> fixed_from_double(double v, bool &exact) {
  fixed_number<limbs> r{};
  exact = true;
  if (v == 0.0) {
    return r;
  }
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = biased - 1075; // v = mantissa * 2^exponent
  if (biased == 0) {
    exponent = -1074;
  } else {
    mantissa |= std::uint64_t{1} << 52;
  }
  // Bit position of the mantissa's lowest bit in X.
  int position = exponent + 64 * (limbs - 1);
  if (position < 0) {
    const int drop = -position;
    const std::uint64_t kept = drop >= 64 ? 0 : mantissa >> drop;
    exact = drop < 64 && (kept << drop) == mantissa;
    mantissa = kept;
    position = 0;
  }
  const int word = position / 64;
  const int shift = position % 64;
  if (word < limbs) {
    r.limb[static_cast<std::size_t>(word)] = mantissa << shift;
  }
  if (shift != 0 && word + 1 < limbs) {
    r.limb[static_cast<std::size_t>(word + 1)] = mantissa >> (64 - shift);
  }
  return v < 0.0 ? fixed_neg(r) : r;
}

// a rounded to the nearest double (a subnormal or zero result rounded once
// more by the scaling into range).
template <int limbs> inline double fixed_to_double(const fixed_number<limbs> &a) {
  const fixed_number<limbs> m = fixed_abs(a);
  int top = limbs - 1;
  while (top >= 0 && m.limb[static_cast<std::size_t>(top)] == 0) {
    --top;
  }
  if (top < 0) {
    return 0.0;
  }
  // The 63 bits from the highest set bit down, with a sticky bit for the
  // rest: one rounding to 53 bits, that of the conversion.
  const int high = 63 - std::countl_zero(m.limb[static_cast<std::size_t>(top)]);
  const int lowest = top * 64 + high - 62; // bit position of the window's bottom
  std::uint64_t window = 0;
  bool sticky = false;
  for (int k = 0; k < limbs; ++k) {
    const std::uint64_t v = m.limb[static_cast<std::size_t>(k)];
    if (v == 0) {
      continue;
    }
    const int base = k * 64 - lowest; // where bit 0 of this limb lands in the window
    if (base >= 0) {
      window |= v << base;
    } else if (base > -64) {
      window |= v >> -base;
      sticky |= (v << (64 + base)) != 0;
    } else {
      sticky = true;
    }
  }
  if (sticky) {
    window |= 1;
  }
  const double magnitude =
      std::ldexp(static_cast<double>(static_cast<std::int64_t>(window)), lowest - 64 * (limbs - 1));
  return fixed_is_negative(a) ? -magnitude : magnitude;
}

// a^2 in two products, (re + im)(re - im) and 2 re im: the real part
// within one ulp of the exact square's, the imaginary part (twice one
// truncated product) within two.
template <int limbs>
inline fixed_complex<limbs> fixed_complex_square(const fixed_complex<limbs> &a) {
  const fixed_number<limbs> cross = fixed_mul(a.re, a.im);
  return {fixed_mul(fixed_add(a.re, a.im), fixed_sub(a.re, a.im)), fixed_add(cross, cross)};
}

// A factor b of complex products with the sums that Gauss's form takes of
// it, formed once where it multiplies several values.
template <int limbs> struct fixed_factor {
  fixed_number<limbs> re;
  fixed_number<limbs> im_less_re; // b.im - b.re
  fixed_number<limbs> re_plus_im; // b.re + b.im
};

template <int limbs> inline fixed_factor<limbs> fixed_factor_of(const fixed_complex<limbs> &b) {
  return {b.re, fixed_sub(b.im, b.re), fixed_add(b.re, b.im)};
}

// a b in three products (Gauss's form): k1 = b.re (a.re + a.im), k2 =
// a.re (b.im - b.re), k3 = a.im (b.re + b.im), then k1 - k3 and k1 + k2. The
// sums of the factors are exact; each part is two truncated products, as
// in the four-product form, so within two ulps of the exact product.
template <int limbs>
inline fixed_complex<limbs> fixed_complex_mul(const fixed_complex<limbs> &a,
                                              const fixed_factor<limbs> &b) {
  const fixed_number<limbs> k1 = fixed_mul(b.re, fixed_add(a.re, a.im));
  const fixed_number<limbs> k2 = fixed_mul(a.re, b.im_less_re);
  const fixed_number<limbs> k3 = fixed_mul(a.im, b.re_plus_im);
  return {fixed_sub(k1, k3), fixed_add(k1, k2)};
}

template <int limbs>
inline fixed_complex<limbs> fixed_complex_mul(const fixed_complex<limbs> &a,
                                              const fixed_complex<limbs> &b) {
  return fixed_complex_mul(a, fixed_factor_of(b));
}
