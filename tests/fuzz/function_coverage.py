#!/usr/bin/env python3
"""Summarises libFuzzer's -print_coverage output (read from standard input):
for every file of the project under source/ and ovro/, how many of its
functions the corpus reached, and the names of those it did not reach."""
import re
import sys
from collections import defaultdict
from pathlib import Path

LINE = re.compile(r"^(UN)?COVERED_FUNC: hits: \d+ edges: \d+/\d+ (.*) (\S+):\d+$")


def main() -> None:
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    reached = defaultdict(int)
    missed = defaultdict(list)
    for text in sys.stdin:
        match = LINE.match(text.rstrip("\n"))
        if not match:
            continue
        try:
            where = Path(match.group(3)).resolve().relative_to(root)
        except ValueError:
            continue
        if where.parts[0] not in ("source", "ovro"):
            continue
        if match.group(1):
            missed[where].append(match.group(2))
        else:
            reached[where] += 1
    for where in sorted(set(reached) | set(missed)):
        total = reached[where] + len(missed[where])
        print(f"{where}: {reached[where]} of {total} functions")
        for name in sorted(missed[where]):
            print(f"  not reached: {name}")


if __name__ == "__main__":
    main()
