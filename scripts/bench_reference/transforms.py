#!/usr/bin/env python3
"""Transform references on tables of the benchmark's shapes (10000 x 1000: 1 + 0.001 column +
uniform noise; for the baseline 100 rows of 1000 and of 10000 variables): SNV and MSC written in
numpy, SciPy's savgol_filter for the first derivative (window 11, quadratic, edges fitted), and
the Whittaker asymmetric least squares baseline as SciPy users write it, a sparse solve of
W + λD'D per row and reweighting (ten times, λ 1e5, p 0.01). Each timed call starts from a copy
of the table, as the benchmark's untimed copy; the copy here is timed and is small beside each."""
import _refkit as kit

SNV, DERIVATIVE, MSC = "BM_Snv", "BM_FirstDerivative", "BM_Msc"
WHITTAKER = {1000: "BM_Whittaker/1000", 10000: "BM_Whittaker/10000"}


def spectra():
    import numpy as np
    rng = np.random.default_rng(7)
    return 1.0 + 0.001 * np.arange(1000) + rng.random((10000, 1000))


def snv(x):
    x = x - x.mean(axis=1, keepdims=True)
    return x / x.std(axis=1, ddof=1, keepdims=True)


def msc(x, ideal):
    import numpy as np
    centred = ideal - ideal.mean()
    b = (x @ centred) / (centred @ centred)
    a = x.mean(axis=1) - b * ideal.mean()
    return (x - a[:, None]) / b[:, None]


def asls(rows, lam=1e5, p=0.01, iterations=10):
    import numpy as np
    from scipy import sparse
    from scipy.sparse.linalg import spsolve
    m = rows.shape[1]
    d = sparse.diags([1.0, -2.0, 1.0], [0, 1, 2], shape=(m - 2, m), format="csc")
    penalty = lam * (d.T @ d)
    out = np.empty_like(rows)
    for r, y in enumerate(rows):
        w = np.ones(m)
        for _ in range(iterations):
            z = spsolve(sparse.diags(w, 0, format="csc") + penalty, w * y)
            w = np.where(y > z, p, 1 - p)
        out[r] = y - z
    return out


def main():
    if not any(kit.wanted(c) for c in (SNV, DERIVATIVE, MSC, *WHITTAKER.values())):
        return
    x = spectra()
    kit.timed(SNV, "numpy SNV", lambda: snv(x.copy()))
    ideal = x.mean(axis=0)
    kit.timed(MSC, "numpy MSC on the mean spectrum", lambda: msc(x.copy(), ideal))
    if not kit.have("scipy"):
        kit.missing([DERIVATIVE, *WHITTAKER.values()], "SciPy", kit.needs("python3-scipy"))
        return
    from scipy.signal import savgol_filter
    kit.timed(DERIVATIVE, "SciPy savgol_filter deriv 1", lambda: savgol_filter(x.copy(), 11, 2, deriv=1, axis=1))
    import numpy as np
    for length, case in WHITTAKER.items():
        rows = np.tile(x[:100, :1000], (1, length // 1000))
        kit.timed(case, "SciPy sparse spsolve AsLS", lambda: asls(rows.copy()))


if __name__ == "__main__":
    main()
