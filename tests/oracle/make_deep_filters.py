#!/usr/bin/env python3
"""Writes tests/oracle/deep_filters.json: filters with zeroes of high
multiplicity on or within 1e-16 of grid points, where the value at a grid
point lies far below the resolution of double-double, and pure delays
whose unwrapped phase runs over thousands of turns. Each filter names the
grid sizes it is checked on (those whose points fall on its zeroes).
Needs only the standard library; the file is committed."""
import json
import math
import pathlib

HERE = pathlib.Path(__file__).resolve().parent


def multiply(p, q):
    r = [0] * (len(p) + len(q) - 1)
    for i, a in enumerate(p):
        for j, b in enumerate(q):
            r[i + j] += a * b
    return r


def power(p, k):
    r = [1]
    for _ in range(k):
        r = multiply(r, p)
    return r


def divide(p, q):
    """p / q for integer polynomials (coefficient of z^-k at k) that divide."""
    p = list(p)
    out = [0] * (len(p) - len(q) + 1)
    for i in range(len(out)):
        out[i] = p[i] // q[0]
        for j, b in enumerate(q):
            p[i + j] -= out[i] * b
    assert all(v == 0 for v in p)
    return out


def cyclotomic(n, cache={}):
    """The n-th cyclotomic polynomial in z^-1: (z^-n - 1) over the ones of
    the proper divisors of n."""
    if n not in cache:
        p = [-1] + [0] * (n - 1) + [1]
        for d in range(1, n):
            if n % d == 0:
                p = divide(p, cyclotomic(d))
        cache[n] = p
    return cache[n]


def comb(m):
    return [1] + [0] * (m - 1) + [-1]


def grid_w(i, n):
    """The grid's own w_i of N points, as grid.cpp forms it."""
    return ((i * (1.0 / n)) * 0.5) * 6.283185307179586


def coefficients(name, b, a, sizes):
    return {"name": name, "b": [float(v) for v in b], "a": [float(v) for v in a], "sizes": sizes}


def main():
    filters = []
    # CIC decimators as a ratio of comb and integrator, and as the expanded
    # FIR (the sum of M taps to the power K).
    for m in (8, 16, 64):
        for k in range(1, 7):
            filters.append(coefficients(f"cic_{m}_{k}", power(comb(m), k), power([1, -1], k),
                                        [512]))
    for m, k in ((8, 3), (8, 6), (64, 3), (64, 6)):
        filters.append(coefficients(f"cic_fir_{m}_{k}", power([1] * m, k), [1], [512]))
    # Comb powers, on grids that hit their zeroes exactly (dyadic fractions)
    # and within 1e-16 (N = 12 and 777, divisible by 3).
    for m, k, sizes in ((3, 2, [12, 777]), (3, 8, [777]), (8, 2, [12, 512]), (8, 4, [512]),
                        (8, 8, [512]), (32, 8, [512]), (64, 8, [1024])):
        filters.append(coefficients(f"comb_{m}_{k}", power(comb(m), k), [1], sizes))
    # Notch powers: zeroes at +-pi/3, +-pi/2, +-2pi/3 of multiplicity up to 8,
    # and a pole pair inside the circle at the same angle.
    for two_cos, name in ((1, "60"), (0, "90"), (-1, "120")):
        for k in (2, 4, 8):
            notch = power([1, -two_cos, 1], k)
            poles = power([1, -0.99 * two_cos, 0.99 * 0.99], k)
            filters.append(coefficients(f"notch_{name}_{k}", notch, poles, [512, 777]))
    # Products of cyclotomic polynomials: zeroes at many roots of unity at
    # once, some of them double.
    for name, factors, sizes in (
            ("cyclotomic_2_4_8_16_32", (2, 4, 8, 16, 32), [512]),
            ("cyclotomic_3_4_6_12_squared", (3, 4, 6, 12) * 2, [12, 777]),
            ("cyclotomic_7_14_21_37", (7, 14, 21, 37), [777]),
            ("cyclotomic_1_to_12", tuple(range(1, 13)), [12, 512, 777])):
        product = [1]
        for n in factors:
            product = multiply(product, cyclotomic(n))
        filters.append(coefficients(name, product, [1], sizes))
    # Zero-pole form: eight zeroes at the rounded unit of a grid point (within
    # 1e-16 of it) and their conjugates, over poles inside the circle.
    for n, i in ((512, 100), (777, 259), (4096, 1)):
        w = grid_w(i, n)
        zero = [math.cos(w), math.sin(w)]
        filters.append({"name": f"zeroes_8_at_point_{i}_of_{n}", "gain": 1.0,
                        "zeroes": [zero] * 8 + [[zero[0], -zero[1]]] * 8,
                        "poles": [[0.5, 0.25]] * 8 + [[0.5, -0.25]] * 8, "sizes": [n]})
    # Pure delays over thousands of turns.
    for k, n in ((1000, 30000), (3000, 30000), (10000, 30000), (19999, 30000), (32766, 32767)):
        filters.append({"name": f"delay_{k}_at_{n}", "delay": k, "sizes": [n]})
    (HERE / "deep_filters.json").write_text(json.dumps({"filters": filters}, indent=1) + "\n")


if __name__ == "__main__":
    main()
