#!/usr/bin/env python3
"""Reference times for the PCA run benchmark: scikit-learn's PCA (full, arpack, randomized, and
the default a user gets) with fit_transform on the very tables our benchmark writes (float64,
2000 x 1000 and 10000 x 1000, ten factors), each side on one thread, and the median ratios.
Installs python3-sklearn when it is missing, by hand only: never in CI."""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OURS = os.path.join(ROOT, "build", "bin", "pca_server_bench")
REPEATS = 5
ONE_THREAD = {"OMP_NUM_THREADS": "1", "OPENBLAS_NUM_THREADS": "1", "MKL_NUM_THREADS": "1"}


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


def table(folder, name):
    import numpy as np
    with open(os.path.join(folder, name), "rb") as f:
        rows, cols = np.fromfile(f, dtype="<u8", count=2)
        return np.fromfile(f, dtype="<f8", count=int(rows * cols)).reshape(int(rows), int(cols))


def median_seconds(call):
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def ours(folder):
    """Our benchmark's median real times in seconds by table rows; it writes the tables too."""
    out = os.path.join(folder, "ours.json")
    subprocess.run([OURS, "--benchmark_filter=BM_PcaRun10Factors", f"--benchmark_repetitions={REPEATS}",
                    f"--benchmark_out={out}", "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, PCA_BENCH_TABLES=folder, **ONE_THREAD))
    with open(out) as f:
        report = json.load(f)
    unit = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}
    return {b["run_name"].split("/")[1]: b["real_time"] * unit[b["time_unit"]]
            for b in report["benchmarks"] if b.get("aggregate_name") == "median"}


def main():
    if not os.path.exists(OURS):
        sys.exit("build/bin/pca_server_bench is not built")
    # Before numpy loads: its BLAS reads the thread count once.
    for name, value in ONE_THREAD.items():
        os.environ[name] = value
    if not ensure_sklearn():
        return
    from sklearn.decomposition import PCA

    folder = tempfile.mkdtemp()
    try:
        mine = ours(folder)
        for rows in ("2000", "10000"):
            x = table(folder, f"pca_{rows}x1000.bin")
            ref = {s: median_seconds(lambda: PCA(n_components=10, svd_solver=s).fit_transform(x))
                   for s in ("full", "arpack", "randomized")}
            ref["default"] = median_seconds(lambda: PCA(n_components=10).fit_transform(x))
            print(f"PCA, 10 factors, {rows} x 1000, float64, one thread; ours {mine[rows] * 1e3:.1f} ms")
            for solver, seconds in ref.items():
                print(f"  sklearn {solver:10s} {seconds * 1e3:9.1f} ms   ours / it {mine[rows] / seconds:5.2f}")
            exact = min(ref["full"], ref["arpack"])
            print(f"  against the fastest exact solver {mine[rows] / exact:.2f} (goal <= 1.0), "
                  f"against the default PCA {mine[rows] / ref['default']:.2f} (goal <= 0.5)")
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
