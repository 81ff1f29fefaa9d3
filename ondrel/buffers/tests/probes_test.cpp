/*
 * Checks the two trace paths, the file contents they lead to, the limits on lines and paths, and
 * the numbered files. Files can be read back right after a call because the probes close them
 * before returning.
 */
#include "ondrel/buffers/probes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/scratch_folder.h"
#include "testing/scratch_log.h"
#include "testing/whole_file.h"

namespace ondrel {
namespace {

// The trace paths are process-wide: every case puts them back to empty.
class Probes : public ::testing::Test {
 protected:
  void TearDown() override {
    // Twice, since the first null brings back the previous path and the second clears that too.
    SetAppendProbeFile(nullptr);
    SetAppendProbeFile(nullptr);
  }
  testkit::ScratchFolder folder_;
};

TEST_F(Probes, TracePathsFormATwoLevelStack) {
  const std::string a = folder_.File("a.txt"), b = folder_.File("b.txt");
  SetAppendProbeFile(a.c_str());
  AppendProbe("Path: %s\n", "x");
  SetAppendProbeFile("");
  AppendProbe("silenced %d\n", 1);
  EXPECT_STREQ(GetPreviousAppendProbeFile(), a.c_str());
  SetAppendProbeFile(b.c_str());
  EXPECT_STREQ(GetPreviousAppendProbeFile(), "") << "the empty path is remembered";
  AppendProbe("%s%%\n", "in b");
  // Back to the empty path, so the next line reaches neither file.
  SetAppendProbeFile(nullptr);
  EXPECT_STREQ(GetAppendProbeFile(), "");
  AppendProbe("still silenced\n");
  EXPECT_EQ(testkit::ReadWhole(a), "Path: x\r\n") << "text mode keeps CR LF";
  EXPECT_EQ(testkit::ReadWhole(b), "in b%\r\n") << "the line is written, not formatted again";
}

TEST_F(Probes, SettingAPathStartsItsFileEmpty) {
  const std::string a = folder_.File("a.txt");
  testkit::WriteWhole(a, "old");
  SetAppendProbeFile(a.c_str());
  EXPECT_EQ(testkit::ReadWhole(a), "");
  EXPECT_TRUE(std::filesystem::exists(a));
}

TEST_F(Probes, LongLinesAreCutAndLongPathsRefused) {
  const std::string a = folder_.File("a.txt");
  SetAppendProbeFile(a.c_str());
  // Without a line break in the format, the file holds just the 511 characters kept of 600.
  AppendProbe("%s", std::string(600, 'x').c_str());
  EXPECT_EQ(testkit::ReadWhole(a), std::string(511, 'x'));
  const std::string tooLong = folder_.Path().string() + "/" + std::string(520, 'p');
  SetAppendProbeFile(tooLong.c_str());
  EXPECT_STREQ(GetAppendProbeFile(), a.c_str()) << "refused: nothing changes";
}

TEST_F(Probes, AnAppendFileThatCannotOpenIsGivenUpSilently) {
  const std::string a = folder_.File("gone/a.txt");
  SetAppendProbeFile(a.c_str());
  // The folder is missing, so each of the 20 tries fails and the call returns after about 400 ms.
  AppendProbe("lost\n");
  EXPECT_FALSE(std::filesystem::exists(a));
}

TEST(LocationProbe, NumbersItsFilesInTheReportFolder) {
  testkit::ScratchLog log;
  // The expected numbers hold while these are the first LocationProbe calls in the process; the
  // counter is not reset between tests.
  LocationProbe("first");
  LocationProbe("second");
  EXPECT_EQ(testkit::ReadWhole(log.Path() / "Probe000000000.txt"), "first\r\n");
  EXPECT_EQ(testkit::ReadWhole(log.Path() / "Probe000000001.txt"), "second\r\n");
  DebugProbe("nothing");
}

}  // namespace
}  // namespace ondrel
