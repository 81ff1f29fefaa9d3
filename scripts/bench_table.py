#!/usr/bin/python3
"""One table of every algorithm server beside the reference a user would pick instead, measured
in one run: our Google Benchmark executables first (JSON, median of the repetitions), then the
reference scripts of scripts/bench_reference (one JSON line per case), joined by the benchmark's
run name. Both sides run on one thread. Usage: bench_table.py [REGEX], the regular expression
choosing rows by title or run name (case-insensitive)."""
import argparse
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "bin")
REFERENCES = os.path.join(ROOT, "scripts", "bench_reference")
ONE_THREAD = {"OMP_NUM_THREADS": "1", "OPENBLAS_NUM_THREADS": "1", "MKL_NUM_THREADS": "1"}
# Where the machine pins OpenBLAS's kernel type and cache size for its own programs, the
# reference commands run without them and choose for the processor, as a user's would; our
# benchmark executables load the same OpenBLAS and run without them too, so that both sides
# multiply with the same kernels (the header names what each side chose).
PINNED = ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")
UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

HCA_LINKAGES = ("single", "centroid", "complete", "ward", "median", "average", "flexible")

# (Google Benchmark run name, title), in the order of the table. The slowest cases keep fewer
# repetitions than asked (SLOW), so that one run of the whole table stays within the hour.
CASES = [
    ("BM_PcaRun10Factors/2000/real_time", "PCA run 2000x1000, 10 comps"),
    ("BM_PcaRun10Factors/10000/real_time", "PCA run 10000x1000, 10 comps"),
    ("BM_PredictScoresAndDiagnostics", "PCA predict 10000x1000, 10 comps, autoscaled"),
    *[(f"BM_Linkage/linkage:{code}/vars:{vars}", f"HCA {name} linkage 2000x{vars}")
      for vars in (10, 100) for code, name in enumerate(HCA_LINKAGES)],
    ("BM_KnnRun", "KNN run leave-one-out 2000x100, kmax 10"),
    ("BM_KnnPredict", "KNN predict 1000 on 2000x100, k 5"),
    ("BM_SimcaRun10Factors/real_time", "SIMCA run 4 classes of 500x100, 10 comps"),
    ("BM_SimcaPredict1000/real_time", "SIMCA predict 1000x100 on 4 classes, 10 comps"),
    ("BM_ResolveThreeSources", "ALS run 500x300, 3 sources, 60 iterations"),
    ("BM_PredictAmounts", "ALS predict 2000x300 on 3 profiles"),
    ("BM_McrRun", "MCR run 2000x500, 2 sources"),
    ("BM_McrPredict", "MCR predict 2000x500 on 2 profiles"),
    ("BM_PlsRunLeaveOneOut/60/401", "PLS run leave-one-out 60x401, 10 comps"),
    ("BM_PlsRunLeaveOneOut/1000/1000", "PLS run leave-one-out 1000x1000, 10 comps"),
    ("BM_PlsDaRunLeaveOneOut/1000/1000", "PLS-DA run leave-one-out 1000x1000, 3 classes, 10 comps"),
    ("BM_PcrRunLeaveOneOut/60/401", "PCR run leave-one-out 60x401, 10 comps"),
    ("BM_PcrRunLeaveOneOut/1000/1000", "PCR run leave-one-out 1000x1000, 10 comps"),
    ("BM_RegressionPredict/0", "PCR predict 10000x1000, 10 comps"),
    ("BM_RegressionPredict/1", "PLS predict 10000x1000, 10 comps"),
    ("BM_LwrPredict/5", "LWR predict 1000 on 1000x500, 50 neighbours, local PLS 5"),
    ("BM_LwrPredict/6", "LWR predict 1000 on 1000x500, 50 neighbours, local PCR 5"),
    ("BM_ClsRunLeaveOneOut", "CLS run leave-one-out 500x1000, 3 Ys, 5 baselines"),
    ("BM_Snv", "SNV 10000x1000"),
    ("BM_FirstDerivative", "First derivative, window 11, 10000x1000"),
    ("BM_Msc", "MSC 10000x1000"),
    ("BM_Whittaker/1000", "Whittaker baseline 100x1000"),
    ("BM_Whittaker/10000", "Whittaker baseline 100x10000"),
    ("BM_DirectStandardisation", "Direct standardisation 50x1000"),
    ("BM_PiecewiseStandardisation", "Piecewise standardisation 50x1000, window 15"),
    ("BM_CsvSave", "Data file save 10000x1000 as CSV"),
    ("BM_CsvLoad", "Data file load 10000x1000 from CSV"),
    ("BM_McurveDrawThousandCurves", "Line plot draw 1000 curves x 1000 points, 1200x900"),
    ("BM_ScatterDraw/100000", "2-D scatter draw 100000 points, 16 colours, 1000x800"),
    ("BM_ScatterDrawZoomed", "2-D scatter redraw zoomed to ~1000 of 100000 points"),
    ("BM_ScatterSelectZoomed", "2-D scatter select ~1000 of 100000 zoomed points and redraw"),
    ("BM_ScriptThroughTheRunner/iterations:5", "Batch script: load 10000x500 CSV, SNV, PCA 5 comps, save"),
    ("BM_DendrogramPaint/2000", "Dendrogram paint 2000 leaves at full size, 1000x800"),
    ("BM_TablePaint/1000000", "Data grid paint of a 1000x1000 table, 1000x800 window"),
    ("BM_TableLineDown/1000000/0", "Data grid one line down, window updated"),
    ("BM_TableScroll/200000000/1", "Data grid 100 line and 10 page downs in 100000x2000 cells"),
    ("BM_TableViewDraw/100000000", "Data table view draw of 100000x1000 cells, 1000x800 window"),
    ("BM_TableCopy", "Data table copy of 1000x100 cells as clipboard text"),
    ("BM_TablePaste", "Data table paste of 1000x100 cells of clipboard text"),
    ("BM_TenPcaRunsThroughTheBatchLoop", "Batch run loop: ten PCA runs on wine with the status window"),
    ("BM_SpinFrame/10000", "3-D plot: one rotation step and draw of 10000 points, 640x480"),
]

