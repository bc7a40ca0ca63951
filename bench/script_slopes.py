#!/usr/bin/env python3
"""Times whole messages through ovro-host on Linux and under Wine: for each
case, a script of FEW and one of MANY messages run pinned to one core, the
median of REPEATS runs each, and the cost of one message as the slope
between them, so that the start of the program (and Wine's) is left out.
Rounds alternate the Linux and the Windows build; the sorvane_floor module
(bench/floor/) gives the floor of each row. Prints per case and round the
milliseconds a message, and at the end the medians over the rounds.

usage: script_slopes.py --linux BUILD --windows BUILD [--core N] [--rounds R]
  BUILD is a build folder holding bin/ovro-host[.exe] and modules/ with
  sorvane and sorvane_floor: build/floor-linux and build/windows, configured
  with -DSORVANE_BUILD_FLOOR=ON. Run from the top folder of the project."""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

POINTS = 32767
BIQUAD = "9.86522107649781e-08 1.973044215299562e-07 9.86522107649781e-08 " \
         "-1.9991114234707954 0.9991118180796384"

# name, the lines before the messages, the message; "quiet" cases
# disconnect every outlet, the others print every list to /dev/null.
CASES = [
    ("floor, no outlet connected", ["new f sorvane_floor %d" % POINTS, "disconnect f all"],
     "send f bang", "floor"),
    ("test filter, no outlet connected",
     ["new f sorvane @numpoints %d" % POINTS, "disconnect f all"], "send f buttertest_double",
     "floor, no outlet connected"),
    ("biquad list, no outlet connected",
     ["new f sorvane @numpoints %d" % POINTS, "disconnect f all"], "send f " + BIQUAD,
     "floor, no outlet connected"),
    ("floor, printed", ["new f sorvane_floor %d" % POINTS], "send f bang", "floor"),
    ("test filter, printed", ["new f sorvane @numpoints %d" % POINTS], "send f buttertest_double",
     "floor, printed"),
] + [("%s dictionary, printed" % name,
      ["dict d {data}/%s.json" % name, "new f sorvane @numpoints %d" % POINTS],
      "send f dictionary d", "floor, printed") for name in ("zpk20", "fir201", "zpk100", "fir2000")]


def write_script(folder, case, lines, message, count):
    path = os.path.join(folder, "case%d_%d.ovro" % (case, count))
    # The host reads a dictionary file relative to the script's folder.
    data = os.path.relpath("bench/data", folder)
    with open(path, "w") as out:
        out.write("\n".join([line.format(data=data) for line in lines] + [message] * count) + "\n")
    return path


def run_once(command, output):
    with open(output, "wb") as out:
        start = time.perf_counter()
        subprocess.run(command, stdout=out, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--linux", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--wine", default="/usr/lib/wine/wine64")
    parser.add_argument("--core", type=int, default=12)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--repeats", type=int, default=7)
    parser.add_argument("--few", type=int, default=2)
    parser.add_argument("--many", type=int, default=42)
    parser.add_argument("--output", default=os.devnull,
                        help="where the printed lists go (under Wine a character device such "
                        "as /dev/null is written to in small pieces, a file is not)")
    args = parser.parse_args()
    pin = ["taskset", "-c", str(args.core)]
    hosts = {
        "linux": pin + [os.path.join(args.linux, "bin", "ovro-host"), "--quiet"],
        "wine": pin + [args.wine, os.path.join(args.windows, "bin", "ovro-host.exe"), "--quiet"],
    }
    os.environ["WINEDEBUG"] = "-all"
    slopes = {}
    with tempfile.TemporaryDirectory(dir="build") as scratch:
        # A relative path: the Windows host would read a leading / as an option.
        folder = os.path.relpath(scratch)
        for round_index in range(args.rounds):
            order = ["wine", "linux"] if round_index % 2 == 0 else ["linux", "wine"]
            for case, (name, lines, message, _) in enumerate(CASES):
                scripts = [
                    write_script(folder, case, lines, message, n) for n in (args.few, args.many)
                ]
                for platform in order:
                    times = [[], []]
                    for _ in range(args.repeats):
                        for k, script in enumerate(scripts):
                            times[k].append(run_once(hosts[platform] + [script], args.output))
                    few, many = (statistics.median(t) for t in times)
                    slope = (many - few) / (args.many - args.few) * 1e3
                    slopes.setdefault((name, platform), []).append(slope)
                    print("round %d %-34s %-5s %7.3f ms" % (round_index + 1, name, platform, slope),
                          flush=True)
    print("\n%-34s %8s %8s %6s %11s %11s %6s" %
          ("case", "Wine ms", "Linux ms", "W/L", "Wine/floor", "Linux/floor", "ratio"))
    median = {key: statistics.median(values) for key, values in slopes.items()}
    for name, _, _, floor in CASES:
        wine, linux = median[(name, "wine")], median[(name, "linux")]
        row = "%-34s %8.3f %8.3f %6.2f" % (name, wine, linux, wine / linux)
        if floor != "floor":
            over_wine = wine / median[(floor, "wine")]
            over_linux = linux / median[(floor, "linux")]
            row += " %11.2f %11.2f %6.2f" % (over_wine, over_linux, over_wine / over_linux)
        print(row)


if __name__ == "__main__":
    main()
