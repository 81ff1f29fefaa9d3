#!/usr/bin/env python3
"""PCA references. The run: scikit-learn's PCA fit_transform with ten components, its default
solver, its fastest exact one (ARPACK) and the exact full one, on the very tables our run benchmark writes (2000 x 1000 and
10000 x 1000). The prediction: a StandardScaler + PCA(10) pipeline fitted on 200 samples, its
transform of 10000 new rows of 1000 variables, and numpy's residual Q and Hotelling T² of
every row, the scores and diagnostics our prediction benchmark hands out."""
import _refkit as kit

RUN = {2000: "BM_PcaRun10Factors/2000/real_time", 10000: "BM_PcaRun10Factors/10000/real_time"}
PREDICT = "BM_PredictScoresAndDiagnostics"


def run_cases():
    from sklearn.decomposition import PCA
    for rows, case in RUN.items():
        if not kit.wanted(case):
            continue
        try:
            x = kit.table(f"pca_{rows}x1000.bin")
        except (OSError, ValueError) as failure:
            kit.missing([case], "scikit-learn PCA", str(failure))
            continue
        kit.timed(case, "scikit-learn PCA (default solver)", lambda: PCA(n_components=10).fit_transform(x))
        kit.timed(case, "scikit-learn PCA (arpack)",
                  lambda: PCA(n_components=10, svd_solver="arpack").fit_transform(x))
        kit.timed(case, "scikit-learn PCA (full SVD)",
                  lambda: PCA(n_components=10, svd_solver="full").fit_transform(x))


def predict_case():
    import numpy as np
    from sklearn.decomposition import PCA
    from sklearn.pipeline import make_pipeline
    from sklearn.preprocessing import StandardScaler
    gen = np.random.default_rng(20241217)
    shape = gen.standard_normal((10, 1000))
    train = gen.standard_normal((200, 10)) @ shape + 0.05 * gen.standard_normal((200, 1000))
    rows = gen.standard_normal((10000, 10)) @ shape + 0.05 * gen.standard_normal((10000, 1000))
    model = make_pipeline(StandardScaler(), PCA(n_components=10)).fit(train)
    scaler, pca = model[0], model[1]

    def predict():
        z = scaler.transform(rows)
        t = pca.transform(z)
        q = ((z - pca.mean_ - t @ pca.components_) ** 2).sum(axis=1)
        t2 = (t ** 2 / pca.explained_variance_).sum(axis=1)
        return t, q, t2

    kit.timed(PREDICT, "scikit-learn scaler+PCA transform, numpy Q and T²", predict)


def main():
    if not kit.have("sklearn"):
        kit.missing([*RUN.values(), PREDICT], "scikit-learn PCA", kit.needs("python3-sklearn"))
        return
    run_cases()
    if kit.wanted(PREDICT):
        predict_case()


if __name__ == "__main__":
    main()
