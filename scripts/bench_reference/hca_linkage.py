#!/usr/bin/env python3
"""Reference times for the HCA benchmark: SciPy's linkage with each method and the Euclidean
metric on the benchmark's own data (2000 samples of 10 and of 100 variables), best of a few
runs. Flexible linkage has no counterpart there."""
import time

import numpy as np
from scipy.cluster.hierarchy import linkage

MASK = (1 << 64) - 1


def bench_data(n, d):
    """Five groups along the first variable over uniform noise, the benchmark's generator."""
    x = np.empty((n, d))
    state = 12345
    for i in range(n):
        for k in range(d):
            state = (state * 6364136223846793005 + 1442695040888963407) & MASK
            x[i, k] = (state >> 11) * 2.0**-53 + (3.0 * (i % 5) if k == 0 else 0.0)
    return x


def best_time(fn, repeats=5):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    methods = ["single", "centroid", "complete", "ward", "median", "average"]
    for d in (10, 100):
        x = bench_data(2000, d)
        for code, method in enumerate(methods):
            t = best_time(lambda: linkage(x, method=method, metric="euclidean"))
            print(f"scipy linkage/linkage:{code}/vars:{d} ({method}) {t * 1e3:8.1f} ms")


if __name__ == "__main__":
    main()
