#!/usr/bin/env python3
"""PCR references on the benchmark's own data (three overlapping bands, the same generator). The
run, ten components, leave-one-out, mean-centred, on 60 x 401 and 1000 x 1000: scikit-learn's
PCA(10) + LinearRegression pipeline under cross_val_predict with LeaveOneOut, and R's pcr with
validation = "LOO" where Rscript with the pls package is installed. The prediction of 10000 x
1000 from a 10-component model of 200 samples: that pipeline's predict (PCR) and
PLSRegression's (PLS)."""
import os

import _refkit as kit

SIZES = ((60, 401), (1000, 1000))
PREDICT = {"BM_RegressionPredict/0": "PCR", "BM_RegressionPredict/1": "PLS"}


def run_cases():
    for n, p in SIZES:
        case = f"BM_PcrRunLeaveOneOut/{n}/{p}"
        if not kit.wanted(case):
            continue
        x, y = kit.bands(n, p, 2024)
        if kit.have("sklearn"):
            from sklearn.decomposition import PCA
            from sklearn.linear_model import LinearRegression
            from sklearn.model_selection import LeaveOneOut, cross_val_predict
            from sklearn.pipeline import make_pipeline
            pcr = make_pipeline(PCA(n_components=10), LinearRegression())
            kit.timed(case, "scikit-learn PCA + LinearRegression, LeaveOneOut",
                      lambda: cross_val_predict(pcr, x, y, cv=LeaveOneOut()))
        else:
            kit.missing([case], "scikit-learn PCA + LinearRegression", kit.needs("python3-sklearn"))
        if n > 100 and not os.environ.get("SOLVARINE_BENCH_LONG"):
            # R's pcr takes a full SVD of every training set: some four seconds a fold here.
            kit.missing([case], "R pls pcr, LOO",
                        "not timed: a full SVD per fold, over an hour for 1000 folds (SOLVARINE_BENCH_LONG=1 times it)")
        else:
            kit.r_loo(case, "R pls pcr, LOO", "pcr", x, y, 10)


def predict_cases():
    if not kit.have("sklearn"):
        kit.missing(list(PREDICT), "scikit-learn predict", kit.needs("python3-sklearn"))
        return
    from sklearn.cross_decomposition import PLSRegression
    from sklearn.decomposition import PCA
    from sklearn.linear_model import LinearRegression
    from sklearn.pipeline import make_pipeline
    x, y = kit.bands(200, 1000, 7)
    target, _ = kit.bands(10000, 1000, 99)
    models = {"BM_RegressionPredict/0": ("scikit-learn PCA + LinearRegression predict",
                                         make_pipeline(PCA(n_components=10), LinearRegression())),
              "BM_RegressionPredict/1": ("scikit-learn PLSRegression predict", PLSRegression(10, scale=False))}
    for case, (reference, model) in models.items():
        if kit.wanted(case):
            model.fit(x, y)
            kit.timed(case, reference, lambda: model.predict(target))


def main():
    run_cases()
    if any(kit.wanted(c) for c in PREDICT):
        predict_cases()


if __name__ == "__main__":
    main()
