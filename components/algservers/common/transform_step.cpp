/*
 * Produces the X matrix a server computes on: the run is first checked for transforms and refused
 * if it asks for one, then the included columns of input.x are moved or copied into x.
 */
#include "components/algservers/common/transform_step.h"

#include "components/algservers/common/big_buffers.h"

bool TransformRuns(const RunInput& input, Eigen::MatrixXd& rows, std::string& error) {
  const TransformOptionsTR* transforms = input.Transforms();
  if (!transforms || transforms->GetArrayIdx() == 0) return true;
  (void)rows;
  error = "The transforms of this run are not available to this server.";
  return false;
}

bool TransformedIncludedX(RunInput& input, Eigen::MatrixXd& x, std::string& error) {
  Eigen::MatrixXd& rows = input.x;
  if (!TransformRuns(input, rows, error)) return false;
  Eigen::Index kept = 0;
  for (bool in : input.xIncluded) kept += in ? 1 : 0;
  if (kept == rows.cols()) {
    x = std::move(rows);
    rows.resize(0, 0);
    return true;
  }
  // With some variables excluded the columns are copied, so input.x keeps its data and both
  // matrices are held at once.
  Eigen::MatrixXd out;
  ResizeBig(out, rows.rows(), kept);
  // c counts the columns written: flags 1, 0, 1 send columns 0 and 2 to places 0 and 1.
  Eigen::Index c = 0;
  for (size_t v = 0; v < input.xIncluded.size(); ++v)
    if (input.xIncluded[v]) out.col(c++) = rows.col(static_cast<Eigen::Index>(v));
  x = std::move(out);
  return true;
}
