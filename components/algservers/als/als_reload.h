#pragma once
// The intake of a stored ALS run: the arrays a project file kept, checked against the data they
// are rebound to before anything is taken.
#include <string>

#include "components/algservers/als/als_run.h"
#include "platform/com/safearray.h"

namespace als {

struct ReloadArrays {
  SAFEARRAY *offset, *factor, *pure, *profiles, *amounts;  // the last three may be null
};

// x: the run's data after its transforms, before any scaling; it is scaled with the stored
// offset and factor. A refusal leaves out as it was, with the reason in error.
HRESULT ReloadFromArrays(Eigen::MatrixXd x, const RunSettings& settings, const ReloadArrays& arrays, ULONG count,
                         AlsRun& out, std::string& error);

}  // namespace als
