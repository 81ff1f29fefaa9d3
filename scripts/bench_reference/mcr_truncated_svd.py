#!/usr/bin/env python3
"""MCR references on the benchmark's own data (2000 x 500, two Gaussian bands with generated
amounts and 0.01 noise, the same generator). The run: scikit-learn's TruncatedSVD (two
components, arpack), the resolution's dominant step. The prediction of 2000 new spectra: numpy
coordinates in the two loadings and least-squares amounts on two profiles."""
import _refkit as kit

RUN, PREDICT = "BM_McrRun", "BM_McrPredict"


def bench_data(n, m, seed):
    import numpy as np
    draws = kit.uniform(n * (2 + m), seed).reshape(n, 2 + m)
    j = np.arange(m)
    s1 = np.exp(-0.5 * ((j - 200) / 60.0) ** 2)
    s2 = np.exp(-0.5 * ((j - 300) / 60.0) ** 2)
    return draws[:, :1] * s1 + draws[:, 1:2] * s2 + 0.01 * draws[:, 2:]


def main():
    if not (kit.wanted(RUN) or kit.wanted(PREDICT)):
        return
    if not kit.have("sklearn"):
        kit.missing([RUN, PREDICT], "scikit-learn TruncatedSVD", kit.needs("python3-sklearn"))
        return
    import numpy as np
    from sklearn.decomposition import TruncatedSVD
    x = bench_data(2000, 500, 12345)
    kit.timed(RUN, "scikit-learn TruncatedSVD (arpack, 2)",
              lambda: TruncatedSVD(n_components=2, algorithm="arpack").fit_transform(x))
    if kit.wanted(PREDICT):
        loadings = TruncatedSVD(n_components=2, algorithm="arpack").fit(x).components_.T
        profiles = np.abs(loadings) / np.abs(loadings).sum(axis=0)
        y = bench_data(2000, 500, 777)

        def predict():
            t = y @ loadings
            scores = t / (t @ loadings.T).sum(axis=1, keepdims=True)
            return scores, np.linalg.lstsq(profiles, y.T, rcond=None)[0].T

        kit.timed(PREDICT, "numpy projection + lstsq amounts", predict)


if __name__ == "__main__":
    main()
