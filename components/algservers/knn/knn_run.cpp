/*
 * Builds the result of a leave-one-out KNN run, either computed from the rows or restored from
 * stored arrays, and answers matrix requests from it. FitRun derives the votes and the optimal k;
 * ReloadFromArrays converts the COM arrays and passes them to ReloadRun, which keeps the stored
 * votes and k but computes the nearest distances, misses and class statistics again. Both ways
 * check their input and assign run as the last step, so a refusal leaves the former run in place.
 * RunMatrix only reads.
 */
#include "components/algservers/knn/knn_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "components/algservers/common/column_scaling.h"
#include "components/algservers/common/server_arrays.h"
#include "interfaces/algservers/knn.h"

namespace knn {

namespace {

bool Refuse(std::string& error, const char* format, unsigned a, unsigned b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  error = text;
  return false;
}

// The 1e37 bound lies below the 1e38 that marks a missing value; NaN and infinity fail as well.
bool Finite(const Eigen::MatrixXd& x) {
  return ((x.array().abs() < 1e37) && x.array().isFinite()).all();
}

// Near distances, their class statistics and the misses from the votes.
void Complete(KnnRun& run) {
  // Reads votes, classes, nearest and table, so FitRun and ReloadRun set these before they call
  // it.
  run.misses = Misses(run.votes, run.classes);
  run.stats = NearDistanceStats(run.nearest, run.classes, run.table);
}

}  // namespace

// With one sample or none the limit is 0, and CheckRun then refuses every kmax; 10 samples allow 9
// neighbours, 300 allow 255.
int NeighbourLimit(Eigen::Index samples) {
  return static_cast<int>(std::min<Eigen::Index>(std::max<Eigen::Index>(samples - 1, 0), kKNNMaxNeighbors));
}

bool CheckRun(const Eigen::MatrixXd& scaled, const Eigen::VectorXd& classes, unsigned kmax, std::string& error) {
  const int limit = NeighbourLimit(scaled.rows());
  if (kmax == 0 || kmax > unsigned(limit))
    return Refuse(error, "The maximum number of neighbors (%u) must lie within 1 to %u.", kmax, unsigned(limit));
  // The whole matrix at once, column by column; the row only when one is missing.
  if (!Finite(scaled))
    for (Eigen::Index r = 0; r < scaled.rows(); ++r)
      if (!Finite(scaled.row(r))) return Refuse(error, "Sample %u holds a missing X value; KNN needs complete data.", unsigned(r + 1));
  if (classes.size() != scaled.rows()) return Refuse(error, "The class values do not fit the %u samples.", unsigned(scaled.rows()));
  return true;
}

bool FitRun(Eigen::MatrixXd transformed, Eigen::MatrixXd scaled, Eigen::RowVectorXd offset, Eigen::RowVectorXd factor,
            const Eigen::VectorXd& classes, unsigned scaling, unsigned kmax, KnnRun& run, std::string& error) {
  KnnRun fit;
  // CheckRun looks at the scaled rows as they were passed in. It also ensures at least two
  // samples, since even a kmax of 1 needs a limit of 1.
  if (!MakeClassTable(classes, fit.table, error) || !CheckRun(scaled, classes, kmax, error)) return false;
  // The run scales with the single-precision offset and factor it hands out, so that a reload
  // of them rebuilds the same rows to the bit.
  offset = offset.cast<float>().cast<double>();
  factor = factor.cast<float>().cast<double>();
  // The rows passed in as scaled served only for the check; they are replaced by the transformed
  // rows, to be scaled with the rounded offset and factor.
  scaled = transformed;
  if (!ApplyColumnScaling(offset, factor, scaled, error)) return false;
  Neighbours nb;
  LeaveOneOutNeighbours(scaled, classes, fit.table, int(kmax), nb, fit.nearest);
  fit.scaling = scaling;
  fit.kmax = int(kmax);
  fit.classes = classes;
  fit.votes = VoteTable(nb, int(kmax), classes);
  Complete(fit);
  // Has to follow Complete, which fills the misses it reads.
  fit.best = OptimalK(fit.misses);
  fit.transformed = std::move(transformed);
  fit.scaled = std::move(scaled);
  fit.offset = std::move(offset);
  fit.factor = std::move(factor);
  run = std::move(fit);
  return true;
}

bool ReloadRun(const Eigen::MatrixXd& transformed, const StoredRun& stored, unsigned scaling, unsigned kmax,
               KnnRun& run, std::string& error) {
  const Eigen::Index n = transformed.rows(), m = transformed.cols();
  if (stored.classValues.rows() != n || stored.classValues.cols() != 1)
    return Refuse(error, "The stored class values are not one per sample (%u samples).", unsigned(n));
  if (stored.votes.rows() != n || stored.votes.cols() != Eigen::Index(kmax))
    return Refuse(error, "The stored votes are not %u samples by %u neighbors.", unsigned(n), kmax);
  if (stored.offset.size() != m || stored.factor.size() != m)
    return Refuse(error, "The stored offset or factor does not have one value per X variable (%u).", unsigned(m));
  if (stored.k < 1 || stored.k > int(kmax))
    return Refuse(error, "The chosen number of neighbors (%u) is not within 1 to %u.", unsigned(stored.k), kmax);
  KnnRun fit;
  const Eigen::VectorXd classes = stored.classValues.col(0);
  if (!MakeClassTable(classes, fit.table, error)) return false;
  const Eigen::Index c = fit.table.Size();
  // The sizes are compared first, as Eigen needs equal lengths to compare vectors. Values and
  // counts must then equal exactly those of the table rebuilt from the class values.
  if (stored.classInfo.rows() != c || stored.classInfo.cols() != 2 || stored.classInfo.col(0) != fit.table.values ||
      stored.classInfo.col(1) != fit.table.counts)
    return Refuse(error, "The stored class table does not fit the %u classes of the class values.", unsigned(c));
  // A vote outside the table would count nowhere in the confusion table, whose sum would then fall
  // short of the n samples.
  for (Eigen::Index r = 0; r < n; ++r)
    for (Eigen::Index k = 0; k < stored.votes.cols(); ++k)
      if (fit.table.Find(stored.votes(r, k)) < 0)
        return Refuse(error, "The stored vote of sample %u at k = %u is not a class value.", unsigned(r + 1), unsigned(k + 1));
  Eigen::MatrixXd scaled = transformed;
  if (!ApplyColumnScaling(stored.offset, stored.factor, scaled, error)) return false;
  if (!CheckRun(scaled, classes, kmax, error)) return false;
  Neighbours nb;
  // One neighbour is enough: only the distances to the nearest member of each class are used, nb
  // is dropped and the votes come from the stored arrays.
  LeaveOneOutNeighbours(scaled, classes, fit.table, 1, nb, fit.nearest);
  fit.scaling = scaling;
  fit.kmax = int(kmax);
  // The stored k is kept even if another k has fewer misses.
  fit.best = stored.k;
  fit.classes = classes;
  fit.votes = stored.votes;
  Complete(fit);
  fit.transformed = transformed;
  fit.scaled = std::move(scaled);
  fit.offset = stored.offset;
  fit.factor = stored.factor;
  run = std::move(fit);
  return true;
}

namespace {

// cols and rows are the sizes the array is read with. For a null array why stays empty, and the
// text then says that none was given.
bool Array(SAFEARRAY* array, unsigned cols, unsigned rows, Eigen::MatrixXd& out, const char* name, std::string& error) {
  std::string why;
  if (!array || FAILED(SafeArrayToMatrix(array, cols, rows, out, why))) {
    error = std::string("The stored ") + name + " cannot be read: " + (why.empty() ? "none was given." : why);
    return false;
  }
  return true;
}

}  // namespace

bool ReloadFromArrays(const Eigen::MatrixXd& transformed, const ReloadArrays& arrays, unsigned classes, unsigned k,
                      unsigned scaling, unsigned kmax, KnnRun& run, std::string& error) {
  const auto n = unsigned(transformed.rows()), m = unsigned(transformed.cols());
  // Tested before the arrays are read, because kmax and classes set the sizes they are read with.
  // More classes than samples cannot occur, as each class has at least one member.
  if (kmax == 0 || kmax > kKNNMaxNeighbors || classes == 0 || classes > n)
    return Refuse(error, "The stored run of %u neighbors and %u classes does not fit its data.", kmax, classes);
  StoredRun stored;
  Eigen::MatrixXd off, fac;
  if (!Array(arrays.classValues, 1, n, stored.classValues, "class values", error) ||
      !Array(arrays.classInfo, 2, classes, stored.classInfo, "class table", error) ||
      !Array(arrays.votes, kmax, n, stored.votes, "votes", error) ||
      !Array(arrays.offset, 1, m, off, "offset", error) || !Array(arrays.factor, 1, m, fac, "factor", error))
    return false;
  stored.offset = off.col(0).transpose();
  stored.factor = fac.col(0).transpose();
  stored.k = int(k);
  return ReloadRun(transformed, stored, scaling, kmax, run, error);
}

bool RunMatrix(const KnnRun& run, unsigned which, unsigned k, Eigen::MatrixXd& out, std::string& error) {
  if (run.Empty()) {
    error = "Nothing has been classified.";
    return false;
  }
  switch (which) {
    case KNN_MAT_MISSES: out = run.misses; return true;
    case KNN_MAT_VOTES: out = run.votes; return true;
    case KNN_MAT_CONFUSION:
      if (k > unsigned(run.kmax)) return Refuse(error, "The number of neighbors %u exceeds the %u computed.", k, unsigned(run.kmax));
      // k counts from 1 and 0 selects the best: k = 3 reads column 2 of the votes, and k = 0 with
      // a best of 5 reads column 4.
      out = ConfusionTable(run.votes.col((k ? int(k) : run.best) - 1), run.classes, run.table);
      return true;
    case KNN_MAT_CLASS_FIT: out = ClassFit(run.nearest, run.stats); return true;
    case KNN_MAT_CLASS_VALUES: out = run.classes; return true;
    case KNN_MAT_CLASS_INFO:
      out.resize(run.table.Size(), 2);
      // The comma initializer sets the two C x 1 vectors side by side, values in column 0 and
      // counts in column 1, the layout ReloadRun expects back.
      out << run.table.values, run.table.counts;
      return true;
    case KNN_MAT_NEAR_DISTANCES: out = run.stats; return true;
    case KNN_MAT_TRANSFORMED_X: out = run.transformed; return true;
    case KNN_MAT_PREPROCESSED_X: out = run.scaled; return true;
    default: return Refuse(error, "The KNN run has no matrix %u.", which);
  }
}

}  // namespace knn
