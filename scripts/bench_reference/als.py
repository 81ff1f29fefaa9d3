#!/usr/bin/env python3
"""Reference times for the ALS benchmark on its own data: scikit-learn's NMF with three
components (coordinate descent, 60 iterations, no tolerance) on 500 x 300 spectra, and SciPy's
nnls for each of 2000 new samples against the three profiles; best of a few runs."""
import time

import numpy as np

MASK = (1 << 64) - 1


def bench_spectra(n, m):
    """Three Gaussian bands in LCG amounts plus 0.01 LCG noise, the benchmark's generator."""
    state = [12345]

    def nxt():
        state[0] = (state[0] * 6364136223846793005 + 1442695040888963407) & MASK
        return (state[0] >> 11) * 2.0**-53

    v = np.arange(m) / m
    profiles = np.stack([np.exp(-0.5 * ((v - c) / 0.08) ** 2) for c in (0.25, 0.5, 0.75)], axis=1)
    amounts = np.array([[nxt() for _ in range(3)] for _ in range(n)])
    x = amounts @ profiles.T
    noise = np.empty((n, m))
    for k in range(m):  # the benchmark fills column after column
        for j in range(n):
            noise[j, k] = nxt()
    return x + 0.01 * noise, profiles


def best_time(fn, repeats=5):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    x, profiles = bench_spectra(500, 300)
    try:
        from sklearn.decomposition import NMF

        model = NMF(n_components=3, solver="cd", max_iter=60, tol=0, init="nndsvd")
        print(f"NMF cd 3 sources 500x300, 60 iterations: {best_time(lambda: model.fit_transform(x)) * 1e3:.2f} ms")
    except ImportError:
        print("NMF: needs python3-sklearn")
    from scipy.optimize import nnls

    new, _ = bench_spectra(2000, 300)
    t = best_time(lambda: [nnls(profiles, row) for row in new], repeats=3)
    print(f"nnls per sample, 2000 samples x 300 variables, 3 profiles: {t * 1e3:.2f} ms")


if __name__ == "__main__":
    main()
