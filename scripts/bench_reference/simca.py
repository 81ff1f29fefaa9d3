#!/usr/bin/env python3
"""SIMCA run reference: scikit-learn's PCA of each autoscaled class (ten components, the default
solver) plus numpy residual distances of every sample to every class, on the very table our
benchmark writes (2000 x 100, four classes of 500)."""
import _refkit as kit

CASE = "BM_SimcaRun10Factors/real_time"
FACTORS = 10


def simca(x, classes):
    import numpy as np
    from sklearn.decomposition import PCA
    values = np.unique(classes)
    distances = np.empty((x.shape[0], values.size))
    m = x.shape[1]
    for c, value in enumerate(values):
        block = x[classes == value]
        mean, sd = block.mean(axis=0), block.std(axis=0, ddof=1)
        z = (block - mean) / sd
        pca = PCA(n_components=FACTORS).fit(z)
        v = pca.components_.T
        left = (z ** 2).sum() - (pca.singular_values_ ** 2).sum()
        s0 = np.sqrt(left / (block.shape[0] * (m - FACTORS)))
        all_z = (x - mean) / sd
        e = all_z - (all_z @ v) @ v.T
        distances[:, c] = np.sqrt((e ** 2).sum(axis=1) / (m - FACTORS)) / s0
    return distances


def main():
    if not kit.wanted(CASE):
        return
    if not kit.have("sklearn"):
        kit.missing([CASE], "scikit-learn PCA per class", kit.needs("python3-sklearn"))
        return
    try:
        x = kit.table("simca_2000x100.bin")
        classes = kit.table("simca_2000x100_classes.bin").ravel()
    except (OSError, ValueError) as failure:
        kit.missing([CASE], "scikit-learn PCA per class", str(failure))
        return
    kit.timed(CASE, "scikit-learn PCA per class + numpy distances", lambda: simca(x, classes))


if __name__ == "__main__":
    main()
