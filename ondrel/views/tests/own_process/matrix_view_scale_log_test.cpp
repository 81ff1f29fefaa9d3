// In a process of its own: the library reads the log folder once per process.
#include <gtest/gtest.h>

#include <string>

#include "ondrel/views/matrix_view_context.h"
#include "testing/declared_error_test.h"
#include "testing/scratch_log.h"

namespace ondrel {
namespace {

class MatrixViewScale : public testkit::DeclaredErrorTest {};

TEST_F(MatrixViewScale, WithoutAZoomStackTheFailureIsLoggedAndTheAxesStayUnscaled) {
  testkit::ScratchLog log;
  MatrixViewContext ctx;
  ctx.SetDisplaySize(1);
  ctx.PrepareToDraw();
  EXPECT_FALSE(ctx.GetXAxis()->IsScaled());
  EXPECT_FALSE(ctx.GetYAxis()->IsScaled());
  EXPECT_NE(log.Text().find("FATAL ERROR! ZoomStackTR is missing."), std::string::npos) << log.Text();
}

}  // namespace
}  // namespace ondrel
