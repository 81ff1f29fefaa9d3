/*
 * Rebuilds a model from stored arrays in two passes over one table of parts. StoredFactors first
 * derives the factor count from the array lengths alone. Read then copies each array into its
 * model matrix, whose shape that count has fixed. ReloadPca checks X before either pass and
 * afterwards scales it when both column vectors were given. A failure on the way returns false
 * with a text, and the caller's model is replaced only at the end.
 */
#include "components/algservers/pca/pca_reload.h"

#include <cstdio>

#include "components/algservers/common/column_scaling.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/pca/pca_fit.h"

namespace pca {

namespace {

struct Part {
  SAFEARRAY* array;
  const char* name;
  Eigen::Index perFactor;  // values per factor; 0 for the per-variable vectors
  Eigen::Index columns;    // 0: the factors are the columns
};

bool Refuse(std::string& error, const char* text) {
  error = text;
  return false;
}

// Needs a non-null array, so both callers test for null first. Nothing is assumed about its type,
// because the elements are later read as floats.
bool Length(const Part& part, Eigen::Index& count, std::string& error) {
  SAFEARRAY* a = part.array;
  VARTYPE vt = VT_EMPTY;
  if (SafeArrayGetDim(a) != 1 || FAILED(SafeArrayGetVartype(a, &vt)) || vt != VT_R4 || a->cbElements != sizeof(float)) {
    error = std::string("The stored ") + part.name + " are not a one-dimensional single-precision array.";
    return false;
  }
  count = Eigen::Index(a->rgsabound[0].cElements);
  return true;
}

// The factor count the given arrays agree on; 0 when none of them carries one.
bool StoredFactors(const Part* parts, size_t count, Eigen::Index& factors, std::string& error) {
  factors = 0;
  for (size_t k = 0; k < count; ++k) {
    const Part& part = parts[k];
    if (!part.array || part.perFactor == 0) continue;
    Eigen::Index length = 0;
    if (!Length(part, length, error)) return false;
    const Eigen::Index f = part.perFactor > 0 ? length / part.perFactor : 0;
    // With 13 variables, 39 loadings give 39 / 13 = 3 factors, so the eigenvalues must then number
    // 9. An array that is present but empty is refused, not treated as absent.
    if (length == 0 || length % part.perFactor != 0 || (factors && f != factors)) {
      error = std::string("The stored ") + part.name + " do not fit the data and the other arrays.";
      return false;
    }
    factors = f;
  }
  return true;
}

// A null array succeeds and leaves out empty, which is why later steps test size() to see what was
// given.
bool Read(const Part& part, Eigen::Index rows, Eigen::Index cols, Eigen::MatrixXd& out, std::string& error) {
  if (!part.array) return true;
  Eigen::Index length = 0;
  if (!Length(part, length, error)) return false;
  if (length != rows * cols) {
    error = std::string("The stored ") + part.name + " do not fit the data.";
    return false;
  }
  // The column count goes before the row count here, the reverse of this function's own
  // parameters.
  return SUCCEEDED(SafeArrayToMatrix(part.array, ULONG(cols), ULONG(rows), out, error));
}

}  // namespace

bool ReloadPca(Eigen::MatrixXd transformed, const Settings& settings, const StoredArrays& arrays,
               unsigned count, PcaModel& out, std::string& error) {
  const Eigen::Index n = transformed.rows(), m = transformed.cols();
  if (m == 0) return Refuse(error, "No X variable is included.");
  if (n < 2) return Refuse(error, "A PCA run needs at least two samples.");
  if (HoldsMissing(transformed)) return Refuse(error, "The X block holds a missing value.");
  // Order matters: only the first five parts can carry a factor count, and the reads below pick
  // parts by index.
  const Part parts[] = {{arrays.eigenvalues, "eigenvalues", 3, 3}, {arrays.loadings, "loadings", m, 0},
                        {arrays.scores, "scores", n, 0},           {arrays.error, "errors", 1, 1},
                        {arrays.theta, "Q critical quantities", 3, 3}, {arrays.offset, "offsets", 0, 1},
                        {arrays.factor, "factors", 0, 1}};
  Eigen::Index factors = 0;
  if (!StoredFactors(parts, 5, factors, error)) return false;
  // Asking with 255 factors keeps the run's own maximum out of the limit, so stored arrays may
  // hold more factors than settings.factors.
  const Eigen::Index limit = RunFactorCount(Settings{settings.scaling, 255}, n, m, 0);
  if (!factors) factors = std::min<Eigen::Index>(settings.factors, limit);
  if (factors < 1 || factors > limit) return Refuse(error, "The stored results hold more factors than the data allow.");
  if (Eigen::Index(count) > factors) return Refuse(error, "The chosen number of factors exceeds the stored factors.");
  PcaModel model;
  model.settings = settings;
  model.factors = factors;
  model.optimal = count ? Eigen::Index(count) : 1;
  Eigen::MatrixXd offset, factor, errorColumn;
  if (!Read(parts[0], factors, 3, model.eigenvalues, error) || !Read(parts[1], m, factors, model.loadings, error) ||
      !Read(parts[2], n, factors, model.scores, error) || !Read(parts[3], factors, 1, model.error, error) ||
      !Read(parts[4], factors, 3, model.theta, error) || !Read(parts[5], m, 1, offset, error) ||
      !Read(parts[6], m, 1, factor, error))
    return false;
  // Scaling works in place, so X is kept either as preprocessed or as transformed, not both. If
  // just one of the two vectors was given, X stays unscaled.
  if (offset.size() && factor.size()) {
    model.offset = offset.col(0).transpose();
    model.factor = factor.col(0).transpose();
    if (!ApplyColumnScaling(model.offset, model.factor, transformed, error)) return false;
    model.preprocessed = std::move(transformed);
  } else {
    model.transformed = std::move(transformed);
  }
  // The rotation needs the eigenvalues and the total sum of squares of the scaled X, so it is
  // skipped when either is absent.
  if (model.eigenvalues.size() && model.preprocessed.size()) RotateModel(model, model.preprocessed.squaredNorm());
  out = std::move(model);
  return true;
}

}  // namespace pca
