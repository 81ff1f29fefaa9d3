#include "components/algservers/pca/pca_predict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "components/algservers/pca/pca_numerics.h"
#include "components/algservers/common/scale_and_project.h"
#include "interfaces/algservers/pca.h"
#include "velmar/numerics/distributions.h"
#include "velmar/numerics/factor_tests.h"

namespace pca {

namespace {

bool Refuse(std::string& error, const char* format, unsigned a = 0, unsigned b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  error = text;
  return false;
}

bool Complete(const Eigen::MatrixXd& x) { return ((x.array().abs() < 1e37) && x.array().isFinite()).all(); }

struct AtK {
  Eigen::Index n, m, k, d;
  unsigned r;
  double s0;
};

AtK Degrees(const PcaPredictModel& model, Eigen::Index k) {
  AtK a;
  a.n = model.samples, a.m = model.loadings.rows(), a.k = k;
  a.r = CompsReduce(model.scaling, unsigned(a.n), unsigned(a.m));
  a.d = a.n - k - Eigen::Index(a.r);
  a.s0 = model.sZero(k - 1);
  return a;
}

// Below this share of the terms it is made of, a row's residual sum is formed plainly: the
// expansion below loses about as many digits as the residual is smaller than the row.
constexpr double kExpansionLoss = 1e-6;
// Rows are divided by the model's norms; magnitudes from 1e37 on are missing.
constexpr ScaleRule kScaleRule{true, 1e37};

// Q of every row, |x_i - t_i V_k'|^2 = |x_i|^2 - 2 |t_i|^2 + t_i (V_k' V_k) t_i' with t_i = x_i V_k,
// from the squared norms and scores the prediction keeps, so the residual rows are not formed.
// V_k' V_k is the identity up to rounding for PCA loadings, but a stored model's loadings were
// kept in single precision, so the product is taken as it is.
Eigen::VectorXd ResidualSquares(const PcaPrediction& done, const Eigen::MatrixXd& v, Eigen::Index k) {
  const Eigen::MatrixXd g = v.leftCols(k).transpose() * v.leftCols(k);
  const auto t = done.scores.leftCols(k);
  const Eigen::MatrixXd tg = t * g;
  Eigen::VectorXd q(done.x.rows());
  for (Eigen::Index i = 0; i < q.size(); ++i) {
    const double own = t.row(i).squaredNorm(), back = t.row(i).dot(tg.row(i));
    q(i) = done.squares(i) - 2 * own + back;
    // Negated, so a sum that overflowed to a NaN is formed plainly too.
    if (!(q(i) > kExpansionLoss * (done.squares(i) + 2 * own + back)))
      q(i) = (done.x.row(i) - t.row(i) * v.leftCols(k).transpose()).squaredNorm();
  }
  return q;
}

// T2, sample residual (augmented on request), F ratio, probability and Q of every new row.
Eigen::MatrixXd Diagnose(const PcaPredictModel& model, const PcaPrediction& done, Eigen::Index k) {
  const AtK a = Degrees(model, k);
  const Eigen::VectorXd q = ResidualSquares(done, model.loadings, k);
  Eigen::MatrixXd out(done.x.rows(), 5);
  for (Eigen::Index i = 0; i < done.x.rows(); ++i) {
    double t2 = 0;
    for (Eigen::Index f = 0; f < k; ++f) {
      const double t = done.scores(i, f);
      t2 = model.lambda(f) > 0 && t2 < kPcaMissing ? t2 + t * t * double(a.n - 1) / model.lambda(f) : kPcaMissing;
    }
    double s2 = a.m > k ? q(i) / double(a.m - k) : 0.0;
    if (done.augment && t2 < kPcaMissing) s2 += a.s0 * a.s0 * t2 / double(a.n - 1);
    double f = kPcaMissing, prob = kPcaMissing;
    if (a.d <= 0 || a.s0 <= 0) {
      // As in the run: a sample the factors reproduce up to rounding has no residual.
      if (q(i) <= 1e-12 * done.squares(i)) f = prob = 0.0;
    } else {
      f = s2 * double(a.n) / (double(a.d) * a.s0 * a.s0);
      prob = 1.0 - Fdist(1.0f, float(a.d), float(std::min(f, 1e30)));
    }
    out.row(i) << t2, std::sqrt(s2), f, prob, q(i);
  }
  return out;
}

Eigen::MatrixXd Limits(const PcaPredictModel& model, const PcaPrediction& done, Eigen::Index k) {
  const AtK a = Degrees(model, k);
  // The thresholds take the residual sum that gives the model's s0 back.
  const double rss = a.d > 0 && a.m > k ? a.s0 * a.s0 * double(a.m - k) * double(a.n - k - Eigen::Index(a.r)) : 0.0;
  Eigen::RowVectorXd theta;
  if (model.theta.rows()) theta = model.theta.row(k - 1);
  return Thresholds(a.n, a.m, k, model.scaling, rss, done.probability, model.theta.rows() ? &theta : nullptr).transpose();
}

// Rows 1 and 2 of per-factor statistics of the model scores.
Eigen::MatrixXd ScoreSummary(const Eigen::MatrixXd& t, bool range) {
  Eigen::MatrixXd out(2, t.cols());
  for (Eigen::Index f = 0; f < t.cols(); ++f) {
    if (range) {
      out.col(f) << t.col(f).minCoeff(), t.col(f).maxCoeff();
    } else {
      const double mean = t.col(f).mean();
      const double ss = (t.col(f).array() - mean).square().sum();
      out.col(f) << mean, t.rows() > 1 ? std::sqrt(ss / double(t.rows() - 1)) : 0.0;
    }
  }
  return out;
}

Eigen::MatrixXd Contribution(const PcaPredictModel& model, const PcaPrediction& done, Eigen::Index k) {
  Eigen::MatrixXd weighted = done.scores.leftCols(k);
  for (Eigen::Index f = 0; f < k; ++f)
    weighted.col(f) *= model.lambda(f) > 0 ? double(model.samples - 1) / model.lambda(f) : 0.0;
  return done.x.cwiseProduct(weighted * model.loadings.leftCols(k).transpose());
}

}  // namespace

bool CheckPredictModel(const PcaPredictModel& model, std::string& error) {
  const Eigen::Index m = model.loadings.rows(), f = model.loadings.cols(), n = model.samples;
  if (m < 1 || f < 1) return Refuse(error, "The PCA model holds no loadings.");
  if (model.scores.cols() != f || model.scores.rows() < 2 || model.scores.rows() != n)
    return Refuse(error, "The PCA model's scores are not its %u samples by its %u factors.", unsigned(n), unsigned(f));
  if (model.lambda.size() != f || model.sZero.size() < f)
    return Refuse(error, "The PCA model's eigenvalues or s0 do not have one value per factor (%u).", unsigned(f));
  if (model.offset.size() != m || model.factor.size() != m)
    return Refuse(error, "The PCA model's offset or factor does not have one value per variable (%u).", unsigned(m));
  if (model.theta.size() && (model.theta.rows() < f || model.theta.cols() != 3))
    return Refuse(error, "The PCA model's Q critical quantities are not three per factor count.");
  Eigen::Index kept = 0;
  for (bool c : model.columns) kept += c ? 1 : 0;
  if (kept != m) return Refuse(error, "The PCA model's column map names %u columns; its loadings have %u.", unsigned(kept), unsigned(m));
  if (model.optimal < 1 || model.optimal > f)
    return Refuse(error, "The PCA model's optimal factor count (%u) is not within 1 to %u.", unsigned(model.optimal), unsigned(f));
  if (!Complete(model.scores) || !Complete(model.loadings) || !Complete(model.lambda) || !Complete(model.sZero) ||
      !Complete(model.offset) || !Complete(model.factor) || (model.factor.array() == 0).any() ||
      (model.theta.size() && !Complete(model.theta)))
    return Refuse(error, "The PCA model holds a missing value or a zero divisor.");
  return true;
}

bool PredictRows(const PcaPredictModel& model, const Adjustment& adjustment, Eigen::MatrixXd rows, float p,
                 bool augment, PcaPrediction& out, std::string& error) {
  if (!(p > 0 && p < 1)) return Refuse(error, "The prediction probability limit must lie between 0 and 1.");
  if (rows.cols() != model.loadings.rows())
    return Refuse(error, "The data have %u model columns; the model has %u.", unsigned(rows.cols()), unsigned(model.loadings.rows()));
  if (rows.rows() == 0) return Refuse(error, "No sample is included.");
  if (adjustment.IsFitted()) {
    for (Eigen::Index r = 0; r < rows.rows(); ++r)
      if (!Complete(rows.row(r))) return Refuse(error, "Sample %u holds a missing value in a model column.", unsigned(r + 1));
    if (!adjustment.Apply(rows, error)) return false;
  }
  PcaPrediction done;
  Eigen::Index bad = 0;
  if (!ScaleAndProject(rows, model.offset, model.factor, model.loadings, kScaleRule, done.scores, done.squares, bad))
    return Refuse(error, "Sample %u holds a missing value in a model column.", unsigned(bad + 1));
  done.x = std::move(rows);
  done.probability = p;
  done.augment = augment;
  out = std::move(done);
  return true;
}

bool PredictMatrix(const PcaPredictModel& model, const PcaPrediction& done, const Adjustment& adjustment,
                   unsigned which, unsigned count, Eigen::MatrixXd& out, std::string& error) {
  const Eigen::Index f = model.loadings.cols();
  if (count > f) return Refuse(error, "The PCA model has %u factors; %u were asked for.", unsigned(f), count);
  const Eigen::Index k = count ? Eigen::Index(count) : model.optimal;
  switch (which) {
    case PCA_PDT_SCORES: out = done.scores; return true;
    case PCA_PDT_DIAGNOSTICS: out = Diagnose(model, done, k); return true;
    case PCA_PDT_RESIDUALS: out = Residuals(done.x, done.scores, model.loadings, k); return true;
    case PCA_PDT_RECONSTRUCTED:
      out = done.scores.leftCols(k) * model.loadings.leftCols(k).transpose();
      return true;
    case PCA_PDT_THRESHOLDS: out = Limits(model, done, k); return true;
    case PCA_PDT_SCORE_RANGE: out = ScoreSummary(model.scores, true); return true;
    case PCA_PDT_ADJUSTED_X:
      if (!adjustment.IsFitted()) return Refuse(error, "The prediction was not adjusted.");
      out = adjustment.Corrected();
      return true;
    case PCA_PDT_FACTOR_CONTRIBUTION: out = FactorContribution(done.x, model.loadings, k - 1); return true;
    case PCA_PDT_SCORE_STATS: out = ScoreSummary(model.scores, false); return true;
    case PCA_PDT_ERROR_CONTRIBUTION:
      out = Residuals(done.x, done.scores, model.loadings, k).array().square();
      return true;
    case PCA_PDT_SCORE_CONTRIBUTION: out = Contribution(model, done, k); return true;
    case PCA_PDT_PREPROCESSED_X: out = done.x; return true;
    default: return Refuse(error, "The PCA prediction has no matrix %u.", which);
  }
}

}  // namespace pca
