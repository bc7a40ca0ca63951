#!/usr/bin/env python3
"""Checks the grid evaluation against a 50-digit reference.

For every filter of filters.json and every grid size, the driver prints the
magnitude |B|/|A| and the raw phase arg B - arg A at each grid point, from
the accurate evaluation and from the plain sums. mpmath evaluates the
exact response of the same stored coefficients at the grid's own
frequencies (the doubles that the grid forms). A point is checked where
both |B| and |A| are at least 1e-20 of the sum of their coefficients'
magnitudes; there the accurate evaluation must lie within 1e-10 relative
in magnitude and 1e-10 radians in phase (a magnitude in the subnormal range,
where a double holds fewer digits, within 1e-10 relative or one unit of the
subnormal spacing, 2^-1074). Every point outside is printed,
and the summary gives the points checked, the worst errors, and the plain
sums' worst errors on the same points.

The zero-pole filters of zero_pole_filters.json are checked the same way:
the magnitude gain |Z| / |P| and the raw phase arg Z - arg P of the zero
and pole products, a point checked where |Z| and |P| are each at least
1e-20 of the product of 1 + |r| over their roots; the plain columns are
the textbook products.

The driver runs once per form with every filter and size on its stdin.
--shard K/M checks only the filters whose place in each file is K modulo M,
so that M runs side by side share the work; together they check every
filter.
--runner puts a command in front of it, for example the Windows build's
driver under Wine:
  oracle_check.py --runner /usr/lib/wine/wine64 build/windows/bin/grid_oracle_driver.exe

--summary writes the points checked and the worst errors of both forms as
JSON, which tests/readme/check_figures.py holds the README's figures to
(the summaries of all shards together).

usage: oracle_check.py DRIVER [--sizes 512,777] [--runner COMMAND] [--summary FILE] [--shard K/M]"""
import argparse
import json
import pathlib
import shlex
import subprocess
import sys

import mpmath

HERE = pathlib.Path(__file__).resolve().parent
TOLERANCE = mpmath.mpf("1e-10")
THRESHOLD = mpmath.mpf("1e-20")
SUBNORMAL_UNIT = mpmath.mpf(2) ** -1074


def exact_values(coefficients, w):
    """P(e^{jw}) = sum c[k] e^{-jkw} at 50 digits (the powers by repeated
    multiplication lose only a few of the extra digits)."""
    z = mpmath.expj(-w)
    power = mpmath.mpc(1)
    total = mpmath.mpc(0)
    for c in coefficients:
        total += mpmath.mpf(c) * power
        power *= z
    return total


def magnitude_error(ours, exact):
    """|ours - exact| relative to |exact| (a magnitude with a negative gain
    is negative), or to the magnitude below which one subnormal unit is more
    than the tolerance."""
    return abs(mpmath.mpf(ours) - exact) / max(abs(exact), SUBNORMAL_UNIT / TOLERANCE)


def root_product(roots, w):
    """prod (e^{jw} - r) over the roots, at 50 digits."""
    e = mpmath.expj(w)
    total = mpmath.mpc(1)
    for re, im in roots:
        total *= e - mpmath.mpc(re, im)
    return total


def root_scale(roots):
    total = mpmath.mpf(1)
    for re, im in roots:
        total *= 1 + abs(mpmath.mpc(re, im))
    return total


def driver_line(f, n):
    """The driver's input line of filter f on n points."""
    if "gain" not in f:
        fields = [f["name"], str(n), str(len(f["b"]))] + [repr(v) for v in f["b"]]
        fields += [str(len(f["a"]))] + [repr(v) for v in f["a"]]
        return " ".join(fields)
    fields = ["zero_pole", f["name"], str(n), float.hex(f["gain"])]
    for roots in (f["zeroes"], f["poles"]):
        fields += [str(len(roots))] + [float.hex(v) for root in roots for v in root]
    return " ".join(fields)


