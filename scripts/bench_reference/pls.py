#!/usr/bin/env python3
"""Reference times for the PLS run benchmark: scikit-learn's PLSRegression(10, scale=False) under
cross_val_predict with LeaveOneOut, and R's plsr(ncomp = 10, method = "kernelpls",
validation = "LOO") where Rscript with the pls package is installed, on the very data our
benchmark generates (60 x 401 and 1000 x 1000, three overlapping bands with seeded noise), each
on one thread; prints the times, the ratios and the three RMSECV curves. Installs python3-sklearn
when it is missing, by hand only: never in CI."""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OURS = os.path.join(ROOT, "build", "bin", "pls_bench")
ONE_THREAD = {"OMP_NUM_THREADS": "1", "OPENBLAS_NUM_THREADS": "1", "MKL_NUM_THREADS": "1"}
SIZES = ((60, 401), (1000, 1000))
# The large leave-one-out takes scikit-learn minutes: timed once.
REPEATS = {60: 5, 1000: 1}


def ensure_sklearn():
    try:
        import sklearn  # noqa: F401
        return True
    except ImportError:
        pass
    if os.environ.get("CI"):
        print("scikit-learn is not installed; not installed in CI")
        return False
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True, env=env)
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "python3-sklearn"],
                   check=True, env=env, stdout=subprocess.DEVNULL)
    return True


def bench_data(n, p, seed=2024):
    """The benchmark's generator: a 64-bit linear congruential stream, three bands, y the second."""
    import numpy as np
    state = seed
    mask = (1 << 64) - 1

    def draws(count):
        nonlocal state
        out = np.empty(count)
        for i in range(count):
            state = (state * 6364136223846793005 + 1442695040888963407) & mask
            out[i] = (state >> 11) * 2.0 ** -53
        return out

    w = np.arange(p) / (p - 1)
    bands = np.array([np.exp(-0.5 * ((w - c) / 0.1) ** 2) for c in (0.35, 0.5, 0.65)])
    x = np.empty((n, p))
    y = np.empty(n)
    for i in range(n):
        r = draws(3 + p)
        x[i] = r[:3] @ bands + 0.01 * r[3:]
        y[i] = r[1]
    return x, y


def ours():
    """Median real seconds and the RMSECV curve by sample count."""
    folder = tempfile.mkdtemp()
    try:
        out = os.path.join(folder, "ours.json")
        subprocess.run([OURS, "--benchmark_filter=BM_PlsRunLeaveOneOut", "--benchmark_repetitions=3",
                        f"--benchmark_out={out}", "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, **ONE_THREAD))
        with open(out) as f:
            report = json.load(f)
    finally:
        shutil.rmtree(folder)
    unit = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}
    times, curves = {}, {}
    for b in report["benchmarks"]:
        n = int(b["run_name"].split("/")[1])
        if b.get("aggregate_name") == "median":
            times[n] = b["real_time"] * unit[b["time_unit"]]
        elif b.get("run_type") == "iteration" and "rmsecv1" in b:
            curves[n] = [b[f"rmsecv{k}"] for k in range(1, 11)]
    return times, curves


def sklearn_curve(x, y):
    """scikit-learn's leave-one-out RMSECV for 1..10 factors from one 10-factor fit per fold: the
    k-factor coefficients are its first k rotations times their y loadings."""
    import numpy as np
    from sklearn.cross_decomposition import PLSRegression
    err = np.zeros(10)
    for i in range(len(y)):
        keep = np.arange(len(y)) != i
        m = PLSRegression(10, scale=False).fit(x[keep], y[keep])
        xc = x[i] - x[keep].mean(axis=0)
        for k in range(1, 11):
            b = m.x_rotations_[:, :k] @ m.y_loadings_[:, :k].T
            err[k - 1] += (float(xc @ b[:, 0]) + y[keep].mean() - y[i]) ** 2
    return list(np.sqrt(err / len(y)))


def r_run(x, y, repeats):
    """R's seconds and curve, or None without Rscript and its pls package."""
    if not shutil.which("Rscript"):
        return None
    import numpy as np
    folder = tempfile.mkdtemp()
    try:
        np.savetxt(os.path.join(folder, "x.csv"), x, delimiter=",")
        np.savetxt(os.path.join(folder, "y.csv"), y, delimiter=",")
        script = f"""
suppressMessages(library(pls))
x <- as.matrix(read.csv("{folder}/x.csv", header = FALSE)); y <- read.csv("{folder}/y.csv", header = FALSE)[, 1]
d <- data.frame(y = y); d$x <- I(x)
t <- c()
for (i in 1:{repeats}) t <- c(t, system.time(m <- plsr(y ~ x, ncomp = 10, data = d, method = "kernelpls",
                                                      validation = "LOO"))[["elapsed"]])
cat(median(t), RMSEP(m, estimate = "CV", intercept = FALSE)$val[1, 1, ], "\\n")
"""
        done = subprocess.run(["Rscript", "-e", script], capture_output=True, text=True,
                              env=dict(os.environ, **ONE_THREAD))
        if done.returncode != 0:
            return None
        values = [float(v) for v in done.stdout.split()]
        return values[0], values[1:]
    finally:
        shutil.rmtree(folder)


def main():
    if not os.path.exists(OURS):
        sys.exit("build/bin/pls_bench is not built")
    for name, value in ONE_THREAD.items():
        os.environ[name] = value
    if not ensure_sklearn():
        return
    from sklearn.cross_decomposition import PLSRegression
    from sklearn.model_selection import LeaveOneOut, cross_val_predict
    mine, curves = ours()
    for n, p in SIZES:
        x, y = bench_data(n, p)
        times = []
        for _ in range(REPEATS[n]):
            start = time.perf_counter()
            cross_val_predict(PLSRegression(10, scale=False), x, y, cv=LeaveOneOut())
            times.append(time.perf_counter() - start)
        sk = statistics.median(times)
        print(f"PLS, 10 factors, leave-one-out, {n} x {p}, one thread; ours {mine[n] * 1e3:.1f} ms")
        print(f"  sklearn PLSRegression   {sk * 1e3:10.1f} ms   ours / it {mine[n] / sk:6.3f} (goal <= 0.1)")
        r = r_run(x, y, REPEATS[n])
        if r:
            print(f"  R plsr kernelpls        {r[0] * 1e3:10.1f} ms   ours / it {mine[n] / r[0]:6.3f} (goal <= 0.1)")
        else:
            print("  R plsr kernelpls        (Rscript with the pls package is not installed)")
        print("  RMSECV, 1..10 factors")
        print("    ours    " + " ".join(f"{v:.5f}" for v in curves.get(n, [])))
        print("    sklearn " + " ".join(f"{v:.5f}" for v in sklearn_curve(x, y)))
        if r:
            print("    R       " + " ".join(f"{v:.5f}" for v in r[1]))


if __name__ == "__main__":
    main()
