#!/usr/bin/env python3
"""Writes the filters that the benchmark and the peer both read, as
dictionaries of the sibling design object (bench/data/*.json).

Run once; the files are committed so that both sides always see the same
doubles. The order-20 test filter is the one that the object carries built
in; it is written out here only so that the peer can read it."""
import json
import math
import pathlib

import numpy as np
from scipy import signal

DATA = pathlib.Path(__file__).resolve().parent / "data"

# The object's "buttertest_double" coefficients, index 0 first.
BUTTERTEST_NUMERATOR = [
    5.35523615918593e-13, 1.07104723183719e-11, 1.01749487024533e-10, 6.10496922147196e-10,
    2.59461191912558e-09, 8.30275814120187e-09, 2.07568953530047e-08, 4.15137907060093e-08,
    6.74599098972652e-08, 8.99465465296869e-08, 9.89412011826556e-08, 8.99465465296869e-08,
    6.74599098972652e-08, 4.15137907060093e-08, 2.07568953530047e-08, 8.30275814120187e-09,
    2.59461191912558e-09, 6.10496922147196e-10, 1.01749487024533e-10, 1.07104723183719e-11,
    5.35523615918593e-13,
]
BUTTERTEST_DENOMINATOR = [
    1.0, -12.737816746688, 77.9987010906256, -305.014081939775, 853.62662483528,
    -1816.20422838725, 3046.38252261329, -4122.88898904325, 4570.3378214921,
    -4188.95148596244, 3190.63742982934, -2022.44307314507, 1064.64532187808,
    -462.774820815456, 164.434645660163, -47.0149247737302, 10.5608303743833,
    -1.79580515732021, 0.21742519794556, -0.0167093518893876, 0.000612913196794595,
]


def lowpass_biquad(cutoff, q):
    """Lowpass biquad of the audio cookbook, cutoff in cycles per sample,
    normalised so that a[0] is 1."""
    w0 = 2.0 * math.pi * cutoff
    alpha = math.sin(w0) / (2.0 * q)
    cw = math.cos(w0)
    b = [(1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0]
    a = [1.0 + alpha, -2.0 * cw, 1.0 - alpha]
    return [v / a[0] for v in b], [1.0, a[1] / a[0], a[2] / a[0]]


def interleave(roots):
    out = []
    for r in roots:
        out += [float(np.real(r)), float(np.imag(r))]
    return out


def power(p, k):
    """The polynomial p (coefficient of z^-k at k) to the power k."""
    r = np.array([1.0])
    for _ in range(k):
        r = np.convolve(r, p)
    return r


def write(name, content):
    path = DATA / f"{name}.json"
    path.write_text(json.dumps(content, indent=1) + "\n")
    print("wrote", path)


def main():
    DATA.mkdir(exist_ok=True)
    b, a = lowpass_biquad(1e-4, 1.0 / math.sqrt(2.0))
    write("biquad", {"schema": "draskel", "numerator": b, "denominator": a})
    write("buttertest_double",
          {"schema": "draskel", "numerator": BUTTERTEST_NUMERATOR,
           "denominator": BUTTERTEST_DENOMINATOR})
    # Hamming-windowed sincs, cutoff 0.1 of the Nyquist frequency.
    for taps in (201, 1001, 2000):
        fir = signal.firwin(taps, 0.1)
        write(f"fir{taps}", {"schema": "draskel", "numerator": [float(v) for v in fir],
                             "denominator": [1.0]})
    # CIC decimators (1 - z^-M)^K / (1 - z^-1)^K, integer coefficients with
    # K-fold zeroes on grid points, and ordinary FIRs of the same lengths.
    for m, k in ((8, 3), (64, 6)):
        comb = np.zeros(m + 1)
        comb[0], comb[m] = 1.0, -1.0
        write(f"cic{m}_{k}", {"schema": "draskel", "numerator": [float(v) for v in power(comb, k)],
                              "denominator": [float(v) for v in power([1.0, -1.0], k)]})
        taps = m * k + 1
        fir = signal.firwin(taps, 0.1)
        write(f"fir{taps}", {"schema": "draskel", "numerator": [float(v) for v in fir],
                             "denominator": [1.0]})
    for order in (20, 100):
        z, p, k = signal.butter(order, 0.2, output="zpk")
        write(f"zpk{order}", {"schema": "draskel", "gain": float(k), "zeroes": interleave(z),
                              "poles": interleave(p)})


if __name__ == "__main__":
    main()
