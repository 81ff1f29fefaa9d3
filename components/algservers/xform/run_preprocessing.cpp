/*
 * Works on a copy of the X block and builds the result aside, so input stays unchanged and out is
 * replaced only once the transforms and the scaling have both succeeded.
 */
#include "components/algservers/xform/run_preprocessing.h"

#include <utility>

#include "components/algservers/common/column_scaling.h"

bool PreprocessRunX(const RunInput& input, SCALING scaling, PreprocessedX& out, std::string& error) {
  Eigen::MatrixXd full = input.x;
  TransformOutcome outcome;
  if (const TransformOptionsTR* t = input.Transforms())
    if (!ApplyTransforms(*t, full, input.y, {}, outcome, error)) return false;
  PreprocessedX done;
  Eigen::Index kept = 0;
  for (bool in : input.xIncluded) kept += in ? 1 : 0;
  done.transformed.resize(full.rows(), kept);
  // c advances only on included columns: flags {1, 0, 1, 1} send full columns 0, 2 and 3 to 0, 1
  // and 2.
  for (size_t v = 0, c = 0; v < input.xIncluded.size(); ++v)
    if (input.xIncluded[v]) done.transformed.col(Eigen::Index(c++)) = full.col(Eigen::Index(v));
  done.scaled = done.transformed;
  if (!FitColumnScaling(scaling, done.scaled, done.offset, done.factor, error)) return false;
  done.transforms = std::move(outcome);
  out = std::move(done);
  return true;
}
