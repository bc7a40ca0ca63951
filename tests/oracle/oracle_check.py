#!/usr/bin/env python3
"""Checks the grid evaluation against a reference of 50 digits or more.

For every filter of filters.json, zero_pole_filters.json and
deep_filters.json and every grid size (a filter may name its own), the
driver prints the magnitude |B|/|A| and the raw phase arg B - arg A at each
grid point, from the accurate evaluation and from the plain sums. mpmath
evaluates the exact response of the same stored coefficients at the grid's
own frequencies (the doubles that the grid forms), at 50 digits and, where
the value lies within 15 digits of what those resolve, at twice as many
until it does not. Every point is checked whose exact numerator and
denominator values are not 0 (they are 0 only at w = 0, where a sum of
coefficients or a root at 1 can be exactly 0): there the accurate
evaluation must lie within 1e-10 relative in magnitude and 1e-10 radians
in phase (a magnitude in the subnormal range, where a double holds fewer
digits, within 1e-10 relative or one unit of the subnormal spacing,
2^-1074). Every point outside is printed, and the summary gives the points
checked, the worst errors per class of filter (the name up to its first
underscore), and the plain sums' worst errors on the same points.

The zero-pole filters are checked the same way: the magnitude gain |Z| / |P|
and the raw phase arg Z - arg P of the zero and pole products; the plain
columns are the textbook products.

A pure delay z^-K (a filter with "delay") is checked on its three phase
lists as well, against their closed forms: the unwrapped phase -K w, the
phase delay K - C_m pi / w_m and the group delay K - c_q pi / (w_q -
w_q-1), where c_q is 1 at each step K (w_q - w_q-1) beyond pi/2 (the half
turn the second pass takes) and C_m their count up to m; each within
1e-10 radians of phase (the delays times w, and times half the step).

The driver runs once per form with every filter and size on its stdin.
--shard K/M checks only the filters whose place in each file is K modulo M,
so that M runs side by side share the work; together they check every
filter.
--runner puts a command in front of it, for example the Windows build's
driver under Wine:
  oracle_check.py --runner /usr/lib/wine/wine64 build/windows/bin/grid_oracle_driver.exe

--files names the filter files to check (all three by default), each in its
own run of the driver.
--summary writes the points checked and the worst errors over all filters
of each file as JSON, which tests/readme/check_figures.py holds the
README's figures to (the summaries of all shards together).

usage: oracle_check.py DRIVER [--sizes 512,777] [--runner COMMAND] [--files F,...]
                       [--summary FILE] [--shard K/M]"""
import argparse
import json
import pathlib
import shlex
import subprocess
import sys
from fractions import Fraction

import mpmath

HERE = pathlib.Path(__file__).resolve().parent
TOLERANCE = mpmath.mpf("1e-10")
# The name of each file's results in the summary.
SUMMARY_KEYS = {"filters.json": "coefficient", "zero_pole_filters.json": "zero_pole",
                "deep_filters.json": "deep"}
# Digits a value must stand above the reference's own resolution.
RESOLVED_DIGITS = 15
LONGEST_DIGITS = 4000
SUBNORMAL_UNIT = mpmath.mpf(2) ** -1074


def resolved(evaluate, resolution):
    """evaluate() at 50 digits, or at twice as many until the value stands
    RESOLVED_DIGITS above resolution(digits), the size of its rounding."""
    digits = 50
    while True:
        with mpmath.workdps(digits):
            value = evaluate()
            if abs(value) > resolution(digits) * mpmath.mpf(10) ** RESOLVED_DIGITS \
                    or digits >= LONGEST_DIGITS:
                return +value
        digits *= 2


def exact_values(coefficients, w):
    """P(e^{jw}) = sum c[k] e^{-jkw} (the powers by repeated multiplication,
    within some k 10^-digits each)."""
    def evaluate():
        z = mpmath.expj(-w)
        power = mpmath.mpc(1)
        total = mpmath.mpc(0)
        for c in coefficients:
            total += mpmath.mpf(c) * power
            power *= z
        return total
    scale = sum(abs(mpmath.mpf(c)) for c in coefficients) * (len(coefficients) + 1)
    return resolved(evaluate, lambda digits: scale * mpmath.mpf(10) ** -digits)


def magnitude_error(ours, exact):
    """|ours - exact| relative to |exact| (a magnitude with a negative gain
    is negative), or to the magnitude below which one subnormal unit is more
    than the tolerance."""
    return abs(mpmath.mpf(ours) - exact) / max(abs(exact), SUBNORMAL_UNIT / TOLERANCE)


