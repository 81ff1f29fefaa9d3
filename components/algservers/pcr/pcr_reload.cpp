/*
 * Puts a stored run back together in three steps that work on one PcrRun. ReloadScaling makes the
 * preprocessed X, ReloadY checks one Y's factors against its size and rebuilds that Y's tables,
 * and ReloadValidation adds predictions to a Y that already has factors. The steps have to come in
 * that order.
 */
#include "components/algservers/pcr/pcr_reload.h"

namespace pcr {

namespace {

bool Refuse(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

}  // namespace

bool ReloadScaling(const RunInput& input, const Settings& settings, const Eigen::RowVectorXd& xOffset,
                   const Eigen::RowVectorXd& xFactor, const Eigen::RowVectorXd& yOffset,
                   const Eigen::RowVectorXd& yFactor, PcrRun& run, std::string& error) {
  // Rebuilt in a local, so run is touched only once the rebuild has succeeded.
  ReloadedBlocks b{{}, {}, xOffset, xFactor, {}, yOffset, yFactor};
  if (!RebuildBlocks(input, b, error)) return false;
  TakeBlocks(std::move(b), settings, run);
  return true;
}

bool ReloadY(PcrRun& run, unsigned y, const StoredY& in, std::string& error) {
  if (!CheckStoredFactorsY(in, y, run.ys.size(), run.scaled.rows(), run.scaled.cols(), run.settings.oscComponents,
                           "PCR", error))
    return false;
  // One such value is enough: a diagonal of 5, 2, 0 refuses the whole Y.
  if ((in.s.diagonal().array() <= 0).any()) return Refuse(error, "The stored S holds a singular value of 0 or less.");
  PcrY r;
  ApplyStoredOsc(in, run.scaled, r.osc, r.corrected);
  r.u = in.u;
  // Only the diagonal is taken, so anything stored off it is dropped.
  r.s = in.s.diagonal().asDiagonal();
  r.v = in.v;
  r.uy = in.uy.col(0);
  r.errors = in.errors;
  // The stored errors are set before this call because FillTables makes that table only when it is
  // not given.
  FillTables(run, Eigen::Index(y), false, r);
  // After FillTables, so that the stored count wins over the one it chose; a count of 0 keeps that
  // choice.
  if (in.count) r.best = in.count;
  // The whole slot is replaced, so validated predictions loaded earlier for this Y go with it.
  run.ys[y] = std::move(r);
  return true;
}

bool ReloadValidation(PcrRun& run, unsigned y, const Eigen::MatrixXd& predicted, const Eigen::MatrixXd& mahal,
                      std::string& error) {
  if (y >= run.ys.size() || run.ys[y].Factors() == 0)
    return Refuse(error, "Y " + std::to_string(y + 1) + " has not been reloaded.");
  PcrY& r = run.ys[y];
  if (predicted.rows() != run.scaled.rows() || predicted.cols() != r.Factors())
    return Refuse(error, "The stored validated predictions are not one column per factor of every sample.");
  if (mahal.size() && (mahal.rows() != predicted.rows() || mahal.cols() != predicted.cols()))
    return Refuse(error, "The stored validated distances do not fit the validated predictions.");
  r.validated = predicted;
  r.mahal = mahal;
  return true;
}

}  // namespace pcr
