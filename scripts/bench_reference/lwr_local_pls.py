#!/usr/bin/env python3
"""LWR references: scikit-learn's NearestNeighbors for the 50 nearest training samples of each
target, then a local model of 5 components fitted on them and predicting the target:
PLSRegression (scale=False, so mean-centred as the benchmark) for local PLS, a PCA +
LinearRegression pipeline for local PCR; 1000 targets from 1000 x 500 training samples, the
benchmark's own data (uniform values from the same generator, y a smooth curve of three)."""
import _refkit as kit

PLS, PCR = "BM_LwrPredict/5", "BM_LwrPredict/6"


def bench_data(n, m, seed):
    import numpy as np
    x = kit.uniform(n * m, seed).reshape(n, m)
    return x, np.sin(3 * x[:, 0]) + x[:, 1] * x[:, 2]


def main():
    if not (kit.wanted(PLS) or kit.wanted(PCR)):
        return
    if not kit.have("sklearn"):
        kit.missing([PLS, PCR], "scikit-learn NearestNeighbors + local models", kit.needs("python3-sklearn"))
        return
    import numpy as np
    from sklearn.cross_decomposition import PLSRegression
    from sklearn.decomposition import PCA
    from sklearn.linear_model import LinearRegression
    from sklearn.neighbors import NearestNeighbors
    from sklearn.pipeline import make_pipeline
    x, y = bench_data(1000, 500, 12345)
    targets, _ = bench_data(1000, 500, 777)

    def predict(local):
        idx = NearestNeighbors(n_neighbors=50, algorithm="brute").fit(x).kneighbors(targets, return_distance=False)
        out = np.empty(len(targets))
        for t in range(len(targets)):
            out[t] = local().fit(x[idx[t]], y[idx[t]]).predict(targets[t:t + 1]).ravel()[0]
        return out

    kit.timed(PLS, "scikit-learn NearestNeighbors + PLSRegression per target",
              lambda: predict(lambda: PLSRegression(n_components=5, scale=False)))
    kit.timed(PCR, "scikit-learn NearestNeighbors + PCA+LinearRegression per target",
              lambda: predict(lambda: make_pipeline(PCA(n_components=5), LinearRegression())))


if __name__ == "__main__":
    main()
