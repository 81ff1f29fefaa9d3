/*
 * Checks the list of recently used files together with its stored copy. MvMRU keeps entries oldest
 * first, numbered from 1, and writes the preferences as files are added; a new object starts from
 * what is stored there. The fixture reads both sides, Listed through the object and Stored
 * straight from the preferences, so a test can tell a wrong list from a wrong write.
 */
#include "qem/frame/mv_mru.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/tests/prefs_fixture.h"
#include "shared/n_string.h"
#include "shared/n_vector_integer.h"
#include "velmar/data/text_string.h"

namespace {

struct File {
  std::string name;
  ULONG type, format;
  // Compares names by exact case along with type and format, the same three values by which the
  // list tells entries apart.
  bool operator==(const File& o) const { return name == o.name && type == o.type && format == o.format; }
};

std::ostream& operator<<(std::ostream& os, const File& f) {
  return os << f.name << ":" << f.type << ":" << f.format;
}

class MvMRUTest : public qemtest::PrefsFixture {
 protected:
  void SetUp() override {
    PrefsFixture::SetUp();
    makePrefs();
  }
  static std::vector<File> Listed(MvMRU& mru) {
    std::vector<File> out;
    for (ULONG n = 1; n <= mru.GetTotalEntries(); ++n) {
      TextString* name = nullptr;
      File f{"", 0, 0};
      EXPECT_TRUE(mru.GetNthFile(n, name, f.type, f.format));
      f.name = name->Text();
      // GetNthFile hands over a reference to the name, so the text is copied first and the
      // reference then given up.
      name->Release();
      out.push_back(f);
    }
    return out;
  }
  // What the preference set holds, read past the list.
  static std::vector<File> Stored() {
    NStringChar* paths = nullptr;
    NVectorUInt* types = nullptr;
    EXPECT_TRUE(qemUserPrefFileListGen("MRU List", "MRUs", &paths, &types));
    std::vector<File> out;
    // Row i belongs to path i, with the type in column 0 and the format in column 1. Absent
    // vectors count as an empty list.
    for (ULONG i = 0; paths && types && i < paths->DimensionSize(0); ++i)
      out.push_back({paths->Ref(i), types->Get(i, 0), types->Get(i, 1)});
    if (paths && types) {
      EXPECT_EQ(types->DimensionSize(1), 2u);
    }
    return out;
  }
  static std::string Name(int i) { return "/data/file" + std::to_string(i) + ".slv"; }
};

TEST_F(MvMRUTest, AFullListDropsTheOldestAndTheStoreFollows) {
  MvMRU mru;
  EXPECT_EQ(mru.GetMaxEntries(), 10u);
  EXPECT_TRUE(Stored().empty()) << "the empty list was written";
  std::vector<File> want;
  // Eleven files against a maximum of 10: the eleventh pushes out file 1, which leaves files 2 to
  // 11.
  for (int i = 1; i <= 11; ++i) {
    ASSERT_TRUE(mru.AddFileSelection(Name(i).c_str(), 19, static_cast<ULONG>(i)));
    want.push_back({Name(i), 19, static_cast<ULONG>(i)});
  }
  want.erase(want.begin());
  EXPECT_EQ(Listed(mru), want);
  EXPECT_EQ(Stored(), want) << "oldest first, types and formats in rows of two";
}

TEST_F(MvMRUTest, ReopeningTheSameFileMovesItToTheNewestPlace) {
  MvMRU mru;
  mru.AddFileSelection("/d/a", 1, 0);
  mru.AddFileSelection("/d/b", 1, 0);
  mru.AddFileSelection("/d/c", 2, 5);
  // Name, type and format all equal the first entry, so it moves to the end and the count stays at
  // 3.
  mru.AddFileSelection("/d/a", 1, 0);
  EXPECT_EQ(Listed(mru), (std::vector<File>{{"/d/b", 1, 0}, {"/d/c", 2, 5}, {"/d/a", 1, 0}}));
  // Another format, another type or another case of the name is another entry.
  mru.AddFileSelection("/d/c", 2, 6);
  mru.AddFileSelection("/d/c", 3, 5);
  mru.AddFileSelection("/D/C", 2, 5);
  EXPECT_EQ(mru.GetTotalEntries(), 6u);
  EXPECT_EQ(Stored(), Listed(mru));
}

TEST_F(MvMRUTest, OnlyEntriesOneToCountExist) {
  MvMRU mru;
  mru.AddFileSelection("/d/a", 1, 0);
  mru.AddFileSelection("/d/b", 1, 0);
  TextString* name = nullptr;
  // The odd starting values show that a refused number leaves the outputs untouched.
  ULONG type = 7, format = 7;
  EXPECT_FALSE(mru.GetNthFile(0, name, type, format));
  EXPECT_FALSE(mru.GetNthFile(3, name, type, format));
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(type, 7u);
}

TEST_F(MvMRUTest, ALowerMaximumTrimsOnlyAtTheNextNewFile) {
  MvMRU mru;
  for (int i = 1; i <= 5; ++i) mru.AddFileSelection(Name(i).c_str(), 1, 0);
  // Lowering the maximum removes nothing by itself. Reopening file 3 gives 1, 2, 4, 5, 3; the new
  // file 6 then drops one entry, the oldest, which leaves 2, 4, 5, 3, 6. The count stays at five,
  // still above the maximum of 3.
  mru.SetMaxEntries(3);
  EXPECT_EQ(mru.GetTotalEntries(), 5u);
  mru.AddFileSelection(Name(3).c_str(), 1, 0);
  EXPECT_EQ(mru.GetTotalEntries(), 5u) << "a reopened file removes nothing";
  mru.AddFileSelection(Name(6).c_str(), 1, 0);
  std::vector<File> want = {{Name(2), 1, 0}, {Name(4), 1, 0}, {Name(5), 1, 0}, {Name(3), 1, 0}, {Name(6), 1, 0}};
  EXPECT_EQ(Listed(mru), want);
  EXPECT_EQ(qemUserPrefUIntGet("MRU List", "Max Entries", "10/1/50"), 10u) << "the maximum is not written";
}

TEST_F(MvMRUTest, ANewListReadsTheStoredOneInOrder) {
  std::vector<File> want;
  {
    // The first list is destroyed at the end of this block, so the second can get its entries from
    // the preferences alone.
    MvMRU first;
    for (int i = 1; i <= 4; ++i) {
      first.AddFileSelection(Name(i).c_str(), static_cast<ULONG>(i), static_cast<ULONG>(10 * i));
      want.push_back({Name(i), static_cast<ULONG>(i), static_cast<ULONG>(10 * i)});
    }
  }
  MvMRU second;
  EXPECT_EQ(Listed(second), want);
  EXPECT_EQ(Stored(), want);
}

}  // namespace
