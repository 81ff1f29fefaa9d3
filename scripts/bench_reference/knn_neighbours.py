#!/usr/bin/env python3
"""KNN references: scikit-learn's brute-force NearestNeighbors.kneighbors with numpy votes on
the benchmark's own data (four groups along the first variable over uniform noise, the same
generator): a leave-one-out run of 2000 x 100 with kmax 10, and 1000 predictions at k = 5
against those 2000."""
import _refkit as kit

RUN, PREDICT = "BM_KnnRun", "BM_KnnPredict"


def bench_data(n, d, seed):
    import numpy as np
    x = kit.uniform(n * d, seed).reshape(n, d)
    x[:, 0] += 0.5 * (np.arange(n) % 4)
    return x, np.arange(n) % 4 + 1


def votes(idx, classes, k):
    """Majority class among the first k neighbours (ties to the smaller class)."""
    import numpy as np
    lab = classes[idx[:, :k]]
    counts = np.stack([(lab == c).sum(axis=1) for c in (1, 2, 3, 4)], axis=1)
    return counts.argmax(axis=1) + 1


def main():
    if not kit.have("sklearn"):
        kit.missing([RUN, PREDICT], "scikit-learn NearestNeighbors", kit.needs("python3-sklearn"))
        return
    from sklearn.neighbors import NearestNeighbors
    x, classes = bench_data(2000, 100, 12345)
    q, _ = bench_data(1000, 100, 777)

    def run():
        nn = NearestNeighbors(n_neighbors=11, algorithm="brute").fit(x)
        idx = nn.kneighbors(x, return_distance=False)[:, 1:]
        return [(votes(idx, classes, k) != classes).sum() for k in range(1, 11)]

    def predict():
        nn = NearestNeighbors(n_neighbors=5, algorithm="brute").fit(x)
        return votes(nn.kneighbors(q, return_distance=False), classes, 5)

    kit.timed(RUN, "scikit-learn brute kneighbors + numpy votes", run)
    kit.timed(PREDICT, "scikit-learn brute kneighbors + numpy votes", predict)


if __name__ == "__main__":
    main()
