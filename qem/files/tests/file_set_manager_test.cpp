/*
 * Checks the file set manager against a recording store: the filter strings it builds, the way
 * back from a filter's position to its type and format, a type whose format walk fails, and the
 * names of the current file. Each test starts with a new manager holding the same file objects,
 * made in SetUp. The filter constants serve both as expected output and as input, so a change of
 * caption or order shows up in several tests.
 */
#include "qem/files/file_set_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "qem/files/io_descriptor.h"
#include "qem/library/library_functions.h"
#include "qem/tests/qem_fixture.h"
#include "velmar/data/mv_name.h"

namespace {

// Each filter is a caption and a pattern, both closed by a bar, so expected lists are made by
// plain joining.
constexpr char kSlv[] = "Solvarine Projects (*.slv)|*.slv|";
constexpr char kSvt[] = "Data-Store Trees (*.svt)|*.svt|";
constexpr char kCsv[] = "Comma-Separated Values (*.csv)|*.csv|";
constexpr char kTsv[] = "Tab-Separated Values (*.tsv;*.txt)|*.tsv;*.txt|";
constexpr char kJdx[] = "JCAMP-DX Spectra (*.jdx;*.dx)|*.jdx;*.dx|";
constexpr char kSpc[] = "SPC Spectra (*.spc)|*.spc|";
constexpr char kAll[] = "All Files (*.*)|*.*|";

class FileSetManagerTest : public qemtest::QemFixture {
 protected:
  void SetUp() override {
    QemFixture::SetUp();
    // The recording store goes in before the manager is built, because the constructor is handed
    // the store interface.
    useRecordingStore();
    set_ = new FileSetManager(qemSvInterface());
    set_->AddRef();
    // Types are created out of order, so the expected filter order cannot come from creation. Type
    // 4 is left out on purpose and serves below as the type without a file object.
    for (FILE_TYPE_TAG t : {5, 9, 2, 6, 21, 3, 7, 16, 10, 8, 15, 1, 11, 12, 14, 19, 20}) ASSERT_NE(set_->Create(t), nullptr);
  }
  void TearDown() override {
    set_->Release();
    QemFixture::TearDown();
  }
  std::string filters(bool load, bool save, bool third) {
    // The reference taken here is given back once the text is copied; a null text reads as empty.
    MvName* name = set_->GetAllFilters(load, save, third);
    name->AddRef();
    std::string text = name->Text() ? name->Text() : "";
    name->Release();
    return text;
  }

  FileSetManager* set_ = nullptr;
};

TEST_F(FileSetManagerTest, FiltersListTheFormatsInCodeOrder) {
  EXPECT_EQ(filters(false, false, false), std::string(kSlv) + kCsv + kTsv + kJdx + kSpc + kSvt);
  EXPECT_EQ(filters(true, false, false), std::string(kSlv) + kCsv + kTsv + kJdx + kSpc + kSvt + kAll);
  // Saving offers only saveable formats, never the project file, which its own writer saves.
  EXPECT_EQ(filters(false, true, false), std::string(kCsv) + kTsv + kJdx + kSpc + kSvt);
  // Asking for both keeps the saving list, without the project file, and loading only adds the All
  // Files entry.
  EXPECT_EQ(filters(true, true, false), std::string(kCsv) + kTsv + kJdx + kSpc + kSvt + kAll);
  EXPECT_TRUE(set_->IsFileTypeSaveable(2));
  EXPECT_TRUE(set_->IsFileTypeSaveable(1));
  EXPECT_FALSE(set_->IsFileTypeSaveable(19));
  EXPECT_TRUE(set_->IsFileTypeSaveable(5));
  EXPECT_FALSE(set_->IsFileTypeSaveable(7));  // no formats
  EXPECT_FALSE(set_->IsFileTypeSaveable(4));  // no file object
}

TEST_F(FileSetManagerTest, TheNthFilterNamesItsTypeAndFormat) {
  const std::string all = filters(true, false, false);
  struct Case {
    // Positions count from 0 over all formats, while index counts within one type: position 2 is
    // the tab-separated filter, the second format of type 2, hence index 1.
    ULONG n;
    FILE_TYPE_TAG type;
    ULONG index, saveable;
  } cases[] = {
      {0, 19, 0, 0}, {1, 2, 0, 1}, {2, 2, 1, 1}, {3, 9, 0, 1},      {4, 5, 0, 1},
      {5, 1, 0, 1},  {6, 0, 99, 99}, {7, 0, 99, 99}, {40, 0, 99, 99},
  };
  for (const Case& c : cases) {
    // The outputs start at 99 so that the test sees them left alone when no type is found, as for
    // All Files at position 6 and for positions past the end.
    ULONG index = 99, saveable = 99;
    EXPECT_EQ(set_->ExtractNthFileType(all.c_str(), c.n, &index, &saveable), c.type) << c.n;
    EXPECT_EQ(index, c.index) << c.n;
    EXPECT_EQ(saveable, c.saveable) << c.n;
  }
  EXPECT_EQ(set_->ExtractNthFileType("Unknown (*.x)|*.x|", 0, nullptr, nullptr), 0u);
}

TEST_F(FileSetManagerTest, ATypeWhoseWalkFailsAtTheEndTakesNoPart) {
  // The walk fails only at its end, after both formats of type 2 were seen, yet neither may appear
  // in the filters.
  store()->failLastNextFormatOf = 2;
  EXPECT_EQ(set_->GetIoDescriptor(2), nullptr);
  EXPECT_EQ(filters(true, false, false), std::string(kSlv) + kJdx + kSpc + kSvt + kAll);
  EXPECT_EQ(set_->ExtractNthFileType(kCsv, 0, nullptr, nullptr), 0u);
  EXPECT_FALSE(set_->IsFileTypeSaveable(2));
  // The same manager must find the type again once the walk succeeds, so an earlier failure may
  // not stick.
  store()->failLastNextFormatOf = 0;
  IoDescriptor* io = set_->GetIoDescriptor(2);
  ASSERT_NE(io, nullptr);
  io->AddRef();
  EXPECT_EQ(io->Size(), 2u);
  EXPECT_EQ(std::string((*io)[1].extension.Text()), "tsv");
  EXPECT_EQ((*io)[1].code, 210u);
  io->Release();
}

TEST_F(FileSetManagerTest, TheCurrentFileHoldsItsNames) {
  EXPECT_EQ(set_->GetCurrentFileType(), kFileTypeNone);
  EXPECT_EQ(set_->Get(2)->GetFileType(), 2u);
  EXPECT_EQ(set_->Get(4), nullptr);
  EXPECT_EQ(set_->Create(2), nullptr) << "one file object per type";
  MvName* name = new MvName("data.csv", 0);
  name->AddRef();
  set_->SetCurrentFile(name, 2, 1);
  MvName* temp = new MvName("SLV1.TMP", 0);
  temp->AddRef();
  set_->SetCurrentTempFileName(temp);
  // The test gives up its own references before reading the names back, so the manager must hold
  // references of its own.
  name->Release();
  temp->Release();
  EXPECT_STREQ(set_->GetCurrentFileName()->Text(), "data.csv");
  EXPECT_STREQ(set_->GetCurrentTempFileName()->Text(), "SLV1.TMP");
  EXPECT_EQ(set_->GetCurrentFileType(), 2u);
  EXPECT_EQ(set_->GetCurrentFileSubType(), 1u);
  set_->SetCurrentFileName(nullptr);
  EXPECT_EQ(set_->GetCurrentFileName(), nullptr);
}

}  // namespace
