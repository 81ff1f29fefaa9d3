#!/usr/bin/env python3
"""Reference time for the MCR benchmark: scikit-learn's TruncatedSVD (two components, arpack),
the resolution's dominant step, on the benchmark's own data, best of a few runs, on one thread
(the Debian package python3-sklearn; skipped when it is missing). 2000 x 500, two sources with
noise."""
import os
import time

os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np

try:
    from sklearn.decomposition import TruncatedSVD
except ImportError:
    TruncatedSVD = None

MASK = (1 << 64) - 1


def bench_data(n, m, seed):
    """Two Gaussian bands with uniform amounts and noise, the benchmark's generator."""
    state = seed

    def uniform():
        nonlocal state
        state = (state * 6364136223846793005 + 1442695040888963407) & MASK
        return (state >> 11) * 2.0**-53

    j = np.arange(m)
    s1 = np.exp(-0.5 * ((j - 200) / 60.0) ** 2)
    s2 = np.exp(-0.5 * ((j - 300) / 60.0) ** 2)
    x = np.empty((n, m))
    for i in range(n):
        a, b = uniform(), uniform()
        noise = np.array([uniform() for _ in range(m)])
        x[i] = a * s1 + b * s2 + 0.01 * noise
    return x


def best_time(fn, repeats=5):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    if TruncatedSVD is None:
        print("(needs python3-sklearn)")
        return
    x = bench_data(2000, 500, 12345)
    t = best_time(lambda: TruncatedSVD(n_components=2, algorithm="arpack").fit_transform(x))
    print(f"TruncatedSVD arpack 2 of 2000 x 500: {t * 1e3:.1f} ms")


if __name__ == "__main__":
    main()
