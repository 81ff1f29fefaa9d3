#!/usr/bin/env python3
"""PLS run references, ten components, leave-one-out, mean-centred, on the benchmark's own data
(60 x 401 and 1000 x 1000, three overlapping bands with generated heights and noise, the same
generator): scikit-learn's PLSRegression(10, scale=False) under cross_val_predict with
LeaveOneOut, and R's plsr (kernel algorithm, validation = "LOO") where Rscript with the pls
package is installed."""
import _refkit as kit

SIZES = ((60, 401), (1000, 1000))


def main():
    for n, p in SIZES:
        case = f"BM_PlsRunLeaveOneOut/{n}/{p}"
        if not kit.wanted(case):
            continue
        x, y = kit.bands(n, p, 2024)
        if kit.have("sklearn"):
            from sklearn.cross_decomposition import PLSRegression
            from sklearn.model_selection import LeaveOneOut, cross_val_predict
            kit.timed(case, "scikit-learn PLSRegression, LeaveOneOut",
                      lambda: cross_val_predict(PLSRegression(10, scale=False), x, y, cv=LeaveOneOut()))
        else:
            kit.missing([case], "scikit-learn PLSRegression", kit.needs("python3-sklearn"))
        kit.r_loo(case, "R pls plsr (kernel), LOO", "plsr", x, y, 10)


if __name__ == "__main__":
    main()
