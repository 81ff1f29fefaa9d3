/*
 * Classifies new rows against the component model of each SIMCA class and hands out the results as
 * matrices. PredictRows does the computing: it adjusts the rows if asked, projects them on each
 * class's loadings, turns the residuals into distances, thresholds and probabilities, and ranks
 * the classes that accept each row. PredictMatrix, GlobalScores and Misclassifications read the
 * finished SimcaPrediction, so they need the model it was made with. CheckPredictModel must have
 * passed first, since the code after it indexes columns and divides by factors on the strength of
 * those checks.
 */
#include "components/algservers/simca/simca_predict.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "interfaces/algservers/simca.h"

namespace simca {

namespace {

bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// The limit is kMissing rounded to float, so a marker that lost precision as a float is still
// caught when rounding made it smaller. The size test comes before maxCoeff, which may not be
// called on an empty matrix.
bool Sound(const Eigen::MatrixXd& m) {
  return m.allFinite() && (m.size() == 0 || m.cwiseAbs().maxCoeff() < float(kMissing));
}

bool Missing(double v) { return !std::isfinite(v) || std::fabs(v) >= kMissing; }

// The class's own scores U S on its first f_c components.
Eigen::MatrixXd ModelScores(const ClassModel& c) {
  // Scaling column a of U by s(a) gives the training scores without the training rows. It needs
  // optimal to be within U's columns, which CheckPredictModel ensures.
  const Eigen::Index k = Eigen::Index(c.optimal);
  return c.u.leftCols(k) * c.s.head(k).asDiagonal();
}

// Hotelling's T^2 of scores t (n_p x k) in the class: the sum of t_a^2 over the score variance
// s_a^2 / (n_c - 1); a component without variance adds nothing.
Eigen::VectorXd HotellingT2(const ClassModel& c, const Eigen::MatrixXd& t) {
  Eigen::VectorXd t2 = Eigen::VectorXd::Zero(t.rows());
  // Held at 1 for a class of one sample, where n_c - 1 = 0 would wipe out every term.
  const double dof = double(std::max<Eigen::Index>(c.Size() - 1, 1));
  // With 11 samples, s_a = 5 and a score of 2, the component adds 4 * 10 / 25 = 1.6.
  for (Eigen::Index a = 0; a < t.cols(); ++a)
    if (c.s(a) > 0) t2 += (t.col(a).array().square() * (dof / (c.s(a) * c.s(a)))).matrix();
  return t2;
}

// Row i: the class values within their thresholds, by increasing distance (then class order).
Eigen::MatrixXd Ranked(const SimcaPredictModel& model, const Eigen::MatrixXd& distances,
                       const Eigen::VectorXd& thresholds) {
  const Eigen::Index classes = Eigen::Index(model.classes.size());
  // Zeros fill the places after the accepted classes, so a row that no class accepts starts with
  // 0. Misclassifications relies on this. A model of one class still gets two columns.
  Eigen::MatrixXd out = Eigen::MatrixXd::Zero(distances.rows(), std::max<Eigen::Index>(2, classes));
  std::vector<Eigen::Index> within;
  for (Eigen::Index i = 0; i < distances.rows(); ++i) {
    within.clear();
    for (Eigen::Index c = 0; c < classes; ++c) {
      const double d = distances(i, c);
      // A distance equal to the threshold is accepted; a class without a usable threshold accepts
      // nothing.
      if (!Missing(d) && !Missing(thresholds(c)) && d <= thresholds(c)) within.push_back(c);
    }
    // The indexes were pushed in class order, so a stable sort keeps that order for ties: accepted
    // distances 1.2, 0.8, 1.2 of classes valued 3, 5, 7 give 5, 3, 7.
    std::stable_sort(within.begin(), within.end(),
                     [&](Eigen::Index a, Eigen::Index b) { return distances(i, a) < distances(i, b); });
    for (size_t r = 0; r < within.size(); ++r) out(i, Eigen::Index(r)) = model.classes[size_t(within[r])].value;
  }
  return out;
}

// c counts from 0 and is not checked here; PredictMatrix has tested the range and subtracted 1.
bool OfClass(const SimcaPredictModel& model, const SimcaPrediction& done, unsigned item, size_t c,
             Eigen::MatrixXd& out) {
  const ClassModel& cls = model.classes[c];
  switch (item) {
    case SIMCA_PDT_SCORES: out = done.scores[c]; return true;
    case SIMCA_PDT_STD_HI_LO:
    case SIMCA_PDT_SCORE_STATS: {
      // Both statistics describe the class's own training samples, not the predicted rows.
      const Eigen::MatrixXd t = ModelScores(cls);
      out.resize(2, t.cols());
      if (item == SIMCA_PDT_STD_HI_LO) {
        out.row(0) = t.colwise().minCoeff();
        out.row(1) = t.colwise().maxCoeff();
      } else {
        const Eigen::RowVectorXd mean = t.colwise().mean();
        const double dof = double(std::max<Eigen::Index>(t.rows() - 1, 1));
        out.row(0) = mean;
        // The standard deviation with divisor n - 1: scores 1, 2, 3 have mean 2 and give sqrt(2 /
        // 2) = 1. A single sample gives 0 instead of a division by zero.
        out.row(1) = ((t.rowwise() - mean).colwise().squaredNorm() / dof).cwiseSqrt();
      }
      return true;
    }
    case SIMCA_PDT_X_RESIDUALS:
    case SIMCA_PDT_X_RECONSTRUCTED: {
      // The stored x is already transformed and adjusted, so only the class's own preprocessing is
      // left to do. Residual and reconstruction add up to z, which is why the second is a
      // subtraction; both stay in class units.
      const Eigen::MatrixXd z = ClassUnits(cls, done.x);
      out = Residuals(cls, z, cls.optimal);
      if (item == SIMCA_PDT_X_RECONSTRUCTED) out = z - out;
      return true;
    }
    default: return false;
  }
}

}  // namespace

bool CheckPredictModel(const SimcaPredictModel& model, std::string& error) {
  if (model.classes.empty()) return Fail(error, "The SIMCA model has no class.");
  const Eigen::Index m = model.Variables(), f = Eigen::Index(model.factors);
  if (m < 1 || f < 1 || f > Eigen::Index(kMostFactors))
    return Fail(error, "The SIMCA model's loadings have no variables or no factors.");
  Eigen::Index kept = 0;
  // The kept columns must number m, because new rows are cut down to them before they meet the
  // loadings.
  for (bool c : model.columns) kept += c ? 1 : 0;
  if (kept != m) return Fail(error, "The SIMCA model's column map does not keep its " + std::to_string(m) + " variables.");
  for (size_t i = 0; i < model.classes.size(); ++i) {
    const ClassModel& c = model.classes[i];
    const std::string name = "Class " + std::to_string(i + 1) + " of the SIMCA model";
    // The first class sets m, and every class must match it, as PredictRows uses one row width for
    // all.
    if (c.Size() < 1 || c.u.rows() != c.Size() || c.u.cols() != f || c.s.size() != f || c.v.rows() != m ||
        c.v.cols() != f || c.offset.size() != m || c.factor.size() != m)
      return Fail(error, name + " does not fit the model's " + std::to_string(m) + " variables and " +
                             std::to_string(f) + " factors.");
    if (!Sound(c.u) || !Sound(c.s) || !Sound(c.v) || !Sound(c.offset) || !Sound(c.factor))
      return Fail(error, name + " holds missing values.");
    if ((c.factor.array() == 0).any()) return Fail(error, name + " has a preprocessing factor of 0.");
    // Components can exceed neither the stored columns nor the variables: 5 factors on 3 variables
    // allow at most 3.
    if (c.optimal < 1 || c.optimal > unsigned(std::min(f, m)))
      return Fail(error, name + " has an optimal factor count of " + std::to_string(c.optimal) + ".");
    // The negated comparison refuses NaN as well as negative values.
    if (!(c.variance >= 0) || Missing(c.variance)) return Fail(error, name + " has no class variance.");
    // Strictly ascending also rules out duplicates, so a class value leads to one class.
    if (i > 0 && !(c.value > model.classes[i - 1].value))
      return Fail(error, "The SIMCA model's class values are not in ascending order.");
  }
  return true;
}

bool PredictRows(const SimcaPredictModel& model, const Adjustment& adjustment, Eigen::MatrixXd rows, float p,
                 bool augment, SimcaPrediction& out, std::string& error) {
  if (!(p > 0 && p < 1)) return Fail(error, "The prediction probability limit must lie between 0 and 1.");
  const Eigen::Index m = model.Variables(), classes = Eigen::Index(model.classes.size());
  if (rows.cols() != m)
    return Fail(error, "The data keep " + std::to_string(rows.cols()) + " of the model's " + std::to_string(m) +
                           " columns.");
  if (!Sound(rows)) return Fail(error, "The data to predict hold missing values.");
  // rows is this function's own copy, so it can be corrected in place and moved into the result at
  // the end.
  if (adjustment.IsFitted() && !adjustment.Apply(rows, error)) return false;
  // Built apart and moved to out last, so a refusal leaves the caller's earlier prediction as it
  // was.
  SimcaPrediction done;
  done.distances.resize(rows.rows(), classes);
  done.probabilities.resize(rows.rows(), classes);
  done.thresholds.resize(classes);
  for (Eigen::Index c = 0; c < classes; ++c) {
    const ClassModel& cls = model.classes[size_t(c)];
    const unsigned k = cls.optimal;
    const Eigen::MatrixXd z = ClassUnits(cls, rows);
    const auto v = cls.v.leftCols(k);
    Eigen::MatrixXd t = z * v;
    // The argument is the part of z that the first k loadings leave unexplained.
    Eigen::VectorXd s = SampleResiduals(z - t * v.transpose(), k);
    const double s0 = ClassResidual(cls, m, k);
    if (augment && !Missing(s0)) {
      // With s0 = 2 and 11 samples the scale is 4 / 10 = 0.4, so s = 1 and T^2 = 5 become sqrt(1 +
      // 2) = 1.73. A sample far out within the class plane thus gains distance too.
      const double scale = s0 * s0 / double(std::max<Eigen::Index>(cls.Size() - 1, 1));
      s = (s.array().square() + scale * HotellingT2(cls, t).array()).sqrt().matrix();
    }
    for (Eigen::Index i = 0; i < s.size(); ++i) {
      // The ratio to the class residual: s = 3 with s0 = 2 gives 1.5. A class with s0 = 0 fits its
      // samples exactly, so only a row without residual gets distance 0; others get kMissing,
      // which Ranked leaves out.
      const double d = Missing(s0) ? kMissing : s0 > 0 ? s(i) / s0 : (s(i) == 0 ? 0 : kMissing);
      done.distances(i, c) = d;
      done.probabilities(i, c) = DistanceProbability(cls, k, d);
    }
    done.thresholds(c) = DistanceThreshold(cls, k, p);
    done.scores.push_back(std::move(t));
  }
  done.ranked = Ranked(model, done.distances, done.thresholds);
  done.x = std::move(rows);
  out = std::move(done);
  return true;
}

bool PredictMatrix(const SimcaPredictModel& model, const SimcaPrediction& done, const Adjustment& adjustment,
                   unsigned item, unsigned classIndex, Eigen::MatrixXd& out, std::string& error) {
  const bool whole = item <= SIMCA_PDT_PROBABILITIES || item == SIMCA_PDT_ADJUSTED_X;
  // An unknown item is refused before the class is looked at, so the text names the real cause.
  if (item == 1 || item > SIMCA_PDT_SCORE_STATS) return Fail(error, "The SIMCA prediction has no item " + std::to_string(item) + ".");
  if (whole && classIndex != 0)
    return Fail(error, "Item " + std::to_string(item) + " is of the whole set, class 0.");
  if (!whole && (classIndex < 1 || classIndex > model.classes.size()))
    return Fail(error, "The SIMCA model has no class " + std::to_string(classIndex) + ".");
  switch (item) {
    case SIMCA_PDT_CLASS_PREDICT: out = done.ranked; return true;
    case SIMCA_PDT_DISTANCES: out = done.distances; return true;
    case SIMCA_PDT_THRESHOLDS: out = done.thresholds; return true;
    case SIMCA_PDT_PROBABILITIES: out = done.probabilities; return true;
    case SIMCA_PDT_ADJUSTED_X:
      if (!adjustment.IsFitted()) return Fail(error, "The prediction was not adjusted.");
      out = adjustment.Corrected();
      return true;
    default: return OfClass(model, done, item, classIndex - 1, out);
  }
}

bool GlobalScores(const SimcaPrediction& done, const Eigen::RowVectorXd& offset, const Eigen::RowVectorXd& factor,
                  const Eigen::MatrixXd& loadings, Eigen::MatrixXd& out, std::string& error) {
  const Eigen::Index m = done.x.cols();
  if (offset.size() != m || factor.size() != m || loadings.rows() != m || loadings.cols() != 3)
    return Fail(error, "The global vectors do not fit the model's " + std::to_string(m) + " columns.");
  if (!Sound(offset) || !Sound(factor) || !Sound(loadings) || (factor.array() == 0).any())
    return Fail(error, "The global vectors hold missing values or a factor of 0.");
  // Uses the adjusted rows without any class preprocessing: a value of 7 with offset 1 and factor
  // 2 enters the projection as 3.
  out = ((done.x.rowwise() - offset).array().rowwise() / factor.array()).matrix() * loadings;
  return true;
}

bool Misclassifications(const SimcaPredictModel& model, const SimcaPrediction& done, const Eigen::VectorXd& actual,
                        Eigen::MatrixXd& out, std::string& error) {
  if (actual.size() != done.ranked.rows())
    return Fail(error, "The class values give " + std::to_string(actual.size()) + " samples; " +
                           std::to_string(done.ranked.rows()) + " were predicted.");
  const Eigen::Index classes = Eigen::Index(model.classes.size());
  // The count of classes stands for no match and is also the index of the table's last row and
  // column. Exact comparison works for ranked values, as they are copies of the model's.
  auto find = [&](double value) {
    for (Eigen::Index c = 0; c < classes; ++c)
      if (model.classes[size_t(c)].value == value) return c;
    return classes;
  };
  Eigen::MatrixXd table = Eigen::MatrixXd::Zero(classes + 1, classes + 1);
  for (Eigen::Index i = 0; i < actual.size(); ++i) {
    const Eigen::Index row = Missing(actual(i)) ? classes : find(actual(i));
    // A best class of 0 is no match.
    table(row, done.ranked(i, 0) == 0 ? classes : find(done.ranked(i, 0))) += 1;
  }
  out = std::move(table);
  return true;
}

}  // namespace simca
