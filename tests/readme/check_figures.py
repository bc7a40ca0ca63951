#!/usr/bin/python3
"""Holds the figures that the README states to what the tests measure, so
that they cannot go stale: the oracle's points and worst errors (on Linux
and under Wine) and the size of the Windows module and its debug file.

Each figure is found in the README by the sentence that states it. A
measured error or count must round to the figure as the README writes it
(to as many significant digits as it shows); a size in kB, which the README
gives as "about", must lie within 10 % of it, so that the figure is
corrected when the module changes size, not on every small change.

Usage:
  check_figures.py --readme README.md --oracle SUMMARY.json... --platform linux|wine
  check_figures.py --readme README.md --module FILE --module-debug FILE
SUMMARY.json is what oracle_check.py --summary writes; several (one a shard
of the check) are taken together: their points added, their worst errors
the largest. Prints one line per figure and exits 1 when any is stale or
missing."""

import argparse
import json
import os
import re
import sys

SIZE_TOLERANCE = 0.10

# (what, the sentence with the figure as its group, the form and key of the
# oracle's summary); each is looked for in the README with white space
# standing for any run of white space, so that a sentence may wrap.
ORACLE_FIGURES = {
    "linux": [
        ("coefficient points", r"On its first table, ([\d,]+) points", "coefficient", "points"),
        ("coefficient magnitude", r"the worst magnitude error is (\S+) relative", "coefficient",
         "magnitude"),
        ("coefficient phase", r"the worst raw-phase error (\S+) rad,", "coefficient", "phase"),
        ("plain sums' magnitude", r"the plain sums on the same points are off by (\S+) \(relative\)",
         "coefficient", "plain_magnitude"),
        ("plain sums' phase", r"off by \S+ \(relative\) and (\S+) rad", "coefficient",
         "plain_phase"),
        ("zero-pole points", r"The zero-pole filters of the oracle \(([\d,]+) points",
         "zero_pole", "points"),
        ("zero-pole magnitude", r"are off by at most (\S+) in magnitude", "zero_pole", "magnitude"),
        ("zero-pole phase", r"at most \S+ in magnitude and (\S+) rad in phase", "zero_pole",
         "phase"),
    ],
    "wine": [
        ("coefficient points", r"Under Wine the Windows build checks the same ([\d,]+) points",
         "coefficient", "points"),
        ("coefficient magnitude", r"Under Wine .*? worst errors are (\S+) relative in magnitude",
         "coefficient", "magnitude"),
        ("coefficient phase", r"Under Wine .*? relative in magnitude and (\S+) rad in phase",
         "coefficient", "phase"),
        ("zero-pole magnitude", r"Under Wine .*? in zero-pole form (\S+) and", "zero_pole",
         "magnitude"),
        ("zero-pole phase", r"Under Wine .*? in zero-pole form \S+ and (\S+) rad", "zero_pole",
         "phase"),
    ],
}

SIZE_FIGURES = [
    ("module size", r"the module is about (\d+) kB", "module"),
    ("debug file size", r"its debug file about (\d+) kB", "module_debug"),
]


def find(text, pattern):
    match = re.search(pattern.replace(" ", r"\s+"), text, re.DOTALL)
    return match.group(1) if match else None


def significant_digits(shown):
    mantissa = re.split(r"[eE]", shown)[0]
    return max(len(re.sub(r"[^0-9]", "", mantissa).lstrip("0")), 1)


def rounds_to(measured, shown):
    """Whether the measured value, rounded as the README writes its figure,
    is that figure."""
    if "," in shown or shown.isdigit():
        return int(measured) == int(shown.replace(",", ""))
    digits = significant_digits(shown)
    return float(f"{measured:.{digits - 1}e}") == float(shown)


def merged_summaries(paths):
    """The summaries of several shards as one: counts added, errors the
    largest of each form."""
    merged = {}
    for path in paths:
        with open(path, encoding="utf-8") as file:
            for form, values in json.load(file).items():
                into = merged.setdefault(form, {})
                for key, value in values.items():
                    adds = key in ("points", "failures")
                    into[key] = into.get(key, 0) + value if adds else max(into.get(key, 0), value)
    return merged


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--readme", required=True)
    parser.add_argument("--oracle", nargs="+")
    parser.add_argument("--platform", choices=sorted(ORACLE_FIGURES))
    parser.add_argument("--module")
    parser.add_argument("--module-debug")
    arguments = parser.parse_args()
    with open(arguments.readme, encoding="utf-8") as file:
        text = file.read()

    checks = []  # (what, shown, measured, good)
    if arguments.oracle:
        if not arguments.platform:
            parser.error("--oracle needs --platform")
        summary = merged_summaries(arguments.oracle)
        for what, pattern, form, key in ORACLE_FIGURES[arguments.platform]:
            shown = find(text, pattern)
            measured = summary[form][key]
            checks.append((f"{arguments.platform} {what}", shown, measured,
                           shown is not None and rounds_to(measured, shown.rstrip(".,"))))
    files = {"module": arguments.module, "module_debug": arguments.module_debug}
    for what, pattern, key in SIZE_FIGURES:
        if files[key] is None:
            continue
        shown = find(text, pattern)
        measured = os.path.getsize(files[key]) / 1000
        checks.append((what, shown, f"{measured:.0f}",
                       shown is not None and abs(measured - int(shown)) <= SIZE_TOLERANCE *
                       int(shown)))
    if not checks:
        parser.error("give --oracle or --module and --module-debug")

    for what, shown, measured, good in checks:
        if shown is None:
            print(f"FAIL  {what}: the README has no sentence with this figure (measured {measured})")
        else:
            print(f"{'ok  ' if good else 'FAIL'}  {what}: README {shown}, measured {measured}")
    return 0 if all(good for *_, good in checks) else 1


if __name__ == "__main__":
    sys.exit(main())
