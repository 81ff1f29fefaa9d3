#!/usr/bin/env python3
"""SIMCA prediction reference: numpy projections of 1000 new samples on scikit-learn PCA models
(ten components) of each autoscaled class of the training table our benchmark writes (2000 x
100, four classes of 500): the class residual distances, the F(1, d) probabilities, the ranked
classes and the scores. The models are fitted once, outside the timing, as a stored model is
loaded once."""
import _refkit as kit

CASE = "BM_SimcaPredict1000/real_time"
FACTORS = 10


def models(x, classes):
    import numpy as np
    from sklearn.decomposition import PCA
    out = []
    m = x.shape[1]
    for value in np.unique(classes):
        block = x[classes == value]
        mean, sd = block.mean(axis=0), block.std(axis=0, ddof=1)
        z = (block - mean) / sd
        pca = PCA(n_components=FACTORS).fit(z)
        left = (z ** 2).sum() - (pca.singular_values_ ** 2).sum()
        s0 = np.sqrt(left / (block.shape[0] * (m - FACTORS)))
        out.append((mean, sd, pca.components_.T, s0, block.shape[0] - FACTORS - 1))
    return out


def predict(new, fitted):
    import numpy as np
    from scipy.stats import f
    m = new.shape[1]
    distances = np.empty((new.shape[0], len(fitted)))
    probabilities = np.empty_like(distances)
    scores = []
    for c, (mean, sd, v, s0, dof) in enumerate(fitted):
        z = (new - mean) / sd
        t = z @ v
        e = z - t @ v.T
        distances[:, c] = np.sqrt((e ** 2).sum(axis=1) / (m - FACTORS)) / s0
        probabilities[:, c] = f.cdf(distances[:, c] ** 2, 1, dof)
        scores.append(t)
    return distances, probabilities, np.argsort(distances, axis=1), scores


def main():
    if not kit.wanted(CASE):
        return
    if not (kit.have("sklearn") and kit.have("scipy")):
        kit.missing([CASE], "numpy projections on scikit-learn PCA models", kit.needs("python3-sklearn"))
        return
    try:
        x = kit.table("simca_predict_train.bin")
        classes = kit.table("simca_predict_classes.bin").ravel()
        new = kit.table("simca_predict_new.bin")
    except (OSError, ValueError) as failure:
        kit.missing([CASE], "numpy projections on scikit-learn PCA models", str(failure))
        return
    fitted = models(x, classes)
    kit.timed(CASE, "numpy projections on scikit-learn PCA models", lambda: predict(new, fitted))


if __name__ == "__main__":
    main()