def root_product(roots, w):
    """prod (e^{jw} - r) over the roots."""
    def evaluate():
        e = mpmath.expj(w)
        total = mpmath.mpc(1)
        for re, im in roots:
            total *= e - mpmath.mpc(re, im)
        return total
    scale = root_scale(roots) * (len(roots) + 1)
    return resolved(evaluate, lambda digits: scale * mpmath.mpf(10) ** -digits)


def root_scale(roots):
    total = mpmath.mpf(1)
    for re, im in roots:
        total *= 1 + abs(mpmath.mpc(re, im))
    return total


def driver_line(f, n):
    """The driver's input line of filter f on n points."""
    if "delay" in f:
        return f"delay {f['name']} {n} {f['delay']}"
    if "gain" not in f:
        fields = [f["name"], str(n), str(len(f["b"]))] + [repr(v) for v in f["b"]]
        fields += [str(len(f["a"]))] + [repr(v) for v in f["a"]]
        return " ".join(fields)
    fields = ["zero_pole", f["name"], str(n), float.hex(f["gain"])]
    for roots in (f["zeroes"], f["poles"]):
        fields += [str(len(roots))] + [float.hex(v) for root in roots for v in root]
    return " ".join(fields)


def exactly_zero(f, w):
    """Whether the exact numerator or denominator value of f at w is 0: at
    w = 0 a sum of coefficients (exact in fractions) or a root at 1."""
    if w != 0:
        return False
    if "gain" not in f:
        return any(sum(Fraction(v) for v in c) == 0 for c in (f["b"], f["a"]))
    return any(root == [1.0, 0.0] for root in f["zeroes"] + f["poles"])


def exact_response(f, w):
    """The exact numerator and denominator values of filter f at w, and the
    gain."""
    if "gain" not in f:
        return exact_values(f["b"], w), exact_values(f["a"], w), mpmath.mpf(1)
    return root_product(f["zeroes"], w), root_product(f["poles"], w), mpmath.mpf(f["gain"])


def phase_error(ours, exact):
    """|ours - exact| modulo 2 pi."""
    d = mpmath.mpf(ours) - exact
    two_pi = 2 * mpmath.pi
    d = d - two_pi * mpmath.nint(d / two_pi)
    return abs(d)


def filter_class(name):
    return name.split("_")[0]


class Worst:
    """The worst error of each quantity, per class and over all, and where."""

    def __init__(self):
        self.error = {}
        self.where = {}

    def add(self, cls, key, error, where):
        for k in ((cls, key), ("all", key)):
            if error > self.error.get(k, -1):
                self.error[k] = error
                self.where[k] = where

    def get(self, cls, key):
        return self.error.get((cls, key), mpmath.mpf(0)), self.where.get((cls, key), "-")


def delay_lists(f, points):
    """The errors of the three phase lists of a pure delay against their
    closed forms, in radians of phase, for each point: (i, phase, delay,
    group)."""
    k = mpmath.mpf(f["delay"])
    half_turns = 0
    previous = None
    errors = []
    for i, w, _, _, phase, phase_delay, group in points:
        w = mpmath.mpf(float.fromhex(w))
        phase_error = abs(mpmath.mpf(float.fromhex(phase)) + k * w)
        if previous is None:
            errors.append((i, phase_error, mpmath.mpf(0), mpmath.mpf(0)))
            previous = w
            continue
        step = w - previous
        turn = 1 if k * step > mpmath.pi / 2 else 0
        half_turns += turn
        delay_error = abs(mpmath.mpf(float.fromhex(phase_delay)) - (k - half_turns * mpmath.pi / w))
        group_error = abs(mpmath.mpf(float.fromhex(group)) - (k - turn * mpmath.pi / step))
        errors.append((i, phase_error, delay_error * w, group_error * step / 2))
        previous = w
    return errors


def run_driver(command, text, runner_used):
    """The driver's output. A failed run is reported with its status and the
    end of its stderr; under a runner (Wine) a run that failed before the
    driver wrote anything, which is the runner failing to start, is tried once
    more."""
    for attempt in (1, 2):
        run = subprocess.run(command, input=text, capture_output=True, text=True, check=False)
        if run.returncode == 0:
            return run.stdout
        print(f"  the driver exited with status {run.returncode} (attempt {attempt}); "
              f"stderr ends: {run.stderr[-2000:]!r}")
        if not runner_used or run.stdout:
            break
    sys.exit(1)


