#pragma once
// The reload of a stored PCR run: the run rebuilt from the pushed data and the stored scaling,
// then per Y the stored OSC products, factors and tables, then the stored validated
// predictions. Nothing is refitted; each step is refused with a text and leaves the run as it
// was.
#include <string>

#include "components/algservers/common/run_input.h"
#include "components/algservers/pcr/pcr_run.h"
#include "components/algservers/regression/regression_reload.h"

namespace pcr {

// A run of no reloaded Y yet over the input's transformed X scaled by the given vectors.
bool ReloadScaling(const RunInput& input, const Settings& settings, const Eigen::RowVectorXd& xOffset,
                   const Eigen::RowVectorXd& xFactor, const Eigen::RowVectorXd& yOffset,
                   const Eigen::RowVectorXd& yFactor, PcrRun& run, std::string& error);

using StoredY = StoredFactorsY;
bool ReloadY(PcrRun& run, unsigned y, const StoredY& stored, std::string& error);
// predicted n x K; ess and mahal may be empty.
bool ReloadValidation(PcrRun& run, unsigned y, const Eigen::MatrixXd& predicted, const Eigen::MatrixXd& mahal,
                      std::string& error);

}  // namespace pcr
