/*
 * Checks line-end translation by comparing what goes through an opened stream with the raw bytes
 * on disk. Text mode is tried in both directions, then binary mode, which must change nothing.
 */
#include "platform/kernel/text_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include "testing/scratch_folder.h"
#include "testing/whole_file.h"

namespace {

class TextFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ + "/f.txt";
  }
  testkit::ScratchFolder scratch_{"textfile"};
  const std::string dir_ = scratch_.Path().string();
  std::string path_;
};

TEST_F(TextFile, TextModeWritesCrLfAndReadsItBack) {
  std::FILE* f = platform::OpenFile(path_.c_str(), "wt");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "one\ntwo\n\nthree");
  std::fclose(f);
  // Each "\n" gains its own CR, the empty line included, and the unfinished last line gains
  // nothing.
  EXPECT_EQ(testkit::ReadWhole(path_), "one\r\ntwo\r\n\r\nthree");

  f = platform::OpenFile(path_.c_str(), "rt");
  char line[32];
  std::string got;
  while (std::fgets(line, sizeof line, f)) got += line;
  std::fclose(f);
  EXPECT_EQ(got, "one\ntwo\n\nthree");
}

TEST_F(TextFile, LoneCarriageReturnsAndPlainLfSurviveReading) {
  {
    // Written in binary so that the exact bytes reach the file: a CR before a letter, an LF
    // without a CR, and a CR as the last byte.
    std::ofstream out(path_, std::ios::binary);
    out << "a\rb\nc\r";
  }
  std::FILE* f = platform::OpenFile(path_.c_str(), "rt");
  std::string got;
  for (int c; (c = std::fgetc(f)) != EOF;) got += static_cast<char>(c);
  std::fclose(f);
  EXPECT_EQ(got, "a\rb\nc\r");
}

TEST_F(TextFile, BinaryModeIsUntouched) {
  std::FILE* f = platform::OpenFile(path_.c_str(), "wb");
  std::fputs("x\ny", f);
  std::fclose(f);
  EXPECT_EQ(testkit::ReadWhole(path_), "x\ny");
  EXPECT_EQ(platform::OpenFile((dir_ + "/missing/f").c_str(), "rt"), nullptr);
}

}  // namespace
