#!/usr/bin/env python3
"""Ondrel's extended numerics against numpy and SciPy on the benchmarks' own uniform data:
Mahalanobis distances of 10000 x 50 (numpy inverse and einsum), cross-correlation of two
200 x 1000 tables over lags -100..100 (numpy sums per shifted block), and a Duplex split of
2000 x 100 into 500 + 500 (SciPy pdist and numpy running minima)."""
import _refkit as kit

MDIST, XCORR, DUPLEX = "BM_Mdist1", "BM_MatrixCrossCorrelation", "BM_SelectDuplex"


def data(n, d, seed):
    return kit.uniform(n * d, seed).reshape(n, d).astype("float32")


def mdist(x):
    import numpy as np
    c = x - x.mean(axis=0)
    inv = np.linalg.inv(np.cov(x, rowvar=False))
    return np.einsum("ij,jk,ik->i", c, inv, c)


def xcorr(a, b, lags):
    import numpy as np
    g = a.astype("float64") - a.mean()
    bc = b.astype("float64") - b.mean()
    mb, h, c = b.mean(), (g * g).sum(), a.shape[1]
    out = np.zeros(2 * lags + 1)
    for l in range(-lags, lags + 1):
        m = np.full(a.shape, -mb)
        if l >= 0:
            m[:, : c - l] = bc[:, l:]
        else:
            m[:, -l:] = bc[:, : c + l]
        out[lags + l] = (g * m).sum() / np.sqrt((m * m).sum() * h)
    return out


def duplex(x, a, b):
    import numpy as np
    from scipy.spatial.distance import pdist, squareform
    d = squareform(pdist(x))
    n = len(x)
    free = np.ones(n, bool)
    sets = []
    for _ in range(2):
        masked = np.where(np.outer(free, free), d, -1)
        i, j = np.unravel_index(masked.argmax(), d.shape)
        free[[i, j]] = False
        sets.append([i, j])
    nearest = [d[:, s].min(axis=1) for s in sets]
    want = [a, b]
    while free.any() and len(sets[0]) + len(sets[1]) < a + b:
        for k in range(2):
            if len(sets[k]) < want[k] and free.any():
                h = np.where(free, nearest[k], -1).argmax()
                free[h] = False
                sets[k].append(h)
                nearest[k] = np.minimum(nearest[k], d[:, h])
    return sets


def main():
    if not kit.have("numpy"):
        kit.missing([MDIST, XCORR, DUPLEX], "numpy", kit.needs("python3-numpy"))
        return
    x = data(10000, 50, 12345)
    kit.timed(MDIST, "numpy inv + einsum", lambda: mdist(x))
    a, b = data(200, 1000, 12345), data(200, 1000, 777)
    kit.timed(XCORR, "numpy sums per shifted block", lambda: xcorr(a, b, 100))
    if not kit.have("scipy"):
        kit.missing([DUPLEX], "SciPy pdist + numpy minima", kit.needs("python3-scipy"))
        return
    y = data(2000, 100, 12345)
    kit.timed(DUPLEX, "SciPy pdist + numpy minima", lambda: duplex(y, 500, 500))


if __name__ == "__main__":
    main()
