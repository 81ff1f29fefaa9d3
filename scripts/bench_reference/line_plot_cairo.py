#!/usr/bin/env python3
"""The line plot's drawing reference: Cairo stroking the same 1,000 polylines of 1,000 points
(the same points and colours, width 1, no antialiasing, one stroke per curve) on a 1200 x 900
RGB24 image surface. The strokes are C work, so they are timed in C beside ours, in the same
benchmark executable, and only reported here."""
import json
import os
import subprocess

import _refkit as kit

CASE, CAIRO = "BM_McurveDrawThousandCurves", "BM_CairoStrokeThousandCurves"
BINARY = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                      "build", "bin", "lendrow_bench")


def main():
    if not kit.wanted(CASE):
        return
    reference = "Cairo cairo_stroke, 1000 polylines"
    if not os.path.exists(BINARY):
        kit.emit(CASE, reference, note="lendrow_bench was not built (no Cairo development files)")
        return
    command = [BINARY, f"--benchmark_filter=^{CAIRO}$", f"--benchmark_repetitions={kit.ARGS.repetitions}",
               "--benchmark_format=json", "--benchmark_report_aggregates_only=true"]
    done = subprocess.run(command, capture_output=True, text=True)
    try:
        report = json.loads(done.stdout)
    except json.JSONDecodeError:
        kit.emit(CASE, reference, note="no report from lendrow_bench")
        return
    runs = kit.ARGS.repetitions
    for b in report.get("benchmarks", []):
        if b.get("aggregate_name") == "median" or (runs == 1 and b.get("run_type") == "iteration"):
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
            kit.emit(CASE, reference, round(b["real_time"] * scale, 4), runs)
            return
    kit.emit(CASE, reference, note="lendrow_bench gave no median")


main()