def check(filters, sizes, command, title, runner_used):
    print(f"{title}:")
    lines = [driver_line(f, n) for f in filters for n in f.get("sizes", sizes)]
    run_stdout = run_driver(command, "\n".join(lines) + "\n", runner_used)
    by_name = {f["name"]: f for f in filters}
    checked = {}
    failures = 0
    worst = Worst()
    worst_plain = Worst()
    for line in run_stdout.splitlines():
        result = json.loads(line)
        f = by_name[result["name"]]
        cls = filter_class(f["name"])
        for point in result["points"]:
            i, w, mag, phase = point[:4]
            where = f"{result['name']} N={result['n']} i={i}"
            w = mpmath.mpf(float.fromhex(w))
            if "delay" in f:
                exact_mag = mpmath.mpf(1)
                exact_phase = -f["delay"] * w
            else:
                if exactly_zero(f, w):
                    continue
                b, a, gain = exact_response(f, w)
                exact_mag = gain * abs(b) / abs(a)
                exact_phase = mpmath.arg(b) - mpmath.arg(a)
            checked[cls] = checked.get(cls, 0) + 1
            errors = {
                "magnitude": magnitude_error(float.fromhex(mag), exact_mag),
                "phase": phase_error(float.fromhex(phase), exact_phase),
            }
            for key, error in errors.items():
                worst.add(cls, key, error, where)
            if "delay" not in f:
                plain_mag, plain_phase = point[4:6]
                worst_plain.add(cls, "magnitude",
                                magnitude_error(float.fromhex(plain_mag), exact_mag), where)
                worst_plain.add(cls, "phase",
                                phase_error(float.fromhex(plain_phase), exact_phase), where)
            if errors["magnitude"] > TOLERANCE or errors["phase"] > TOLERANCE:
                failures += 1
                print(f"OUTSIDE {where}: magnitude error "
                      f"{mpmath.nstr(errors['magnitude'], 3)}, phase error "
                      f"{mpmath.nstr(errors['phase'], 3)}")
        if "delay" in f:
            for i, *list_errors in delay_lists(f, result["points"]):
                where = f"{result['name']} N={result['n']} i={i}"
                for key, error in zip(("unwrapped phase", "phase delay", "group delay"),
                                      list_errors):
                    worst.add(cls, key, error, where)
                    if error > TOLERANCE:
                        failures += 1
                        print(f"OUTSIDE {where}: {key} error {mpmath.nstr(error, 3)} rad")
    print(f"points checked: {sum(checked.values())}")
    for cls in sorted(checked) + ["all"]:
        count = checked.get(cls, sum(checked.values()))
        print(f"  {cls} ({count} points):")
        for key in ("magnitude", "phase", "unwrapped phase", "phase delay", "group delay"):
            error, where = worst.get(cls, key)
            if where == "-":
                continue
            plain, _ = worst_plain.get(cls, key)
            plain_text = f"; plain sums {mpmath.nstr(plain, 3)}" if key in (
                "magnitude", "phase") and "delay" not in cls else ""
            print(f"    worst {key} error: {mpmath.nstr(error, 3)} ({where}){plain_text}")
    print(f"points outside 1e-10: {failures}")
    summary = {"points": sum(checked.values()), "failures": failures}
    for key in ("magnitude", "phase"):
        summary[key] = float(worst.get("all", key)[0])
        summary["plain_" + key] = float(worst_plain.get("all", key)[0])
    return summary


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("driver")
    parser.add_argument("--sizes", default="512,777")
    parser.add_argument("--runner", default="",
                        help="command (split as the shell splits) that runs the driver")
    parser.add_argument("--files", default="filters.json,zero_pole_filters.json,deep_filters.json",
                        help="the filter files to check, each in its own run of the driver")
    parser.add_argument("--summary", default="",
                        help="JSON file to write the points checked and the worst errors to, "
                             "for the check of the README's figures")
    parser.add_argument("--shard", default="0/1",
                        help="K/M: only the filters at places K, K + M, ... of each file")
    args = parser.parse_args()
    shard, shards = (int(part) for part in args.shard.split("/"))
    if not 0 <= shard < shards:
        parser.error(f"--shard {args.shard}: K must be at least 0 and below M")
    mpmath.mp.dps = 50
    sizes = [int(s) for s in args.sizes.split(",")]
    command = shlex.split(args.runner) + [args.driver]
    summaries = {}
    for file in args.files.split(","):
        filters = json.loads((HERE / file).read_text())["filters"][shard::shards]
        if filters:
            summary = check(filters, sizes, command, file, bool(args.runner))
            summaries[SUMMARY_KEYS.get(file, file)] = summary
    if args.summary:
        pathlib.Path(args.summary).write_text(json.dumps(summaries, indent=1) + "\n")
    passed = bool(summaries) and all(s["points"] > 0 and s["failures"] == 0
                                     for s in summaries.values())
    sys.exit(0 if passed else 1)


if __name__ == "__main__":
    main()
