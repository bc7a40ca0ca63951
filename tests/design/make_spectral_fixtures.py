#!/usr/bin/python3
"""Writes the SciPy fixtures of the window and FIR design tests.

fixtures/windows.json: scipy.signal.get_window for every window kind, both
symmetries (fftbins=False / True) and a set of lengths; and Kaiser windows
of large beta, where SciPy overflows, from mpmath (50 digits) at the same
arguments of I0 that numpy rounds.
fixtures/firwin.json: scipy.signal.firwin(taps, edges, window=..., pass_zero=
..., scale=True) over the four responses, every window and a set of tap
counts (odd only where the response passes half the sample rate).

Run with Debian's /usr/bin/python3 (scipy 1.10, mpmath 1.2) from anywhere;
the files are rewritten in full.
"""

import json
import os

import mpmath
import numpy as np
import scipy
import scipy.signal

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")

# name in the C++ tests, scipy's name, Kaiser beta (0 for the others)
WINDOWS = [
    ("rectangular", "boxcar", 0.0),
    ("bartlett", "bartlett", 0.0),
    ("hann", "hann", 0.0),
    ("hamming", "hamming", 0.0),
    ("blackman", "blackman", 0.0),
    ("kaiser", "kaiser", 0.0),
    ("kaiser", "kaiser", 0.5),
    ("kaiser", "kaiser", 5.0),
    ("kaiser", "kaiser", 14.0),
    ("kaiser", "kaiser", 40.0),
]
WINDOW_LENGTHS = [1, 2, 3, 4, 5, 8, 9, 32, 63]

FIR_WINDOWS = [w for w in WINDOWS if w[2] in (0.0, 5.0)]
FIR_RESPONSES = [
    ("lowpass", [0.3, 0.0], True),
    ("lowpass", [0.02, 0.0], True),
    ("highpass", [0.45, 0.0], False),
    ("highpass", [0.97, 0.0], False),
    ("bandpass", [0.2, 0.6], False),
    ("bandstop", [0.25, 0.7], True),
]
FIR_TAPS = [1, 2, 3, 4, 9, 32, 51]


def scipy_window(window, beta):
    return (window, beta) if window == "kaiser" else window


def window_cases():
    cases = []
    for name, window, beta in WINDOWS:
        for periodic in (False, True):
            for length in WINDOW_LENGTHS:
                values = scipy.signal.get_window(scipy_window(window, beta), length,
                                                 fftbins=periodic)
                cases.append({"kind": name, "beta": beta, "periodic": periodic,
                              "values": [float(v) for v in values]})
    return cases


def exact_kaiser_cases():
    mpmath.mp.dps = 50
    cases = []
    length = 33
    for beta in [26.0, 100.0, 700.0, 1000.0, 1e4]:
        n = np.arange(length)
        alpha = (length - 1) / 2.0
        x = beta * np.sqrt(1 - ((n - alpha) / alpha) ** 2.0)
        denominator = mpmath.besseli(0, beta)
        values = [float(mpmath.besseli(0, float(xi)) / denominator) for xi in x]
        cases.append({"kind": "kaiser", "beta": beta, "periodic": False, "values": values})
    return cases


def fir_cases():
    cases = []
    for response, edges, pass_zero in FIR_RESPONSES:
        cutoff = edges[:2] if response in ("bandpass", "bandstop") else edges[:1]
        for name, window, beta in FIR_WINDOWS:
            for taps in FIR_TAPS:
                if pass_zero ^ (len(cutoff) % 2 == 1) and taps % 2 == 0:
                    continue  # passes half the sample rate: odd tap counts only
                if taps == 2 and name in ("bartlett", "hann"):
                    continue  # all-zero window: firwin divides by zero
                h = scipy.signal.firwin(taps, cutoff, window=scipy_window(window, beta),
                                        pass_zero=pass_zero, scale=True)
                cases.append({"response": response, "edges": edges, "kind": name,
                              "beta": beta, "taps": taps, "values": [float(v) for v in h]})
    return cases


def write(name, content):
    with open(os.path.join(FIXTURES, name), "w") as f:
        json.dump(content, f, separators=(",", ":"))
        f.write("\n")


def main():
    os.makedirs(FIXTURES, exist_ok=True)
    source = {"scipy": scipy.__version__, "numpy": np.__version__, "mpmath": mpmath.__version__}
    write("windows.json", {"source": source, "windows": window_cases(), "exact_kaiser": exact_kaiser_cases()})
    write("firwin.json", {"source": source, "firwin": fir_cases()})


if __name__ == "__main__":
    main()