def exact_response(f, w):
    """The exact numerator and denominator values of filter f at w, the
    scales of which each must be at least 1e-20 for the point to be
    checked, and the gain."""
    if "gain" not in f:
        return (exact_values(f["b"], w), exact_values(f["a"], w),
                sum(abs(mpmath.mpf(v)) for v in f["b"]),
                sum(abs(mpmath.mpf(v)) for v in f["a"]), mpmath.mpf(1))
    return (root_product(f["zeroes"], w), root_product(f["poles"], w), root_scale(f["zeroes"]),
            root_scale(f["poles"]), mpmath.mpf(f["gain"]))


def phase_error(ours, exact):
    """|ours - exact| modulo 2 pi."""
    d = mpmath.mpf(ours) - exact
    two_pi = 2 * mpmath.pi
    d = d - two_pi * mpmath.nint(d / two_pi)
    return abs(d)


def check(filters, sizes, command, title):
    print(f"{title}:")
    lines = [driver_line(f, n) for f in filters for n in sizes]
    run = subprocess.run(command, input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=True)
    by_name = {f["name"]: f for f in filters}
    checked = 0
    failures = 0
    worst = {"magnitude": mpmath.mpf(0), "phase": mpmath.mpf(0)}
    worst_plain = {"magnitude": mpmath.mpf(0), "phase": mpmath.mpf(0)}
    where = {}
    for line in run.stdout.splitlines():
        result = json.loads(line)
        f = by_name[result["name"]]
        for i, w, mag, phase, plain_mag, plain_phase in result["points"]:
            w = mpmath.mpf(float.fromhex(w))
            b, a, scale_b, scale_a, gain = exact_response(f, w)
            if abs(b) < THRESHOLD * scale_b or abs(a) < THRESHOLD * scale_a:
                continue
            checked += 1
            exact_mag = gain * abs(b) / abs(a)
            exact_phase = mpmath.arg(b) - mpmath.arg(a)
            errors = {
                "magnitude": magnitude_error(float.fromhex(mag), exact_mag),
                "phase": phase_error(float.fromhex(phase), exact_phase),
            }
            plain = {
                "magnitude": magnitude_error(float.fromhex(plain_mag), exact_mag),
                "phase": phase_error(float.fromhex(plain_phase), exact_phase),
            }
            for key in errors:
                if errors[key] > worst[key]:
                    worst[key] = errors[key]
                    where[key] = f"{result['name']} N={result['n']} i={i}"
                worst_plain[key] = max(worst_plain[key], plain[key])
            if errors["magnitude"] > TOLERANCE or errors["phase"] > TOLERANCE:
                failures += 1
                print(f"OUTSIDE {result['name']} N={result['n']} i={i}: magnitude error "
                      f"{mpmath.nstr(errors['magnitude'], 3)}, phase error "
                      f"{mpmath.nstr(errors['phase'], 3)}")
    print(f"points checked: {checked}")
    for key in ("magnitude", "phase"):
        print(f"worst {key} error: {mpmath.nstr(worst[key], 3)} ({where.get(key, '-')}); "
              f"plain sums on the same points: {mpmath.nstr(worst_plain[key], 3)}")
    print(f"points outside 1e-10: {failures}")
    summary = {"points": checked, "failures": failures}
    for key in ("magnitude", "phase"):
        summary[key] = float(worst[key])
        summary["plain_" + key] = float(worst_plain[key])
    return summary


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("driver")
    parser.add_argument("--sizes", default="512,777")
    parser.add_argument("--runner", default="",
                        help="command (split as the shell splits) that runs the driver")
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
    for key, title, file in (("coefficient", "coefficient form", "filters.json"),
                             ("zero_pole", "zero-pole form", "zero_pole_filters.json")):
        filters = json.loads((HERE / file).read_text())["filters"][shard::shards]
        if filters:
            summaries[key] = check(filters, sizes, command, title)
    if args.summary:
        pathlib.Path(args.summary).write_text(json.dumps(summaries, indent=1) + "\n")
    passed = bool(summaries) and all(s["points"] > 0 and s["failures"] == 0
                                     for s in summaries.values())
    sys.exit(0 if passed else 1)


if __name__ == "__main__":
    main()
