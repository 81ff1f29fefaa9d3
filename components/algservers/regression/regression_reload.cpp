/*
 * Turns the arrays of a stored run back into the matrices a run works with, and refuses those that
 * do not fit together. ReadStoredScaling must come first, because RebuildBlocks scales the pushed
 * data with the vectors it leaves in the ReloadedBlocks. For each Y, ReadStoredFactorsY cuts the
 * arrays to shape, CheckStoredFactorsY compares them with the rebuilt run, and ApplyStoredOsc then
 * relies on the sizes checked there. Reading failures come back as an HRESULT and misfits as
 * false, both with a text in error.
 */
#include "components/algservers/regression/regression_reload.h"

#include "components/algservers/common/column_scaling.h"
#include "components/algservers/regression/regression_predictor.h"
#include "components/algservers/xform/run_preprocessing.h"

namespace {

// Gives back false so that a check can set its text and leave in one statement.
bool Refuse(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

}  // namespace

// The mark 1e38 is itself a finite double, so allFinite alone would let it through. An empty
// matrix passes, which is why callers check sizes separately.
bool FiniteValues(const Eigen::MatrixXd& m) { return m.allFinite() && (m.array().abs() < 1e38).all(); }

// Stops at the first vector that fails, so error keeps that vector's text and the later ones are
// not read.
HRESULT ReadStoredScaling(SAFEARRAY** xMeans, SAFEARRAY** xNorms, SAFEARRAY** yMeans, SAFEARRAY** yNorms,
                          ReloadedBlocks& out, std::string& error) {
  HRESULT hr = StoredRow(xMeans, out.xOffset, error);
  if (SUCCEEDED(hr)) hr = StoredRow(xNorms, out.xFactor, error);
  if (SUCCEEDED(hr)) hr = StoredRow(yMeans, out.yOffset, error);
  if (SUCCEEDED(hr)) hr = StoredRow(yNorms, out.yFactor, error);
  return hr;
}

bool RebuildBlocks(const RunInput& input, ReloadedBlocks& out, std::string& error) {
  PreprocessedX x;
  // SCALING_NONE keeps the column scaling from being fitted anew on the pushed data; the stored
  // vectors are applied further down instead.
  if (!PreprocessRunX(input, SCALING_NONE, x, error)) return false;
  if (input.y.cols() < 1 || input.y.rows() != x.transformed.rows())
    return Refuse(error, "The reloaded data hold no included Y variable.");
  if (out.yOffset.size() != input.y.cols() || out.yFactor.size() != input.y.cols())
    return Refuse(error, "The stored Y means and norms do not cover the " + std::to_string(input.y.cols()) + " Ys.");
  // A norm divides its column, so a zero would make the scaled block infinite or NaN.
  if (!FiniteValues(out.xOffset) || !FiniteValues(out.xFactor) || !FiniteValues(out.yOffset) ||
      !FiniteValues(out.yFactor) || (out.xFactor.array() == 0).any() || (out.yFactor.array() == 0).any())
    return Refuse(error, "The stored means or norms hold missing or zero values.");
  if (!FiniteValues(x.transformed) || !FiniteValues(input.y))
    return Refuse(error, "The X or Y block holds missing values.");
  // Copied, not moved: the unscaled block is still needed for out.transformed below, and scaling
  // works in place on the copy.
  out.scaled = x.transformed;
  if (!ApplyColumnScaling(out.xOffset, out.xFactor, out.scaled, error)) return false;
  out.transformed = std::move(x.transformed);
  out.y = input.y;
  return true;
}

HRESULT ReadStoredFactorsY(SAFEARRAY** u, SAFEARRAY** s, SAFEARRAY** v, SAFEARRAY** uy, SAFEARRAY** errors,
                           SAFEARRAY** oscWeights, SAFEARRAY** oscLoadings, BYTE count, Eigen::Index n,
                           Eigen::Index m, StoredFactorsY& out, std::string& error) {
  // A zero size is read as one row, so the element count is never split over zero rows.
  const ULONG rows = ULONG(n ? n : 1), cols = ULONG(m ? m : 1);
  Eigen::MatrixXd flat;
  HRESULT hr = OptionalByRows(u, rows, out.u, error);
  if (SUCCEEDED(hr)) hr = OptionalByRows(v, cols, out.v, error);
  // Read as a single row, UY takes whatever length the array has; transposed, its row count is the
  // factor count k.
  if (SUCCEEDED(hr)) hr = OptionalByRows(uy, 1, flat, error);
  if (SUCCEEDED(hr)) out.uy = flat.transpose();
  // S and the errors have to wait for this count. With 3 values in UY, an S array of 9 becomes 3 x
  // 3 and an errors array of 18 becomes 3 x 6. Without a UY, k is 0 and CheckStoredFactorsY
  // refuses the set.
  const ULONG k = ULONG(out.uy.rows());
  if (SUCCEEDED(hr)) hr = OptionalByRows(s, k ? k : 1, out.s, error);
  if (SUCCEEDED(hr)) hr = OptionalByRows(errors, k ? k : 1, out.errors, error);
  if (SUCCEEDED(hr)) hr = OptionalByRows(oscWeights, cols, out.oscWeights, error);
  if (SUCCEEDED(hr)) hr = OptionalByRows(oscLoadings, cols, out.oscLoadings, error);
  out.count = count;
  return hr;
}

bool CheckStoredFactorsY(const StoredFactorsY& in, unsigned y, size_t ys, Eigen::Index n, Eigen::Index m,
                         unsigned oscComponents, const char* alg, std::string& error) {
  if (ys == 0) return Refuse(error, "The scaling has not been reloaded.");
  if (y >= ys) return Refuse(error, "The reloaded run has no Y " + std::to_string(y + 1) + ".");
  // S sets the factor count that all later comparisons use, so its own shape is settled first.
  const Eigen::Index k = in.s.rows();
  if (k < 1 || k > 255 || in.s.cols() != k) return Refuse(error, "The stored S is not square.");
  if (in.u.rows() != n || in.u.cols() != k || in.v.rows() != m || in.v.cols() != k || in.uy.size() != k)
    return Refuse(error, "The stored U, V or UY do not fit the data and S.");
  if (in.errors.rows() != k || (in.errors.cols() != 5 && in.errors.cols() != 6))
    return Refuse(error, "The stored error table is not one row of 5 or 6 values per factor.");
  // The errors table is left out here on purpose: ErrorsTable fills its validation columns with
  // 1e38 when a run had no validation.
  if (!FiniteValues(in.u) || !FiniteValues(in.s) || !FiniteValues(in.v) || !FiniteValues(in.uy))
    return Refuse(error, "The stored factors hold missing values.");
  if (in.count > k) return Refuse(error, "The chosen count is above the stored factors.");
  // One of the two arrays is enough to count as OSC, so a lone weights or loadings array reaches
  // the fit check below and is refused there.
  const bool osc = in.oscWeights.size() || in.oscLoadings.size();
  if (osc && oscComponents == 0)
    return Refuse(error, std::string("The reloaded ") + alg + " run takes no orthogonal signal correction.");
  if (!osc && oscComponents > 0) return Refuse(error, "The stored OSC weights and loadings are missing.");
  if (osc && (in.oscWeights.rows() != m || in.oscLoadings.rows() != m || in.oscWeights.cols() < 1 ||
              in.oscLoadings.cols() != in.oscWeights.cols() || !FiniteValues(in.oscWeights) ||
              !FiniteValues(in.oscLoadings)))
    return Refuse(error, "The stored OSC weights and loadings do not fit the data.");
  return true;
}

void ApplyStoredOsc(const StoredFactorsY& in, const Eigen::MatrixXd& scaled, DirectOsc& osc,
                    Eigen::MatrixXd& corrected) {
  // Without products osc and corrected stay as the caller passed them.
  if (!in.oscWeights.size()) return;
  // The factors describe the X corrected as the run corrected it.
  osc.weights = in.oscWeights;
  osc.loadings = in.oscLoadings;
  // The scores are not among the stored arrays; they follow from the n x m scaled X and the m x c
  // weights, which must therefore be set first.
  osc.scores = scaled * osc.weights;
  corrected = ApplyDirectOsc(osc, scaled);
}
