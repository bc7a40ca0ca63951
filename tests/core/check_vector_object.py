#!/usr/bin/env python3
"""Checks that the object file of a vector entry's kernels defines no external
symbol but its kernel table: every other function in it has internal linkage,
so the linker can never hand one of them, compiled for that instruction set,
to a portable caller.

usage: check_vector_object.py NM ENTRY OBJECT...
(ENTRY as in grid_kernels_ENTRY.cpp, for example avx2)"""
import subprocess
import sys


def main():
    nm, entry, objects = sys.argv[1], sys.argv[2], sys.argv[3:]
    table = f"grid_kernels_{entry}"
    # The table, the personality reference of C++ exception tables, and the
    # AddressSanitizer's marker of the table in that build.
    allowed = {table, "DW.ref.__gxx_personality_v0", f"__odr_asan.{table}"}
    found = [o for o in objects if o.endswith(f"{table}.cpp.o")]
    if len(found) != 1:
        print(f"expected one object of the {entry} kernels among {objects}")
        return 1
    listing = subprocess.run([nm, "--defined-only", "--extern-only", found[0]],
                             capture_output=True, text=True, check=True).stdout
    symbols = {line.split()[-1] for line in listing.splitlines() if line.strip()}
    extra = symbols - allowed
    for name in sorted(extra):
        print(f"external symbol in the {entry} object: {name}")
    print(f"external symbols: {sorted(symbols)}")
    return 1 if extra or table not in symbols else 0


if __name__ == "__main__":
    sys.exit(main())
