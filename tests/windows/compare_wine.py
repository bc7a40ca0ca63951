#!/usr/bin/python3
"""Runs patch scripts with the Windows ovro-host.exe under Wine and with the
Linux ovro-host, and compares their --json output: the same lists in the
same order from the same boxes and outlets, every value equal within a
relative tolerance, the same console errors and the same exit status.

Usage: compare_wine.py --wine WINE64 --prefix DIR --linux-host PATH
                       --linux-modules DIR --windows-host PATH
                       [--windows-modules DIR] SCRIPT...
Paths are taken relative to the current folder, which Wine maps to its Z:
drive, so that both hosts see the same script and dictionary paths."""

import argparse
import json
import os
import shutil
import subprocess
import sys

STRICT = 1e-12

# A value that is zero in exact arithmetic (the magnitude at a zero that lies
# on a grid point) comes out as rounding noise whose relative difference
# between the runtimes is arbitrary. Two values that both lie below this
# fraction of their list's largest magnitude are taken as zero alike.
ROUNDING_LEVEL = 1e-14

# The order-20 test filter is evaluated from its expanded coefficients, which
# are badly conditioned: a last-bit difference between the two C runtimes'
# sine and cosine grows by orders of magnitude in the numerator and
# denominator sums. On the example scripts' grids its magnitude still agrees
# within 1e-9 (on a 512-point grid it does not: 4e-8 near frequency 0). Its
# phase lists (phase response, phase delay, group delay) are dominated by
# that rounding where the response is tiny, so only their lengths are
# compared. The time responses use no sine or cosine and stay strict.
ILL_CONDITIONED_SELECTORS = {"buttertest_double", "buttertest_float"}
ILL_CONDITIONED_TOLERANCE = {0: 1e-9, 1: None, 2: None, 3: None, 4: STRICT, 5: STRICT}
FILTER_SELECTORS = {"list", "dictionary"} | ILL_CONDITIONED_SELECTORS

# Wine must neither open windows nor offer to install Mono or Gecko, and
# stays quiet about its own workings.
WINE_ENVIRONMENT = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
PREFIX_TIMEOUT_SECONDS = 240
RUN_TIMEOUT_SECONDS = 120


def is_number(word):
    try:
        float(word)
        return True
    except ValueError:
        return False


def filter_messages(script_path):
    """For each box, the selectors of the filter messages that the script
    sends it, in order."""
    messages = {}
    with open(script_path, encoding="utf-8") as script:
        for line in script:
            words = line.split("#", 1)[0].split()
            if len(words) < 3 or words[0] != "send":
                continue
            selector = "list" if is_number(words[2]) else words[2]
            if selector in FILTER_SELECTORS:
                messages.setdefault(words[1], []).append(selector)
    return messages


def response_groups(records):
    """Splits each box's lists into the answers to single filter messages:
    one message sends on its outlets from right to left, so a list on an
    outlet at or right of the one before starts the next answer."""
    groups = {}
    last_outlet = {}
    for index, record in enumerate(records):
        box = record["box"]
        if box not in groups or record["outlet"] >= last_outlet[box]:
            groups.setdefault(box, []).append([])
        groups[box][-1].append(index)
        last_outlet[box] = record["outlet"]
    return groups


def tolerances(script_path, records):
    """The tolerance for each list (None: lengths only), and notes on where
    the relaxed rule for the ill-conditioned filter applies."""
    chosen = [STRICT] * len(records)
    notes = []
    messages = filter_messages(script_path)
    for box, groups in response_groups(records).items():
        selectors = messages.get(box, [])
        if len(selectors) == len(groups):
            relaxed = [selector in ILL_CONDITIONED_SELECTORS for selector in selectors]
        else:
            # Some message sent nothing (refused input, no connection), so
            # the answers cannot be matched one to one: relax every answer of
            # a box that ever gets the test filter.
            ill = any(selector in ILL_CONDITIONED_SELECTORS for selector in selectors)
            relaxed = [ill] * len(groups)
        for group, relax in zip(groups, relaxed):
            if relax:
                for index in group:
                    chosen[index] = ILL_CONDITIONED_TOLERANCE.get(records[index]["outlet"],
                                                                  STRICT)
        if any(relaxed):
            notes.append(f"box {box}: {sum(relaxed)} answer(s) to the order-20 test filter "
                         "compared with the relaxed rule")
    return chosen, notes


def peak(values):
    """The largest magnitude among the numbers of a list (inf and nan are
    strings in the output)."""
    return max((abs(value) for value in values if not isinstance(value, str)), default=0.0)


def value_difference(linux, windows, tolerance, zero_level):
    """None when the two values agree, else a description."""
    if isinstance(linux, str) or isinstance(windows, str):
        return None if linux == windows else f"{linux!r} against {windows!r}"
    if linux == windows:
        return None
    scale = max(abs(linux), abs(windows))
    if abs(linux - windows) <= tolerance * scale or scale <= zero_level:
        return None
    return f"{linux!r} against {windows!r} (relative {abs(linux - windows) / scale:.3g})"


