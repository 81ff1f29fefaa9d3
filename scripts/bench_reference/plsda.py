#!/usr/bin/env python3
"""PLS-DA run reference, ten components, leave-one-out, mean-centred, on the benchmark's own data
(1000 x 1000 in three classes, the band of each sample's class lifted, the same generator):
scikit-learn's PLSRegression(10, scale=False) on the one-hot class matrix under
cross_val_predict with LeaveOneOut, the way PLS-DA is written with it."""
import _refkit as kit

CASE = "BM_PlsDaRunLeaveOneOut/1000/1000"


def main():
    if not kit.wanted(CASE):
        return
    if not kit.have("sklearn"):
        kit.missing([CASE], "scikit-learn PLSRegression on one-hot classes", kit.needs("python3-sklearn"))
        return
    import numpy as np
    from sklearn.cross_decomposition import PLSRegression
    from sklearn.model_selection import LeaveOneOut, cross_val_predict
    x, classes = kit.bands(1000, 1000, 2024, lift_class=True)
    onehot = (classes[:, None] == np.array([1.0, 2.0, 3.0])).astype(float)
    kit.timed(CASE, "scikit-learn PLSRegression on one-hot classes, LeaveOneOut",
              lambda: cross_val_predict(PLSRegression(10, scale=False), x, onehot, cv=LeaveOneOut()))


if __name__ == "__main__":
    main()
