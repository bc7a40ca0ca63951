#!/usr/bin/env python3
"""Prints the comparison table from the benchmark's JSON output and the
peer's medians: case, ours (median), peer (median), ratio peer/ours, and
ours over the floor of the same list length.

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


def main():
    ours = medians(json.load(open(sys.argv[1])))
    peer = json.load(open(sys.argv[2]))["cases"]
    print(f"{'case':28s} {'ours (median)':>15s} {'peer (median)':>15s} {'ratio':>8s} "
          f"{'ours/floor':>11s}")
    for name, ns in ours.items():
        if not name.startswith("message/"):
            continue
        floor = ours.get("floor/" + name.rsplit("/", 1)[1])
        peer_ns = peer.get(name, {}).get("median_ns")
        ratio = f"{peer_ns / ns:7.1f}x" if peer_ns else "       -"
        peer_text = f"{peer_ns / 1e3:12.1f} us" if peer_ns else "            -"
        floor_text = f"{ns / floor:10.2f}x" if floor else "          -"
        print(f"{name:28s} {ns / 1e3:12.1f} us {peer_text} {ratio} {floor_text}")
    for name, ns in ours.items():
        if name.startswith("floor/"):
            print(f"{name:28s} {ns / 1e3:12.1f} us")


if __name__ == "__main__":
    main()