# Cases whose reference is another benchmark of ours: what a user would write instead of the
# script is the same library calls, so the runner's own cost shows as the ratio.
OWN_REFERENCES = {
    "BM_ScriptThroughTheRunner/iterations:5": ("BM_TheSameQemCalls/iterations:5", "the same qem calls written out"),
    # Cairo's strokes are C work, timed in C in the same executable as the server's draw.
    "BM_McurveDrawThousandCurves": ("BM_CairoStrokeThousandCurves", "Cairo stroking the same 1000 polylines"),
    "BM_ScatterDraw/100000": ("BM_CairoDiamonds/100000", "Cairo stroking the same diamonds"),
    "BM_DendrogramPaint/2000": ("BM_CairoBranches/2000", "Cairo stroking the same three tree passes"),
    # What is visible costs as much as a scatter of that many points.
    "BM_ScatterDrawZoomed": ("BM_ScatterDraw/1000", "a scatter of 1000 points"),
    "BM_ScatterSelectZoomed": ("BM_ScatterDraw/1000", "a scatter of 1000 points"),
    "BM_TablePaint/1000000": ("BM_CairoTableGrid", "Cairo drawing the same grid lines and texts"),
    # Moving pixels and painting one row against painting the whole window.
    "BM_TableLineDown/1000000/0": ("BM_TableLineDown/1000000/1", "a full paint of the same window"),
    # The same scrolls at the top of a table of a thousandth the size.
    "BM_TableScroll/200000000/1": ("BM_TableScroll/1000000/0", "the same scrolls from row 1 of 1000x1000"),
    # The view's draw against its grid painting the same window alone.
    "BM_TableViewDraw/100000000": ("BM_TableViewGridPaint/100000000", "the grid's own paint of the window"),
    # Formatting and reading the same cells with the C library.
    "BM_TableCopy": ("BM_TableCopyReference", "snprintf of the same cells"),
    "BM_TablePaste": ("BM_TablePasteReference", "strtof over the same text"),
    "BM_TenPcaRunsThroughTheBatchLoop": ("BM_TenPcaRunsAsQemCalls", "the same ten qem calls written out"),
    "BM_SpinFrame/10000": ("BM_CairoCuedDiamonds/10000", "Cairo drawing the same cued diamonds"),
}


SLOW = {"BM_PcrRunLeaveOneOut/1000/1000": 1, "BM_PlsDaRunLeaveOneOut/1000/1000": 3,
        "BM_PlsRunLeaveOneOut/1000/1000": 3}


def arguments():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("filter", nargs="?", default="", help="regular expression choosing rows")
    p.add_argument("--repetitions", type=int, default=int(os.environ.get("SOLVARINE_BENCH_REPS", "5")),
                   help="repetitions of each side whose median is shown (default 5)")
    p.add_argument("--json", metavar="FILE", help="also write every measurement here")
    return p.parse_args()


