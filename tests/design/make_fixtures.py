#!/usr/bin/python3
"""Writes the SciPy fixtures of the filter-design tests into fixtures/.

Run with Debian's /usr/bin/python3 (SciPy 1.10, NumPy, mpmath):
    /usr/bin/python3 tests/design/make_fixtures.py
Every float is written as Python's repr (the shortest string that reads
back to the same double); the 50-digit expansions as decimal strings.
"""
import json
import os

import mpmath
import numpy as np
from scipy import signal

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fixtures")

FAMILIES = {"butterworth": "butter", "chebyshev1": "cheby1", "chebyshev2": "cheby2"}
RESPONSES = {"lowpass": "lowpass", "highpass": "highpass", "bandpass": "bandpass",
             "bandstop": "bandstop"}
ORDERS = list(range(1, 31)) + [40]
# The order limit, for one response without and one with band edges.
LIMIT_ORDER = 64
LIMIT_RESPONSES = ("lowpass", "bandstop")
# sos2zpk is checked on the low orders only, to keep the fixture small.
SECTIONS_ZPK_ORDERS = range(1, 7)


def roots_json(values):
    return [[float(np.real(v)), float(np.imag(v))] for v in np.atleast_1d(values)]


def request(family, response, order):
    """Edges and decibels that vary with the order, so that the table sweeps
    narrow, wide, low and high bands; band edges never symmetric about 1/2
    (where poles tie for the unit circle and the section order is a coin
    toss in both implementations)."""
    step = (order * 7) % 11
    if response in ("lowpass", "highpass"):
        edges = [0.04 + 0.08 * step, 0.0]
    else:
        low = 0.03 + 0.05 * step
        edges = [low, min(low + 0.1 + 0.04 * ((order * 3) % 7), 0.97)]
    decibels = {"butterworth": 0.0, "chebyshev1": [0.1, 0.5, 1.0, 3.0][order % 4],
                "chebyshev2": [20.0, 40.0, 60.0, 80.0][order % 4]}[family]
    return edges, decibels


def scipy_zpk(family, response, order, edges, decibels):
    wn = edges[0] if response in ("lowpass", "highpass") else edges
    rp = decibels if family == "chebyshev1" else None
    rs = decibels if family == "chebyshev2" else None
    return signal.iirfilter(order, wn, rp=rp, rs=rs, btype=RESPONSES[response], analog=False,
                            ftype=FAMILIES[family], output="zpk")


def design_cases():
    cases = []
    for family in FAMILIES:
        for response in RESPONSES:
            orders = ORDERS + ([LIMIT_ORDER] if response in LIMIT_RESPONSES else [])
            for order in orders:
                edges, decibels = request(family, response, order)
                z, p, k = scipy_zpk(family, response, order, edges, decibels)
                sos = signal.zpk2sos(z, p, k)
                case = {"family": family, "response": response, "order": order,
                        "decibels": decibels, "edges": edges,
                        "zeroes": roots_json(z), "poles": roots_json(p), "gain": float(k),
                        "sections": [[float(x) for x in row] for row in sos]}
                if order in SECTIONS_ZPK_ORDERS:
                    back = signal.sos2zpk(sos)
                    case["sections_zpk"] = {"zeroes": roots_json(back[0]),
                                            "poles": roots_json(back[1]), "gain": float(back[2])}
                cases.append(case)
    return cases


def polynomial_cases():
    rng = np.random.default_rng(20)
    polys = {
        "linear": [2.0, -3.0],
        "quadratic_complex": [1.0, 2.0, 5.0],
        "leading_zeros": [0.0, 0.0, 1.0, -3.0, 2.0],
        "trailing_zeros": [1.0, -1.0, 0.0, 0.0],
        "wide_scale": [1e-8, 1.0, 1e8],
        "chebyshev_t10": list(np.polynomial.chebyshev.cheb2poly([0] * 10 + [1])[::-1]),
        "wilkinson_8": list(np.poly(np.arange(1, 9))),
        "unit_circle_16": list(np.poly(np.exp(2j * np.pi * (np.arange(16) + 0.5) / 16)).real),
        "random_12": list(rng.standard_normal(13)),
        "random_30": list(rng.standard_normal(31)),
        "butterworth_denominator_12": list(signal.butter(12, 0.3)[1]),
    }
    return [{"name": name, "coefficients": [float(c) for c in c_list],
             "roots": roots_json(np.roots(c_list))} for name, c_list in polys.items()]


def exact_expansion(roots, scale):
    mpmath.mp.dps = 50
    c = [mpmath.mpc(1)]
    for r in roots:
        rr = mpmath.mpc(mpmath.mpf(float(np.real(r))), mpmath.mpf(float(np.imag(r))))
        c = [c[0]] + [c[i] - rr * c[i - 1] for i in range(1, len(c))] + [-rr * c[-1]]
    return [mpmath.re(x) * mpmath.mpf(scale) for x in c]


def worst_relative(values, exact):
    worst = 0.0
    for v, e in zip(values, exact):
        if e != 0:
            worst = max(worst, float(abs((mpmath.mpf(float(v)) - e) / e)))
        elif v != 0:
            worst = float("inf")
    return worst


def expansion_cases():
    cases = []
    for family in FAMILIES:
        for response in RESPONSES:
            for order in (2, 5, 10, 20, 30):
                edges, decibels = request(family, response, order)
                z, p, k = scipy_zpk(family, response, order, edges, decibels)
                b_exact = exact_expansion(z, float(k))
                a_exact = exact_expansion(p, 1.0)
                b, a = signal.zpk2tf(z, p, k)
                cases.append({"family": family, "response": response, "order": order,
                              "zeroes": roots_json(z), "poles": roots_json(p), "gain": float(k),
                              "numerator": [mpmath.nstr(x, 30, min_fixed=1, max_fixed=0)
                                            for x in b_exact],
                              "denominator": [mpmath.nstr(x, 30, min_fixed=1, max_fixed=0)
                                              for x in a_exact],
                              "scipy_numerator_error": worst_relative(b, b_exact),
                              "scipy_denominator_error": worst_relative(a, a_exact)})
    return cases


def state_space_cases():
    cases = []
    for family, response, order in [("chebyshev2", "lowpass", 1), ("chebyshev2", "lowpass", 4),
                                    ("chebyshev2", "highpass", 5), ("chebyshev2", "bandstop", 3),
                                    ("chebyshev2", "bandpass", 2), ("chebyshev1", "lowpass", 3),
                                    ("butterworth", "bandpass", 3)]:
        edges, decibels = request(family, response, order)
        z, p, k = scipy_zpk(family, response, order, edges, decibels)
        a, b, c, d = signal.zpk2ss(z, p, k)
        back = signal.ss2zpk(a, b, c, d)
        cases.append({"name": f"{family}_{response}_{order}",
                      "zeroes": roots_json(z), "poles": roots_json(p), "gain": float(k),
                      "a": [float(x) for x in a.ravel()], "b": [float(x) for x in b.ravel()],
                      "c": [float(x) for x in c.ravel()], "d": float(d.ravel()[0]),
                      "ss_zpk": {"zeroes": roots_json(back[0]), "poles": roots_json(back[1]),
                                 "gain": float(back[2])}})
    return cases


def write(name, data):
    with open(os.path.join(OUT, name), "w") as f:
        json.dump(data, f, separators=(",", ":"))
        f.write("\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    write("iir_designs.json", design_cases())
    write("polynomial_roots.json", polynomial_cases())
    write("expansions.json", expansion_cases())
    write("state_space.json", state_space_cases())


if __name__ == "__main__":
    main()