def compare_records(linux_records, windows_records, chosen):
    problems = []
    if len(linux_records) != len(windows_records):
        problems.append(f"{len(linux_records)} lists on Linux, {len(windows_records)} under Wine")
    for index, (linux, windows) in enumerate(zip(linux_records, windows_records)):
        where = f"list {index} ({linux['box']} outlet {linux['outlet']})"
        heads = [(record["box"], record["outlet"], record["selector"], len(record["values"]))
                 for record in (linux, windows)]
        if heads[0] != heads[1]:
            problems.append(f"{where}: box, outlet, selector, length {heads[0]} against {heads[1]}")
            continue
        if chosen[index] is None:
            continue
        zero_level = ROUNDING_LEVEL * max(peak(linux["values"]), peak(windows["values"]))
        for position, (a, b) in enumerate(zip(linux["values"], windows["values"])):
            difference = value_difference(a, b, chosen[index], zero_level)
            if difference:
                problems.append(f"{where} value {position}: {difference}")
                break
    return problems


def parse_output(text, origin):
    records = []
    for number, line in enumerate(text.splitlines(), 1):
        if line.strip():
            try:
                records.append(json.loads(line))
            except json.JSONDecodeError as error:
                raise SystemExit(f"{origin} printed a line that is not JSON ({number}): "
                                 f"{line!r}: {error}")
    return records


def normalise_console(text):
    # Windows writes CR LF in text mode and prints paths with backslashes.
    return [line.replace("\\", "/") for line in text.splitlines()]


def run(command, environment, origin):
    try:
        return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              env=environment, timeout=RUN_TIMEOUT_SECONDS, check=False)
    except subprocess.TimeoutExpired:
        raise SystemExit(f"{origin} did not finish within {RUN_TIMEOUT_SECONDS} s: {command}")


def wine_environment(prefix):
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    environment.update(WINE_ENVIRONMENT)
    environment["WINEPREFIX"] = os.path.abspath(prefix)
    return environment


def create_prefix(wine, environment):
    """A fresh Wine prefix, so that nothing from an earlier run is used."""
    stop_wineserver(wine, environment)
    shutil.rmtree(environment["WINEPREFIX"], ignore_errors=True)
    try:
        result = subprocess.run([wine, "wineboot", "--init"], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, env=environment,
                                timeout=PREFIX_TIMEOUT_SECONDS, check=False)
    except subprocess.TimeoutExpired:
        raise SystemExit(f"Wine took over {PREFIX_TIMEOUT_SECONDS} s to create its prefix")
    if result.returncode != 0:
        raise SystemExit(f"wineboot failed ({result.returncode}):\n{result.stderr}")


def stop_wineserver(wine, environment):
    server = os.path.join(os.path.dirname(wine), "wineserver")
    if os.path.exists(server):
        subprocess.run([server, "-k"], stdin=subprocess.DEVNULL, env=environment,
                       capture_output=True, check=False)


def compare_script(script, arguments, environment):
    linux = run([arguments.linux_host, "--modules", arguments.linux_modules, "--json", script],
                dict(os.environ), "the Linux host")
    # Without --windows-modules the host finds the module in its own default
    # folder, which is what a user who runs ovro-host.exe as installed gets.
    modules = ["--modules", arguments.windows_modules] if arguments.windows_modules else []
    windows = run([arguments.wine, arguments.windows_host, *modules, "--json", script],
                  environment, "the Windows host under Wine")
    linux_records = parse_output(linux.stdout, f"the Linux host ({script})")
    windows_records = parse_output(windows.stdout, f"the Windows host ({script})")

    problems = []
    if not linux_records:
        problems.append("the Linux host printed no list, so there is nothing to compare")
    if linux.returncode != windows.returncode:
        problems.append(f"exit status {linux.returncode} on Linux, {windows.returncode} under Wine")
    if normalise_console(linux.stderr) != normalise_console(windows.stderr):
        problems.append(f"console differs:\n--- Linux\n{linux.stderr}--- Wine\n{windows.stderr}")
    chosen, notes = tolerances(script, linux_records)
    problems += compare_records(linux_records, windows_records, chosen)
    return len(linux_records), problems, notes


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--linux-host", required=True)
    parser.add_argument("--linux-modules", required=True)
    parser.add_argument("--windows-host", required=True)
    parser.add_argument("--windows-modules")
    parser.add_argument("scripts", nargs="+")
    arguments = parser.parse_args()

    environment = wine_environment(arguments.prefix)
    passed = failed = 0
    try:
        create_prefix(arguments.wine, environment)
        for script in arguments.scripts:
            count, problems, notes = compare_script(script, arguments, environment)
            for note in notes:
                print(f"      {script}: {note}")
            if problems:
                failed += 1
                print(f"FAIL  {script}: Wine run differs from the Linux run")
                for problem in problems[:20]:
                    print(f"        {problem}")
            else:
                passed += 1
                print(f"ok    {script}: {count} lists match the Linux run")
    finally:
        stop_wineserver(arguments.wine, environment)
    print(f"wine: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
