#!/usr/bin/env python3
"""Runs the message benchmarks and the SciPy peer in alternating rounds and
prints the comparison table: case, ours, the SciPy peer and its ratio
peer/ours, the plain-double peer (the plain/ cases of the same binary) and
its ratio, and ours over the floor of the same list length. Each time is
the median over the rounds of that round's median, each ratio the median
over the rounds of that round's ratio: on a shared machine whose speed
drifts from one minute to the next, a ratio of two runs taken minutes apart
drifts with it, while two runs side by side in a round move together.

usage: rounds.py --ours BENCH_BINARY --out DIR [--rounds N]"""
import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent


def medians(benchmark_json):
    out = {}
    for b in benchmark_json["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
            out[b["run_name"]] = b["real_time"] * scale
    return out


def run_ours(binary, out):
    subprocess.run([binary, "--benchmark_repetitions=5", "--benchmark_min_time=0.1",
                    "--benchmark_report_aggregates_only=true", f"--benchmark_out={out}",
                    "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL)
    return medians(json.loads(out.read_text()))


def run_peer(out):
    env = {k: v for k, v in os.environ.items() if k not in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")}
    subprocess.run([sys.executable, str(HERE / "peer.py"), "--json", str(out), "--min-seconds",
                    "0.3", "--min-repeats", "5"], check=True, stdout=subprocess.DEVNULL, env=env)
    return {name: case["median_ns"] for name, case in json.loads(out.read_text())["cases"].items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--ours", required=True, help="the sorvane_bench binary")
    parser.add_argument("--out", type=pathlib.Path, required=True, help="folder of the JSON outputs")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    rounds = []
    for r in range(args.rounds):
        ours = run_ours(args.ours, args.out / f"ours_{r}.json")
        peer = run_peer(args.out / f"peer_{r}.json")
        rounds.append((ours, peer))
        print(f"round {r + 1} of {args.rounds} done", file=sys.stderr, flush=True)

    def median_of(name, source):
        values = [round_[source].get(name) for round_ in rounds]
        return statistics.median(values) if all(values) else None

    def ratio_of(numerator, denominator):
        values = []
        for ours, peer in rounds:
            top = (peer if numerator[0] == "peer" else ours).get(numerator[1])
            bottom = ours.get(denominator)
            if not top or not bottom:
                return None
            values.append(top / bottom)
        return statistics.median(values)

    print(f"{'case':28s} {'ours (median)':>15s} {'SciPy (median)':>15s} {'ratio':>8s} "
          f"{'plain (median)':>15s} {'ratio':>8s} {'ours/floor':>11s}")
    names = list(rounds[0][0])
    for name in names:
        if not name.startswith("message/"):
            continue
        ns = median_of(name, 0)
        columns = []
        for source, other in ((1, name), (0, "plain/" + name.split("/", 1)[1])):
            time = median_of(other, source)
            ratio = ratio_of(("peer" if source == 1 else "ours", other), name)
            columns.append(f"{time / 1e3:12.1f} us {ratio:7.2f}x" if time and ratio else
                           "            -        -")
        floor_name = "floor/" + name.rsplit("/", 1)[1]
        floor = ratio_of(("ours", name), floor_name) if floor_name in rounds[0][0] else None
        floor_text = f"{floor:10.2f}x" if floor else "          -"
        print(f"{name:28s} {ns / 1e3:12.1f} us {columns[0]} {columns[1]} {floor_text}")
    for name in names:
        if name.startswith("floor/"):
            print(f"{name:28s} {median_of(name, 0) / 1e3:12.1f} us")


if __name__ == "__main__":
    main()
