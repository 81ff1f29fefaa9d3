#pragma once
// What the MCR run server keeps of a run or a reload, and the answers it gives from it.
#include <string>

#include <Eigen/Dense>

#include "components/algservers/mcr/mcr_numerics.h"
#include "platform/com/safearray.h"

namespace mcr {

struct McrRun {
  Resolution resolution;
  Eigen::MatrixXd x;                  // n x m, preprocessed
  Eigen::RowVectorXd offset, factor;  // m
  unsigned optimal = 0;               // 0 before a run
  bool Empty() const { return optimal == 0; }
};

// Refused with the declared text for a number of sources other than two.
bool CheckSources(unsigned sources, std::string& error);

// A run of preprocessed rows; refused with a text, run unchanged.
bool FitRun(Eigen::MatrixXd x, Eigen::RowVectorXd offset, Eigen::RowVectorXd factor, McrRun& run, std::string& error);

// The reload's arrays as the server is handed them (any may be null).
struct ReloadArrays {
  SAFEARRAY* offset = nullptr;
  SAFEARRAY* factor = nullptr;
  SAFEARRAY* eigenvalues = nullptr;
  SAFEARRAY* loadings = nullptr;
  SAFEARRAY* scores = nullptr;
  SAFEARRAY* nLoadings = nullptr;
  SAFEARRAY* nScores = nullptr;
  SAFEARRAY* bounds = nullptr;
};
// A run rebuilt from the transformed rows (n x m, before the scaling) and a run's stored arrays,
// checked against those sizes; position 1..21 becomes the optimal one. Refused with a text, run
// unchanged, when an array is missing or does not fit, or the bounds are not finite.
bool ReloadFromArrays(const Eigen::MatrixXd& transformed, const ReloadArrays& arrays, unsigned position, McrRun& run,
                      std::string& error);

// Run matrix which (McrMatrix) for a source or at the position count (0: the optimal one).
bool RunMatrix(const McrRun& run, unsigned which, unsigned source, unsigned count, Eigen::MatrixXd& out,
               std::string& error);

}  // namespace mcr
