#!/usr/bin/env python3
"""Reference time for the SIMCA run benchmark: scikit-learn's PCA of each autoscaled class (ten
components, the default solver and the exact full one) plus numpy residual distances of every
sample to every class, on the very table our benchmark writes (float64, 2000 x 100, four classes
of 500), each side on one thread, and the median ratio. Installs python3-sklearn when it is
missing, by hand only: never in CI."""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OURS = os.path.join(ROOT, "build", "bin", "simca_server_bench")
REPEATS = 7
FACTORS = 10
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
    out = os.path.join(folder, "ours.json")
    subprocess.run([OURS, "--benchmark_filter=BM_SimcaRun10Factors", f"--benchmark_repetitions={REPEATS}",
                    f"--benchmark_out={out}", "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, SIMCA_BENCH_TABLES=folder, **ONE_THREAD))
    with open(out) as f:
        report = json.load(f)
    unit = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}
    return [b["real_time"] * unit[b["time_unit"]] for b in report["benchmarks"]
            if b.get("aggregate_name") == "median"][0]


def simca(x, classes, solver):
    import numpy as np
    from sklearn.decomposition import PCA
    values = np.unique(classes)
    distances = np.empty((x.shape[0], values.size))
    m = x.shape[1]
    for c, value in enumerate(values):
        block = x[classes == value]
        mean, sd = block.mean(axis=0), block.std(axis=0, ddof=1)
        z = (block - mean) / sd
        pca = PCA(n_components=FACTORS, svd_solver=solver).fit(z)
        v = pca.components_.T
        left = (z ** 2).sum() - (pca.singular_values_ ** 2).sum()
        s0 = np.sqrt(left / (block.shape[0] * (m - FACTORS)))
        all_z = (x - mean) / sd
        e = all_z - (all_z @ v) @ v.T
        distances[:, c] = np.sqrt((e ** 2).sum(axis=1) / (m - FACTORS)) / s0
    return distances


def main():
    if not os.path.exists(OURS):
        sys.exit("build/bin/simca_server_bench is not built")
    for name, value in ONE_THREAD.items():
        os.environ[name] = value
    if not ensure_sklearn():
        return
    folder = tempfile.mkdtemp()
    try:
        mine = ours(folder)
        x = table(folder, "simca_2000x100.bin")
        classes = table(folder, "simca_2000x100_classes.bin").ravel()
        print(f"SIMCA, 4 classes of 500 x 100, 10 factors, local autoscaling, one thread; ours {mine * 1e3:.1f} ms")
        for solver in ("auto", "full"):
            seconds = median_seconds(lambda: simca(x, classes, solver))
            print(f"  sklearn PCA per class ({solver:4s}) + numpy distances {seconds * 1e3:8.1f} ms   "
                  f"ours / it {mine / seconds:5.2f} (goal <= 1.0)")
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
