#!/usr/bin/env python3
"""Prints the comparison table from the benchmark's JSON output and the
SciPy peer's medians: case, ours (median), the SciPy peer (median) and its
ratio peer/ours, the plain-double peer (median, the plain/ cases of the
same run) and its ratio, and ours over the floor of the same list length.

usage: report.py OURS.json PEER.json"""
import json
import sys


def medians(benchmark_json):
    out = {}
    for b in benchmark_json["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
            out[b["run_name"]] = b["real_time"] * scale
    return out


def time_and_ratio(peer_ns, ns):
    if not peer_ns:
        return "            -        -"
    return f"{peer_ns / 1e3:12.1f} us {peer_ns / ns:7.2f}x"


def main():
    ours = medians(json.load(open(sys.argv[1])))
    peer = json.load(open(sys.argv[2]))["cases"]
    print(f"{'case':28s} {'ours (median)':>15s} {'SciPy (median)':>15s} {'ratio':>8s} "
          f"{'plain (median)':>15s} {'ratio':>8s} {'ours/floor':>11s}")
    for name, ns in ours.items():
        if not name.startswith("message/"):
            continue
        floor = ours.get("floor/" + name.rsplit("/", 1)[1])
        scipy = time_and_ratio(peer.get(name, {}).get("median_ns"), ns)
        plain = time_and_ratio(ours.get("plain/" + name.split("/", 1)[1]), ns)
        floor_text = f"{ns / floor:10.2f}x" if floor else "          -"
        print(f"{name:28s} {ns / 1e3:12.1f} us {scipy} {plain} {floor_text}")
    for name, ns in ours.items():
        if name.startswith("floor/"):
            print(f"{name:28s} {ns / 1e3:12.1f} us")


if __name__ == "__main__":
    main()
