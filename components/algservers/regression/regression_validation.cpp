/*
 * Cross-validates a factor regression by refitting it with each fold left out.
 * ValidatedPredictions needs just regression vectors from its fitter and writes predictions back
 * by row, while RefitValidated takes the factors themselves and hands the left-out scores to
 * StoreFold. Both collect into a local result and move it to out after the last fold, so a failing
 * fold leaves out as it was.
 */
#include "components/algservers/regression/regression_validation.h"

#include "components/algservers/common/column_scaling.h"
#include "components/algservers/regression/direct_osc.h"
#include "components/algservers/regression/pls1_bidiag.h"

// The count goes to both calls because the fit may stop at fewer factors, while the result still
// has count columns.
Eigen::MatrixXd FitPls1Vectors(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::Index count) {
  return Pls1RegressionVectors(FitPls1(x, y, count), count);
}

namespace {

bool PredictFold(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, SCALING scaling, const Fold& fold,
                 Eigen::Index count, const RegressionFitter& fit, Eigen::MatrixXd& out, std::string& error) {
  Eigen::MatrixXd xt = TrainingRows(x, fold), xv = FoldRows(x, fold);
  Eigen::MatrixXd yt = TrainingRows(y, fold);
  Eigen::RowVectorXd xo, xf, yo, yf;
  // The left-out rows take the offsets and factors of the training rows, so they have no influence
  // on the model that predicts them.
  if (!FitColumnScaling(scaling, xt, xo, xf, error) || !FitColumnScaling(scaling, yt, yo, yf, error) ||
      !ApplyColumnScaling(xo, xf, xv, error))
    return false;
  const Eigen::MatrixXd b = fit(xt, yt.col(0), count);
  // Back to the units of y: a scaled prediction of 0.5 with factor 4 and offset 10 becomes 12.
  // Each column belongs to one factor count.
  const Eigen::MatrixXd pred = ((xv * b) * yf(0)).array() + yo(0);
  // A fold lists row numbers of x. For a fold of rows 2 and 5, prediction rows 0 and 1 go to rows
  // 2 and 5 of out.
  for (size_t i = 0; i < fold.size(); ++i) out.row(fold[i]) = pred.row(Eigen::Index(i));
  return true;
}

}  // namespace

bool ValidatedPredictions(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, SCALING scaling,
                          const std::vector<Fold>& folds, Eigen::Index count, const RegressionFitter& fit,
                          Eigen::MatrixXd& out, std::string& error) {
  // A row that belongs to no fold keeps its zeros.
  Eigen::MatrixXd pred = Eigen::MatrixXd::Zero(x.rows(), count);
  for (const Fold& fold : folds)
    if (!PredictFold(x, y, scaling, fold, count, fit, pred, error)) return false;
  out = std::move(pred);
  return true;
}

bool RefitValidated(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, SCALING scaling,
                    const std::vector<Fold>& folds, Eigen::Index count, const OscSetting& osc,
                    const FoldFitter& fit, Pls1Validated& out, std::string& error) {
  Pls1Validated v = EmptyValidated(x.rows(), count);
  for (const Fold& fold : folds) {
    Eigen::MatrixXd xt = TrainingRows(x, fold), xv = FoldRows(x, fold);
    Eigen::MatrixXd yt = TrainingRows(y, fold);
    Eigen::RowVectorXd xo, xf, yo, yf;
    if (!FitColumnScaling(scaling, xt, xo, xf, error) || !FitColumnScaling(scaling, yt, yo, yf, error) ||
        !ApplyColumnScaling(xo, xf, xv, error))
      return false;
    // The correction follows the scaling, and its weights come from the training rows alone. It is
    // fitted before xt is overwritten, and the same d corrects both blocks so that they stay
    // comparable.
    if (osc.components > 0) {
      const DirectOsc d = FitDirectOsc(xt, yt.col(0), osc.components, osc.tolerance);
      xt = ApplyDirectOsc(d, xt);
      xv = ApplyDirectOsc(d, xv);
    }
    const FoldFactors f = fit(xt, yt.col(0), count);
    // xv * f.v are the left-out rows' scores, with as many columns as the fold gave factors,
    // possibly fewer than count.
    StoreFold(fold, xv * f.v, f.s, f.uy, double(xt.rows()), yo(0), yf(0), v);
  }
  out = std::move(v);
  return true;
}

bool Pls1RefitValidated(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, SCALING scaling,
                        const std::vector<Fold>& folds, Eigen::Index count, const OscSetting& osc,
                        Pls1Validated& out, std::string& error) {
  // U is dropped, since scores of left-out rows come from V.
  auto pls1 = [](const Eigen::MatrixXd& xt, const Eigen::VectorXd& yt, Eigen::Index k) {
    Pls1Factors f = FitPls1(xt, yt, k);
    return FoldFactors{std::move(f.v), std::move(f.s), std::move(f.uy)};
  };
  return RefitValidated(x, y, scaling, folds, count, osc, pls1, out, error);
}
