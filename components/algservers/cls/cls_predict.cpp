/*
 * Applies a stored CLS model to new spectra. PrepareModel checks the model and fills model.aug, so
 * it must succeed before PredictResult and run again after a change of tolerance, pure spectra or
 * column map. PredictResult settles the baseline, resolves the spectra afresh on each call that
 * needs them and shapes the result asked for, with ErrorAnalysis working out the figures for
 * measured Ys. Refusals return false with a text.
 */
#include "components/algservers/cls/cls_predict.h"

#include <cmath>

#include "interfaces/algservers/cls.h"

namespace cls {

namespace {

bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

}  // namespace

bool PrepareModel(ClsModelData& model, double tolerance, std::string& error) {
  const Eigen::Index p = model.k.rows(), m = model.k.cols();
  if (p == 0 || m == 0 || !model.k.allFinite()) return Fail(error, "The CLS model has no pure spectra.");
  if (model.ess.size() != kBaselines) return Fail(error, "The CLS model has no model residual of five baselines.");
  if (model.yMeans.size() != p || model.yCovariance.rows() != p || model.yCovariance.cols() != p)
    return Fail(error, "The CLS model's Y means and covariance do not fit its pure spectra.");
  if (model.best < 1 || model.best > kBaselines) return Fail(error, "The CLS model's baseline is not one of 1..5.");
  Eigen::Index kept = 0;
  std::vector<double> at;
  // Positions are 1-based places in the full variable list, so gaps survive: flags 1, 0, 1, 1 give
  // 1, 3, 4. The baseline polynomials depend on this spacing.
  for (size_t v = 0; v < model.columns.size(); ++v)
    if (model.columns[v]) at.push_back(double(v + 1)), ++kept;
  if (kept != m) return Fail(error, "The CLS model's column map does not match its pure spectra.");
  const Eigen::VectorXd positions = Eigen::Map<Eigen::VectorXd>(at.data(), kept);
  for (int d = 0; d < kBaselines; ++d) model.aug[size_t(d)] = Augment(model.k, BaselineBasis(positions, d), tolerance);
  return true;
}

Eigen::MatrixXd ErrorAnalysis(const Eigen::MatrixXd& measured, const Eigen::MatrixXd& estimated, unsigned baseline) {
  const Eigen::Index n = measured.rows(), q = measured.cols();
  Eigen::MatrixXd out(8, q);
  for (Eigen::Index a = 0; a < q; ++a) {
    const Eigen::VectorXd y = measured.col(a), yhat = estimated.col(a), e = yhat - y;
    const double bias = n ? e.mean() : 0.0;
    const double my = n ? y.mean() : 0.0, mh = n ? yhat.mean() : 0.0;
    const Eigen::VectorXd dy = y.array() - my, dh = yhat.array() - mh;
    const double sy = dy.squaredNorm(), sh = dh.squaredNorm(), sxy = dy.dot(dh);
    // Measured 1, 2, 3 and estimated 1.5, 2.5, 3.5 give root mean square 0.5, bias 0.5,
    // bias-corrected error 0, slope 1 and intercept 2.5 - 1 * 2 = 0.5. A constant measured column
    // gets slope 0, which leaves the estimated mean as intercept.
    const double slope = sy > 0 ? sxy / sy : 0.0;
    out(0, a) = n ? std::sqrt(e.squaredNorm() / double(n)) : 0.0;
    out(1, a) = n > 1 ? std::sqrt((e.array() - bias).square().sum() / double(n - 1)) : 0.0;
    out(2, a) = bias;
    out(3, a) = e.squaredNorm();
    out(4, a) = sy > 0 && sh > 0 ? sxy / std::sqrt(sy * sh) : 0.0;
    out(5, a) = slope;
    out(6, a) = mh - slope * my;
    out(7, a) = baseline;
  }
  return out;
}

bool PredictResult(const ClsModelData& model, const ClsPrediction& prediction, unsigned which, unsigned argument,
                   unsigned baseline, const Eigen::MatrixXd& adjusted, Eigen::MatrixXd& out, std::string& error) {
  if (baseline > kBaselines) return Fail(error, "The baseline must lie in 0..5.");
  // 0 asks for the model's own choice; other values are one above the order, so 0 with best 3
  // works with d = 2.
  const unsigned chosen = baseline ? baseline : model.best;
  const int d = int(chosen) - 1;
  const Eigen::Index p = model.k.rows();
  if (which == CLS_PDT_Y_FIT && (argument < 1 || argument > p))
    return Fail(error, "The Y " + std::to_string(argument) + " is not one of the model's.");
  if (which == CLS_PDT_ADJUSTED_X) {
    if (adjusted.size() == 0) return Fail(error, "The prediction made no model adjustment.");
    out = adjusted;
    return true;
  }
  // Thresholds need only the model and the probability, so they return before the spectra are
  // resolved.
  if (which == CLS_PDT_THRESHOLDS) {
    out = Thresholds(model.samples, model.k.cols(), p, model.ess(d), prediction.probability);
    return true;
  }
  const Resolved r = Resolve(model.aug[size_t(d)], prediction.x);
  switch (which) {
    case CLS_PDT_PREDICTIONS: out = r.c; return true;
    case CLS_PDT_X_RESIDUALS: out = r.residual; return true;
    case CLS_PDT_OUTLIERS:
      out = Diagnostics(r.c, r.residual, model.yMeans, model.yCovariance, model.ess(d), model.samples);
      return true;
    case CLS_PDT_ERRORS: {
      std::vector<Eigen::Index> modelYs, dataYs;
      // match holds, per model Y, the 1-based data column or 0 for none: {2, 0, 1} pairs model Ys
      // 0 and 2 with data columns 1 and 0.
      for (size_t a = 0; a < prediction.match.size(); ++a)
        if (prediction.match[a]) modelYs.push_back(Eigen::Index(a)), dataYs.push_back(prediction.match[a] - 1);
      if (modelYs.empty()) return Fail(error, "No model Y is measured in the data.");
      out = ErrorAnalysis(prediction.measured(Eigen::all, dataYs), r.c(Eigen::all, modelYs), chosen);
      return true;
    }
    case CLS_PDT_Y_FIT: {
      // A match list too short to reach this Y counts as unmatched, and the result then lacks the
      // two columns that need a measured value. The unsigned argument - 1 relies on the range
      // check above.
      const unsigned at = prediction.match.size() > argument - 1 ? prediction.match[argument - 1] : 0;
      const Eigen::VectorXd predicted = r.c.col(argument - 1), spe = r.residual.rowwise().squaredNorm();
      out.resize(r.c.rows(), at ? 4 : 2);
      if (at) {
        const Eigen::VectorXd measured = prediction.measured.col(at - 1);
        // The error here is measured minus predicted, the opposite sign to ErrorAnalysis.
        out << measured, predicted, measured - predicted, spe;
      } else {
        out << predicted, spe;
      }
      return true;
    }
    default: return Fail(error, "The CLS prediction has no result " + std::to_string(which) + ".");
  }
}

}  // namespace cls
