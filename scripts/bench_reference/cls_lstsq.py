#!/usr/bin/env python3
"""CLS reference: the same fits written with numpy's lstsq in a loop, on the benchmark's own data
(500 x 1000, three Ys, the same generator). Pure spectra K = lstsq(C, X) on every leave-one-out
training set; the left-out spectrum resolved by lstsq on [K; the first d powers of the variable
number] for each of the five baselines."""
import _refkit as kit

CASE = "BM_ClsRunLeaveOneOut"


def bench_data(n, m, seed):
    """Per sample three concentrations, an offset, then m noise values, from one stream."""
    import numpy as np
    draws = kit.uniform(n * (4 + m), seed).reshape(n, 4 + m)
    j = np.arange(m)
    pures = np.array([np.exp(-0.5 * ((j - centre) / 80.0) ** 2) for centre in (300, 500, 700)])
    c = draws[:, :3].copy()
    x = 0.1 * draws[:, 3:4] + c @ pures + 0.001 * draws[:, 4:]
    return x, c


def leave_one_out(x, c):
    import numpy as np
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


def main():
    if kit.wanted(CASE):
        x, c = bench_data(500, 1000, 2024)
        kit.timed(CASE, "numpy lstsq per fold and baseline", lambda: leave_one_out(x, c))


if __name__ == "__main__":
    main()
