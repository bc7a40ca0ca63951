#!/usr/bin/python3
"""Writes draskel_fixtures.json: what SciPy designs for each draskel message
of a table, for draskel_differential.py to compare the box's dictionaries
and a sorvane box's magnitude list against.

Each case holds the message and the magnitude |H| on a sorvane box's grid of
NUMPOINTS points (sosfreqz at f_i = i / NUMPOINTS * 0.5; freqz of the taps
for an FIR). An IIR design or a cascade holds SciPy's zeroes, poles and gain
(butter, cheby1, cheby2 with output='zpk'; sos2zpk of the given rows), its
sections (zpk2sos, or the rows given) and the coefficients expanded from
those zeroes, poles and gain with mpmath at 50 digits and rounded once; an
FIR holds firwin's taps.

Run with Debian's /usr/bin/python3 (scipy 1.10, mpmath 1.2) and commit the
output; the test itself needs neither."""

import json
import os

import mpmath
import numpy as np
from scipy import signal

NUMPOINTS = 64
mpmath.mp.dps = 50

FAMILIES = {
    "butterworth": lambda order, db, edges, btype: signal.butter(order, edges, btype, output="zpk"),
    "chebyshev1": lambda order, db, edges, btype: signal.cheby1(order, db, edges, btype, output="zpk"),
    "chebyshev2": lambda order, db, edges, btype: signal.cheby2(order, db, edges, btype, output="zpk"),
}

IIR = [
    ("butterworth", "lowpass", 1, None, [0.5]),
    ("butterworth", "lowpass", 8, None, [0.2]),
    ("butterworth", "highpass", 5, None, [0.3]),
    ("butterworth", "bandpass", 4, None, [0.1, 0.2]),
    ("butterworth", "bandstop", 6, None, [0.3, 0.5]),
    ("butterworth", "lowpass", 30, None, [0.45]),
    ("chebyshev1", "bandpass", 4, 1, [0.2, 0.4]),
    ("chebyshev1", "lowpass", 7, 0.5, [0.25]),
    ("chebyshev1", "highpass", 10, 3, [0.6]),
    ("chebyshev1", "bandstop", 3, 0.1, [0.2, 0.7]),
    ("chebyshev2", "lowpass", 5, 40, [0.3]),
    ("chebyshev2", "highpass", 8, 60, [0.2]),
    ("chebyshev2", "bandpass", 6, 50, [0.3, 0.35]),
    ("chebyshev2", "bandstop", 4, 30, [0.15, 0.6]),
]

FIR = [
    ("lowpass", 101, ["kaiser", 8.6], [0.25]),
    ("lowpass", 31, ["hamming"], [0.4]),
    ("highpass", 45, ["blackman"], [0.55]),
    ("bandpass", 40, ["kaiser", 5.0], [0.2, 0.5]),
    ("bandstop", 51, ["rectangular"], [0.3, 0.6]),
    ("lowpass", 25, ["hann"], [0.3]),
    ("bandpass", 20, ["bartlett"], [0.1, 0.3]),
]

SCIPY_WINDOW = {"rectangular": "boxcar", "bartlett": "bartlett", "hann": "hann",
                "hamming": "hamming", "blackman": "blackman"}


def words(values):
    return " ".join(repr(float(v)) if isinstance(v, float) else str(v) for v in values)


def interleave(roots):
    return [float(x) for r in roots for x in (np.real(r), np.imag(r))]


def expand(roots, gain):
    """gain * prod(1 - r z^-1), ascending powers of z^-1, at 50 digits."""
    poly = [mpmath.mpc(1)]
    for r in roots:
        root = mpmath.mpc(complex(r))
        poly = [a - root * b for a, b in zip(poly + [0], [0] + poly)]
    return [float(mpmath.re(c * gain)) for c in poly]


def grid():
    return np.array([i / NUMPOINTS * 0.5 * 6.283185307179586 for i in range(NUMPOINTS)])


def magnitude(sos):
    _, h = signal.sosfreqz(sos, worN=grid())
    return [float(x) for x in np.abs(h)]


def sos_rows(sos):
    return [[float(x) for x in row] for row in sos]


def iir_cases():
    for family, btype, order, db, edges in IIR:
        z, p, k = FAMILIES[family](order, db, edges if len(edges) > 1 else edges[0], btype)
        sos = signal.zpk2sos(z, p, k)
        numbers = [order] + ([db] if db is not None else []) + edges
        yield {
            "name": f"{family}_{btype}_{order}",
            "message": f"{family} {btype} {words(numbers)}",
            "zero_pole": True,
            "zeroes": interleave(z), "poles": interleave(p), "gain": float(k),
            "numerator": expand(z, k), "denominator": expand(p, 1),
            "sections": sos_rows(sos), "magnitude": magnitude(sos),
        }


def fir_cases():
    for btype, taps, window, edges in FIR:
        name = window[0]
        scipy_window = ("kaiser", window[1]) if name == "kaiser" else SCIPY_WINDOW[name]
        h = signal.firwin(taps, edges if len(edges) > 1 else edges[0], window=scipy_window,
                          pass_zero=btype)
        # The box writes the taps over 1 and zeros, no roots (see the box's
        # designed_filter.h); its sections are checked by their product.
        yield {
            "name": f"fir_{btype}_{taps}_{name}",
            "message": f"fir {btype} {taps} {name} {words(window[1:] + edges)}",
            "zero_pole": False,
            "numerator": [float(x) for x in h],
            "denominator": [1.0] + [0.0] * (taps - 1),
            "magnitude": [float(x) for x in np.abs(signal.freqz(h, [1.0], worN=grid())[1])],
        }


def cascade_cases():
    # SciPy's own rows of two designs the box does not make itself.
    for name, sos in [("elliptic_rows", signal.ellip(6, 0.5, 60, 0.3, output="sos")),
                      ("bessel_rows", signal.bessel(4, [0.2, 0.4], "bandpass", output="sos"))]:
        z, p, k = signal.sos2zpk(sos)
        yield {
            "name": name,
            "message": "sos " + words([float(x) for x in sos.flatten()]),
            "zero_pole": True,
            "zeroes": interleave(z), "poles": interleave(p), "gain": float(k),
            "numerator": expand(z, k), "denominator": expand(p, 1),
            "sections": sos_rows(sos), "magnitude": magnitude(sos),
        }


def main():
    cases = list(iir_cases()) + list(fir_cases()) + list(cascade_cases())
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "draskel_fixtures.json")
    with open(path, "w", encoding="utf-8") as out:
        json.dump({"numpoints": NUMPOINTS, "cases": cases}, out, indent=1)
        out.write("\n")
    print(f"wrote {len(cases)} cases to {path}")


if __name__ == "__main__":
    main()
