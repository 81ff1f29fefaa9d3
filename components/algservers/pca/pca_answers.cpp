/*
 * Answers numbered requests for the matrices and vectors of a fitted PCA model. ResultMatrix
 * checks the factor count first, then tries the transformed X, then the tables kept in the model,
 * and leaves the rest to be computed for a given number of factors. Each path checks that the
 * pieces it needs are present, so a partly filled model yields a text naming what is absent. The
 * model is only read and nothing is cached, so a derived matrix is worked out anew on each
 * request.
 */
#include "components/algservers/pca/pca_answers.h"

#include "components/algservers/pca/pca_numerics.h"
#include "interfaces/algservers/pca.h"

namespace pca {

namespace {

// An empty matrix is the sign that a piece was not supplied. The text is built from what, for
// example "The results hold no scores."
bool Have(const Eigen::MatrixXd& m, const char* what, std::string& error) {
  if (m.size()) return true;
  error = std::string("The results hold no ") + what + ".";
  return false;
}

// The checks stop at the first absent piece, so the error names that one only.
bool HaveFit(const PcaModel& model, std::string& error) {
  return Have(model.preprocessed, "preprocessed X", error) && Have(model.scores, "scores", error) &&
         Have(model.loadings, "loadings", error);
}

bool Diagnosed(const PcaModel& model, Eigen::Index k, Eigen::MatrixXd& out, std::string& error) {
  if (!HaveFit(model, error) || !Have(model.eigenvalues, "eigenvalues", error) || !Have(model.error, "errors", error))
    return false;
  // k counts factors from 1 while rows count from 0, so k = 3 reads row 2. Column 0 of the error
  // table is PRESS after a validated fit and the residual sum otherwise.
  DiagnosticInput in{&model.preprocessed, &model.scores, &model.loadings, model.eigenvalues.col(0),
                     model.error(k - 1, 0), k, model.settings.scaling};
  out = Diagnostics(in);
  return true;
}

bool Thresholded(const PcaModel& model, Eigen::Index k, Eigen::MatrixXd& out, std::string& error) {
  if (!Have(model.error, "errors", error)) return false;
  // The Q quantities are optional. When the table is empty a null pointer is passed below;
  // otherwise theta is a local copy of row k - 1 that outlives the call using its address.
  const Eigen::RowVectorXd theta = model.theta.size() ? Eigen::RowVectorXd(model.theta.row(k - 1)) : Eigen::RowVectorXd();
  out = Thresholds(Samples(model), Variables(model), k, model.settings.scaling, model.error(k - 1, 0),
                   model.settings.probability, model.theta.size() ? &theta : nullptr);
  return true;
}

bool AtCount(const PcaModel& model, unsigned which, Eigen::Index k, Eigen::MatrixXd& out, std::string& error) {
  switch (which) {
    case PCA_MAT_DIAGNOSTICS:
      return Diagnosed(model, k, out, error);
    case PCA_MAT_RESIDUALS:
    case PCA_MAT_RECONSTRUCTED:
    case PCA_MAT_MODELLING_POWER:
    case PCA_MAT_ERROR_CONTRIBUTION: {
      if (!HaveFit(model, error)) return false;
      // Four results share this residual after k factors. The reconstruction is X minus it, so it
      // is in preprocessed units, not in those of the original data.
      const Eigen::MatrixXd e = Residuals(model.preprocessed, model.scores, model.loadings, k);
      if (which == PCA_MAT_RESIDUALS) out = e;
      if (which == PCA_MAT_RECONSTRUCTED) out = model.preprocessed - e;
      if (which == PCA_MAT_MODELLING_POWER) out = ModellingPower(model.preprocessed, e);
      if (which == PCA_MAT_ERROR_CONTRIBUTION) out = e.array().square();
      return true;
    }
    case PCA_MAT_THRESHOLDS:
      return Thresholded(model, k, out, error);
    case PCA_MAT_FACTOR_CONTRIBUTION:
      if (!HaveFit(model, error)) return false;
      // This call takes a zero-based factor index, whereas the score contribution below takes the
      // count k itself.
      out = FactorContribution(model.preprocessed, model.loadings, k - 1);
      return true;
    case PCA_MAT_SCORE_CONTRIBUTION:
      if (!HaveFit(model, error) || !Have(model.eigenvalues, "eigenvalues", error)) return false;
      out = ScoreContribution(model.preprocessed, model.scores, model.loadings, model.eigenvalues.col(0), k);
      return true;
    default:
      error = "The PCA run server has no such result matrix.";
      return false;
  }
}

// The comma expressions set the name for the error text and then yield the table's address. Null
// means the number is not a kept table and sends the caller on to AtCount; the pointer is valid
// only as long as the model.
const Eigen::MatrixXd* Stored(const PcaModel& model, unsigned which, const char*& what) {
  switch (which) {
    case PCA_MAT_EIGENVALUES: return what = "eigenvalues", &model.eigenvalues;
    case PCA_MAT_ERROR: return what = "errors", &model.error;
    case PCA_MAT_SCORES: return what = "scores", &model.scores;
    case PCA_MAT_LOADINGS: return what = "loadings", &model.loadings;
    case PCA_MAT_ROTATED_EIGENVALUES: return what = "rotated eigenvalues", &model.rotatedEigenvalues;
    case PCA_MAT_ROTATED_SCORES: return what = "rotated scores", &model.rotatedScores;
    case PCA_MAT_ROTATED_LOADINGS: return what = "rotated loadings", &model.rotatedLoadings;
    case PCA_MAT_PREPROCESSED_X: return what = "preprocessed X", &model.preprocessed;
    case PCA_MAT_THETA: return what = "Q critical quantities", &model.theta;
    default: return nullptr;
  }
}

}  // namespace

bool ResultMatrix(const PcaModel& model, unsigned which, unsigned count, Eigen::MatrixXd& out, std::string& error) {
  if (model.factors < 1) {
    error = "Nothing has been run.";
    return false;
  }
  // This applies to every matrix, even kept tables that ignore the count: with 10 factors
  // computed, asking for the scores at 11 is refused.
  if (Eigen::Index(count) > model.factors) {
    error = "The factor count exceeds the factors computed.";
    return false;
  }
  if (which == PCA_MAT_TRANSFORMED_X) {
    if (model.transformed.size()) {
      out = model.transformed;
      return true;
    }
    if (!Have(model.preprocessed, "transformed X", error)) return false;
    // Undoes the column scaling when the transformed table was not kept: a preprocessed 2 with
    // factor 1.5 and offset 0.1 gives 3.1.
    out = (model.preprocessed.array().rowwise() * model.factor.array()).rowwise() + model.offset.array();
    return true;
  }
  const char* what = "";
  if (const Eigen::MatrixXd* stored = Stored(model, which, what)) {
    if (!Have(*stored, what, error)) return false;
    out = *stored;
    return true;
  }
  // Count 0 becomes the optimal count here, so AtCount gets a k of at least 1 and its k - 1 row
  // lookups stay in range for a fitted model.
  return AtCount(model, which, count ? Eigen::Index(count) : model.optimal, out, error);
}

bool ResultVector(const PcaModel& model, unsigned which, Eigen::VectorXd& out, std::string& error) {
  // Refusing larger numbers here lets the choice below treat anything but the offset as the
  // factor.
  if (which > PCA_VEC_FACTOR) {
    error = "The PCA run server has no such result vector.";
    return false;
  }
  const Eigen::RowVectorXd& v = which == PCA_VEC_OFFSET ? model.offset : model.factor;
  if (!v.size()) {
    error = which == PCA_VEC_OFFSET ? "The results hold no offsets." : "The results hold no factors.";
    return false;
  }
  out = v.transpose();
  return true;
}

}  // namespace pca
