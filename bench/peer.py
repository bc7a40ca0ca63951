#!/usr/bin/env python3
"""The peer: the six lists of the sorvane object (magnitude, unwrapped phase,
phase delay, group delay, impulse and step response) computed with SciPy
for the benchmark's filters, each case timed in-process.

Prints one line per case and, with --json FILE, writes
{"cases": {NAME: {"median_ns": ..., "repeats": ...}}}."""
import argparse
import json
import pathlib
import statistics
import time
import warnings

import numpy as np
from scipy import signal

DATA = pathlib.Path(__file__).resolve().parent / "data"


def load(name):
    return json.loads((DATA / f"{name}.json").read_text())


def complex_roots(values):
    values = np.asarray(values, dtype=float)
    return values[0::2] + 1j * values[1::2]


def delays_and_time(w, h, b, a, n):
    """Phase, phase delay, group delay, impulse and step after h is known."""
    phase = np.unwrap(np.angle(h))
    phase_delay = np.empty(n)
    phase_delay[1:] = -phase[1:] / w[1:]
    phase_delay[0] = phase_delay[1] if n > 1 else 0.0
    _, group = signal.group_delay((b, a), w=n)
    impulse = np.zeros(n)
    impulse[0] = 1.0
    impulse = signal.lfilter(b, a, impulse)
    step = signal.lfilter(b, a, np.ones(n))
    return np.abs(h), phase, phase_delay, group, impulse, step


def six_from_coefficients(b, a, n):
    w, h = signal.freqz(b, a, worN=n)
    return delays_and_time(w, h, b, a, n)


def six_from_zpk(z, p, k, n):
    w, h = signal.freqz_zpk(z, p, k, worN=n)
    b, a = signal.zpk2tf(z, p, k)
    return delays_and_time(w, h, b, a, n)


def cases():
    biquad = load("biquad")
    test = load("buttertest_double")
    fir = load("fir201")
    fir_long = load("fir1001")
    fir_longest = load("fir2000")
    zpk = load("zpk20")
    zpk_long = load("zpk100")
    cic, fir_short, cic_long, fir_cic_long = (load(name) for name in (
        "cic8_3", "fir25", "cic64_6", "fir385"))

    def coefficients(d):
        return np.asarray(d["numerator"], float), np.asarray(d["denominator"], float)

    bq, aq = coefficients(biquad)
    bt, at = coefficients(test)
    bf, af = coefficients(fir)
    bl, al = coefficients(fir_long)
    bx, ax = coefficients(fir_longest)
    bc, ac = coefficients(cic)
    bs, as_ = coefficients(fir_short)
    bcl, acl = coefficients(cic_long)
    bsl, asl = coefficients(fir_cic_long)

    def roots(d):
        return complex_roots(d["zeroes"]), complex_roots(d["poles"]), d["gain"]

    zz, zp, zk = roots(zpk)
    lz, lp, lk = roots(zpk_long)
    return {
        "message/biquad/512": lambda: six_from_coefficients(bq, aq, 512),
        "message/testfilter/512": lambda: six_from_coefficients(bt, at, 512),
        "message/testfilter/32767": lambda: six_from_coefficients(bt, at, 32767),
        "message/fir201/32767": lambda: six_from_coefficients(bf, af, 32767),
        "message/zpk20/32767": lambda: six_from_zpk(zz, zp, zk, 32767),
        "message/fir1001/4096": lambda: six_from_coefficients(bl, al, 4096),
        "message/fir2000/32767": lambda: six_from_coefficients(bx, ax, 32767),
        "message/zpk100/32767": lambda: six_from_zpk(lz, lp, lk, 32767),
        "message/cic8_3/512": lambda: six_from_coefficients(bc, ac, 512),
        "message/fir25/512": lambda: six_from_coefficients(bs, as_, 512),
        "message/cic64_6/512": lambda: six_from_coefficients(bcl, acl, 512),
        "message/fir385/512": lambda: six_from_coefficients(bsl, asl, 512),
    }


def median_ns(run, min_seconds, min_repeats):
    run()  # warm-up: imports, caches, first allocations
    times = []
    start = time.perf_counter()
    while len(times) < min_repeats or time.perf_counter() - start < min_seconds:
        t0 = time.perf_counter_ns()
        run()
        times.append(time.perf_counter_ns() - t0)
    return statistics.median(times), len(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--json", type=pathlib.Path, help="write the medians here")
    parser.add_argument("--min-seconds", type=float, default=1.0, help="time spent per case")
    parser.add_argument("--min-repeats", type=int, default=15, help="repeats per case at least")
    parser.add_argument("--filter", default="", help="run only cases whose name contains this")
    args = parser.parse_args()
    # SciPy warns about singular points of the group delay (the test
    # filter's numerator vanishes near half the sample rate).
    warnings.simplefilter("ignore")
    results = {}
    for name, run in cases().items():
        if args.filter not in name:
            continue
        median, repeats = median_ns(run, args.min_seconds, args.min_repeats)
        results[name] = {"median_ns": median, "repeats": repeats}
        print(f"{name:28s} {median / 1e3:12.1f} us  ({repeats} repeats)", flush=True)
    if args.json:
        args.json.parent.mkdir(parents=True, exist_ok=True)
        args.json.write_text(json.dumps({"cases": results}, indent=1) + "\n")


if __name__ == "__main__":
    main()
