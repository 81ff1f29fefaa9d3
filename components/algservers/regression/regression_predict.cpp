/*
 * Applies a stored regression model to new rows and builds result tables from them on request.
 * CheckRegressionModel comes first, because the later functions index by the sizes it verifies.
 * PredictRegressionRows then adjusts, scales and projects the rows once, keeping the scores,
 * squared row lengths and measured values. RegressionPredictMatrix derives one table at a time
 * from that state, for one Y and, where it matters, one factor count. Missing values are carried
 * as 1e38, and failures return false with a text in error.
 */
#include "components/algservers/regression/regression_predict.h"

#include <algorithm>
#include <cmath>

#include "components/algservers/common/big_buffers.h"
#include "components/algservers/common/partial_decomposition.h"
#include "components/algservers/regression/regression_diagnostics.h"
#include "components/algservers/common/scale_and_project.h"
#include "velmar/numerics/distributions.h"
#include "velmar/numerics/factor_tests.h"

namespace {

// Serves as marker and as bound: a value of this size or larger counts as missing, so the tests
// use < and not equality.
constexpr double kMissing = 1e38;
// Rows are multiplied by the reciprocals of the model's norms.
constexpr ScaleRule kScaleRule{false, kMissing};

bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// Rejects NaN and infinities as well as the marker. An empty matrix passes, which lets CheckY
// accept a model without OSC.
bool Finite(const Eigen::MatrixXd& m) { return m.allFinite() && (m.array().abs() < kMissing).all(); }

// These scalings estimate a mean from the training rows, and that estimate adds 1/n to the
// leverage.
bool Centres(SCALING s) { return s == SCALING_AUTOSCALE || s == SCALING_MEAN_CENTER || s == SCALING_PARETO; }

// Comes off the sample count together with the factors to give d: 20 samples, 3 factors and a
// result of 1 leave d = 16.
int Reduce(const RegressionPredictModel& model) {
  return int(CompsReduce(model.scaling, unsigned(model.samples), unsigned(model.Columns())));
}

// Shapes are tested before contents, because the later steps take blocks of these matrices by the
// sizes settled here.
bool CheckY(const RegressionPredictModel& model, size_t j, std::string& error) {
  const RegressionPredictY& r = model.ys[j];
  const std::string which = "The model's Y " + std::to_string(j + 1);
  const Eigen::Index m = model.Columns(), k = r.Factors();
  if (k < 1 || r.v.rows() != m) return Fail(error, which + " has no loadings over the model's columns.");
  if (r.s.rows() != k || r.s.cols() != k || r.uy.size() != k)
    return Fail(error, which + " has factors that do not fit its loadings.");
  if (!Finite(r.v) || !Finite(r.s) || !Finite(r.uy)) return Fail(error, which + " holds missing values.");
  // Project divides by this diagonal when it solves for u.
  if ((r.s.diagonal().array().abs() <= 0).any()) return Fail(error, which + " has a singular factor.");
  // The chosen count is one-based and stands in when a caller asks for count 0.
  if (r.best < 1 || r.best > unsigned(k)) return Fail(error, which + " has a chosen count outside its factors.");
  if (r.scores.size() && (r.scores.cols() != k || !Finite(r.scores)))
    return Fail(error, which + " has training scores that do not fit its factors.");
  // Two empty matrices mean no OSC. Otherwise equal sizes and equal column counts also force equal
  // row counts, so both are m x c.
  if (r.oscWeights.size() != r.oscLoadings.size() || (r.oscWeights.size() && r.oscWeights.rows() != m) ||
      !Finite(r.oscWeights) || !Finite(r.oscLoadings) || r.oscWeights.cols() != r.oscLoadings.cols())
    return Fail(error, which + " has OSC products that do not fit the model's columns.");
  return true;
}

// The preprocessed rows of Y r, after its OSC correction.
Eigen::MatrixXd Corrected(const RegressionPredictY& r, const Eigen::MatrixXd& x) {
  if (!r.oscWeights.size()) return x;
  // Taking x W first needs only an intermediate with c columns, where W P' would be m x m.
  return x - (x * r.oscWeights) * r.oscLoadings.transpose();
}

struct AtCount {
  Eigen::MatrixXd u;  // sample-space coordinates of the scores at k
  Eigen::VectorXd y;  // prediction in the units of y
};

// The kept scores cover all K factors, so a smaller k needs only their first k columns and the
// leading block of S. Solving S_k' u' = t' is a forward substitution, so u at k is also the start
// of u at a larger count. With S = [2 1; 0 4], t = (2, 5) and U'y = (3, 2), u is (1, 1), and the
// scaled prediction is 3 at k = 1 and 5 at k = 2.
AtCount Project(const RegressionPredictModel& model, const RegressionPrediction& done, unsigned j, unsigned k) {
  const RegressionPredictY& r = model.ys[j];
  AtCount a;
  const Eigen::MatrixXd sk = r.s.topLeftCorner(k, k);
  a.u = sk.transpose().triangularView<Eigen::Lower>().solve(done.scores[j].leftCols(k).transpose()).transpose();
  a.y = ((a.u * r.uy.head(k)).array() * model.yFactor(j)).array() + model.yOffset(j);
  return a;
}

// L_k, the first k columns of L = V S', which reconstructs a row from u as u L_k'.
Eigen::MatrixXd ReconstructionLoadings(const RegressionPredictY& r, unsigned k) {
  // The top k rows of S keep all K columns, so column a is alpha_a v_a + beta_a v_(a+1). Cutting S
  // to k x k would lose the beta term of the last factor.
  return r.v * r.s.topRows(k).transpose();
}

// The rows the model of Y j sees: the preprocessed rows, or their OSC correction in corrected.
const Eigen::MatrixXd& ModelRows(const RegressionPredictY& r, const RegressionPrediction& done,
                                 Eigen::MatrixXd& corrected) {
  // The result refers either to done.x or to the caller's corrected, so both must outlive its use.
  // Without OSC nothing is copied.
  if (!r.oscWeights.size()) return done.x;
  corrected = Corrected(r, done.x);
  return corrected;
}

// Below this share of its norm a row's residual is formed plainly: the expansion below loses
// about as many digits as the residual is smaller than the row.
constexpr double kExpansionLoss = 1e-6;

// Row i of the rows the model of Y r sees.
Eigen::RowVectorXd ModelRow(const RegressionPredictY& r, const Eigen::MatrixXd& x, Eigen::Index i) {
  // Corrects a single row, so the fallback in ResidualSquares need not correct the whole table for
  // a few rows.
  if (!r.oscWeights.size()) return x.row(i);
  return x.row(i) - (x.row(i) * r.oscWeights) * r.oscLoadings.transpose();
}

// Each row's X residual sum of squares at k, |x_i - u_i L_k'|^2, without forming the residual
// rows: |x_i|^2 - 2 u_i (x_i L_k) + u_i (L_k' L_k) u_i', where x_i L_k = t_i S(0:k, :)' comes from
// the scores over all K factors.
Eigen::VectorXd ResidualSquares(const RegressionPredictY& r, const RegressionPrediction& done, unsigned j,
                                const Eigen::MatrixXd& u, unsigned k) {
  const Eigen::MatrixXd lk = ReconstructionLoadings(r, k);
  const Eigen::MatrixXd g = lk.transpose() * lk;
  const Eigen::MatrixXd cross = done.scores[j] * r.s.topRows(k).transpose();
  const Eigen::MatrixXd ug = u * g;
  const Eigen::VectorXd& squares = done.squares[j];
  Eigen::VectorXd q(u.rows());
  for (Eigen::Index i = 0; i < u.rows(); ++i) {
    const double c = u.row(i).dot(cross.row(i)), back = u.row(i).dot(ug.row(i));
    q(i) = squares(i) - 2 * c + back;
    // With |x|^2 = 1 and both c and back at 0.9999999, q is 1e-7 against a limit of about 4e-6, so
    // the row is recomputed from its entries. The same test catches a q that rounding has made
    // negative.
    if (q(i) <= kExpansionLoss * (squares(i) + 2 * std::abs(c) + back))
      q(i) = (ModelRow(r, done.x, i) - u.row(i) * lk.transpose()).squaredNorm();
  }
  return q;
}

// The training X residual sum at k: from the variance table when the model kept it, else from
// the residual vector of an unvalidated model (its X residual sums); 0 when neither says.
double TrainingResidual(const RegressionPredictModel& model, const RegressionPredictY& r, unsigned k) {
  if (r.eigen.rows() >= Eigen::Index(k) && r.eigen.cols() >= 2 && r.eigen(0, 1) > 0 && r.eigen(0, 1) < kMissing) {
    // The first factor's variance and its percentage give the total: 60 at 75 percent means 80,
    // and if two factors explain 60 + 12, 8 is left. The clamp keeps rounding from making the rest
    // negative.
    const double total = r.eigen(0, 0) / (r.eigen(0, 1) / 100.0);
    return std::max(0.0, total - r.eigen.col(0).head(k).sum());
  }
  if (model.validation == VALIDATING_NONE && r.residual.size() >= Eigen::Index(k)) return r.residual(k - 1);
  return 0.0;
}

// The column depends on the width of the table. A table too short or too narrow gives the marker,
// which Predicted turns into limits of zero width.
double RmsecAt(const RegressionPredictY& r, unsigned k) {
  const Eigen::Index c = r.errors.cols() >= 6 ? 3 : 2;
  return r.errors.rows() >= Eigen::Index(k) && r.errors.cols() > c ? r.errors(k - 1, c) : kMissing;
}

// The counterpart of OutlierDiagnostics for new rows. Each row is judged against sums from the
// training set, so its figures do not depend on which other rows are predicted with it.
Eigen::MatrixXd Diagnostics(const RegressionPredictModel& model, const RegressionPrediction& done, unsigned j,
                            unsigned k) {
  const RegressionPredictY& r = model.ys[j];
  const AtCount a = Project(model, done, j, k);
  const Eigen::Index np = done.x.rows();
  const double n = double(model.samples);
  const long d = long(model.samples) - long(k) - Reduce(model);
  // Read one column past the one RmsecAt uses. Without such a column the value is 0, s2 becomes 0
  // and the studentized residual is reported as missing.
  const double press = r.errors.rows() >= k && r.errors.cols() >= 5 ? r.errors(k - 1, r.errors.cols() >= 6 ? 4 : 3) : 0;
  const double s2 = d > 0 ? press / double(d) : 0.0;
  const double qsum = TrainingResidual(model, r, k);
  const Eigen::VectorXd q = ResidualSquares(r, done, j, a.u, k);
  Eigen::MatrixXd out(np, 5);
  for (Eigen::Index i = 0; i < np; ++i) {
    const double m = a.u.row(i).squaredNorm();
    const double h = (Centres(model.scaling) ? 1.0 / n : 0.0) + m;
    // A missing measured value costs the row only its studentized residual; the other four columns
    // need no measured Y.
    const double measured = done.measured.size() ? done.measured(i, j) : kMissing;
    out(i, 0) = (n - 1) * m;
    out(i, 4) = h;
    // A new sample's residual varies by s^2 (1 + h).
    out(i, 1) = d > 0 && s2 > 0 && measured < kMissing ? (measured - a.y(i)) / std::sqrt(s2 * (1 + h)) : kMissing;
    // Compares the row with the average training residual: with n = 20, qsum = 10 and q = 2 the
    // ratio is 4.
    const double ratio = d > 0 && qsum > 0 ? n * q(i) / qsum : kMissing;
    out(i, 2) = ratio;
    out(i, 3) = ratio < kMissing ? 1.0 - Fdist(1.0f, float(d), float(std::min(ratio, 1e30))) : kMissing;
  }
  return out;
}

// Returns the prediction with its lower and upper limits. For t = 2.1, an RMSEC of 0.5 and h =
// 0.21 the half-width is 2.1 * 0.5 * 1.1 = 1.155. Where d or the RMSEC is not available, both
// limits equal the prediction and are not marked missing.
Eigen::MatrixXd Predicted(const RegressionPredictModel& model, const RegressionPrediction& done, unsigned j,
                          unsigned k) {
  const RegressionPredictY& r = model.ys[j];
  const AtCount a = Project(model, done, j, k);
  const long d = long(model.samples) - long(k) - Reduce(model);
  const double rmsec = RmsecAt(r, k);
  const double t = d > 0 ? Ttabl(unsigned(d), done.probability) : 0.0;
  Eigen::MatrixXd out(a.y.size(), 3);
  out.col(0) = a.y;
  for (Eigen::Index i = 0; i < a.y.size(); ++i) {
    const double h = (Centres(model.scaling) ? 1.0 / double(model.samples) : 0.0) + a.u.row(i).squaredNorm();
    const double w = d > 0 && rmsec < kMissing ? t * rmsec * std::sqrt(1 + h) : 0.0;
    out(i, 1) = a.y(i) - w;
    out(i, 2) = a.y(i) + w;
  }
  return out;
}

Eigen::MatrixXd ErrorAnalysis(const RegressionPredictModel& model, const RegressionPrediction& done, unsigned j,
                              unsigned k) {
  const Eigen::VectorXd y = Project(model, done, j, k).y;
  std::vector<Eigen::Index> rows;
  // Only rows with a measured value enter the statistics. The size test sits in the loop condition
  // so that an empty table is never indexed.
  for (Eigen::Index i = 0; done.measured.size() && i < y.size(); ++i)
    if (done.measured(i, j) < kMissing) rows.push_back(i);
  Eigen::VectorXd p(Eigen::Index(rows.size())), m(Eigen::Index(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    p(Eigen::Index(i)) = y(rows[i]);
    m(Eigen::Index(i)) = done.measured(rows[i], j);
  }
  return PredictionErrorAnalysis(p, m, k);
}

Eigen::MatrixXd ScoreStats(const RegressionPredictY& r) {
  const Eigen::Index n = r.scores.rows();
  Eigen::MatrixXd out(2, r.scores.cols());
  out.row(0) = r.scores.colwise().mean();
  const Eigen::MatrixXd c = r.scores.rowwise() - out.row(0);
  out.row(1).setZero();
  // A single training row has no spread to estimate and keeps the 0 set above.
  if (n > 1) out.row(1) = (c.colwise().squaredNorm() / double(n - 1)).cwiseSqrt();
  return out;
}

// Builds the tables that depend on a factor count. The caller must have brought k into 1..K,
// because the blocks of S, V and the scores are cut by it without a further test.
bool Counted(const RegressionPredictModel& model, const RegressionPrediction& done, const Adjustment& adjustment,
             unsigned which, unsigned j, unsigned k, Eigen::MatrixXd& out, std::string& error) {
  const RegressionPredictY& r = model.ys[j];
  switch (which) {
    case REG_PDT_ERROR_ANALYSIS: out = ErrorAnalysis(model, done, j, k); return true;
    case REG_PDT_OUTLIER_DIAGNOSTICS: out = Diagnostics(model, done, j, k); return true;
    case REG_PDT_OUTLIER_THRESHOLDS:
      out = OutlierThresholds(model.samples, k, Reduce(model), done.probability);
      return true;
    case REG_PDT_Y: out = Predicted(model, done, j, k); return true;
    case REG_PDT_Y_FIT: {
      out.resize(done.x.rows(), 2);
      // Both arms are made VectorXd because the conditional needs one common type, and a column of
      // a matrix is an expression of another.
      out.col(0) = done.measured.size() ? Eigen::VectorXd(done.measured.col(j))
                                        : Eigen::VectorXd::Constant(done.x.rows(), kMissing);
      out.col(1) = Project(model, done, j, k).y;
      return true;
    }
    case REG_PDT_X_RESIDUALS:
    case REG_PDT_X_RECONSTRUCTED: {
      const AtCount a = Project(model, done, j, k);
      const Eigen::MatrixXd lk = ReconstructionLoadings(r, k);
      // A table of the target's size: its store advised before the first write.
      ResizeBig(out, done.x.rows(), done.x.cols());
      if (which == REG_PDT_X_RECONSTRUCTED) {
        out.noalias() = a.u * lk.transpose();
        return true;
      }
      Eigen::MatrixXd corrected;
      out = ModelRows(r, done, corrected);
      // Subtracting the product directly into out avoids a second table of the target's size;
      // noalias holds because neither factor shares storage with out.
      out.noalias() -= a.u * lk.transpose();
      return true;
    }
    case REG_PDT_CONTRIBUTION_SCORES: {
      Eigen::MatrixXd corrected;
      ResizeBig(out, done.x.rows(), done.x.cols());
      // Only factor k counts here, not the first k. The entries of a row add up to its score: (2,
      // 3) with v = (0.6, 0.8) gives 1.2 and 2.4, which sum to 3.6.
      out = ModelRows(r, done, corrected) * r.v.col(k - 1).asDiagonal();
      return true;
    }
    default: (void)adjustment; return Fail(error, "The regression prediction has no such matrix.");
  }
}

// The rows scaled in place with the scores of every Y's model: those without OSC from the one
// pass over the rows, side by side; an OSC-corrected Y's from its corrected rows. False for a
// missing value.
bool ScaledScores(const RegressionPredictModel& model, Eigen::MatrixXd& rows, RegressionPrediction& done) {
  Eigen::Index plain = 0;
  for (const RegressionPredictY& r : model.ys) plain += r.oscWeights.size() ? 0 : r.Factors();
  Eigen::MatrixXd v(rows.cols(), plain), scores;
  Eigen::VectorXd squares;
  Eigen::Index at = 0;
  for (const RegressionPredictY& r : model.ys) {
    if (r.oscWeights.size()) continue;
    // Both loops visit the Ys in the same order and skip the same ones, so each Y later reads back
    // the columns its loadings filled. For 3 factors, an OSC model and 2 factors, the blocks start
    // at 0 and 3.
    v.middleCols(at, r.Factors()) = r.v;
    at += r.Factors();
  }
  Eigen::Index bad = 0;
  // Must come before the second loop, because the OSC correction there works on the scaled rows.
  if (!ScaleAndProject(rows, model.xOffset, model.xFactor, v, kScaleRule, scores, squares, bad)) return false;
  done.scores.clear();
  done.squares.clear();
  at = 0;
  for (const RegressionPredictY& r : model.ys) {
    if (r.oscWeights.size()) {
      const Eigen::MatrixXd corrected = Corrected(r, rows);
      // The general product packs all of a tall x for a few columns; the thin one does not.
      done.scores.push_back(ThinProduct(corrected, r.v));
      // The correction changes the row lengths, so an OSC model needs its own squares, while the
      // other Ys take the common ones.
      done.squares.push_back(corrected.rowwise().squaredNorm());
      continue;
    }
    done.scores.push_back(scores.middleCols(at, r.Factors()));
    done.squares.push_back(squares);
    at += r.Factors();
  }
  return true;
}

}  // namespace

// Run this before predicting with a model: the functions below rely on these shapes and values and
// do not test them again.
bool CheckRegressionModel(const RegressionPredictModel& model, std::string& error) {
  const Eigen::Index m = model.Columns();
  if (model.ys.empty()) return Fail(error, "The model has no Y.");
  if (model.samples < 2) return Fail(error, "The model was made on fewer than two samples.");
  if (m < 1 || model.xFactor.size() != m) return Fail(error, "The model's X means and norms do not fit each other.");
  if (model.yOffset.size() != Eigen::Index(model.ys.size()) || model.yFactor.size() != model.yOffset.size())
    return Fail(error, "The model's Y means and norms do not cover its Ys.");
  // A zero factor would wipe out its X column, or flatten all predictions of its Y to the offset.
  if (!Finite(model.xOffset) || !Finite(model.xFactor) || !Finite(model.yOffset) || !Finite(model.yFactor) ||
      (model.xFactor.array() == 0).any() || (model.yFactor.array() == 0).any())
    return Fail(error, "The model's means or norms hold missing or zero values.");
  Eigen::Index kept = 0;
  for (bool c : model.columns) kept += c ? 1 : 0;
  if (kept != m) return Fail(error, "The model's column map does not hold its " + std::to_string(m) + " columns.");
  if (model.adjustSpectra.size() && model.adjustSpectra.cols() != m)
    return Fail(error, "The model's adjustment samples do not cover its columns.");
  for (size_t j = 0; j < model.ys.size(); ++j)
    if (!CheckY(model, j, error)) return false;
  return true;
}

// The rows are taken by value because they are adjusted and scaled in place and then moved into
// the result. Everything is gathered in done and handed to out at the very end, so a failed call
// leaves out as it was.
bool PredictRegressionRows(const RegressionPredictModel& model, const Adjustment& adjustment, Eigen::MatrixXd rows,
                           const Eigen::MatrixXd& measured, const std::vector<unsigned>& match, float p,
                           RegressionPrediction& out, std::string& error) {
  if (rows.rows() < 1 || rows.cols() != model.Columns())
    return Fail(error, "The rows to predict do not cover the model's " + std::to_string(model.Columns()) + " columns.");
  // Written as a negated range so that NaN is refused too.
  if (!(p > 0 && p < 1)) return Fail(error, "The probability must lie between 0 and 1.");
  if (!match.empty() && match.size() != model.ys.size())
    return Fail(error, "The name match holds " + std::to_string(match.size()) + " entries for the model's " +
                           std::to_string(model.ys.size()) + " Ys.");
  // Adjustment comes before scaling, because the model's means and factors are applied to the
  // adjusted rows.
  if (adjustment.IsFitted() && !adjustment.Apply(rows, error)) return false;
  RegressionPrediction done;
  done.probability = p;
  if (!ScaledScores(model, rows, done))
    return Fail(error, "The rows to predict hold missing values in the model's columns.");
  done.x = std::move(rows);
  done.matched.assign(model.ys.size(), false);
  done.measured = Eigen::MatrixXd::Constant(done.x.rows(), Eigen::Index(model.ys.size()), kMissing);
  for (size_t j = 0; j < match.size(); ++j) {
    // Entries are one-based columns of measured, and 0 means no partner: {2, 0} gives the first Y
    // the second measured column and leaves the second Y missing. An empty match leaves every Y
    // missing.
    if (match[j] == 0) continue;
    if (match[j] > measured.cols() || measured.rows() != done.x.rows())
      return Fail(error, "The name match of Y " + std::to_string(j + 1) + " points past the measured Ys.");
    done.measured.col(Eigen::Index(j)) = measured.col(Eigen::Index(match[j]) - 1);
    done.matched[j] = true;
  }
  // Turning NaN and infinities into the marker lets the later code test for missing values with
  // one comparison.
  done.measured = done.measured.unaryExpr([](double v) { return std::isfinite(v) ? v : kMissing; });
  out = std::move(done);
  return true;
}

bool RegressionPredictMatrix(const RegressionPredictModel& model, const RegressionPrediction& done,
                             const Adjustment& adjustment, unsigned which, unsigned y, unsigned count,
                             Eigen::MatrixXd& out, std::string& error) {
  // Answered before y is checked, because the adjusted rows belong to no single Y.
  if (which == REG_PDT_ADJUSTED_X) {
    if (!adjustment.IsFitted()) return Fail(error, "The prediction was not adjusted.");
    out = adjustment.Corrected();
    return true;
  }
  if (y >= model.ys.size()) return Fail(error, "The model has no Y " + std::to_string(y + 1) + ".");
  const RegressionPredictY& r = model.ys[y];
  // These tables do not depend on a factor count, so they are answered before count is looked at
  // and an excessive count does not fail them.
  switch (which) {
    case REG_PDT_SCORES: out = done.scores[y]; return true;
    case REG_PDT_X_OSC: out = Corrected(r, done.x); return true;
    case REG_PDT_SCORE_STATS:
      if (!r.scores.size()) return Fail(error, "The model keeps no training scores.");
      out = ScoreStats(r);
      return true;
    default: break;
  }
  // The result is at least 1, since CheckY demands that of the chosen count; with the upper test
  // below, this gives Counted the range it needs.
  const unsigned k = count == 0 ? r.best : count;
  if (k > unsigned(r.Factors()))
    return Fail(error, "The model has " + std::to_string(r.Factors()) + " factors.");
  return Counted(model, done, adjustment, which, y, k, out, error);
}

// Fills the column as far as the number of pairs allows. Without pairs only the factor count is
// set; one pair adds the sum of squares, its root mean and the bias; spread, correlation and the
// fitted line need two.
Eigen::VectorXd PredictionErrorAnalysis(const Eigen::VectorXd& predicted, const Eigen::VectorXd& measured,
                                        unsigned factors) {
  Eigen::VectorXd out = Eigen::VectorXd::Constant(8, kMissing);
  const Eigen::Index n = predicted.size();
  out(5) = factors;
  if (n < 1) return out;
  const Eigen::VectorXd e = predicted - measured;
  out(3) = e.squaredNorm();
  out(0) = std::sqrt(out(3) / double(n));
  out(2) = e.mean();
  if (n < 2) return out;
  // Spread about the bias, so a constant offset raises out(0) but not this entry.
  out(1) = std::sqrt((e.array() - out(2)).square().sum() / double(n - 1));
  const Eigen::VectorXd cp = predicted.array() - predicted.mean(), cm = measured.array() - measured.mean();
  const double spp = cp.squaredNorm(), smm = cm.squaredNorm(), spm = cp.dot(cm);
  // Without spread on either side the correlation is 0, not the marker; the line below stays
  // missing only when the measured values are all equal.
  out(4) = spp > 0 && smm > 0 ? spm / std::sqrt(spp * smm) : 0.0;
  if (smm > 0) {
    // Fits predicted on measured. For predicted (2, 4) and measured (1, 5), spm = 4 and smm = 8
    // give a slope of 0.5 and an intercept of 3 - 0.5 * 3 = 1.5.
    out(6) = spm / smm;
    out(7) = predicted.mean() - out(6) * measured.mean();
  }
  return out;
}
