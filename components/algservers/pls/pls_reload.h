#pragma once
// The reload of a stored PLS run: the run rebuilt from the pushed data and the stored scaling,
// then per Y the stored OSC products, bidiagonal factors and tables, then the stored validated
// predictions.
// Nothing is refitted; each step is refused with a text and leaves the run as it was.
#include <string>

#include "components/algservers/common/run_input.h"
#include "components/algservers/pls/pls_run.h"
#include "components/algservers/regression/regression_reload.h"

namespace pls {

bool ReloadScaling(const RunInput& input, const Settings& settings, const Eigen::RowVectorXd& xOffset,
                   const Eigen::RowVectorXd& xFactor, const Eigen::RowVectorXd& yOffset,
                   const Eigen::RowVectorXd& yFactor, PlsRun& run, std::string& error);

using StoredPlsY = StoredFactorsY;
bool ReloadY(PlsRun& run, unsigned y, const StoredPlsY& stored, std::string& error);
bool ReloadValidation(PlsRun& run, unsigned y, const Eigen::MatrixXd& predicted, std::string& error);

}  // namespace pls
