#!/usr/bin/env python3
"""Reference times for the PCR benchmark: scikit-learn's PCA(10) + LinearRegression pipeline
under cross_val_predict with LeaveOneOut on the PCR benchmark's data (60 x 401 and 1000 x 1000,
the same generator), and the predict of that pipeline and of PLSRegression(10) on 10000 x 1000,
each side on one thread, with the ratios ours / theirs (goal <= 0.5). Installs python3-sklearn
when it is missing, by hand only: never in CI."""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OURS = os.path.join(ROOT, "build", "bin", "pcr_bench")
ONE_THREAD = {"OMP_NUM_THREADS": "1", "OPENBLAS_NUM_THREADS": "1", "MKL_NUM_THREADS": "1"}
MASK = (1 << 64) - 1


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


def bench_data(n, p, seed):
    """The benchmark's bands: heights and noise from the same 64-bit linear congruential stream."""
    import numpy as np
    state = seed
    draws = np.empty(n * (3 + p))
    for k in range(draws.size):
        state = (state * 6364136223846793005 + 1442695040888963407) & MASK
        draws[k] = (state >> 11) * 2.0 ** -53
    w = np.arange(p) / (p - 1)
    bands = [np.exp(-0.5 * ((w - c) / 0.1) ** 2) for c in (0.35, 0.5, 0.65)]
    draws = draws.reshape(n, 3 + p)
    h, noise = draws[:, :3], draws[:, 3:]
    x = h[:, :1] * bands[0] + h[:, 1:2] * bands[1] + h[:, 2:3] * bands[2] + 0.01 * noise
    return x, h[:, 1].copy()


def median_seconds(call, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def ours():
    """Our medians in seconds by benchmark name: three repetitions, one of the 1000 x 1000 run."""
    found = {}
    unit = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}
    for pattern, repeats in (("60/401|Predict", 3), ("1000/1000", 1)):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "ours.json")
            subprocess.run([OURS, f"--benchmark_filter={pattern}", f"--benchmark_repetitions={repeats}",
                            f"--benchmark_out={out}", "--benchmark_out_format=json"], check=True,
                           stdout=subprocess.DEVNULL, env=dict(os.environ, **ONE_THREAD))
            with open(out) as f:
                report = json.load(f)
        for b in report["benchmarks"]:
            if b.get("aggregate_name") == "median" or (repeats == 1 and b.get("run_type") == "iteration"):
                found[b["run_name"]] = b["real_time"] * unit[b["time_unit"]]
    return found


def main():
    if not os.path.exists(OURS):
        sys.exit("build/bin/pcr_bench is not built")
    for name, value in ONE_THREAD.items():
        os.environ[name] = value
    if not ensure_sklearn():
        return
    from sklearn.cross_decomposition import PLSRegression
    from sklearn.decomposition import PCA
    from sklearn.linear_model import LinearRegression
    from sklearn.model_selection import LeaveOneOut, cross_val_predict
    from sklearn.pipeline import make_pipeline

    mine = ours()
    for n, p, repeats in ((60, 401, 5), (1000, 1000, 1)):
        x, y = bench_data(n, p, 2024)
        pcr = make_pipeline(PCA(n_components=10), LinearRegression())
        ref = median_seconds(lambda: cross_val_predict(pcr, x, y, cv=LeaveOneOut()), repeats)
        got = mine[f"BM_PcrRunLeaveOneOut/{n}/{p}"]
        print(f"PCR, 10 factors, leave-one-out, {n} x {p}, one thread: ours {got * 1e3:.1f} ms, "
              f"sklearn PCA+LinearRegression {ref * 1e3:.1f} ms, ours / it {got / ref:.3f} (goal <= 0.5)")
    x, y = bench_data(200, 1000, 7)
    target, _ = bench_data(10000, 1000, 99)
    models = {"0": ("PCR", make_pipeline(PCA(n_components=10), LinearRegression()).fit(x, y)),
              "1": ("PLS", PLSRegression(n_components=10, scale=False).fit(x, y))}
    for arg, (name, model) in models.items():
        ref = median_seconds(lambda: model.predict(target), 5)
        got = mine[f"BM_RegressionPredict/{arg}"]
        print(f"{name} prediction, 10 factors, 10000 x 1000, one thread: ours {got * 1e3:.1f} ms, "
              f"sklearn predict {ref * 1e3:.1f} ms, ours / it {got / ref:.3f} (goal <= 0.5)")


if __name__ == "__main__":
    main()
