/*
 * Checks path splitting, DOS date and time text, the clock-driven date, file existence and size,
 * locking and working-folder changes. Tables of cases drive the pure text functions, while the
 * disk tests share a fixture that puts one five-byte file and one subfolder in a scratch folder.
 * Functions that hand back new text pass through a helper that takes ownership of it. The
 * working-folder test changes state of the whole process, so its last step goes back to the
 * starting folder.
 */
#include "velmar/system/file_services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "testing/fixed_clock.h"
#include "testing/scratch_folder.h"

namespace {

// Takes ownership of the array and frees it on return, after the result has been copied. A null
// pointer becomes <null>, so the tables can expect it like any other text.
std::string take(char* text) {
  std::unique_ptr<char[]> owned(text);
  return text ? std::string(text) : std::string("<null>");
}

TEST(FileServices, PathPartsOverBothSeparators) {
  struct Case {
    const char* path;
    const char* extension;
    const char* name;
    const char* folder;
  } cases[] = {
      {"C:\\data\\run.1\\spectra.csv", ".csv", "spectra", "C:\\data\\run.1\\"},
      {"/home/ana/run.1/spectra", "<null>", "spectra", "/home/ana/run.1/"},
      {"C:\\data/mixed\\file.tar.gz", ".gz", "file.tar", "C:\\data/mixed\\"},
      {"C:file.txt", ".txt", "C:file", "C:"},
      {"plain", "<null>", "plain", "<null>"},
  };
  // The dot in the folder run.1 must not start an extension, and only the last dot of file.tar.gz
  // splits it, into file.tar and .gz. In C:file.txt the folder is C: and yet the name keeps the
  // drive, as C:file.
  for (const Case& c : cases) {
    EXPECT_EQ(take(GenGetPathExtension(c.path)), c.extension) << c.path;
    EXPECT_EQ(take(GenGetPathFileName(c.path)), c.name) << c.path;
    EXPECT_EQ(take(GenGetPathPath(c.path)), c.folder) << c.path;
  }
}

TEST(FileServices, CapAndMakePath) {
  char a[32] = "C:\\data";
  CapPath(a);
  EXPECT_STREQ(a, "C:\\data\\");
  CapPath(a);
  EXPECT_STREQ(a, "C:\\data\\");
  // The separator added follows the style of the path: a slash here, a backslash above.
  char b[32] = "/tmp/x";
  CapPath(b);
  EXPECT_STREQ(b, "/tmp/x/");
  char out[64];
  MakePath(out, "C:\\data", "a.csv");
  EXPECT_STREQ(out, "C:\\data\\a.csv");
  MakePath(out, "/tmp/", "a.csv");
  EXPECT_STREQ(out, "/tmp/a.csv");
}

TEST(FileServices, DosDateAndTimeForms) {
  char out[32];
  struct Case {
    WORD value;
    bool date;
    int form;
    const char* text;
  } cases[] = {
      {DosDate(2005, 3, 7), true, 1, "3/7/05"},        {DosDate(1998, 1, 5), true, 2, "5-JAN-98"},
      {DosDate(1998, 1, 5), true, 3, "January 5, 1998"}, {DosTime(13, 5, 8), false, 1, "01:05:08"},
      {DosTime(13, 5, 8), false, 2, "13:05:08"},       {DosTime(13, 5, 8), false, 4, "13:05"},
      {DosTime(0, 9, 0), false, 3, "00:09"},
  };
  for (const Case& c : cases) {
    // A known text goes in first, so a conversion that wrote nothing would fail the comparison.
    std::strcpy(out, "unchanged");
    c.date ? CvDosDate(c.value, c.form, out) : CvDosTime(c.value, c.form, out);
    EXPECT_STREQ(out, c.text) << c.form;
  }
  std::strcpy(out, "unchanged");
  CvDosDate(DosDate(1998, 1, 5), 9, out);
  EXPECT_STREQ(out, "unchanged") << "an unknown form leaves the text";
}

TEST(FileServices, CurrentDateUsesTheClock) {
  char out[16];
  char* year = nullptr;
  {
    // SYSTEMTIME holds the day of the week before the day, so 1, 1, 5 is January, Monday, the 5th.
    testkit::FixedClock clock(SYSTEMTIME{1998, 1, 1, 5, 10, 0, 0, 0});
    year = CurrentDate(out);
  }
  EXPECT_STREQ(out, "05-Jan-1998");
  EXPECT_STREQ(year, "1998");
}

class FileChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mixed case lets a lookup of data.csv show that case is ignored.
    file_ = dir_ + "/Data.CSV";
    std::ofstream(file_) << "12345";
    mkdir((dir_ + "/sub").c_str(), 0700);
  }
  // Must stay above dir_, which is initialised from it.
  testkit::ScratchFolder scratch_{"fileserv"};
  const std::string dir_ = scratch_.Path().string();
  std::string file_;
};

TEST_F(FileChecks, ExistenceIgnoresCaseAndRefusesPatterns) {
  EXPECT_TRUE(FileExists(file_.c_str()));
  EXPECT_TRUE(FileExists((dir_ + "/data.csv").c_str()));
  EXPECT_FALSE(FileExists((dir_ + "/*.csv").c_str())) << "a wildcard that matches is not a file";
  EXPECT_FALSE(FileExists((dir_ + "/sub").c_str()));
  EXPECT_TRUE(DirExists((dir_ + "/sub").c_str()));
  EXPECT_FALSE(DirExists(file_.c_str()));
  EXPECT_EQ(FileSize("Data.CSV", dir_.c_str()), 5u);
  EXPECT_EQ(FileSize("none.csv", dir_.c_str()), 0u);
}

TEST_F(FileChecks, LockAndUnlock) {
  EXPECT_FALSE(IsFileLocked(file_.c_str()));
  ASSERT_TRUE(LockFile(file_.c_str()));
  EXPECT_TRUE(IsFileLocked(file_.c_str()));
  ASSERT_TRUE(UnlockFile(file_.c_str()));
  EXPECT_FALSE(IsFileLocked(file_.c_str()));
  EXPECT_FALSE(LockFile((dir_ + "/none").c_str()));
}

TEST_F(FileChecks, WorkingFolderAndItsDrivelessForm) {
  char previous[4096];
  std::string start = ResetCurDir();
  ASSERT_TRUE(SetWorkingFolder(dir_.c_str(), previous));
  EXPECT_EQ(std::string(previous), start);
  EXPECT_EQ(std::string(GetCurDir(1)), dir_);
  EXPECT_TRUE(ChgCurDir("sub", 0));
  EXPECT_EQ(std::string(GetCurDir(1)), dir_ + "/sub");
  EXPECT_TRUE(ChgCurDir((dir_ + "/sub").c_str(), 1)) << "already there";
  EXPECT_FALSE(ChgCurDir("Q:\\nowhere", 0)) << "there are no drives to change to";
  EXPECT_FALSE(SetDrive("C:"));
  char date[32];
  // A missing file empties the text rather than leaving it as it was.
  GetFileDate((dir_ + "/none").c_str(), date, 1);
  EXPECT_STREQ(date, "");
  GetFileDate(file_.c_str(), date, 3);
  EXPECT_NE(std::string(date), "");
  ASSERT_TRUE(SetWorkingFolder(start.c_str(), nullptr));
}

}  // namespace
