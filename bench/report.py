#!/usr/bin/env python3
"""Pairs Ours/<Op> with OpenSSL/<Op> (or another named peer, shown beside the
operation) in a Google Benchmark JSON file and prints our rate, the peer's
rate and their ratio. Rates are MB/s (10^6 octets) from
bytes_per_second, or operations/s from items_per_second when no bytes are set.
The routine column is our benchmark's label; the heading names the CPU tier
the run had (context "cpu_tier").
  report.py <results.json>          the table
  report.py --tier <results.json>   only the tier"""

import json
import sys

OURS, OPENSSL = "Ours", "OpenSSL"
# Peers other than OpenSSL, named in place of it where a row has one.
OTHER_PEERS = ("Poppler", "xmlsec")


def rate(run):
    if "bytes_per_second" in run:
        return run["bytes_per_second"] / 1e6, "MB/s"
    if "items_per_second" in run:
        return run["items_per_second"], "op/s"
    return None, ""


def representative_runs(benchmarks):
    """One run per name: the median of repetitions when there is one, else the run."""
    runs = {}
    for run in benchmarks:
        if run.get("error_occurred"):
            continue
        name = run.get("run_name", run["name"])
        if run.get("run_type") == "aggregate":
            if run.get("aggregate_name") == "median":
                runs[name] = run
        elif name not in runs or runs[name].get("run_type") != "aggregate":
            runs[name] = run
    return runs


def split(name):
    side, _, operation = name.partition("/")
    return (side, operation) if side in (OURS, OPENSSL) + OTHER_PEERS and operation else (None, name)


def fmt(value, unit):
    return "-" if value is None else f"{value:,.1f} {unit}"


def main(path):
    with open(path) as f:
        results = json.load(f)
    runs = representative_runs(results.get("benchmarks", []))
    print("CPU tier: " + results.get("context", {}).get("cpu_tier", "unknown"))

    pairs, others = {}, []
    for name, run in runs.items():
        side, operation = split(name)
        if side is None:
            others.append(name)
        else:
            pairs.setdefault(operation, {})[side] = run

    rows = []
    for operation, sides in pairs.items():
        ours, unit_ours = rate(sides[OURS]) if OURS in sides else (None, "")
        peer = next((p for p in (OPENSSL,) + OTHER_PEERS if p in sides), OPENSSL)
        theirs, unit_theirs = rate(sides[peer]) if peer in sides else (None, "")
        if peer != OPENSSL:
            operation += " (peer " + peer + ")"
        comparable = ours is not None and theirs and unit_ours == unit_theirs
        ratio = f"{ours / theirs:.2f}" if comparable else "-"
        routine = sides[OURS].get("label", "") if OURS in sides else ""
        rows.append((operation, routine or "-", fmt(ours, unit_ours), fmt(theirs, unit_theirs), ratio))

    header = ("Operation", "Routine", "Ours", "OpenSSL", "Ours/OpenSSL")
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]
    line = lambda row: "  ".join(
        str(cell).ljust(w) if i < 2 else str(cell).rjust(w) for i, (cell, w) in enumerate(zip(row, widths)))
    print(line(header))
    print("  ".join("-" * w for w in widths))
    for row in rows:
        print(line(row))
    if others:
        print("\nNot named Ours/<Op> or OpenSSL/<Op>: " + ", ".join(others))
    if not rows and not others:
        print("No benchmark results in " + path)


def tier(path):
    with open(path) as f:
        print(json.load(f).get("context", {}).get("cpu_tier", ""))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--tier":
        tier(sys.argv[2])
        sys.exit(0)
    if len(sys.argv) != 2:
        sys.exit("usage: report.py [--tier] <results.json>")
    main(sys.argv[1])
