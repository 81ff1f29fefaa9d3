#!/usr/bin/env python3
"""Reference time for the LWR benchmark: scikit-learn's NearestNeighbors for the 50 nearest
training samples of each target, then a PLSRegression of 5 components (scale=False, so
mean-centred as the benchmark) fitted on them and predicting the target; 1000 targets from
1000 x 500 training samples, the benchmark's own data, best of a few runs, on one thread (the
Debian package python3-sklearn; skipped when it is missing)."""
import os
import time

os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np

try:
    from sklearn.cross_decomposition import PLSRegression
    from sklearn.neighbors import NearestNeighbors
except ImportError:
    PLSRegression = None

MASK = (1 << 64) - 1


def bench_data(n, m, seed):
    """Uniform values from the benchmark's generator; y a smooth curve of three variables."""
    x = np.empty((n, m))
    state = seed
    for i in range(n):
        for k in range(m):
            state = (state * 6364136223846793005 + 1442695040888963407) & MASK
            x[i, k] = (state >> 11) * 2.0**-53
    y = np.sin(3 * x[:, 0]) + x[:, 1] * x[:, 2]
    return x, y


def best_time(fn, repeats=3):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    if PLSRegression is None:
        print("(needs python3-sklearn)")
        return
    x, y = bench_data(1000, 500, 12345)
    targets, _ = bench_data(1000, 500, 777)

    def predict():
        idx = NearestNeighbors(n_neighbors=50, algorithm="brute").fit(x).kneighbors(targets, return_distance=False)
        out = np.empty(len(targets))
        for t in range(len(targets)):
            pls = PLSRegression(n_components=5, scale=False).fit(x[idx[t]], y[idx[t]])
            out[t] = pls.predict(targets[t:t + 1]).ravel()[0]
        return out

    print(f"sklearn NearestNeighbors + PLSRegression per target (1000 from 1000 x 500, q 50, f 5) "
          f"{best_time(predict) * 1e3:8.1f} ms")


if __name__ == "__main__":
    main()
