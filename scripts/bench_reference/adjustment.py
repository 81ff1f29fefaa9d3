#!/usr/bin/env python3
"""Standardisation references on tables of the benchmark's shapes (50 transfer rows of 1000
variables, model uniform in [1, 3], transfer 1.05 times it plus 0.01 noise): numpy's lstsq with
the benchmark's relative tolerance 1e-4, the transfer matrix fitted and the transfer rows
corrected; for the piecewise form one lstsq per variable on the window of 15 each side."""
import _refkit as kit

DIRECT, PIECEWISE = "BM_DirectStandardisation", "BM_PiecewiseStandardisation"
WINDOW, TOLERANCE = 15, 1e-4


def blocks():
    import numpy as np
    rng = np.random.default_rng(7)
    model = rng.uniform(-1, 1, (50, 1000)) + 2.0
    return model, model * 1.05 + 0.01 * rng.uniform(-1, 1, (50, 1000))


def direct(model, transfer):
    import numpy as np
    f = np.linalg.lstsq(transfer, model, rcond=TOLERANCE)[0]
    return transfer @ f


def piecewise(model, transfer):
    import numpy as np
    m = model.shape[1]
    corrected = np.empty_like(model)
    for j in range(m):
        lo, hi = max(0, j - WINDOW), min(m - 1, j + WINDOW) + 1
        c = np.linalg.lstsq(transfer[:, lo:hi], model[:, j], rcond=TOLERANCE)[0]
        corrected[:, j] = transfer[:, lo:hi] @ c
    return corrected


def main():
    if not (kit.wanted(DIRECT) or kit.wanted(PIECEWISE)):
        return
    model, transfer = blocks()
    kit.timed(DIRECT, "numpy lstsq", lambda: direct(model, transfer))
    kit.timed(PIECEWISE, "numpy lstsq per variable", lambda: piecewise(model, transfer))


if __name__ == "__main__":
    main()
