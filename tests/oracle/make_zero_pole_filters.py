#!/usr/bin/env python3
"""Writes tests/oracle/zero_pole_filters.json: the zero-pole filters on which
the root products are checked against the 50-digit reference. Needs only
the standard library; the file is committed so that the check reads it
as it is."""
import json
import math
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
BENCH_DATA = HERE.parent.parent / "bench" / "data"


def pairs(values):
    return [[values[k], values[k + 1]] for k in range(0, len(values) - 1, 2)]


def ring(count, radius, first):
    return [[radius * math.cos(first + 2.0 * math.pi * k / count),
             radius * math.sin(first + 2.0 * math.pi * k / count)] for k in range(count)]


def near_unit_pair(distance, point, n, offset):
    """A conjugate pair at radius 1 - distance on the direction of grid point
    point of n, turned by offset grid steps."""
    angle = math.pi * (point + offset) / n
    r = 1.0 - distance
    return [[r * math.cos(angle), r * math.sin(angle)],
            [r * math.cos(angle), -r * math.sin(angle)]]


def rounded_unit(point, n):
    """The unit e^{jw} of grid point point of n, each part rounded to nearest:
    the nearest double pair to it."""
    w = ((point * (1.0 / n)) * 0.5) * (2.0 * math.pi)
    return [math.cos(w), math.sin(w)]


def main():
    zpk20 = json.loads((BENCH_DATA / "zpk20.json").read_text())
    filters = [
        {"name": "near_unit_pole_pair", "gain": 1e-9, "zeroes": [[0.0, 0.0], [0.0, 0.0]],
         "poles": [[0.8175848123339989, 0.5758081908420372],
                   [0.8175848123339989, -0.5758081908420372]]},
        {"name": "huge_zeroes_tiny_gain", "gain": 1e-160, "zeroes": [[1e80, 0.0], [-1e80, 0.0]],
         "poles": [[0.0, 0.0], [0.0, 0.0]]},
        {"name": "zpk20", "gain": zpk20["gain"], "zeroes": pairs(zpk20["zeroes"]),
         "poles": pairs(zpk20["poles"])},
        {"name": "huge_and_tiny_mixed", "gain": 1e-250,
         "zeroes": [[1e200, 1e-200], [1e-200, 1e200], [0.25, -0.5]],
         "poles": [[-3e150, 2e150], [1e-300, 0.0], [0.5, 0.5]]},
        {"name": "largest_finite_roots", "gain": 1.0,
         "zeroes": [[1.7976931348623157e308, -1.0]], "poles": [[0.0, 1e308]]},
        {"name": "subnormal_roots", "gain": 3.0, "zeroes": [[5e-324, 0.0], [-2e-310, 5e-324]],
         "poles": [[5e-324, 5e-324], [0.9, 0.0]]},
        {"name": "negative_gain", "gain": -2.0, "zeroes": [[-1.0, 0.0]], "poles": [[0.5, 0.0]]},
        {"name": "forty_near_unit_poles", "gain": 1e-5, "zeroes": ring(8, 1.2, 0.01),
         "poles": ring(40, 0.999, 0.02)},
    ]
    # Zeroes at the rounded units of grid points of 512, 1e-17 from their
    # units; the middle point's, (6.123233995736766e-17, 1), lies 2.4e-33 from
    # the unit of w = fl(pi/2), closer than double-double holds the unit.
    for points in ((256,), (37, 100, 171, 256, 411)):
        zeroes = []
        for point in points:
            re, im = rounded_unit(point, 512)
            zeroes += [[re, im], [re, -im], [re, im]]
        filters.append({"name": "rounded_unit_zeroes_at_" + "_".join(map(str, points)) + "_of_512",
                        "gain": 1.0, "zeroes": zeroes, "poles": [[0.5, 0.0]] * len(zeroes)})
    for k in range(6, 13):
        for where, offset in (("on", 0.0), ("off", 0.5)):
            filters.append({"name": f"radius_1_minus_1e-{k}_{where}_point_100_of_512", "gain": 1.0,
                            "zeroes": [[-1.0, 0.0], [-1.0, 0.0]],
                            "poles": near_unit_pair(10.0 ** -k, 100, 512, offset)})
    (HERE / "zero_pole_filters.json").write_text(json.dumps({"filters": filters}, indent=1) + "\n")


if __name__ == "__main__":
    main()
