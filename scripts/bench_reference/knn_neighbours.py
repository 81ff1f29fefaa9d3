#!/usr/bin/env python3
"""Reference times for the KNN benchmark: scikit-learn's brute-force NearestNeighbors.kneighbors
with numpy votes on the benchmark's own data, best of a few runs, on one thread (the Debian
package python3-sklearn; skipped when it is missing). A leave-one-out run of 2000 x 100 with
kmax 10, and 1000 predictions at k = 5 against those 2000."""
import os
import time

os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np

try:
    from sklearn.neighbors import NearestNeighbors
except ImportError:
    NearestNeighbors = None

MASK = (1 << 64) - 1


def bench_data(n, d, seed):
    """Four groups along the first variable over uniform noise, the benchmark's generator."""
    x = np.empty((n, d))
    state = seed
    for i in range(n):
        for k in range(d):
            state = (state * 6364136223846793005 + 1442695040888963407) & MASK
            x[i, k] = (state >> 11) * 2.0**-53 + (0.5 * (i % 4) if k == 0 else 0.0)
    return x, np.arange(n) % 4 + 1


def votes(idx, classes, k):
    """Majority class among the first k neighbours (ties to the smaller class)."""
    lab = classes[idx[:, :k]]
    counts = np.stack([(lab == c).sum(axis=1) for c in (1, 2, 3, 4)], axis=1)
    return counts.argmax(axis=1) + 1


def best_time(fn, repeats=5):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    if NearestNeighbors is None:
        print("(needs python3-sklearn)")
        return
    x, classes = bench_data(2000, 100, 12345)
    q, _ = bench_data(1000, 100, 777)

    def run():
        nn = NearestNeighbors(n_neighbors=11, algorithm="brute").fit(x)
        idx = nn.kneighbors(x, return_distance=False)[:, 1:]
        misses = [(votes(idx, classes, k) != classes).sum() for k in range(1, 11)]
        return misses

    def predict():
        nn = NearestNeighbors(n_neighbors=5, algorithm="brute").fit(x)
        idx = nn.kneighbors(q, return_distance=False)
        return votes(idx, classes, 5)

    print(f"sklearn brute kneighbors run (2000 x 100, kmax 10) {best_time(run) * 1e3:8.1f} ms")
    print(f"sklearn brute kneighbors predict (1000 vs 2000)     {best_time(predict) * 1e3:8.1f} ms")


if __name__ == "__main__":
    main()
