#!/usr/bin/python3
"""Differential test of the draskel design box against SciPy.

Runs every message of draskel_fixtures.json (written by
make_draskel_fixtures.py) through ovro-host: a draskel box wired into a
sorvane box of the fixtures' numpoints, its dictionary saved with save. Then
compares, with the worst error of each kind printed as a table:

  zeroes, poles   SciPy's (butter/cheby1/cheby2 output='zpk', sos2zpk),
                  matched nearest first; error |ours - theirs| / max(1, |theirs|)
  gain            relative
  coefficients    the 50-digit expansion of SciPy's zeroes, poles and gain;
                  max |ours - theirs| / max |theirs| over each array
  sections        zpk2sos (or the rows given); max error over a row / its
                  largest entry
  fir taps        firwin's, normwise as the coefficients; the denominator
                  exactly 1 followed by zeros
  fir sections    the product of the box's sections against the taps,
                  normwise (their order and pairing follow rounding: the
                  zeroes on the unit circle are all equally near it)
  magnitude       sorvane's outlet 0 against sosfreqz (freqz of the taps),
                  max error / the largest value

Needs only the standard library: the fixtures are committed."""

import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# Tolerances by kind. An FIR's sections hold the roots of its taps, found as
# eigenvalues: those of the 101-tap Kaiser lowpass multiply out to within
# 4.9e-9 of the taps (SciPy's tf2sos of the same taps to within 1.5e-8).
TOLERANCE = {
    "iir zeroes/poles": 1e-12, "iir gain": 1e-12, "iir coefficients": 1e-12,
    "iir sections": 1e-10, "iir magnitude": 1e-10,
    "fir taps": 1e-12, "fir sections": 1e-7, "fir magnitude": 1e-10,
    "cascade zeroes/poles": 1e-12, "cascade gain": 1e-12, "cascade coefficients": 1e-12,
    "cascade sections": 0.0, "cascade magnitude": 1e-10,
}


def roots(values):
    return [complex(values[i], values[i + 1]) for i in range(0, len(values), 2)]


def root_error(ours, theirs):
    """Worst distance after matching each of theirs to the nearest unused of ours."""
    if len(ours) != len(theirs):
        return float("inf")
    left = list(ours)
    worst = 0.0
    for root in theirs:
        nearest = min(range(len(left)), key=lambda i: abs(left[i] - root))
        worst = max(worst, abs(left.pop(nearest) - root) / max(1.0, abs(root)))
    return worst


def array_error(ours, theirs):
    if len(ours) != len(theirs):
        return float("inf")
    scale = max(abs(x) for x in theirs) or 1.0
    return max(abs(a - b) for a, b in zip(ours, theirs)) / scale


def section_error(ours, theirs):
    if len(ours) != len(theirs):
        return float("inf")
    worst = 0.0
    for row, expected in zip(ours, theirs):
        # Ours are five numbers (a0 = 1 left out), SciPy's six.
        target = expected[0:3] + expected[4:6]
        worst = max(worst, array_error(row, target))
    return worst


def product(sections):
    """The numerator of a cascade of five-number sections, ascending powers."""
    poly = [1.0]
    for row in sections:
        poly = [sum(poly[i] * row[k - i] for i in range(len(poly)) if 0 <= k - i <= 2)
                for k in range(len(poly) + 2)]
    return poly


def run_host(host, modules, cases, numpoints, folder):
    script = []
    for i, case in enumerate(cases):
        script += [f"new d{i} draskel @name c{i}", f"new s{i} sorvane @numpoints {numpoints}",
                   f"connect d{i} 0 s{i}", f"disconnect d{i} 0", f"disconnect s{i} 1 2 3 4 5",
                   f"send d{i} {case['message']}", f"save c{i} c{i}.json"]
    path = os.path.join(folder, "designs.ovro")
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(script) + "\n")
    result = subprocess.run([host, "--json", "--quiet", "--modules", modules, path],
                            capture_output=True, text=True, check=False)
    if result.returncode != 0 or result.stderr:
        sys.exit(f"ovro-host failed ({result.returncode}):\n{result.stderr}")
    lists = {}
    for line in result.stdout.splitlines():
        item = json.loads(line)
        lists.setdefault((item["box"], item["outlet"]), []).append(
            [float(v) for v in item["values"]])
    return lists


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", required=True)
    parser.add_argument("--modules", required=True)
    args = parser.parse_args()
    with open(os.path.join(HERE, "draskel_fixtures.json"), encoding="utf-8") as source:
        fixtures = json.load(source)
    cases = fixtures["cases"]

    worst = {}
    failures = []

    def check(kind, case, error):
        if error > worst.get(kind, (-1.0, ""))[0]:
            worst[kind] = (error, case["name"])
        if not error <= TOLERANCE[kind]:
            failures.append(f"{case['name']}: {kind} error {error:.3g} above {TOLERANCE[kind]:g}")

    with tempfile.TemporaryDirectory() as folder:
        lists = run_host(args.host, args.modules, cases, fixtures["numpoints"], folder)
        for i, case in enumerate(cases):
            with open(os.path.join(folder, f"c{i}.json"), encoding="utf-8") as saved:
                dictionary = json.load(saved)
            kind = case["message"].split()[0]
            kind = {"fir": "fir", "sos": "cascade", "sections": "cascade"}.get(kind, "iir")
            if case["zero_pole"] != ("gain" in dictionary):
                failures.append(f"{case['name']}: zero-pole form present: {'gain' in dictionary}")
                continue
            if kind == "fir":
                check("fir taps", case, array_error(dictionary["numerator"], case["numerator"]))
                cascade = product(lists[(f"d{i}", 1)])
                taps = case["numerator"] + [0.0] * (len(cascade) - len(case["numerator"]))
                check("fir sections", case, array_error(cascade, taps))
            else:
                check(f"{kind} coefficients", case,
                      max(array_error(dictionary["numerator"], case["numerator"]),
                          array_error(dictionary["denominator"], case["denominator"])))
            if dictionary["denominator"] != case["denominator"] and kind == "fir":
                failures.append(f"{case['name']}: the denominator is not 1 followed by zeros")
            if case["zero_pole"]:
                check(f"{kind} zeroes/poles", case, max(
                    root_error(roots(dictionary["zeroes"]), roots(case["zeroes"])),
                    root_error(roots(dictionary["poles"]), roots(case["poles"]))))
                check(f"{kind} gain", case,
                      abs(dictionary["gain"] - case["gain"]) / abs(case["gain"]))
                check(f"{kind} sections", case,
                      section_error(lists[(f"d{i}", 1)], case["sections"]))
            magnitude = lists[(f"s{i}", 0)][-1]
            check(f"{kind} magnitude", case, array_error(magnitude, case["magnitude"]))

    print(f"{len(cases)} designs; worst error by kind (tolerance):")
    for kind in TOLERANCE:
        if kind in worst:
            error, name = worst[kind]
            print(f"  {kind:22} {error:9.2e}  ({TOLERANCE[kind]:g})  {name}")
    for failure in failures:
        print("MISMATCH " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
