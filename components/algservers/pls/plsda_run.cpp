/*
 * Fits a PLS run on dummy Ys coded from one class column, and turns such a run's fitted values
 * back into class tables. FitDaRun takes the column, codes its classes and hands the dummy Ys to
 * the PLS fit. DaClassTable later reads the fitted values and probabilities of the Ys at their
 * chosen factor counts, assigns classes from them, and can compare these with the kept class
 * values.
 */
#include "components/algservers/pls/plsda_run.h"

#include "interfaces/algservers/pls.h"

namespace plsda {

namespace {

bool Refuse(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

std::vector<unsigned> Optima(const pls::PlsRun& run) {
  std::vector<unsigned> best;
  for (const pls::PlsY& y : run.ys) best.push_back(y.best);
  return best;
}

}  // namespace

bool ClassColumn(const RunInput& input, unsigned long classVar, Eigen::VectorXd& column, std::string& error) {
  if (classVar == 0) return Refuse(error, "No class variable selected");
  // classVar counts from 1: with 3 class columns, 3 is the last one accepted and reads column 2
  // below. The rows must match X, as each sample needs its class value.
  if (classVar > (unsigned long)input.classes.cols() || input.classes.rows() != input.x.rows())
    return Refuse(error, "The data have " + std::to_string(input.classes.cols()) + " class variables; class variable " +
                             std::to_string(classVar) + " was asked.");
  column = input.classes.col(Eigen::Index(classVar - 1));
  return true;
}

bool FitDaRun(const RunInput& input, Eigen::MatrixXd transformed, unsigned long classVar,
              const pls::Settings& settings, DaRun& run, std::string& error) {
  DaRun fit;
  // All work goes into a local fit, so a refusal returns before the move below and run stays as it
  // was.
  if (!ClassColumn(input, classVar, fit.actual, error) || !CodeClasses(fit.actual, fit.classes, error)) return false;
  if (!pls::FitRun(std::move(transformed), DummyY(fit.actual, fit.classes.values), input.validationClasses, settings,
                   fit.pls, error))
    return false;
  run = std::move(fit);
  return true;
}

bool DaClassTable(DaRun& run, unsigned which, const Eigen::VectorXd& factors, Eigen::MatrixXd& out,
                  std::string& error) {
  if (run.Empty()) return Refuse(error, "Nothing has been calibrated.");
  if (which != PLSDA_TABLE_CLASS_PREDICTED && which != PLSDA_TABLE_MISCLASSIFICATION)
    return Refuse(error, "The PLS-DA run has no such class table.");
  pls::PlsRun& r = run.pls;
  // During a reload the Ys arrive one by one; a Y without coefficient columns has no fitted values
  // to read yet.
  for (size_t c = 0; c < r.ys.size(); ++c)
    if (r.ys[c].b.cols() == 0) return Refuse(error, "Class " + std::to_string(c + 1) + " has not been reloaded.");
  std::vector<unsigned> k;
  if (!ChosenFactors(factors, Optima(r), unsigned(r.ys[0].b.cols()), k, error)) return false;
  const Eigen::Index n = r.scaled.rows(), classes = Eigen::Index(r.ys.size());
  Eigen::MatrixXd predicted(n, classes), probability(n, classes), diagnostics;
  for (Eigen::Index c = 0; c < classes; ++c) {
    if (!pls::RunMatrix(r, PLS_MAT_OUTLIER_DIAGNOSTICS, unsigned(c), k[size_t(c)], diagnostics, error)) return false;
    // Counts start at 1 and columns at 0, so a count of 3 reads fitted column 2.
    predicted.col(c) = r.ys[size_t(c)].fitted.col(k[size_t(c)] - 1);
    probability.col(c) = diagnostics.col(3);
  }
  const Eigen::MatrixXd assigned = AssignClasses(predicted, probability, run.classes.values, r.settings.probability);
  out = which == PLSDA_TABLE_CLASS_PREDICTED ? assigned
                                             : Misclassification(assigned, run.actual, run.classes.values, false);
  return true;
}

}  // namespace plsda
