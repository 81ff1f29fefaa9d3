#include "platform/kernel/text_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TextFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/textfileXXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = dir_ + "/f.txt";
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  std::string dir_, path_;
};

TEST_F(TextFile, TextModeWritesCrLfAndReadsItBack) {
  std::FILE* f = platform::OpenFile(path_.c_str(), "wt");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "one\ntwo\n\nthree");
  std::fclose(f);
  EXPECT_EQ(bytes(path_), "one\r\ntwo\r\n\r\nthree");

  f = platform::OpenFile(path_.c_str(), "rt");
  char line[32];
  std::string got;
  while (std::fgets(line, sizeof line, f)) got += line;
  std::fclose(f);
  EXPECT_EQ(got, "one\ntwo\n\nthree");
}

TEST_F(TextFile, LoneCarriageReturnsAndPlainLfSurviveReading) {
  {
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
  EXPECT_EQ(bytes(path_), "x\ny");
  EXPECT_EQ(platform::OpenFile((dir_ + "/missing/f").c_str(), "rt"), nullptr);
}

}  // namespace
