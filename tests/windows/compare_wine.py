#!/usr/bin/python3
"""Runs patch scripts with the Windows ovro-host.exe under Wine and with the
Linux ovro-host, and compares their --json output: the same lists in the
same order from the same boxes and outlets, every value equal within its
list's tolerance, the same console errors and the same exit status.
Magnitudes and time responses agree within 1e-12 relative, the phase
response within 1e-12 radians, the delays within what the phase's last bits
allow over the frequency step they divide by (delay_bounds).

Usage: compare_wine.py --wine WINE64 --prefix DIR --linux-host PATH
                       --linux-modules DIR --windows-host PATH
                       [--windows-modules DIR] SCRIPT...
Paths are taken relative to the current folder, which Wine maps to its Z:
drive, so that both hosts see the same script and dictionary paths."""

import argparse
import json
import math
import os
import shutil
import subprocess
import sys

STRICT = 1e-12

# The outlets: magnitude, phase response, phase delay, group delay, impulse
# response, step response.
MAGNITUDE, PHASE, PHASE_DELAY, GROUP_DELAY, IMPULSE, STEP = range(6)

# Both builds run the same arithmetic, so their phases may differ in the last
# bits only. Where the numerator and denominator values agree to their last
# bits, each of the two angles of the raw phase lies within about one unit in
# the last place of the other build's, their difference rounds once more, and
# each unwrapping correction rounds once at the magnitude it reaches: four
# units of the place of max(2 pi, |phase|) cover that. The raw phase lies
# within 2 pi, so its units are never finer than those of 2 pi.
PHASE_UNITS = 4

# Wine must neither open windows nor offer to install Mono or Gecko, and
# stays quiet about its own workings.
WINE_ENVIRONMENT = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
PREFIX_TIMEOUT_SECONDS = 240
RUN_TIMEOUT_SECONDS = 120


def response_groups(records):
    """Splits each box's lists into the answers to single filter messages:
    one message sends on its outlets from right to left, so a list on an
    outlet at or right of the one before starts the next answer. Yields each
    answer as a map from outlet to record index."""
    groups = {}
    last_outlet = {}
    for index, record in enumerate(records):
        box = record["box"]
        if box not in groups or record["outlet"] >= last_outlet[box]:
            groups.setdefault(box, []).append({})
        groups[box][-1][record["outlet"]] = index
        last_outlet[box] = record["outlet"]
    for answers in groups.values():
        yield from answers


def grid(n):
    """The radian frequencies of an n-point grid, formed as the object forms
    them (Python's floats are the same doubles)."""
    return [(i * (1.0 / n)) * 0.5 * 6.283185307179586 for i in range(n)]


def phase_resolution(phase):
    """What the phase's last bits amount to at a phase value."""
    return PHASE_UNITS * math.ulp(max(2.0 * math.pi, abs(phase)))


def larger_magnitude(*values):
    """The larger magnitude of the numbers among the values (inf and nan are
    strings in the output)."""
    return max((abs(v) for v in values if not isinstance(v, str)), default=0.0)


def delay_bounds(outlet, answer, pairs):
    """Per point, how far the two builds' delays may differ beyond their own
    rounding: the phase's last bits divided by the frequency step that the
    delay divides by. The phase delay at point m is -phi[m] / w[m] (point 0
    takes point 1's phase and frequency), so the phase it divides is
    |delay| w[m]. The group delay at q is -(phi[q] - phi[q-1]) /
    (w[q] - w[q-1]) (point 0 repeats point 1) over the phases of the phase
    delay list, whose point 0 is the phase response's, never corrected. None
    where the answer lacks the lists that the bound needs."""
    if PHASE_DELAY not in answer or PHASE not in answer:
        return None
    delays = [pairs[answer[PHASE_DELAY]][side]["values"] for side in (0, 1)]
    phase = [pairs[answer[PHASE]][side]["values"] for side in (0, 1)]
    n = len(delays[0])
    if any(len(values) != n for values in delays + phase):
        return None
    w = grid(n)
    divisors = [w[1]] + w[1:]
    divided = [larger_magnitude(delays[0][m], delays[1][m]) * divisors[m] for m in range(n)]
    if outlet == PHASE_DELAY:
        return [phase_resolution(divided[m]) / divisors[m] for m in range(n)]
    phi = [larger_magnitude(phase[0][0], phase[1][0])] + divided[1:]
    bounds = [(phase_resolution(phi[q]) + phase_resolution(phi[q - 1])) / (w[q] - w[q - 1])
              for q in range(1, n)]
    return bounds[:1] + bounds


def value_difference(linux, windows, outlet, bound):
    """None when the two values agree, else a description. bound is the
    delay lists' allowance from the phase (delay_bounds); a delay also
    rounds once itself."""
    if isinstance(linux, str) or isinstance(windows, str):
        return None if linux == windows else f"{linux!r} against {windows!r}"
    if linux == windows:
        return None
    scale = max(abs(linux), abs(windows))
    difference = abs(linux - windows)
    if outlet == PHASE:
        allowed = STRICT
    elif outlet in (PHASE_DELAY, GROUP_DELAY):
        allowed = bound + math.ulp(scale)
    else:
        allowed = STRICT * scale
    if difference <= allowed:
        return None
    return f"{linux!r} against {windows!r} (difference {difference:.3g}, allowed {allowed:.3g})"


def compare_records(linux_records, windows_records):
    problems = []
    if len(linux_records) != len(windows_records):
        problems.append(f"{len(linux_records)} lists on Linux, {len(windows_records)} under Wine")
    pairs = list(zip(linux_records, windows_records))
    for index, (linux, windows) in enumerate(pairs):
        heads = [(record["box"], record["outlet"], record["selector"], len(record["values"]))
                 for record in (linux, windows)]
        if heads[0] != heads[1]:
            problems.append(f"list {index} ({linux['box']} outlet {linux['outlet']}): box, "
                            f"outlet, selector, length {heads[0]} against {heads[1]}")
            return problems
    for answer in response_groups(linux_records):
        for outlet, index in sorted(answer.items()):
            linux, windows = pairs[index]
            where = f"list {index} ({linux['box']} outlet {outlet})"
            bounds = [0.0] * len(linux["values"])
            if outlet in (PHASE_DELAY, GROUP_DELAY) and len(bounds) > 1:
                bounds = delay_bounds(outlet, answer, pairs)
                if bounds is None:
                    problems.append(f"{where}: a delay list without the phase lists of its answer")
                    continue
            for position, (a, b) in enumerate(zip(linux["values"], windows["values"])):
                difference = value_difference(a, b, outlet, bounds[position])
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
    problems += compare_records(linux_records, windows_records)
    return len(linux_records), problems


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
            count, problems = compare_script(script, arguments, environment)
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
