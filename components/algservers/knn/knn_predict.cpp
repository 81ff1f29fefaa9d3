/*
 * Checks a stored KNN model for consistency and classifies new samples against it. CheckModel
 * settles the shapes and ranges of the model that PredictRows relies on without testing them
 * again, so it has to pass first. PredictRows takes the samples through adjustment and scaling,
 * scales the training rows the same way and hands both to the neighbour search, whose indices give
 * the votes and whose nearest distances give the class fit.
 */
#include "components/algservers/knn/knn_predict.h"

#include <cstdio>

#include "components/algservers/common/column_scaling.h"

namespace knn {

namespace {

// Returns false so that a check can refuse in one statement; snprintf cuts a text beyond 159
// characters.
bool Refuse(std::string& error, const char* format, unsigned a = 0, unsigned b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  error = text;
  return false;
}

// A missing value is 1e38, so the 1e37 bound catches it; NaN fails the comparison too.
bool Complete(const Eigen::MatrixXd& x) { return ((x.array().abs() < 1e37) && x.array().isFinite()).all(); }

}  // namespace

bool CheckModel(const KnnModelData& model, std::string& error) {
  const Eigen::Index n = model.train.rows(), m = model.train.cols();
  if (n < 1 || m < 1) return Refuse(error, "The KNN model holds no training samples.");
  if (model.classes.size() != n) return Refuse(error, "The KNN model has %u class values for %u training samples.", unsigned(model.classes.size()), unsigned(n));
  if (model.offset.size() != m || model.factor.size() != m)
    return Refuse(error, "The KNN model's offset or factor does not have one value per variable (%u).", unsigned(m));
  Eigen::Index kept = 0;
  for (bool c : model.columns) kept += c ? 1 : 0;
  // The map covers every X variable, the training set only the model's: with 5 variables of which
  // 2 are excluded, kept is 3 and m must be 3.
  if (kept != m) return Refuse(error, "The KNN model's column map names %u columns; its training set has %u.", unsigned(kept), unsigned(m));
  // k may reach n, since a new row is not one of the training rows and none has to be left out.
  if (model.k < 1 || model.k > n) return Refuse(error, "The KNN model's number of neighbors (%u) is not within 1 to %u.", unsigned(model.k), unsigned(n));
  if (!Complete(model.train) || !Complete(model.offset) || !Complete(model.factor) || (model.factor.array() == 0).any())
    return Refuse(error, "The KNN model's training set, offset or factor holds a missing or zero divisor value.");
  for (Eigen::Index r = 0; r < n; ++r)
    if (model.table.Find(model.classes(r)) < 0) return Refuse(error, "Training sample %u of the KNN model has a class outside its class table.", unsigned(r + 1));
  if (model.stats.size() && (model.stats.rows() != model.table.Size() || model.stats.cols() != 2))
    return Refuse(error, "The KNN model's near distances do not have one mean and deviation per class.");
  return true;
}

bool PredictRows(const KnnModelData& model, const Adjustment& adjustment, Eigen::MatrixXd rows, float p,
                 KnnPrediction& out, std::string& error) {
  if (rows.cols() != model.train.cols())
    return Refuse(error, "The data have %u model columns; the model has %u.", unsigned(rows.cols()), unsigned(model.train.cols()));
  if (rows.rows() == 0) return Refuse(error, "No sample is included.");
  for (Eigen::Index r = 0; r < rows.rows(); ++r)
    if (!Complete(rows.row(r))) return Refuse(error, "Sample %u holds a missing X value; KNN needs complete data.", unsigned(r + 1));
  if (adjustment.IsFitted() && !adjustment.Apply(rows, error)) return false;
  // The model is const and keeps its training rows unscaled, so a copy is scaled with the same
  // offset and factor as the new rows; distances between rows on different scales would mean
  // nothing.
  Eigen::MatrixXd train = model.train;
  if (!ApplyColumnScaling(model.offset, model.factor, rows, error) ||
      !ApplyColumnScaling(model.offset, model.factor, train, error))
    return false;
  Neighbours nb;
  Eigen::MatrixXd nearest;
  QueryNeighbours(train, model.classes, model.table, rows, model.k, nb, nearest);
  KnnPrediction done;
  done.votes.resize(rows.rows());
  for (Eigen::Index r = 0; r < rows.rows(); ++r) done.votes(r) = Vote(nb, r, model.k, model.classes);
  if (model.stats.size()) {
    done.classFit = ClassFit(nearest, model.stats);
    done.thresholds = ClassFitThresholds(model.table, model.scaling, p);
  }
  out = std::move(done);
  return true;
}

}  // namespace knn
