#!/usr/bin/python3
"""Runs draskel designs with the Windows ovro-host.exe under Wine and with
the Linux ovro-host, saves each design's dictionary with save, and compares
the two builds' dictionaries and sections.

The designs call the C library's tan, sin, cos, sinh and exp (prototypes,
pre-warping, windows), which glibc and the Windows runtime round differently
in the last bits, so the builds agree to rounding, not bit for bit: the
coefficient arrays within TOLERANCE of their largest value, zeroes and poles
matched nearest first within TOLERANCE of max(1, |root|), the same keys and
symbols, the same number of sections; an IIR design's sections within
TOLERANCE of each row's largest value, an FIR's by the product of its
sections (their order follows rounding: the zeroes on the unit circle are
all equally near it).

Usage: compare_designs.py --wine WINE64 --prefix DIR --linux-host PATH
                          --linux-modules DIR --windows-host PATH
Run from the top folder, which Wine maps to its Z: drive."""

import argparse
import json
import os
import shutil
import sys

from compare_wine import parse_output, run, stop_wineserver, wine_environment

TOLERANCE = 1e-12
FIR_SECTIONS_TOLERANCE = 1e-9

DESIGNS = [
    "butterworth lowpass 8 0.2",
    "butterworth bandstop 6 0.3 0.5",
    "chebyshev1 bandpass 4 1 0.2 0.4",
    "chebyshev1 highpass 10 3 0.6",
    "chebyshev2 lowpass 8 60 0.35",
    "chebyshev2 bandpass 6 50 0.3 0.35",
    "fir lowpass 101 kaiser 8.6 0.25",
    "fir highpass 45 blackman 0.55",
    "fir bandpass 40 hann 0.2 0.5",
]


def script_text(folder):
    """The script; folder is relative to the script's own, where save starts."""
    lines = []
    for i, design in enumerate(DESIGNS):
        lines += [f"new d{i} draskel @name design{i}", f"send d{i} {design}",
                  f"save design{i} {folder}/design{i}.json"]
    return "\n".join(lines) + "\n"


def normwise(ours, theirs):
    if len(ours) != len(theirs):
        return float("inf")
    scale = max([abs(x) for x in theirs] + [0.0]) or 1.0
    return max([abs(a - b) for a, b in zip(ours, theirs)] + [0.0]) / scale


def root_difference(ours, theirs):
    if len(ours) != len(theirs):
        return float("inf")
    left = [complex(ours[k], ours[k + 1]) for k in range(0, len(ours), 2)]
    worst = 0.0
    for k in range(0, len(theirs), 2):
        root = complex(theirs[k], theirs[k + 1])
        nearest = min(range(len(left)), key=lambda i: abs(left[i] - root))
        worst = max(worst, abs(left.pop(nearest) - root) / max(1.0, abs(root)))
    return worst


def product(sections):
    poly = [1.0]
    for row in sections:
        poly = [sum(poly[i] * row[k - i] for i in range(len(poly)) if 0 <= k - i <= 2)
                for k in range(len(poly) + 2)]
    return poly


def compare_design(design, linux, windows, linux_sections, windows_sections):
    problems = []
    if list(linux) != list(windows):
        return [f"keys {list(linux)} on Linux, {list(windows)} under Wine"]
    for key, value in linux.items():
        other = windows[key]
        if isinstance(value, str):
            if value != other:
                problems.append(f"{key}: {value!r} against {other!r}")
            continue
        values, others = (value, other) if isinstance(value, list) else ([value], [other])
        difference = (root_difference(values, others) if key in ("zeroes", "poles")
                      else normwise(values, others))
        if not difference <= TOLERANCE:
            problems.append(f"{key} differs by {difference:.3g} (allowed {TOLERANCE:g})")
    if len(linux_sections) != len(windows_sections):
        problems.append(f"{len(linux_sections)} sections on Linux, {len(windows_sections)} under Wine")
    elif design.startswith("fir"):
        difference = normwise(product(windows_sections), product(linux_sections))
        if not difference <= FIR_SECTIONS_TOLERANCE:
            problems.append(f"the sections' product differs by {difference:.3g}")
    else:
        for row, (ours, theirs) in enumerate(zip(linux_sections, windows_sections)):
            difference = normwise(ours, theirs)
            if not difference <= TOLERANCE:
                problems.append(f"section {row} differs by {difference:.3g}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--linux-host", required=True)
    parser.add_argument("--linux-modules", required=True)
    parser.add_argument("--windows-host", required=True)
    arguments = parser.parse_args()

    work = os.path.join("build", "windows-designs")
    shutil.rmtree(work, ignore_errors=True)
    outputs = {}
    environment = wine_environment(arguments.prefix)
    try:
        for build in ("linux", "windows"):
            folder = f"{work}/{build}"
            os.makedirs(folder)
            script = f"{work}/{build}.ovro"
            with open(script, "w", encoding="utf-8") as out:
                out.write(script_text(build))
            command = ([arguments.linux_host, "--modules", arguments.linux_modules]
                       if build == "linux" else [arguments.wine, arguments.windows_host])
            result = run(command + ["--json", "--quiet", script],
                         dict(os.environ) if build == "linux" else environment, f"the {build} host")
            if result.returncode != 0 or result.stderr:
                print(f"FAIL  designs: the {build} host failed ({result.returncode}): "
                      f"{result.stderr}")
                return 1
            outputs[build] = parse_output(result.stdout, f"the {build} host")
    finally:
        stop_wineserver(arguments.wine, environment)

    failed = 0
    for i, design in enumerate(DESIGNS):
        saved = []
        sections = []
        for build in ("linux", "windows"):
            with open(f"{work}/{build}/design{i}.json", encoding="utf-8") as source:
                saved.append(json.load(source))
            sections.append([record["values"] for record in outputs[build]
                             if record["box"] == f"d{i}" and record["outlet"] == 1])
        problems = compare_design(design, saved[0], saved[1], sections[0], sections[1])
        if problems:
            failed += 1
            print(f"FAIL  {design}: the Windows design differs from the Linux one")
            for problem in problems:
                print(f"        {problem}")
        else:
            print(f"ok    {design}: the Windows design agrees with the Linux one")
    print(f"designs: {len(DESIGNS) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
