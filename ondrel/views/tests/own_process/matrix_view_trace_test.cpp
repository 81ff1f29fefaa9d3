// In a process of its own: the library reads the log folder once per process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ondrel/views/tests/plot_context.h"
#include "testing/scratch_log.h"
#include "testing/whole_file.h"

namespace ondrel {
namespace {

using MatrixViewTrace = testing_support::PlotTest;

TEST_F(MatrixViewTrace, TheVertexMapIsWrittenOnlyWhileTheTraceIsOn) {
  testkit::ScratchLog log;
  share({{1, 2, 3}}, {1}, {1, 0, 3});
  place(MvRect(10, 10, 110, 110), 0, 4, 0, 4);
  const std::string file = log.File("GenVtxMapFromVI.txt");
  EXPECT_FALSE(std::filesystem::exists(file)) << "no file without the trace";
  SetDrawTrace(true);
  ctx.PrepareToDraw();
  SetDrawTrace(false);
  ASSERT_TRUE(std::filesystem::exists(file));
  std::string text = testkit::ReadWhole(file);
  EXPECT_NE(text.find("vector has # rows: 3"), std::string::npos) << text;
  EXPECT_NE(text.find("row 3:"), std::string::npos) << text;
}

}  // namespace
}  // namespace ondrel
