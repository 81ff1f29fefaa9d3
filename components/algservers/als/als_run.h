#pragma once
// One ALS run as the server keeps it: the preprocessed data, the decomposition that guides the
// choice of the source count, the pure picks and a solution for each count, made when first
// needed, and the current count (the last solution asked for).
#include <optional>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/als/als_numerics.h"

namespace als {

struct RunSettings {
  unsigned scaling = 0;
  Eigen::Index maxSources = 1;
  bool fromColumns = true;
  Constraints constraints;
  StopRule stop;
};

struct AlsRun {
  RunSettings settings;
  Eigen::MatrixXd x;  // included samples by included variables, preprocessed
  Eigen::RowVectorXd offset, factor;
  Eigen::MatrixXd eigenvalues, loadings, scores;
  std::vector<Eigen::Index> picks;  // 0-based variables or samples, in pick order
  std::vector<std::optional<Solution>> solutions;  // index s - 1
  Eigen::Index current = 0;
};

// The largest source count the data allow: at least 1, at most min(n, m) and 255.
Eigen::Index ClampSources(Eigen::Index asked, Eigen::Index n, Eigen::Index m);

// A fresh run on preprocessed x: the decomposition, the picks and every solution 1..max; the
// first current count comes from the eigenvalues.
bool FitAls(Eigen::MatrixXd x, Eigen::RowVectorXd offset, Eigen::RowVectorXd factor, const RunSettings& settings,
            AlsRun& out, std::string& error);

// Stored arrays of a run rebound to x (already preprocessed with the stored offset and factor);
// a null picks or padded pair is recomputed. count is the chosen source count.
struct StoredSolution {
  const std::vector<Eigen::Index>* picks = nullptr;  // 0-based
  const Eigen::MatrixXd* profilesPadded = nullptr;   // m by max
  const Eigen::MatrixXd* amountsPadded = nullptr;    // n by max
};
bool ReloadAls(Eigen::MatrixXd x, Eigen::RowVectorXd offset, Eigen::RowVectorXd factor, const RunSettings& settings,
               const StoredSolution& stored, Eigen::Index count, AlsRun& out, std::string& error);

// The solution at count (1..max), computed when missing; count 0 is the current one.
const Solution* SolutionAt(AlsRun& run, Eigen::Index count, std::string& error);

// Result matrix which at count; asking 3 or 4 makes count current.
bool ResultMatrix(AlsRun& run, unsigned which, unsigned count, Eigen::MatrixXd& out, std::string& error);

}  // namespace als
