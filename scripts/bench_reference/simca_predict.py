#!/usr/bin/env python3
"""Reference time for the SIMCA prediction benchmark: numpy projections of 1000 new samples on
scikit-learn PCA models (ten components) of each autoscaled class of the training table our
benchmark writes (float64, 2000 x 100, four classes of 500): the class residual distances, the
F(1, d) probabilities and the scores, each side on one thread, and the median ratio. The models
are fitted once, outside the timing, as a stored model is loaded once. Installs python3-sklearn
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
    subprocess.run([OURS, "--benchmark_filter=BM_SimcaPredict1000", f"--benchmark_repetitions={REPEATS}",
                    f"--benchmark_out={out}", "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, SIMCA_BENCH_TABLES=folder, **ONE_THREAD))
    with open(out) as f:
        report = json.load(f)
    unit = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}
    return [b["real_time"] * unit[b["time_unit"]] for b in report["benchmarks"]
            if b.get("aggregate_name") == "median"][0]


def models(x, classes):
    import numpy as np
    from sklearn.decomposition import PCA
    out = []
    m = x.shape[1]
    for value in np.unique(classes):
        block = x[classes == value]
        mean, sd = block.mean(axis=0), block.std(axis=0, ddof=1)
        z = (block - mean) / sd
        pca = PCA(n_components=FACTORS).fit(z)
        left = (z ** 2).sum() - (pca.singular_values_ ** 2).sum()
        s0 = np.sqrt(left / (block.shape[0] * (m - FACTORS)))
        out.append((mean, sd, pca.components_.T, s0, block.shape[0] - FACTORS - 1))
    return out


def predict(new, fitted):
    import numpy as np
    from scipy.stats import f
    m = new.shape[1]
    distances = np.empty((new.shape[0], len(fitted)))
    probabilities = np.empty_like(distances)
    scores = []
    for c, (mean, sd, v, s0, dof) in enumerate(fitted):
        z = (new - mean) / sd
        t = z @ v
        e = z - t @ v.T
        distances[:, c] = np.sqrt((e ** 2).sum(axis=1) / (m - FACTORS)) / s0
        probabilities[:, c] = f.cdf(distances[:, c] ** 2, 1, dof)
        scores.append(t)
    return distances, probabilities, np.argsort(distances, axis=1), scores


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
        x = table(folder, "simca_predict_train.bin")
        classes = table(folder, "simca_predict_classes.bin").ravel()
        new = table(folder, "simca_predict_new.bin")
        fitted = models(x, classes)
        seconds = median_seconds(lambda: predict(new, fitted))
        print(f"SIMCA prediction of 1000 x 100 on 4 class models of 500 x 100, 10 factors, one thread; "
              f"ours {mine * 1e3:.2f} ms")
        print(f"  numpy projections on sklearn PCA models {seconds * 1e3:8.2f} ms   "
              f"ours / it {mine / seconds:5.2f} (goal <= 1.0)")
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
