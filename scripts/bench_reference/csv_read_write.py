#!/usr/bin/env python3
"""Reference times for the data-file benchmark: pandas' C-engine read_csv (with its default and
its round-trip float parser) and to_csv on the comma-separated file the benchmark wrote, named by
SOLVARINE_BENCH_CSV (or the first argument), best of three runs."""
import os
import sys
import tempfile
import time

import pandas as pd


def best_of(n, action):
    times = []
    for _ in range(n):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("SOLVARINE_BENCH_CSV", "")
    if not os.path.isfile(path):
        print("no data-file benchmark file to read")
        return
    frame = pd.read_csv(path, engine="c", index_col=0, float_precision="round_trip")
    read = best_of(3, lambda: pd.read_csv(path, engine="c", index_col=0))
    exact = best_of(3, lambda: pd.read_csv(path, engine="c", index_col=0, float_precision="round_trip"))
    fd, out = tempfile.mkstemp(suffix=".csv")
    os.close(fd)
    try:
        write = best_of(3, lambda: frame.to_csv(out, float_format="%.9g"))
    finally:
        os.remove(out)
    size = os.path.getsize(path) / 1e6
    print(f"pandas {pd.__version__} on {frame.shape[0]} x {frame.shape[1]} ({size:.0f} MB)")
    print(f"BM_PandasReadCsv           {read * 1000:8.0f} ms")
    print(f"BM_PandasReadCsvRoundTrip  {exact * 1000:8.0f} ms")
    print(f"BM_PandasToCsv             {write * 1000:8.0f} ms")


if __name__ == "__main__":
    main()
