#!/usr/bin/env python3
"""HCA references: SciPy's linkage with each method and the Euclidean metric on the benchmark's
own data, 2000 samples of 10 and of 100 variables (five groups along the first variable over
uniform noise, the same generator). Flexible linkage has no counterpart there."""
import _refkit as kit

METHODS = ("single", "centroid", "complete", "ward", "median", "average")
FLEXIBLE = 6


def bench_data(n, d):
    import numpy as np
    x = kit.uniform(n * d, 12345).reshape(n, d)
    x[:, 0] += 3.0 * (np.arange(n) % 5)
    return x


def main():
    cases = [(code, d) for d in (10, 100) for code in range(len(METHODS) + 1)]
    if not kit.have("scipy"):
        kit.missing([f"BM_Linkage/linkage:{c}/vars:{d}" for c, d in cases], "SciPy linkage", kit.needs("python3-scipy"))
        return
    from scipy.cluster.hierarchy import linkage
    for d in (10, 100):
        x = None
        for code, method in enumerate(METHODS):
            case = f"BM_Linkage/linkage:{code}/vars:{d}"
            if kit.wanted(case):
                x = bench_data(2000, d) if x is None else x
                kit.timed(case, f"SciPy linkage '{method}'", lambda: linkage(x, method=method, metric="euclidean"))
        kit.missing([f"BM_Linkage/linkage:{FLEXIBLE}/vars:{d}"], "SciPy linkage", "no flexible linkage there")


if __name__ == "__main__":
    main()
