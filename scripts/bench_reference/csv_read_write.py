#!/usr/bin/env python3
"""Data-file references: pandas' C-engine to_csv and read_csv (its default float parser and its
round-trip one) on the comma-separated file our save benchmark wrote, named by
SOLVARINE_BENCH_CSV (10000 x 1000)."""
import os
import tempfile

import _refkit as kit

SAVE, LOAD = "BM_CsvSave", "BM_CsvLoad"


def main():
    if not (kit.wanted(SAVE) or kit.wanted(LOAD)):
        return
    if not kit.have("pandas"):
        kit.missing([SAVE, LOAD], "pandas", kit.needs("python3-pandas"))
        return
    import pandas as pd
    path = os.environ.get("SOLVARINE_BENCH_CSV", "")
    if not os.path.isfile(path):
        kit.missing([SAVE, LOAD], "pandas", "our save benchmark left no file to read")
        return
    kit.timed(LOAD, "pandas read_csv", lambda: pd.read_csv(path, engine="c", index_col=0))
    kit.timed(LOAD, "pandas read_csv round_trip", lambda: pd.read_csv(path, engine="c", index_col=0,
                                                                      float_precision="round_trip"))
    if kit.wanted(SAVE):
        frame = pd.read_csv(path, engine="c", index_col=0, float_precision="round_trip")
        fd, out = tempfile.mkstemp(suffix=".csv")
        os.close(fd)
        try:
            kit.timed(SAVE, "pandas to_csv", lambda: frame.to_csv(out, float_format="%.9g"))
        finally:
            os.remove(out)


if __name__ == "__main__":
    main()