def listed(binary):
    """The run names an executable holds, or none when it does not start."""
    try:
        done = subprocess.run([binary, "--benchmark_list_tests=true"], capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return []
    return done.stdout.split() if done.returncode == 0 else []


def exact(names):
    return "^(" + "|".join(re.escape(n) for n in names) + ")$"


def progress(text):
    print(text, file=sys.stderr, flush=True)


def ours(chosen, repetitions, env):
    """(median milliseconds, repetitions) by run name, each executable run once per count of
    repetitions its chosen cases take."""
    by_binary = {}
    for binary in sorted(glob.glob(os.path.join(BIN, "*_bench"))):
        names = [n for n in listed(binary) if n in chosen]
        if names:
            by_binary[binary] = names
    medians = {}
    for binary, names in by_binary.items():
        groups = {}
        for n in names:
            groups.setdefault(min(repetitions, SLOW.get(n, repetitions)), []).append(n)
        for reps, group in sorted(groups.items(), reverse=True):
            progress(f"ours: {os.path.basename(binary)}, {len(group)} cases, {reps} repetitions")
            medians.update({n: (ms, reps) for n, ms in run_binary(binary, group, reps, env).items()})
    return medians


def run_binary(binary, names, repetitions, env):
    """One executable's median milliseconds of the named cases; with one repetition, its run."""
    command = [binary, f"--benchmark_filter={exact(names)}", f"--benchmark_repetitions={repetitions}",
               "--benchmark_format=json"]
    if repetitions > 1:
        command.append("--benchmark_report_aggregates_only=true")
    done = subprocess.run(command, capture_output=True, text=True, env=env)
    try:
        report = json.loads(done.stdout)
    except json.JSONDecodeError:
        progress(f"  no report from {os.path.basename(binary)}: {done.stderr.strip()[:200]}")
        return {}
    medians = {}
    for b in report.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        if b.get("aggregate_name") == "median" or (repetitions == 1 and b.get("run_type") == "iteration"):
            medians[b["run_name"]] = b["real_time"] * UNIT_MS[b["time_unit"]]
    return medians


def references(chosen, repetitions, env):
    """Every reference line of the chosen cases, by run name."""
    lines = {}
    for script in sorted(glob.glob(os.path.join(REFERENCES, "*.py"))):
        if os.path.basename(script).startswith("_"):
            continue
        progress(f"reference: {os.path.basename(script)}")
        done = subprocess.run(["/usr/bin/python3", script, f"--filter={exact(chosen)}",
                               f"--repetitions={repetitions}"], capture_output=True, text=True, env=env)
        for text in done.stdout.splitlines():
            if text.startswith("{"):
                line = json.loads(text)
                if line["case"] in chosen:
                    lines.setdefault(line["case"], []).append(line)
        if done.returncode != 0:
            progress(f"  {os.path.basename(script)} stopped: {done.stderr.strip().splitlines()[-1:] or ''}")
    return lines


def ms(value):
    if value is None:
        return "n/a"
    return f"{value:.3g}" if value < 10 else f"{value:.0f}"


def rows(chosen_cases, mine, theirs):
    out = []
    for name, title in chosen_cases:
        ours_ms, ours_runs = mine.get(name, (None, 0))
        refs = theirs.get(name) or [{"reference": "(none)", "median_ms": None, "note": "no reference for this case"}]
        for r in refs:
            ratio = None
            if ours_ms is not None and r.get("median_ms"):
                ratio = ours_ms / r["median_ms"]
            out.append((title, ms(ours_ms), r["reference"], ms(r.get("median_ms")),
                        "n/a" if ratio is None else f"{ratio:.2f}" if ratio >= 0.1 else f"{ratio:.3f}", f"{ours_runs}/{r.get('runs', 0)}",
                        r.get("note", "")))
    return out


def reference_blas(env):
    """The BLAS numpy loads, its kernel type and threads, as threadpoolctl reports them."""
    probe = ("import numpy, threadpoolctl\n"
             "for p in threadpoolctl.threadpool_info():\n"
             "    if p.get('user_api') == 'blas':\n"
             "        print(p.get('internal_api'), p.get('version'), p.get('architecture'), p.get('num_threads'),"
             " p.get('filepath'))\n")
    try:
        done = subprocess.run(["/usr/bin/python3", "-c", probe], capture_output=True, text=True, env=env, timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return "unknown"
    found = [line.split() for line in done.stdout.splitlines() if line.strip()]
    if not found:
        return "unknown (threadpoolctl: " + (done.stderr.strip().splitlines()[-1:] or ["none"])[0] + ")"
    api, version, arch, threads, path = (found[0] + ["?"] * 5)[:5]
    return f"{api} {version}, {arch} kernels, {threads} thread(s), {path}"


def our_blas(env):
    """The OpenBLAS our benchmark executables link and the kernel type it picks in their
    environment, asked of that very library."""
    benches = sorted(glob.glob(os.path.join(BIN, "*_bench")))
    path = None
    for binary in benches:
        try:
            done = subprocess.run(["ldd", binary], capture_output=True, text=True, timeout=60)
        except (OSError, subprocess.TimeoutExpired):
            continue
        for line in done.stdout.splitlines():
            if "libopenblas" in line and "=>" in line:
                path = line.split("=>")[1].split()[0]
                break
        if path:
            break
    if not path:
        return "unknown"
    probe = ("import ctypes, sys\nlib = ctypes.CDLL(sys.argv[1])\n"
             "lib.openblas_get_corename.restype = ctypes.c_char_p\n"
             "lib.openblas_get_config.restype = ctypes.c_char_p\n"
             "print(lib.openblas_get_config().decode(), '|', lib.openblas_get_corename().decode())\n")
    try:
        done = subprocess.run(["/usr/bin/python3", "-c", probe, path], capture_output=True, text=True, env=env,
                              timeout=60)
        config, core = [t.strip() for t in done.stdout.split("|")]
    except (OSError, subprocess.TimeoutExpired, ValueError):
        return path
    return f"{config}, {core} kernels, 1 thread (set by the servers), {os.path.realpath(path)}"


def show(table, repetitions, sides):
    head = ("case", "ours ms", "reference", "ref ms", "ours/ref", "runs")
    widths = [max(len(head[k]), *(len(r[k]) for r in table)) for k in range(6)]
    print(f"Median wall times of up to {repetitions} repetitions (runs: ours/reference), one thread each side.")
    print(f"Ours: {sides[0]}.")
    print(f"References: {sides[1]}.")
    print("A ratio below 1 means ours is faster.")
    print(" | ".join(h.ljust(w) for h, w in zip(head, widths)))
    print("-|-".join("-" * w for w in widths))
    notes = []
    for r in table:
        cells = list(r[:6])
        if r[6]:
            notes.append(f"{r[0]} / {r[2]}: {r[6]}")
        print(" | ".join(c.ljust(w) for c, w in zip(cells, widths)))
    if notes:
        print("\nn/a:")
        for n in notes:
            print("  " + n)


def main():
    args = arguments()
    pattern = re.compile(args.filter, re.IGNORECASE) if args.filter else None
    chosen_cases = [(n, t) for n, t in CASES if not pattern or pattern.search(n) or pattern.search(t)]
    if not chosen_cases:
        sys.exit(f"no case matches {args.filter!r}")
    chosen = {n for n, _ in chosen_cases}
    # Inside the build tree, away from whatever else sweeps the shared temporary folder.
    folder = tempfile.mkdtemp(prefix="bench-tables-", dir=os.path.join(ROOT, "build"))
    try:
        # Both sides read the tables our benchmarks write, and the data file the save leaves.
        env = dict(os.environ, **ONE_THREAD, SOLVARINE_BENCH_TABLES=folder, PCA_BENCH_TABLES=folder,
                   SIMCA_BENCH_TABLES=folder, SOLVARINE_BENCH_CSV=os.path.join(folder, "table.csv"))
        env = {k: v for k, v in env.items() if k not in PINNED}
        sides = (our_blas(env), reference_blas(env))
        own = {OWN_REFERENCES[n][0] for n in chosen if n in OWN_REFERENCES}
        mine = ours(chosen | own, args.repetitions, env)
        theirs = references(sorted(chosen - set(OWN_REFERENCES)), args.repetitions, env)
        for name in chosen & set(OWN_REFERENCES):
            reference, label = OWN_REFERENCES[name]
            ms_, runs = mine.get(reference, (None, 0))
            theirs[name] = [{"reference": label, "median_ms": ms_, "runs": runs,
                             "note": "" if ms_ is not None else "its benchmark did not run"}]
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    table = rows(chosen_cases, mine, theirs)
    show(table, args.repetitions, sides)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"ours": {n: {"median_ms": m, "repetitions": k} for n, (m, k) in mine.items()},
                       "references": theirs}, f, indent=1)


if __name__ == "__main__":
    main()
