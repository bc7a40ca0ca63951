#!/usr/bin/env python3
"""Checks that the object file of the AVX2 kernels defines no external symbol
but its kernel table: every other function in it has internal linkage, so the
linker can never hand one of them, compiled for AVX2, to a portable caller.

usage: check_avx2_object.py NM OBJECT..."""
import subprocess
import sys

# The table, the personality reference of C++ exception tables, and the
# AddressSanitizer's marker of the table in that build.
ALLOWED = {"grid_kernels_avx2", "DW.ref.__gxx_personality_v0", "__odr_asan.grid_kernels_avx2"}


def main():
    nm, objects = sys.argv[1], sys.argv[2:]
    avx2 = [o for o in objects if o.endswith("grid_kernels_avx2.cpp.o")]
    if len(avx2) != 1:
        print(f"expected one AVX2 kernel object among {objects}")
        return 1
    listing = subprocess.run([nm, "--defined-only", "--extern-only", avx2[0]],
                             capture_output=True, text=True, check=True).stdout
    symbols = {line.split()[-1] for line in listing.splitlines() if line.strip()}
    extra = symbols - ALLOWED
    for name in sorted(extra):
        print(f"external symbol in the AVX2 object: {name}")
    print(f"external symbols: {sorted(symbols)}")
    return 1 if extra or "grid_kernels_avx2" not in symbols else 0


if __name__ == "__main__":
    sys.exit(main())
