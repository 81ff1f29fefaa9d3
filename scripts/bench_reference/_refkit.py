"""What every reference script shares: one thread for its BLAS (set before numpy loads), the
cases scripts/bench_table.py asks for, the benchmarks' 64-bit linear congruential generator,
median timing, and one JSON line per case on standard output:
  {"case": <Google Benchmark run name>, "reference": <what was timed>, "median_ms": <ms or null>,
   "runs": <timed runs>, "note": <why there is no time>}"""
import argparse
import json
import os
import re
import statistics
import sys
import time

ONE_THREAD = {"OMP_NUM_THREADS": "1", "OPENBLAS_NUM_THREADS": "1", "MKL_NUM_THREADS": "1"}
for _name, _value in ONE_THREAD.items():
    os.environ[_name] = _value

MASK = (1 << 64) - 1
MULTIPLIER = 6364136223846793005
INCREMENT = 1442695040888963407

_parser = argparse.ArgumentParser()
_parser.add_argument("--filter", default="", help="regular expression the case names must match")
_parser.add_argument("--repetitions", type=int, default=int(os.environ.get("SOLVARINE_BENCH_REPS", "5")))
_parser.add_argument("--budget", type=float, default=float(os.environ.get("SOLVARINE_BENCH_BUDGET", "30")),
                     help="seconds of timed runs per case after which no further run starts")
ARGS, _ = _parser.parse_known_args()


def wanted(case):
    return not ARGS.filter or re.search(ARGS.filter, case) is not None


def emit(case, reference, median_ms=None, runs=0, note=""):
    line = {"case": case, "reference": reference, "median_ms": median_ms, "runs": runs}
    if note:
        line["note"] = note
    print(json.dumps(line), flush=True)


def median_ms(call, repetitions=None):
    """Median wall time of up to `repetitions` calls; no call starts once the budget is spent."""
    repetitions = repetitions or ARGS.repetitions
    times = []
    spent = 0.0
    while len(times) < repetitions and (not times or spent < ARGS.budget):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
        spent += times[-1]
    return statistics.median(times) * 1e3, len(times)


def timed(case, reference, call, repetitions=None):
    """Times `call` for a wanted case and emits its line; an exception becomes the note."""
    if not wanted(case):
        return
    try:
        ms, runs = median_ms(call, repetitions)
        emit(case, reference, round(ms, 4), runs)
    except Exception as failure:  # the table shows n/a with the reason
        emit(case, reference, note=f"{type(failure).__name__}: {failure}")


def missing(cases, reference, note):
    for case in cases:
        if wanted(case):
            emit(case, reference, note=note)


def uniform(count, seed):
    """The next `count` values of the benchmarks' generator from `seed`: state = a state + c
    modulo 2^64, each value its top 53 bits over 2^53. Blocks of states advance together by the
    block's jump so the stream costs numpy work, not a Python loop per value."""
    import numpy as np
    block = min(count, 4096) or 1
    first = np.empty(block, dtype=np.uint64)
    state = seed
    for k in range(block):
        state = (state * MULTIPLIER + INCREMENT) & MASK
        first[k] = state
    jump_a, jump_c = 1, 0  # the map applied block times: s -> jump_a s + jump_c
    for _ in range(block):
        jump_a, jump_c = (jump_a * MULTIPLIER) & MASK, (jump_c * MULTIPLIER + INCREMENT) & MASK
    out = np.empty(count, dtype=np.uint64)
    states = first
    with np.errstate(over="ignore"):
        for start in range(0, count, block):
            stop = min(start + block, count)
            out[start:stop] = states[: stop - start]
            states = states * np.uint64(jump_a) + np.uint64(jump_c)
    return (out >> np.uint64(11)).astype(np.float64) * 2.0**-53


def bands(n, p, seed, lift_class=False):
    """The regression benchmarks' spectra: per sample three heights, then p noise values, from
    one stream; three overlapping Gaussian bands at 0.35, 0.5 and 0.65 (width 0.1) plus 0.01
    noise. y is the second height; with lift_class sample i is of class i mod 3 + 1, the
    height of its class lifted by one, and y is that class."""
    import numpy as np
    draws = uniform(n * (3 + p), seed).reshape(n, 3 + p)
    w = np.arange(p) / (p - 1)
    shapes = np.array([np.exp(-0.5 * ((w - c) / 0.1) ** 2) for c in (0.35, 0.5, 0.65)])
    h = draws[:, :3].copy()
    classes = np.arange(n) % 3
    if lift_class:
        h[np.arange(n), classes] += 1.0
    x = h @ shapes + 0.01 * draws[:, 3:]
    return x, (classes + 1.0 if lift_class else h[:, 1].copy())


def table(name):
    """A table our benchmark wrote (two 64-bit counts, then doubles row after row) into the
    folder scripts/bench_table.py shares with both sides."""
    import numpy as np
    folder = os.environ.get("SOLVARINE_BENCH_TABLES", "")
    path = os.path.join(folder, name)
    if not folder or not os.path.isfile(path):
        raise FileNotFoundError(f"{name} was not written by our benchmark")
    with open(path, "rb") as f:
        rows, cols = np.fromfile(f, dtype="<u8", count=2)
        values = np.fromfile(f, dtype="<f8", count=int(rows * cols))
    if values.size != rows * cols:
        raise ValueError(f"{name} holds {values.size} of its {rows} x {cols} values")
    return values.reshape(int(rows), int(cols))


def r_loo(case, reference, method, x, y, components, repetitions=None):
    """Times R's pls leave-one-out (plsr or pcr) on x and y through Rscript; n/a without it."""
    import shutil
    import subprocess
    import tempfile
    import numpy as np
    if not wanted(case):
        return
    if not shutil.which("Rscript"):
        emit(case, reference, note=needs("r-base-core and r-cran-pls"))
        return
    y = y.reshape(len(y), -1)
    with tempfile.TemporaryDirectory() as folder:
        xs, ys = os.path.join(folder, "x.bin"), os.path.join(folder, "y.bin")
        np.ascontiguousarray(x, dtype="<f8").tofile(xs)
        np.ascontiguousarray(y, dtype="<f8").tofile(ys)
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "regression_loo.R")
        done = subprocess.run(["Rscript", script, method, xs, str(x.shape[0]), str(x.shape[1]), ys, str(y.shape[1]),
                               str(components), str(repetitions or ARGS.repetitions), str(ARGS.budget)],
                              capture_output=True, text=True)
    if done.returncode != 0 or len(done.stdout.split()) != 2:
        last = (done.stderr.strip().splitlines() or ["Rscript failed"])[-1]
        emit(case, reference, note=needs("r-cran-pls") if "pls" in last else last)
        return
    ms, runs = done.stdout.split()
    emit(case, reference, round(float(ms), 4), int(runs))


def have(module):
    try:
        __import__(module)
        return True
    except ImportError:
        return False


def needs(package):
    return f"needs {package}"


if __name__ == "__main__":
    sys.exit("a helper of the reference scripts, not one itself")
