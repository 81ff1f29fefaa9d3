/*
 * Saves objects to a record file, loads them back and feeds the loader damaged files. A record is
 * a 32-bit type, a 32-bit byte count and then the object's archived block. Round trips are judged
 * by comparing archives, so no type needs its own equality test. The fixture keeps error handling
 * started around each test, which lets a test look at the error that a refused load has declared.
 */
#include "velmar/system/mvhl_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "testing/scratch_folder.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/text_string.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/vector.h"

namespace {

// Copies the archive into a vector and gives the block back to the object that made it, so two
// objects can be compared byte by byte.
std::vector<unsigned char> archiveOf(DataType* d) {
  ULONG size = 0;
  unsigned char* block = d->Archive(size);
  std::vector<unsigned char> out(block, block + size);
  d->FreeArchive(block);
  return out;
}

class MvhlFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ + "/objects.mvh";
    // The value returned here is what TearDown must hand back to end the error handling.
    errors_ = err_StartErrorHandling();
  }
  void TearDown() override {
    err_HaltErrorHandling(errors_);
  }
  testkit::ScratchFolder scratch_{"mvhlfile"};
  const std::string dir_ = scratch_.Path().string();
  std::string path_;
  ULONG errors_ = 0;
};

TEST_F(MvhlFileTest, ObjectsComeBackFromTheirRecords) {
  Vector v(4, 0);
  for (ULONG i = 1; i <= 4; ++i) v.Set(i, 1.5f * i);
  MvNames names(0, 1);
  names.Add("first");
  names.Add("second");
  TextString text("a note");
  DataType* saved[] = {&v, &names, &text};
  {
    MvhlFile f(path_.c_str(), 7);
    ASSERT_TRUE(f.Create());
    for (DataType* d : saved) ASSERT_TRUE(f.Save(d));
    EXPECT_EQ(f.GetMode(), 7u);
    ASSERT_TRUE(f.Close());
  }
  MvhlFile f(path_.c_str(), 0);
  ASSERT_TRUE(f.Open(true));
  EXPECT_STREQ(f.GetName(), path_.c_str());
  for (DataType* d : saved) {
    DataType* back = f.Load();
    ASSERT_NE(back, nullptr) << d->GetTypeString();
    EXPECT_EQ(back->GetType(), d->GetType());
    EXPECT_EQ(archiveOf(back), archiveOf(d)) << d->GetTypeString();
    // A loaded object belongs to the caller, who gives it up with Release once the comparisons are
    // done.
    back->Release();
  }
  EXPECT_EQ(f.Load(), nullptr) << "the end of the file";
  f.Close();
}

TEST_F(MvhlFileTest, UnknownTypesAndRecordsThatLieAreNotRead) {
  DataValueType value(5);
  Vector v(3, 0);
  {
    MvhlFile f(path_.c_str(), 0);
    ASSERT_TRUE(f.Create());
    ASSERT_TRUE(f.Save(&value));
    ASSERT_TRUE(f.Save(&v));
    f.Close();
  }
  MvhlFile f(path_.c_str(), 0);
  ASSERT_TRUE(f.Open(true));
  EXPECT_EQ(f.Load(), nullptr) << "a type these files do not hold is not read";
  f.Close();
  {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    const ULONG scalarRecord[3] = {DT_Scalar, 4, 0x3F800000};
    out.write(reinterpret_cast<const char*>(scalarRecord), sizeof scalarRecord);
  }
  // The same object can be opened again after Close and reads the content written in between.
  ASSERT_TRUE(f.Open(true));
  EXPECT_EQ(f.Load(), nullptr) << "a Scalar record is not read";
  f.Close();

  // A record whose size runs past the end of the file.
  {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    // The header promises 5000 bytes but ten follow.
    const ULONG header[2] = {DT_Vector, 5000};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write("0123456789", 10);
  }
  ASSERT_TRUE(f.Open(true));
  EXPECT_EQ(f.Load(), nullptr);
  ULONG code = 0;
  ASSERT_TRUE(err_GetCode(err_IsError(), code));
  EXPECT_EQ(code, kDataTypeErrPacked);
  f.Close();

  // A record whose block does not hold what its counts say.
  {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    // Here the size is true, as three words follow the header, but counts of 100 cannot be met by
    // the one word after them.
    const ULONG record[5] = {DT_Vector, 12, 100, 100, 0};
    out.write(reinterpret_cast<const char*>(record), sizeof record);
  }
  ASSERT_TRUE(f.Open(true));
  EXPECT_EQ(f.Load(), nullptr);
  f.Close();

  // A matrix of no rows and 4294967295 columns: 0300000008000000ffffffff00000000.
  {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    // The two counts fill the stated 8 bytes and their product is zero cells, so comparing the
    // size with the cell count would not expose this record.
    const unsigned char record[16] = {3, 0, 0, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    out.write(reinterpret_cast<const char*>(record), sizeof record);
  }
  ASSERT_TRUE(f.Open(true));
  EXPECT_EQ(f.Load(), nullptr);
  EXPECT_NE(err_IsError(), nullptr) << "the refusal is declared";
  f.Close();
}

TEST_F(MvhlFileTest, FindSeesAcrossChunkBorders) {
  std::string content(10240, 'x');
  content.replace(10200, 6, "needle");
  // Two letters fall on each side of the border at 4096. Both replacements keep the length, so the
  // offsets expected below stay exact.
  content.replace(4094, 4, "edge");  // straddles the first 4096-byte chunk
  std::ofstream(path_, std::ios::binary) << content;
  MvhlFile f(path_.c_str(), 0);
  ASSERT_TRUE(f.Open(true));
  EXPECT_EQ(f.Find("needle"), 10200);
  // Rewinding makes each search independent of where the one before it stopped; edge lies ahead of
  // needle in the file.
  f.Seek(0);
  EXPECT_EQ(f.Find("edge"), 4094);
  f.Seek(0);
  EXPECT_EQ(f.Find("absent"), -1);
  f.Close();
  MvhlFile missing((dir_ + "/none").c_str(), 0);
  EXPECT_FALSE(missing.Open(true));
  EXPECT_TRUE(missing.HasError());
}

}  // namespace
