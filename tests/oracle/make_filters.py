#!/usr/bin/env python3
"""Writes tests/oracle/filters.json: the ill-conditioned filters on which the
grid evaluation is checked against the 50-digit reference. Run once with
SciPy at hand; the file is committed so that the check needs only mpmath."""
import json
import math
import pathlib

import numpy as np
from scipy import signal

HERE = pathlib.Path(__file__).resolve().parent
BENCH_DATA = HERE.parent.parent / "bench" / "data"


def cookbook_biquad(kind, cutoff, q):
    """Audio-cookbook biquad, cutoff in cycles per sample, a[0] = 1."""
    w0 = 2.0 * math.pi * cutoff
    alpha = math.sin(w0) / (2.0 * q)
    cw = math.cos(w0)
    if kind == "lowpass":
        b = [(1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0]
    else:
        b = [(1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0]
    a = [1.0 + alpha, -2.0 * cw, 1.0 - alpha]
    return [v / a[0] for v in b], [1.0, a[1] / a[0], a[2] / a[0]]


def grid_w(i, n):
    """The grid's own w_i of N points, as grid.cpp forms it."""
    return ((i * (1.0 / n)) * 0.5) * 6.283185307179586


def near_unit_circle(n=512, i=100):
    """Conjugate roots at radius 1 - 10^-k, k = 6 ... 12, at grid point i of
    N (the grid's own w_i) and just off it (w_i + 1e-7), as coefficients:
    pole pairs, zero pairs, and notches (zeroes on the circle, poles inside)."""
    filters = []
    for k in range(6, 13):
        r = 1.0 - 10.0 ** -k
        for where, theta in (("on", grid_w(i, n)), ("off", grid_w(i, n) + 1e-7)):
            pair = [1.0, -2.0 * r * math.cos(theta), r * r]
            filters.append({"name": f"poles_1-1e-{k}_{where}_grid", "b": [1.0], "a": pair})
            filters.append({"name": f"zeroes_1-1e-{k}_{where}_grid", "b": pair, "a": [1.0]})
            notch = [1.0, -2.0 * math.cos(theta), 1.0]
            filters.append({"name": f"notch_1-1e-{k}_{where}_grid", "b": notch, "a": pair})
    return filters


def scaled(test):
    """The test filter with its arrays scaled far from 1: both by 2^950 (sums
    beyond 1e290), the numerator alone by powers of two and ten at both ends
    of the range, and into the subnormal range."""
    b, a = test["numerator"], test["denominator"]
    cases = [("both_2^950", 2.0 ** 950, 2.0 ** 950), ("both_1e-300", 1e-300, 1e-300),
             ("numerator_2^-1000", 2.0 ** -1000, 1.0), ("numerator_1e300", 1e300, 1.0),
             ("numerator_subnormal_2^-1040", 2.0 ** -1040, 1.0)]
    return [{"name": f"buttertest_{name}", "b": [v * sb for v in b], "a": [v * sa for v in a]}
            for name, sb, sa in cases]


def main():
    test = json.loads((BENCH_DATA / "buttertest_double.json").read_text())
    filters = [
        {"name": "buttertest_double", "b": test["numerator"], "a": test["denominator"]},
        {"name": "buttertest_float",
         "b": [float(np.float32(v)) for v in test["numerator"]],
         "a": [float(np.float32(v)) for v in test["denominator"]]},
    ]
    for kind in ("lowpass", "highpass"):
        for q in (1.0 / math.sqrt(2.0), 10.0):
            b, a = cookbook_biquad(kind, 1e-4, q)
            filters.append({"name": f"biquad_{kind}_q{q:.3g}", "b": b, "a": a})
    for order in (8, 10, 12, 14, 16):
        for cutoff in (0.02, 0.25):
            b, a = signal.butter(order, cutoff)
            filters.append({"name": f"butter{order}_{cutoff}", "b": list(b), "a": list(a)})
            b, a = signal.cheby1(order, 0.5, cutoff)
            filters.append({"name": f"cheby1_{order}_{cutoff}", "b": list(b), "a": list(a)})
    filters += near_unit_circle()
    filters += scaled(test)
    # Zeroes at +-j(1 - 2^-50), poles at +-0.5j: the numerator cancels to
    # about 2e-15 at w = pi/2 (grid point N/2 of every even N), where only
    # unit values exact to their last bits give the right answer.
    filters.append({"name": "quarter_turn_zeroes", "b": [1.0, 0.0, (1.0 - 2.0**-50) ** 2],
                    "a": [1.0, 0.0, 0.25]})
    for f in filters:
        f["b"] = [float(v) for v in f["b"]]
        f["a"] = [float(v) for v in f["a"]]
    (HERE / "filters.json").write_text(json.dumps({"filters": filters}, indent=1) + "\n")


if __name__ == "__main__":
    main()
