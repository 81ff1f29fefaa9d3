#pragma once
// What the CLS run server keeps of a run or a reload, and the answers it gives from it.
#include <array>
#include <string>

#include <Eigen/Dense>

#include "components/algservers/cls/cls_numerics.h"

namespace cls {

struct ClsRun {
  ClsFit fit;
  unsigned best = 0;  // 1..5; 0 before a run
  bool Empty() const { return best == 0; }
};

// The validation of a run: the kind, its leave-out number and, for class validation, one class
// value per sample.
struct RunValidation {
  VALIDATING kind = VALIDATING_NONE;
  unsigned leaveOut = 0;
  Eigen::VectorXd classes;
};

// A run of transformed rows x (n by m, positions the variables' places in the full X block) on
// the Ys c (n by p). Refused with a text, run unchanged.
bool FitRun(Eigen::MatrixXd x, Eigen::MatrixXd c, const Eigen::VectorXd& positions, float prob,
            const RunValidation& validation, ClsRun& run, std::string& error);
// A stored run rebound to its rows: pures p by m, model residual 5 by (1 + p) whose first column
// is kept as the baselines' ESS, baseline 1..5 the chosen one. Refused with a text, run unchanged.
bool ReloadRun(Eigen::MatrixXd x, Eigen::MatrixXd c, const Eigen::VectorXd& positions, float prob,
               Eigen::MatrixXd pures, const Eigen::MatrixXd& modelResidual, unsigned baseline, ClsRun& run,
               std::string& error);
// The validated estimates (n by p) and X residuals (n by m) of the five baselines of a reloaded
// run; p, m and n must be the run's. Refused with a text, run unchanged.
bool ReloadValidation(ClsRun& run, unsigned p, unsigned m, unsigned n,
                      const std::array<Eigen::MatrixXd, kBaselines>& predictions,
                      const std::array<Eigen::MatrixXd, kBaselines>& residuals, std::string& error);

// Run result which (ClsRunResult) for Y argument at baseline 1..5 (0: the best).
bool RunResult(const ClsRun& run, unsigned which, unsigned argument, unsigned baseline, Eigen::MatrixXd& out,
               std::string& error);

}  // namespace cls
