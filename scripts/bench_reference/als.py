#!/usr/bin/env python3
"""ALS references on the benchmark's own data (three Gaussian bands in generated amounts plus
0.01 noise, the same generator): scikit-learn's NMF with three components (coordinate descent,
60 iterations, no tolerance) on 500 x 300 spectra, and SciPy's nnls for each of 2000 new samples
against the three profiles."""
import _refkit as kit

RUN, PREDICT = "BM_ResolveThreeSources", "BM_PredictAmounts"


def bench_spectra(n, m):
    """Amounts row after row, then the noise column after column, from one stream."""
    import numpy as np
    draws = kit.uniform(3 * n + n * m, 12345)
    v = np.arange(m) / m
    profiles = np.stack([np.exp(-0.5 * ((v - c) / 0.08) ** 2) for c in (0.25, 0.5, 0.75)], axis=1)
    amounts = draws[: 3 * n].reshape(n, 3)
    noise = draws[3 * n:].reshape(m, n).T
    return amounts @ profiles.T + 0.01 * noise, profiles


def main():
    import numpy as np
    if kit.wanted(RUN):
        if kit.have("sklearn"):
            from sklearn.decomposition import NMF
            x, _ = bench_spectra(500, 300)
            model = NMF(n_components=3, solver="cd", max_iter=60, tol=0, init="nndsvd")
            kit.timed(RUN, "scikit-learn NMF (cd, 60 iterations)", lambda: model.fit_transform(x))
        else:
            kit.missing([RUN], "scikit-learn NMF", kit.needs("python3-sklearn"))
    if kit.wanted(PREDICT):
        if kit.have("scipy"):
            from scipy.optimize import nnls
            new, profiles = bench_spectra(2000, 300)
            kit.timed(PREDICT, "SciPy nnls per sample", lambda: np.array([nnls(profiles, row)[0] for row in new]))
        else:
            kit.missing([PREDICT], "SciPy nnls", kit.needs("python3-scipy"))


if __name__ == "__main__":
    main()
