#!/usr/bin/env python3
"""Times a reference library on the tables our benchmarks wrote and prints median ratios.

Usage: reference_bench.py SUITE FOLDER
FOLDER holds our benchmark's JSON output (ours.json) and the tables it wrote. Each suite names
the benchmark of ours and the reference calls on the same table; every side runs on one thread.
"""
import json
import os
import statistics
import sys
import time

import numpy as np

REPEATS = 5


def table(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        rows, cols = np.fromfile(f, dtype="<u8", count=2)
        return np.fromfile(f, dtype="<f8", count=int(rows * cols)).reshape(int(rows), int(cols))


def median_seconds(call):
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def ours(folder, prefix):
    """Median real times in seconds of our benchmark runs, by argument."""
    with open(os.path.join(folder, "ours.json")) as f:
        report = json.load(f)
    found = {}
    for b in report["benchmarks"]:
        if b.get("aggregate_name") == "median" and b["run_name"].startswith(prefix + "/"):
            arg = b["run_name"].split("/")[1]
            found[arg] = b["real_time"] / {"ms": 1e3, "us": 1e6, "ns": 1e9, "s": 1.0}[b["time_unit"]]
    return found


def pca(folder):
    from sklearn.decomposition import PCA

    mine = ours(folder, "BM_PcaRun10Factors")
    for rows in ("2000", "10000"):
        if rows not in mine:
            continue
        x = table(folder, f"pca_{rows}x1000.bin")
        ref = {}
        for solver in ("full", "arpack", "randomized"):
            ref[solver] = median_seconds(lambda: PCA(n_components=10, svd_solver=solver).fit_transform(x))
        ref["default"] = median_seconds(lambda: PCA(n_components=10).fit_transform(x))
        exact = min(ref["full"], ref["arpack"])
        print(f"PCA, 10 factors, {rows} x 1000, float64, one thread")
        print(f"  ours {mine[rows] * 1e3:9.1f} ms")
        for name, seconds in ref.items():
            print(f"  {name:10s} {seconds * 1e3:9.1f} ms   ratio {mine[rows] / seconds:5.2f}")
        print(f"  against the fastest exact solver: {mine[rows] / exact:5.2f} (goal <= 1.0)")
        print(f"  against the default PCA:          {mine[rows] / ref['default']:5.2f} (goal <= 0.5)")


SUITES = {"pca": pca}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in SUITES:
        sys.exit(f"usage: reference_bench.py {{{','.join(SUITES)}}} FOLDER")
    SUITES[sys.argv[1]](sys.argv[2])
