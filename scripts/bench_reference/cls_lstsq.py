#!/usr/bin/env python3
"""Reference time for the CLS benchmark: the same fits written with numpy's lstsq in a loop, on
the benchmark's own data (500 x 1000, three Ys), best of a few runs, on one thread (the Debian
package python3-numpy). Pure spectra K = lstsq(C, X) on every leave-one-out training set; the
left-out spectrum resolved by lstsq on [K; the first d powers of the variable number] for each
of the five baselines."""
import os
import time

os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np

MASK = (1 << 64) - 1


def bench_data(n, m, seed):
    """Three bands with uniform concentrations, offset and noise, the benchmark's generator."""
    state = seed

    def uniform():
        nonlocal state
        state = (state * 6364136223846793005 + 1442695040888963407) & MASK
        return (state >> 11) * 2.0**-53

    j = np.arange(m)
    pures = np.array([np.exp(-0.5 * ((j - centre) / 80.0) ** 2) for centre in (300, 500, 700)])
    x = np.empty((n, m))
    c = np.empty((n, 3))
    for i in range(n):
        c[i] = [uniform() for _ in range(3)]
        offset = 0.1 * uniform()
        noise = np.array([uniform() for _ in range(m)])
        x[i] = offset + c[i] @ pures + 0.001 * noise
    return x, c


def leave_one_out(x, c):
    n, m = x.shape
    t = (np.arange(m) - (m - 1) / 2) / ((m - 1) / 2)
    powers = np.vstack([t**q for q in range(4)])
    estimates = np.empty((5, n, c.shape[1]))
    for i in range(n):
        keep = np.arange(n) != i
        k = np.linalg.lstsq(c[keep], x[keep], rcond=None)[0]
        for d in range(5):
            a = np.vstack([k, powers[:d]])
            estimates[d, i] = np.linalg.lstsq(a.T, x[i], rcond=None)[0][: c.shape[1]]
    return estimates


def best_time(fn, repeats=3):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    x, c = bench_data(500, 1000, 2024)
    t = best_time(lambda: leave_one_out(x, c))
    print(f"numpy lstsq leave-one-out, five baselines, 500 x 1000, 3 Ys: {t * 1e3:.1f} ms")


if __name__ == "__main__":
    main()
