#!/usr/bin/env python3
"""The allocation sweep of ovro-host: runs a script once to count the
allocations it makes (failing_malloc.so, preloaded), then again with each
chosen allocation failing in turn, and sorts the runs by how they ended.
A run may end with status 1 and a message on stderr, or with status 0 and
every line of the clean run; a signal (a crash or an abort), status 0 with
fewer lines, status 1 with nothing said, or any other status fails the
sweep, and so does a box that does not understand a message of the
script, all of which its class has: a class that lost a method or its
attribute while it was set up, and was registered all the same. Prints the table of outcomes; --all takes every index, else
--sample evenly spaced ones and the first hundred (the start-up paths)."""

import argparse
import collections
import concurrent.futures
import os
import signal
import subprocess
import sys
import tempfile


def run(args, fail_at, shim, folder):
    """One run of the host with allocation fail_at failing (0: none) in the
    script's folder; the result and the count of allocations it made."""
    env = dict(os.environ, LD_PRELOAD=shim, SWEEP_FAIL_AT=str(fail_at))
    with tempfile.NamedTemporaryFile() as count:
        env["SWEEP_COUNT_FILE"] = count.name
        done = subprocess.run(args, env=env, cwd=folder, capture_output=True, timeout=120)
        text = open(count.name).read().strip()
    return done, int(text) if text else -1


def outcome(done, clean_lines):
    status = done.returncode
    lines = done.stdout.count(b"\n")
    if status < 0:
        name = signal.Signals(-status).name
        return f"signal {name}"
    if status == 0:
        return "status 0, every line" if lines >= clean_lines else "status 0, lines lost"
    if b"doesn't understand" in done.stderr or b"no attribute" in done.stderr:
        return "a class without all its messages"
    if status == 1:
        return "status 1 with a message" if done.stderr.strip() else "status 1, nothing said"
    return f"status {status}"


SOUND = ("status 1 with a message", "status 0, every line")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--modules", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--all", action="store_true", help="every allocation index")
    parser.add_argument("--sample", type=int, default=300, help="evenly spaced indices")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("host_args", nargs="*", help="more ovro-host arguments")
    options = parser.parse_args()

    folder = os.path.dirname(os.path.abspath(options.script))
    args = [os.path.abspath(options.host), "--modules", os.path.abspath(options.modules),
            *options.host_args, os.path.abspath(options.script)]
    options.shim = os.path.abspath(options.shim)
    clean, total = run(args, 0, options.shim, folder)
    if clean.returncode != 0 or total <= 0:
        sys.exit(f"the clean run failed (status {clean.returncode}, {total} allocations):\n"
                 + clean.stderr.decode(errors="replace"))
    clean_lines = clean.stdout.count(b"\n")
    if options.all:
        indices = list(range(1, total + 1))
    else:
        step = max(total / max(options.sample, 1), 1)
        indices = sorted(set(range(1, min(total, 100) + 1))
                         | {int(1 + i * step) for i in range(options.sample) if i * step < total})

    table = collections.Counter()
    examples = {}
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        runs = pool.map(lambda k: (k, run(args, k, options.shim, folder)[0]), indices)
        for k, done in runs:
            kind = outcome(done, clean_lines)
            table[kind] += 1
            examples.setdefault(kind, (k, done.stderr.decode(errors="replace").strip()[-300:]))

    print(f"{total} allocations in the clean run, {clean_lines} lines; {len(indices)} runs")
    print("| outcome | runs | first index |")
    print("|---|---|---|")
    for kind, count in sorted(table.items(), key=lambda item: -item[1]):
        print(f"| {kind} | {count} | {examples[kind][0]} |")
    bad = [kind for kind in table if kind not in SOUND]
    for kind in bad:
        k, err = examples[kind]
        print(f"\n{kind} at allocation {k}; stderr ends:\n{err}")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
