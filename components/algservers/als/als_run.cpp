/*
 * Builds and serves a whole ALS run: the scaled data, its leading factors, the pure picks and one
 * solution slot per number of sources. FitAls fills all slots and chooses a current count, while
 * ReloadAls restores one count and leaves the rest empty. SolutionAt is the common way to a
 * solution and computes an empty slot on demand, so ResultMatrix may change the run it reads from.
 * Both builders work on a local run and replace the caller's on success.
 */
#include "components/algservers/als/als_run.h"

#include <algorithm>
#include <cstdio>

#include "components/algservers/common/partial_decomposition.h"
#include "velmar/numerics/factor_tests.h"
#include "velmar/numerics/vector.h"

namespace als {

namespace {

// The format must take exactly one unsigned value; longer text is cut to the buffer.
bool Refuse(std::string& error, const char* format, unsigned value) {
  char text[160];
  std::snprintf(text, sizeof text, format, value);
  error = text;
  return false;
}

// Eigenvalues 6 and 2 with a total of 10 give the rows (6, 60, 60) and (2, 20, 80). A total of
// zero gives zero percentages instead of a division by zero.
Eigen::MatrixXd VarianceTable(const Eigen::VectorXd& lambda, double total) {
  Eigen::MatrixXd table(lambda.size(), 3);
  double cumulative = 0;
  for (Eigen::Index a = 0; a < lambda.size(); ++a) {
    const double percent = total > 0 ? 100.0 * lambda(a) / total : 0.0;
    cumulative += percent;
    table.row(a) << lambda(a), percent, cumulative;
  }
  return table;
}

bool Decompose(AlsRun& run, std::string& error) {
  LeadingFactors f;
  if (!FitLeadingFactors(run.x, run.settings.maxSources, f, error)) return false;
  // The total is the sum of squares of all of x, so the cumulative column can end below 100 when
  // the leading factors leave variance out.
  run.eigenvalues = VarianceTable(f.lambda, run.x.squaredNorm());
  run.loadings = std::move(f.loadings);
  run.scores = std::move(f.scores);
  return true;
}

// Suggests the number of sources shown first, from a test on the eigenvalues. The lower bound is
// itself capped by max because clamp needs ordered bounds: a test result of 0 gives 2 when max is
// 5, and 1 when max is 1.
Eigen::Index FirstCurrent(const AlsRun& run) {
  const Eigen::Index max = run.settings.maxSources;
  Vector ev(static_cast<ULONG>(max), 0);
  // Vector is filled from position 1, while the table's rows count from 0.
  for (Eigen::Index i = 0; i < max; ++i) ev.Set(static_cast<ULONG>(i + 1), static_cast<float>(run.eigenvalues(i, 0)));
  const unsigned best = MalTest(unsigned(run.x.rows()), unsigned(run.x.cols()), SCALING(run.settings.scaling),
                                run.x.squaredNorm(), ev, false);
  return std::clamp<Eigen::Index>(Eigen::Index(best), std::min<Eigen::Index>(2, max), max);
}

// Picking from rows is column picking on the transpose, so the picks are sample positions then and
// variable positions otherwise.
std::vector<Eigen::Index> Picks(const AlsRun& run) {
  return run.settings.fromColumns ? PureColumns(run.x, run.settings.maxSources)
                                  : PureColumns(run.x.transpose(), run.settings.maxSources);
}

// Needs the data and the clamped maxSources in place, since it creates one empty slot per possible
// count. The checks come first because the decomposition and the solver expect complete data.
bool Prepare(AlsRun& run, std::string& error) {
  if (!run.x.allFinite() || (run.x.array().abs() >= 1e37).any()) {
    error = "The data hold a missing value; curve resolution needs complete data.";
    return false;
  }
  if (run.x.rows() < 1 || run.x.cols() < 1) {
    error = "The run has no included samples or variables.";
    return false;
  }
  run.solutions.assign(size_t(run.settings.maxSources), std::nullopt);
  return Decompose(run, error);
}

}  // namespace

// Asking for 8 sources from 5 samples and 100 variables gives 5. The result is at least 1 even for
// empty data, which Prepare refuses later.
Eigen::Index ClampSources(Eigen::Index asked, Eigen::Index n, Eigen::Index m) {
  return std::clamp<Eigen::Index>(asked, 1, std::max<Eigen::Index>(1, std::min<Eigen::Index>({n, m, 255})));
}

// A count of 0 means the current one. The returned pointer refers into run.solutions and is valid
// until that slot or the run is replaced.
const Solution* SolutionAt(AlsRun& run, Eigen::Index count, std::string& error) {
  if (count == 0) count = run.current;
  if (count < 1 || count > run.settings.maxSources) {
    Refuse(error, "There is no solution of %u sources in this run.", unsigned(count));
    return nullptr;
  }
  std::optional<Solution>& slot = run.solutions[size_t(count - 1)];
  if (slot) return &*slot;
  // PureColumns may return fewer picks than asked for, which limits the counts that can be solved.
  if (Eigen::Index(run.picks.size()) < count) {
    Refuse(error, "Only %u pure picks were found.", unsigned(run.picks.size()));
    return nullptr;
  }
  Solution s;
  // Picks are kept in the order they were chosen, so three sources start from the two-source picks
  // plus one more.
  const std::vector<Eigen::Index> first(run.picks.begin(), run.picks.begin() + count);
  InitialEstimates(run.x, first, run.settings.fromColumns, s.initialProfiles, s.initialAmounts);
  if (!Resolve(run.x, run.settings.fromColumns, run.settings.constraints, run.settings.stop, s, error)) return nullptr;
  // The slot is filled after success, so a failed count can be tried again.
  slot = std::move(s);
  return &*slot;
}

bool FitAls(Eigen::MatrixXd x, Eigen::RowVectorXd offset, Eigen::RowVectorXd factor, const RunSettings& settings,
            AlsRun& out, std::string& error) {
  AlsRun run;
  run.settings = settings;
  // The sizes must be read before x is moved from on the next line.
  run.settings.maxSources = ClampSources(settings.maxSources, x.rows(), x.cols());
  run.x = std::move(x);
  run.offset = std::move(offset);
  run.factor = std::move(factor);
  if (!Prepare(run, error)) return false;
  run.picks = Picks(run);
  // Solves every count up front; one failure refuses the whole run.
  for (Eigen::Index s = 1; s <= run.settings.maxSources; ++s)
    if (!SolutionAt(run, s, error)) return false;
  run.current = FirstCurrent(run);
  out = std::move(run);
  return true;
}

bool ReloadAls(Eigen::MatrixXd x, Eigen::RowVectorXd offset, Eigen::RowVectorXd factor, const RunSettings& settings,
               const StoredSolution& stored, Eigen::Index count, AlsRun& out, std::string& error) {
  AlsRun run;
  run.settings = settings;
  run.settings.maxSources = ClampSources(settings.maxSources, x.rows(), x.cols());
  const Eigen::Index max = run.settings.maxSources;
  if (count < 1 || count > max) return Refuse(error, "The chosen number of sources %u is not in this run.", unsigned(count));
  run.x = std::move(x);
  run.offset = std::move(offset);
  run.factor = std::move(factor);
  if (!Prepare(run, error)) return false;
  // The picks index variables or samples depending on fromColumns, and that decides their upper
  // limit.
  const Eigen::Index objects = settings.fromColumns ? run.x.cols() : run.x.rows();
  if (stored.picks) {
    for (Eigen::Index p : *stored.picks)
      if (p < 0 || p >= objects) return Refuse(error, "A stored pure index (%u) is outside the data.", unsigned(p + 1));
    run.picks = *stored.picks;
  } else {
    run.picks = Picks(run);
  }
  run.current = count;
  if (stored.profilesPadded && stored.amountsPadded) {
    const Eigen::MatrixXd& p = *stored.profilesPadded;
    const Eigen::MatrixXd& a = *stored.amountsPadded;
    // Stored factors may be wider than count because ResultMatrix pads them with zero columns;
    // just the first count columns are taken.
    if (p.rows() != run.x.cols() || a.rows() != run.x.rows() || p.cols() < count || a.cols() < count) {
      error = "The stored profiles or amounts do not fit the data.";
      return false;
    }
    Solution s;
    s.profiles = p.leftCols(count);
    s.amounts = a.leftCols(count);
    // The fit is computed again from the data, while the iteration count and convergence keep
    // their zero defaults.
    s.lackOfFit = LackOfFit(run.x, s.amounts, s.profiles);
    // With too few picks the initial estimates stay empty, and ResultMatrix reports them as not
    // known.
    if (Eigen::Index(run.picks.size()) >= count) {
      const std::vector<Eigen::Index> first(run.picks.begin(), run.picks.begin() + count);
      InitialEstimates(run.x, first, run.settings.fromColumns, s.initialProfiles, s.initialAmounts);
    }
    run.solutions[size_t(count - 1)] = std::move(s);
  } else if (!SolutionAt(run, count, error)) {
    return false;
  }
  out = std::move(run);
  return true;
}

namespace {

// Gives results of different counts the same shape: two sources in a run of five get three zero
// columns. The matrix must not be wider than width.
Eigen::MatrixXd Padded(const Eigen::MatrixXd& m, Eigen::Index width) {
  Eigen::MatrixXd out = Eigen::MatrixXd::Zero(m.rows(), width);
  out.leftCols(m.cols()) = m;
  return out;
}

}  // namespace

bool ResultMatrix(AlsRun& run, unsigned which, unsigned count, Eigen::MatrixXd& out, std::string& error) {
  if (run.x.size() == 0) {
    error = "Nothing has been run.";
    return false;
  }
  const Eigen::Index max = run.settings.maxSources;
  switch (which) {
    case 0: out = run.eigenvalues; return true;
    case 1: out = run.loadings; return true;
    case 2: out = run.scores; return true;
    // Collects the lack of fit for each count, which solves any slot a reload left empty. The
    // local vector keeps out untouched if one of them fails.
    case 9: {
      Eigen::MatrixXd fit(max, 1);
      for (Eigen::Index s = 1; s <= max; ++s) {
        const Solution* at = SolutionAt(run, s, error);
        if (!at) return false;
        fit(s - 1, 0) = at->lackOfFit;
      }
      out = std::move(fit);
      return true;
    }
    default: break;
  }
  if (which > 9) return Refuse(error, "There is no ALS result matrix %u.", which);
  const Eigen::Index s = count == 0 ? run.current : Eigen::Index(count);
  const Solution* at = SolutionAt(run, s, error);
  if (!at) return false;
  switch (which) {
    // Reading the profiles or amounts also makes this count the current one, so a later request
    // with count 0 refers to it. The other matrices leave the current count alone.
    case 3: out = Padded(at->profiles, max); run.current = s; break;
    case 4: out = Padded(at->amounts, max); run.current = s; break;
    case 5: out = at->initialProfiles; break;
    case 6: out = at->initialAmounts; break;
    case 7: out = run.x - at->amounts * at->profiles.transpose(); break;
    default: out = at->amounts * at->profiles.transpose(); break;
  }
  if ((which == 5 || which == 6) && out.size() == 0) {
    error = "The initial estimates of this solution are not known.";
    return false;
  }
  return true;
}

}  // namespace als
