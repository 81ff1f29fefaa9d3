/*
 * Rebuilds a fitted SIMCA run from stored arrays instead of fitting it again. BeginReload groups
 * the samples by class value, settles the projection and leaves a run whose classes hold just
 * their value and member rows. LoadStoredClass then fills those classes one at a time, in
 * ascending class value, with PendingReload::next counting the ones done. Both build their result
 * aside and hand it over after the last check, so a refusal sets the error text and leaves the
 * caller's reload as it was.
 */
#include "components/algservers/simca/simca_reload.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "components/algservers/common/server_arrays.h"
#include "velmar/numerics/factor_tests.h"

namespace simca {

namespace {

// Returns false so that a check can set its text and leave the caller in one return statement.
bool Refuse(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// The limit is kMissing rounded to float because the stored arrays are single precision: a missing
// marker read back from one equals the rounded value, which may lie just below the double. The
// size test comes first since maxCoeff needs at least one coefficient.
bool Sound(const Eigen::MatrixXd& m) {
  return m.allFinite() && (m.size() == 0 || m.cwiseAbs().maxCoeff() < float(kMissing));
}

// A stored array of cols x rows with every value present.
bool Stored(SAFEARRAY* array, Eigen::Index cols, Eigen::Index rows, const char* name, Eigen::MatrixXd& out,
            std::string& error) {
  std::string why;
  if (!array) return Refuse(error, std::string("The stored ") + name + " is missing.");
  if (FAILED(SafeArrayToMatrix(array, ULONG(cols), ULONG(rows), out, why)))
    return Refuse(error, std::string("The stored ") + name + " cannot be read: " + why);
  if (!Sound(out)) return Refuse(error, std::string("The stored ") + name + " holds missing values.");
  return true;
}

// Offsets are subtracted and factors divided by, so a single exact 0 would turn a whole column
// into infinities or NaN. Negative factors pass.
bool Divisors(const Eigen::MatrixXd& factor, const char* whose, std::string& error) {
  if ((factor.array() == 0).any()) return Refuse(error, std::string("The stored ") + whose + " factor divides by 0.");
  return true;
}

// Scores are not among the stored arrays; they are worked out again from the data as (x - offset)
// / factor * loadings, giving n x 3. Nothing is written to out until all three arrays have passed.
bool StoredProjection(const Eigen::MatrixXd& x, SAFEARRAY* offset, SAFEARRAY* factor, SAFEARRAY* loadings,
                      Projection& out, std::string& error) {
  const Eigen::Index m = x.cols();
  Eigen::MatrixXd off, fac, v;
  if (!Stored(offset, 1, m, "projection offset", off, error) || !Stored(factor, 1, m, "projection factor", fac, error) ||
      !Stored(loadings, 3, m, "projection loadings", v, error) || !Divisors(fac, "projection", error))
    return false;
  out.offset = off.col(0).transpose();
  out.factor = fac.col(0).transpose();
  out.loadings = std::move(v);
  out.scores = ((x.rowwise() - out.offset).array().rowwise() / out.factor.array()).matrix() * out.loadings;
  return true;
}

}  // namespace

// Takes the data by value and moves it into the run at the end, after the projection has been
// computed from it.
bool BeginReload(Eigen::MatrixXd transformed, const Eigen::VectorXd& classValues, const Settings& settings,
                 SAFEARRAY* offset, SAFEARRAY* factor, SAFEARRAY* loadings, PendingReload& out, std::string& error) {
  const Eigen::Index n = transformed.rows(), m = transformed.cols();
  if (n < 1 || m < 1) return Refuse(error, "The stored run has no samples or no variables.");
  if (classValues.size() != n) return Refuse(error, "The class variable does not span the samples.");
  if (settings.maxFactors < 1) return Refuse(error, "The stored run has a maximum factor count of 0.");
  // The map's key order gives the classes their ascending order, and filling it row by row keeps
  // the members of each class ascending too. A NaN key would break that order, so values are
  // checked before they are inserted.
  std::map<double, std::vector<Eigen::Index>> members;
  for (Eigen::Index i = 0; i < n; ++i) {
    if (!std::isfinite(classValues(i)) || std::fabs(float(classValues(i))) >= float(kMissing))
      return Refuse(error, "Sample " + std::to_string(i + 1) + " has no class value.");
    members[classValues(i)].push_back(i);
  }
  PendingReload reload;
  Run& run = reload.run;
  run.settings = settings;
  run.factors = std::min(settings.maxFactors, kMostFactors);
  run.classOf = classValues;
  // Counts the arrays present: 0 fits the projection afresh, 3 reads the stored one, and 1 or 2 is
  // refused rather than mixing stored and fitted parts.
  const int given = (offset ? 1 : 0) + (factor ? 1 : 0) + (loadings ? 1 : 0);
  if (given == 0) {
    if (!FitProjection(transformed, settings.scaling, run.global, error)) return false;
  } else if (given < 3) {
    return Refuse(error, "The stored projection needs its offset, factor and loadings together.");
  } else if (!StoredProjection(transformed, offset, factor, loadings, run.global, error)) {
    return false;
  }
  for (auto& [value, rows] : members) {
    ClassModel c;
    c.value = value;
    c.members = std::move(rows);
    run.classes.push_back(std::move(c));
  }
  run.transformed = std::move(transformed);
  out = std::move(reload);
  return true;
}

bool LoadStoredClass(PendingReload& reload, unsigned classIndex, const StoredClass& stored, std::string& error) {
  Run& run = reload.run;
  if (run.classes.empty()) return Refuse(error, "No reload has begun.");
  // The index is 1-based while next is 0-based: with next at 1, one class is loaded and index 2 is
  // due. Repeats and skips are both refused.
  if (classIndex != reload.next + 1)
    return Refuse(error, "Class " + std::to_string(classIndex) + " was given; class " +
                             std::to_string(reload.next + 1) + " of " + std::to_string(run.classes.size()) +
                             " is due.");
  const ClassModel& due = run.classes[reload.next];
  const Eigen::Index n = due.Size(), m = run.Variables(), f = Eigen::Index(run.factors);
  if (stored.size != unsigned(n))
    return Refuse(error, "Class " + std::to_string(classIndex) + " has " + std::to_string(n) +
                             " samples in the data; the stored class has " + std::to_string(stored.size) + ".");
  if (stored.maxFactors != run.factors)
    return Refuse(error, "The stored class has " + std::to_string(stored.maxFactors) + " factors; the run has " +
                             std::to_string(run.factors) + ".");
  if (stored.chosen < 1 || stored.chosen > run.factors)
    return Refuse(error, "The chosen factor count " + std::to_string(stored.chosen) + " is outside 1 to " +
                             std::to_string(run.factors) + ".");
  // Written as a negated comparison so that NaN, which fails every comparison, is refused along
  // with negatives. Infinity needs the second test.
  if (!(stored.variance >= 0) || !std::isfinite(stored.variance))
    return Refuse(error, "The stored class variance is not a variance.");
  Eigen::MatrixXd u, s, v, off, fac;
  if (!Stored(stored.u, f, n, "U", u, error) || !Stored(stored.s, f, f, "S", s, error) ||
      !Stored(stored.v, f, m, "V", v, error) || !Stored(stored.offset, 1, m, "class offset", off, error) ||
      !Stored(stored.factor, 1, m, "class factor", fac, error) || !Divisors(fac, "class", error))
    return false;
  // due refers to the very slot that c replaces below, so its value and members are copied into c
  // first.
  ClassModel c;
  c.value = due.value;
  c.members = due.members;
  c.offset = off.col(0).transpose();
  c.factor = fac.col(0).transpose();
  // Rows are gathered in member order, so row i of c.x and row i of the stored U belong to the
  // same sample. The offset and factor are already in c when ClassUnits receives it.
  Eigen::MatrixXd rows(n, m);
  for (Eigen::Index i = 0; i < n; ++i) rows.row(i) = run.transformed.row(c.members[size_t(i)]);
  c.x = ClassUnits(c, rows);
  c.u = std::move(u);
  c.v = std::move(v);
  c.s = s.diagonal();
  c.reduce = CompsReduce(run.settings.scaling, unsigned(n), unsigned(m));
  // The factors the class can really support: with f = 5, n = 4, reduce = 1 and m = 13 it is
  // min(5, 3, 13) = 3. The arithmetic is signed so that n - reduce cannot wrap round, and the
  // clamp turns a negative result into 0.
  c.fitted = unsigned(std::clamp<Eigen::Index>(std::min<Eigen::Index>({f, n - Eigen::Index(c.reduce), m}), 0, f));
  // The stored choice is cut to the supported count but stays at least 1: chosen 5 with fitted 3
  // gives 3, and chosen 2 with fitted 0 gives 1.
  c.optimal = std::min(stored.chosen, std::max(1u, c.fitted));
  c.variance = stored.variance;
  run.classes[reload.next] = std::move(c);
  ++reload.next;
  return true;
}

}  // namespace simca
