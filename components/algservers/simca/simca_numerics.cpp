/*
 * Fits one principal-component model per class and derives distances, class matches and
 * diagnostics from it. FitSimca groups the samples by class value, scales them by the chosen scope
 * and leaves a Run that the other functions read. Most statistics follow one path: rows are put
 * into a class's units, their residuals are taken on its first k loadings, and the sums of squares
 * are divided by degrees of freedom. Counts should come from ResolveCounts, which keeps them
 * within what each class fitted. Values that cannot be computed are mostly carried as kMissing, so
 * callers test for it before doing arithmetic.
 */
#include "components/algservers/simca/simca_numerics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "components/algservers/common/column_scaling.h"
#include "components/algservers/common/partial_decomposition.h"
#include "velmar/numerics/distributions.h"
#include "velmar/numerics/factor_tests.h"
#include "velmar/numerics/vector.h"

namespace simca {

namespace {

// Compares in double precision. 1e38 stored as a float is slightly below the double 1e38, so a
// marker read from a single-precision block needs MissingValue instead.
bool Missing(double v) { return !std::isfinite(v) || std::fabs(v) >= kMissing; }
// Values come from single-precision blocks, where 1e38 marks a missing one.
bool MissingValue(double v) { return !std::isfinite(v) || std::fabs(float(v)) >= float(kMissing); }

bool Refuse(std::string& error, const char* format, double value) {
  char text[160];
  std::snprintf(text, sizeof text, format, value);
  error = text;
  return false;
}

// Row i of the result is row rows[i] of x, so the order of the list is the order of the copy.
Eigen::MatrixXd Rows(const Eigen::MatrixXd& x, const std::vector<Eigen::Index>& rows) {
  Eigen::MatrixXd out(static_cast<Eigen::Index>(rows.size()), x.cols());
  for (size_t i = 0; i < rows.size(); ++i) out.row(static_cast<Eigen::Index>(i)) = x.row(rows[i]);
  return out;
}

// Gives one marker, kMissing, both for degrees of freedom below 1 and for a quantile that is not a
// usable number. Callers may therefore pass differences such as n - k without checking them.
double FCritical(long long v1, long long v2, float p) {
  if (v1 < 1 || v2 < 1) return kMissing;
  const double f = FTabl(static_cast<unsigned>(std::min<long long>(v1, 0x7FFFFFFF)),
                         static_cast<unsigned>(std::min<long long>(v2, 0x7FFFFFFF)), p);
  return Missing(f) ? kMissing : f;
}

// The class's SVD to F_c components, padded to F, and its optimal count.
bool FitClass(ClassModel& c, const Settings& settings, unsigned factors, std::string& error) {
  const Eigen::Index n = c.Size(), m = c.x.cols();
  c.reduce = CompsReduce(settings.scaling, unsigned(n), unsigned(m));
  if (n - Eigen::Index(c.reduce) < 1)
    return Refuse(error, "Class %g has too few samples to be modelled.", c.value);
  // With 5 samples, a reduce of 1, 3 variables and 10 factors asked, the count is min(10, 4, 3) =
  // 3.
  c.fitted = unsigned(std::min<Eigen::Index>({Eigen::Index(factors), n - Eigen::Index(c.reduce), m}));
  c.variance = c.x.squaredNorm();
  // Padded with zeros to the asked number of factors, so that the matrices of all classes have the
  // same number of components.
  c.u = Eigen::MatrixXd::Zero(n, factors);
  c.v = Eigen::MatrixXd::Zero(m, factors);
  c.s = Eigen::VectorXd::Zero(factors);
  LeadingFactors f;
  if (!FitLeadingFactors(c.x, c.fitted, f, error)) return Refuse(error, "Class %g cannot be decomposed.", c.value);
  for (unsigned a = 0; a < c.fitted; ++a) {
    // Rounding can push a vanishing eigenvalue below 0. A singular value of 0 leaves its column of
    // u at zero instead of dividing by it.
    const double sv = std::sqrt(std::max(0.0, f.lambda(a)));
    c.s(a) = sv;
    c.v.col(a) = f.loadings.col(a);
    if (sv > 0) c.u.col(a) = f.scores.col(a) / sv;
  }
  // The whole spectrum is preferred for the factor test; the leading eigenvalues serve when the
  // fit returned none.
  const Eigen::VectorXd& spectrum = f.spectrum.size() ? f.spectrum : f.lambda;
  Vector ev(static_cast<ULONG>(spectrum.size()), 0);
  for (Eigen::Index a = 0; a < spectrum.size(); ++a) ev.Set(ULONG(a + 1), float(spectrum(a)));
  const unsigned best = MalTest(unsigned(n), unsigned(m), settings.scaling, c.variance, ev, false);
  // Keeps the default count between 1 and the fitted one, whatever the test returns.
  c.optimal = std::clamp<unsigned>(best, 1, std::max(1u, c.fitted));
  return true;
}

// Per-variable sums of squared residuals of class j's samples under class i at k_i.
Eigen::RowVectorXd CrossSquares(const Run& run, const ClassModel& i, const ClassModel& j, unsigned k) {
  // Starts from the unscaled rows, because j's own x may be in j's units and has to be measured in
  // those of i.
  const Eigen::MatrixXd e = Residuals(i, ClassUnits(i, Rows(run.transformed, j.members)), k);
  return e.colwise().squaredNorm();
}

}  // namespace

bool FitProjection(const Eigen::MatrixXd& transformed, SCALING scaling, Projection& out, std::string& error) {
  // Scaling works in place, so it is done on a copy and the caller's matrix stays as it was.
  Eigen::MatrixXd z = transformed;
  if (!FitColumnScaling(scaling, z, out.offset, out.factor, error)) return false;
  const Eigen::Index count = std::min<Eigen::Index>({3, z.rows(), z.cols()});
  out.loadings = Eigen::MatrixXd::Zero(z.cols(), 3);
  LeadingFactors f;
  if (count > 0 && !FitLeadingFactors(z, count, f, error)) return false;
  // Components whose eigenvalue is at most 1e-12 of the first are treated as rounding. Their
  // loadings stay zero, and so do their scores, which keeps both matrices three columns wide.
  const double first = count > 0 ? f.lambda(0) : 0;
  for (Eigen::Index a = 0; a < count; ++a)
    if (f.lambda(a) > 1e-12 * first && f.lambda(a) > 0) out.loadings.col(a) = f.loadings.col(a);
  out.scores = z * out.loadings;
  return true;
}

bool FitSimca(Eigen::MatrixXd transformed, const Eigen::VectorXd& classValues, const Settings& settings, Run& out,
              std::string& error) {
  const Eigen::Index n = transformed.rows(), m = transformed.cols();
  if (n < 1 || m < 1) return Refuse(error, "The run has no samples or no variables (%g).", double(n * m));
  if (classValues.size() != n) return Refuse(error, "The class variable does not span the %g samples.", double(n));
  if (settings.maxFactors < 1) return Refuse(error, "The maximum factor count is %g.", 0.0);
  // The ordered map gives classes in ascending value and samples in run order: values 2, 1, 2 make
  // class 1 with row 0 and class 2 with rows 0 and 2 of their own, taken from run rows 1 and then
  // 0 and 2.
  std::map<double, std::vector<Eigen::Index>> members;
  for (Eigen::Index i = 0; i < n; ++i) {
    // Has to come before the insertion, since a NaN key would break the ordering the map relies
    // on.
    if (MissingValue(classValues(i))) return Refuse(error, "Sample %g has no class value.", double(i + 1));
    members[classValues(i)].push_back(i);
  }
  Run run;
  run.settings = settings;
  run.factors = std::min(settings.maxFactors, kMostFactors);
  run.classOf = classValues;
  // The projection is fitted under either scope; under global scope its offset and factor also
  // become those of the classes.
  if (!FitProjection(transformed, settings.scaling, run.global, error)) return false;
  Eigen::MatrixXd all;
  if (settings.scope == SCOPE_GLOBAL) {
    all = transformed;
    if (!ApplyColumnScaling(run.global.offset, run.global.factor, all, error)) return false;
  }
  for (auto& [value, rows] : members) {
    ClassModel c;
    c.value = value;
    c.members = rows;
    // Global scope takes rows of the matrix scaled once over all samples, so a class's columns
    // need not have mean 0. Local scope fits the scaling on the class's rows alone.
    if (settings.scope == SCOPE_GLOBAL) {
      c.x = Rows(all, rows);
      c.offset = run.global.offset;
      c.factor = run.global.factor;
    } else {
      c.x = Rows(transformed, rows);
      if (!FitColumnScaling(settings.scaling, c.x, c.offset, c.factor, error))
        return Refuse(error, ("Class %g: " + error).c_str(), value);
    }
    if (!FitClass(c, settings, run.factors, error)) return false;
    run.classes.push_back(std::move(c));
  }
  // Moved only after the last use in the loop above. The result is handed over as a whole, so a
  // refusal leaves the caller's Run untouched.
  run.transformed = std::move(transformed);
  out = std::move(run);
  return true;
}

Eigen::MatrixXd ClassUnits(const ClassModel& c, const Eigen::MatrixXd& rows) {
  // An offset of 10 and a factor of 2 turn 14 into 2. The rows must be transformed but not yet
  // scaled.
  return (rows.rowwise() - c.offset).array().rowwise() / c.factor.array();
}

Eigen::MatrixXd Residuals(const ClassModel& c, const Eigen::MatrixXd& z, unsigned k) {
  // A view of the loadings, capped at the fitted count because the columns beyond it are zero
  // padding.
  const auto v = c.v.leftCols(std::min<Eigen::Index>(k, c.fitted));
  return z - (z * v) * v.transpose();
}

Eigen::VectorXd SampleResiduals(const Eigen::MatrixXd& e, unsigned k) {
  // With 6 variables and k = 2, a row whose squares sum to 4 gives sqrt(4 / 4) = 1.
  const Eigen::Index dof = e.cols() - Eigen::Index(k);
  if (dof <= 0) return Eigen::VectorXd::Zero(e.rows());
  return (e.rowwise().squaredNorm() / double(dof)).cwiseSqrt();
}

double ClassResidual(const ClassModel& c, Eigen::Index m, unsigned k) {
  // A remainder within 1e-12 of the variance is the rounding of this subtraction and counts as a
  // perfect fit. That test comes before the one on degrees of freedom, so a perfect fit gives 0
  // even when none are left. Variance 100 with 90 explained, 5 samples, 4 variables and k = 2
  // gives sqrt(10 / 10) = 1.
  const double left = c.variance - c.s.head(std::min<Eigen::Index>(k, c.s.size())).squaredNorm();
  if (left == 0 || (c.variance != 0 && std::fabs(left / c.variance) <= 1e-12)) return 0;
  const double dof = double(c.Size()) * double(m - Eigen::Index(k));
  if (dof <= 0 || left < 0) return kMissing;
  return std::sqrt(left / dof);
}

unsigned ThresholdDof(const ClassModel& c, unsigned k) {
  // Widened to a signed type first, so a large k gives a negative number and not a wrapped one. 10
  // samples with k = 3 and reduce 1 leave 6.
  const long long d = static_cast<long long>(c.Size()) - k - c.reduce;
  return d < 2 ? 1u : static_cast<unsigned>(std::min<long long>(d, 0x7FFFFFFF));
}

double DistanceThreshold(const ClassModel& c, unsigned k, float p) {
  const double f = FCritical(1, ThresholdDof(c, k), p);
  return Missing(f) ? kMissing : std::sqrt(f);
}

double DistanceProbability(const ClassModel& c, unsigned k, double distance) {
  // A missing distance counts as infinitely far, hence probability 1. A negative tail value is
  // taken as a failure and becomes kMissing.
  if (Missing(distance)) return 1;
  const double upper = FProb(float(distance * distance), 1, ThresholdDof(c, k));
  return upper < 0 ? kMissing : 1 - upper;
}

bool ResolveCounts(const Run& run, const std::vector<float>* given, std::vector<unsigned>& counts,
                   std::string& error) {
  const size_t classes = run.classes.size();
  std::vector<unsigned> out(classes);
  // A single value is spread over all classes, so a set of one class accepts it under either
  // reading.
  if (given && given->size() != 1 && given->size() != classes)
    return Refuse(error, "The factor counts give %g values; one or one per class is needed.", double(given->size()));
  for (size_t c = 0; c < classes; ++c) {
    const ClassModel& model = run.classes[c];
    if (!given) {
      out[c] = model.optimal;
      continue;
    }
    const float k = (*given)[given->size() == 1 ? 0 : c];
    // Written as a negated range so that NaN fails it too. The cast then drops the fraction, and a
    // class that fitted 4 components answers a request for 6 with 4.
    if (!(k >= 1 && k <= float(kMostFactors))) return Refuse(error, "A factor count of %g is outside 1 to 255.", k);
    out[c] = std::min(static_cast<unsigned>(k), std::max(1u, model.fitted));
  }
  counts = std::move(out);
  return true;
}

Eigen::MatrixXd Distances(const Run& run, const std::vector<unsigned>& counts) {
  const Eigen::Index m = run.Variables();
  Eigen::MatrixXd d(run.transformed.rows(), Eigen::Index(run.classes.size()));
  for (size_t c = 0; c < run.classes.size(); ++c) {
    const ClassModel& model = run.classes[c];
    const unsigned k = counts[c];
    // Residuals caps k at the fitted count but SampleResiduals subtracts k as given, so an
    // unresolved count would remove degrees of freedom without removing any residual.
    const Eigen::VectorXd s = SampleResiduals(Residuals(model, ClassUnits(model, run.transformed), k), k);
    // With s0 = 0 the model fits its class exactly: a sample without residual is at distance 0,
    // and for others the ratio has no value and is kMissing.
    const double s0 = ClassResidual(model, m, k);
    for (Eigen::Index i = 0; i < s.size(); ++i)
      d(i, Eigen::Index(c)) = Missing(s0) ? kMissing : s0 > 0 ? s(i) / s0 : (s(i) == 0 ? 0 : kMissing);
  }
  return d;
}

Eigen::MatrixXd BestClasses(const Run& run, const Eigen::MatrixXd& distances, const std::vector<unsigned>& counts) {
  const Eigen::Index classes = Eigen::Index(run.classes.size());
  Eigen::VectorXd limit(classes);
  for (Eigen::Index c = 0; c < classes; ++c)
    limit(c) = DistanceThreshold(run.classes[size_t(c)], counts[size_t(c)], run.settings.probability);
  Eigen::MatrixXd best = Eigen::MatrixXd::Zero(distances.rows(), 2);
  for (Eigen::Index i = 0; i < distances.rows(); ++i) {
    Eigen::Index first = -1, second = -1;
    for (Eigen::Index c = 0; c < classes; ++c) {
      const double d = distances(i, c);
      // A class whose distance or limit is missing cannot be matched; a distance equal to the
      // limit still can.
      if (Missing(d) || Missing(limit(c)) || d > limit(c)) continue;
      // The former best moves down to second. Distances 1.5, 0.8, 1.2 within their limits end with
      // the second class best and the third next. The strict comparison leaves a tie with the
      // lower class value.
      if (first < 0 || d < distances(i, first)) {
        second = first;
        first = c;
      } else if (second < 0 || d < distances(i, second)) {
        second = c;
      }
    }
    if (first >= 0) best(i, 0) = run.classes[size_t(first)].value;
    if (second >= 0) best(i, 1) = run.classes[size_t(second)].value;
  }
  return best;
}

Eigen::MatrixXd Misclassified(const Run& run, const Eigen::MatrixXd& best) {
  const Eigen::Index classes = Eigen::Index(run.classes.size());
  Eigen::MatrixXd table = Eigen::MatrixXd::Zero(classes, classes + 1);
  for (Eigen::Index row = 0; row < classes; ++row)
    for (Eigen::Index i : run.classes[size_t(row)].members) {
      // Starts at the extra last column, where a sample without a match is counted; the test
      // against 0 keeps that marker from being looked up as a class.
      Eigen::Index column = classes;
      for (Eigen::Index c = 0; c < classes; ++c)
        if (best(i, 0) != 0 && run.classes[size_t(c)].value == best(i, 0)) column = c;
      table(row, column) += 1;
    }
  return table;
}

Eigen::MatrixXd InterclassSquares(const Run& run, const std::vector<unsigned>& counts) {
  const Eigen::Index classes = Eigen::Index(run.classes.size()), m = run.Variables();
  Eigen::MatrixXd out(classes, classes);
  for (Eigen::Index i = 0; i < classes; ++i) {
    // The count is that of the modelling class i, not of j, so the table is generally not
    // symmetric.
    const unsigned k = counts[size_t(i)];
    const Eigen::Index dof = m - Eigen::Index(k);
    for (Eigen::Index j = 0; j < classes; ++j) {
      const ClassModel& target = run.classes[size_t(j)];
      const double sum = CrossSquares(run, run.classes[size_t(i)], target, k).sum();
      out(i, j) = dof > 0 ? sum / (double(target.Size()) * double(dof)) : 0;
    }
  }
  return out;
}

Eigen::MatrixXd InterclassDistances(const Eigen::MatrixXd& squares) {
  Eigen::MatrixXd out(squares.rows(), squares.cols());
  for (Eigen::Index i = 0; i < squares.rows(); ++i)
    for (Eigen::Index j = 0; j < squares.cols(); ++j) {
      // Own squares of 1 and 1 with cross squares of 10 and 8 give sqrt(18 / 2) - 1 = 2. The
      // diagonal comes to 0, and a pair without any own residual is kMissing.
      const double own = squares(i, i) + squares(j, j);
      out(i, j) = own > 0 ? std::sqrt((squares(i, j) + squares(j, i)) / own) - 1 : kMissing;
    }
  return out;
}

Eigen::VectorXd DiscriminatingPower(const Run& run, const std::vector<unsigned>& counts) {
  const size_t classes = run.classes.size();
  const Eigen::Index m = run.Variables();
  // Mean squared residual per variable of class j's samples under class i's model.
  std::vector<std::vector<Eigen::RowVectorXd>> mean(classes, std::vector<Eigen::RowVectorXd>(classes));
  // Computed once per ordered pair, ahead of the loop over variables, because each entry already
  // holds all variables.
  for (size_t i = 0; i < classes; ++i)
    for (size_t j = 0; j < classes; ++j)
      mean[i][j] = CrossSquares(run, run.classes[i], run.classes[j], counts[i]) / double(run.classes[j].Size());
  Eigen::VectorXd power = Eigen::VectorXd::Zero(m);
  for (Eigen::Index v = 0; v < m; ++v)
    for (size_t i = 0; i < classes; ++i)
      for (size_t j = i + 1; j < classes; ++j) {
        const double own = mean[i][i](v) + mean[j][j](v);
        // Once a pair has no own residual for a variable, the sum stays kMissing through the
        // remaining pairs. A single class has no pairs and leaves zeros.
        power(v) = own > 0 && !Missing(power(v)) ? power(v) + (mean[i][j](v) + mean[j][i](v)) / own : kMissing;
      }
  return power;
}

unsigned CentringDof(SCALING scaling) {
  // Used by the modelling powers; the distance thresholds take the model's reduce instead.
  return scaling == SCALING_AUTOSCALE || scaling == SCALING_MEAN_CENTER || scaling == SCALING_PARETO ? 1u : 0u;
}

Eigen::VectorXd TotalModelingPower(const Run& run, const std::vector<unsigned>& counts) {
  const Eigen::Index m = run.Variables();
  Eigen::RowVectorXd residual = Eigen::RowVectorXd::Zero(m), data = Eigen::RowVectorXd::Zero(m);
  double residualDof = 0, dataDof = 0;
  for (size_t c = 0; c < run.classes.size(); ++c) {
    const ClassModel& model = run.classes[c];
    // Squares and degrees of freedom are pooled over the classes before dividing, so larger
    // classes weigh more. Each class adds at least 1 degree of freedom, which keeps the divisors
    // above 0.
    residual += Residuals(model, model.x, counts[c]).colwise().squaredNorm();
    // Centred on the class's own mean even when the scaling does no centring.
    data += (model.x.rowwise() - model.x.colwise().mean()).colwise().squaredNorm();
    residualDof += double(std::max<long long>(model.Size() - counts[c] - CentringDof(run.settings.scaling), 1));
    dataDof += double(std::max<Eigen::Index>(model.Size() - 1, 1));
  }
  Eigen::VectorXd power(m);
  for (Eigen::Index v = 0; v < m; ++v) {
    const double r = residual(v) / residualDof, d = data(v) / dataDof;
    // A residual variance of a quarter of the data variance gives 1 - sqrt(0.25) = 0.5. The power
    // turns negative when the residual variance is the larger one, and is 1 when either is 0.
    power(v) = r != 0 && d != 0 ? 1 - std::sqrt(r / d) : 1;
  }
  return power;
}

Eigen::MatrixXd ModelingPower(const Run& run, const ClassModel& c, unsigned k) {
  const Eigen::MatrixXd e = Residuals(c, c.x, k);
  const double residualDof = double(std::max<long long>(c.Size() - k - CentringDof(run.settings.scaling), 1));
  const double dataDof = double(std::max<Eigen::Index>(c.Size() - 1, 1));
  Eigen::MatrixXd out(c.x.cols(), 3);
  // Both variances are filled first, since the power in column 0 is worked out from them.
  out.col(1) = e.colwise().squaredNorm().transpose() / residualDof;
  out.col(2) = (c.x.rowwise() - c.x.colwise().mean()).colwise().squaredNorm().transpose() / dataDof;
  for (Eigen::Index v = 0; v < out.rows(); ++v)
    out(v, 0) = out(v, 1) != 0 && out(v, 2) != 0 ? 1 - std::sqrt(out(v, 1) / out(v, 2)) : 1;
  return out;
}

Eigen::MatrixXd OutlierDiagnostics(const Run& run, const ClassModel& c, unsigned k) {
  const Eigen::Index n = c.Size(), m = run.Variables();
  // Loadings and degrees of freedom below use this capped count, so they stay in step.
  const unsigned used = std::min(k, c.fitted);
  Eigen::MatrixXd out(n, 3);
  out.col(0).setZero();
  for (unsigned a = 0; a < used; ++a) {
    // The variance of the scores on this component. With 5 samples, a u entry of 0.5 adds 0.25 * 4
    // = 1 to the sum; a component without variance adds nothing.
    const double lambda = c.s(a) * c.s(a) / double(std::max<Eigen::Index>(n - 1, 1));
    if (lambda > 0) out.col(0) += (c.u.col(a) * c.s(a)).array().square().matrix() / lambda;
  }
  out.col(1) = SampleResiduals(Residuals(c, c.x, used), used);
  // A residual of 0 or a missing one gives no distance to look up, so the probability column is
  // kMissing.
  const double s0 = ClassResidual(c, m, used);
  for (Eigen::Index i = 0; i < n; ++i)
    out(i, 2) = Missing(s0) || s0 == 0 ? kMissing : DistanceProbability(c, used, out(i, 1) / s0);
  return out;
}

Eigen::VectorXd OutlierThresholds(const Run& run, const ClassModel& c, unsigned k) {
  const long long n = c.Size();
  const float p = run.settings.probability;
  Eigen::VectorXd out(3);
  const double f = FCritical(k, n - k, p);
  // F is missing whenever n - k is below 1, so the division is not reached with a divisor of 0.
  // With n = 10 and k = 2 the factor on F is 2 * 99 / (10 * 8) = 2.475.
  out(0) = Missing(f) ? kMissing : f * double(k) * double(n * n - 1) / (double(n) * double(n - k));
  // The model's residual is taken at no more than the fitted count, while both quantiles use k as
  // asked.
  const double s0 = ClassResidual(c, run.Variables(), std::min(k, c.fitted));
  const double limit = DistanceThreshold(c, k, p);
  out(1) = Missing(s0) || Missing(limit) ? kMissing : s0 * limit;
  out(2) = p;
  return out;
}

Eigen::MatrixXd Eigenvalues(const Run& run, const ClassModel& c) {
  Eigen::MatrixXd out = Eigen::MatrixXd::Zero(run.factors, 3);
  // The floor keeps a class without variance from dividing by 0. A squared singular value of 8 in
  // a variance of 10 is 80 percent; past the fitted count the rows add 0 and the running sum stays
  // level.
  const double total = std::fabs(c.variance) > 1e-24 ? c.variance : 1e-24;
  double running = 0;
  for (unsigned a = 0; a < run.factors; ++a) {
    out(a, 0) = c.s(a) * c.s(a);
    out(a, 1) = 100 * out(a, 0) / total;
    running += out(a, 1);
    out(a, 2) = running;
  }
  return out;
}

}  // namespace simca
