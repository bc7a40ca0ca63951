#!/usr/bin/python3
"""Checks what `cmake --install` of the Windows build gives a user: exactly
the host, the API library and the two modules, in the layout whose module folder
the host finds by default, a host that refuses --plot at once, and a --csv
table put in place over an earlier one.

Usage: check_install.py --wine WINE64 --prefix WINEPREFIX INSTALLED_FOLDER
Prints one line per check and exits 1 when any check fails."""

import argparse
import os
import subprocess
import sys
import tempfile

from compare_wine import wine_environment

INSTALLED_FILES = ["bin/OvroAPI.dll", "bin/ovro-host.exe", "modules/draskel.ovx64",
                   "modules/sorvane.ovx64"]
TIMEOUT_SECONDS = 120


def installed_files(folder):
    found = []
    for root, _, files in os.walk(folder):
        for name in files:
            found.append(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    return sorted(found)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("installed")
    arguments = parser.parse_args()

    failed = 0

    def expect(condition, what, detail=""):
        nonlocal failed
        failed += 0 if condition else 1
        print(f"{'ok  ' if condition else 'FAIL'}  {what}" + ("" if condition else f": {detail}"))

    files = installed_files(arguments.installed)
    expect(files == INSTALLED_FILES, "the install tree holds the host, OvroAPI.dll and the modules",
           f"holds {files}")

    host = os.path.abspath(os.path.join(arguments.installed, "bin", "ovro-host.exe"))
    environment = wine_environment(arguments.prefix)

    def run(*host_arguments, folder=None):
        return subprocess.run([arguments.wine, host, *host_arguments], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, env=environment, cwd=folder,
                              timeout=TIMEOUT_SECONDS, check=False)

    # The script would print six lists; refused, it must not run at all.
    plot = run("--plot", "out.png", "-e", "new f sorvane @numpoints 2", "-e", "send f 1 0 0 0 0")
    expect(plot.returncode == 2, "--plot exits with status 2", f"status {plot.returncode}")
    expect(plot.stdout == "", "--plot is refused before the script runs", f"printed {plot.stdout!r}")
    expect("--plot is not available" in plot.stderr, "--plot is refused with its reason",
           f"said {plot.stderr!r}")

    usage = run("--help")
    expect(usage.returncode == 0 and "--modules" in usage.stdout,
           "--help describes the options", f"status {usage.returncode}: {usage.stdout!r}")
    offered = [word for word in ("--plot", "--linear", "--logfreq") if word in usage.stdout]
    expect(not offered, "--help offers no plot option", f"offers {offered}")

    # The table goes to a temporary file that is renamed over the earlier
    # one; a folder that does not exist is a reported failure.
    script = ["-e", "new f sorvane @numpoints 2", "-e", "send f 1 0 0 0 0"]
    with tempfile.TemporaryDirectory() as folder:
        table = os.path.join(folder, "out.csv")
        with open(table, "w", encoding="utf-8") as earlier:
            earlier.write("the earlier table\n")
        csv = run("--csv", "out.csv", *script, folder=folder)
        with open(table, encoding="utf-8") as written:
            text = written.read()
        expect(csv.returncode == 0 and text.startswith("n,frequency,f.magnitude,"),
               "--csv replaces an earlier table", f"status {csv.returncode}: {csv.stderr!r}, {text!r}")
        expect(os.listdir(folder) == ["out.csv"], "--csv leaves no temporary file",
               f"the folder holds {os.listdir(folder)}")
        missing = run("--csv", "nosuch/out.csv", *script, folder=folder)
        expect(missing.returncode == 1 and 'cannot write CSV "nosuch/out.csv"' in missing.stderr,
               "--csv into a missing folder fails with its reason",
               f"status {missing.returncode}: {missing.stderr!r}")

    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
