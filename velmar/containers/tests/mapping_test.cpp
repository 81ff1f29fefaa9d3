/*
 * Checks a table that maps old indices to new ones, with kMappingDropped marking entries that have
 * none. entries reads the whole table through the base index, so reorderings compare as vectors.
 * The fixture starts error handling before each test and halts it afterwards with the same handle,
 * and expectError reads an error and then clears it.
 */
#include "velmar/containers/mapping.h"

#include <gtest/gtest.h>

#include <vector>

#include "velmar/errors/error_manager.h"

namespace {

std::vector<ULONG> entries(Mapping& m) {
  std::vector<ULONG> out;
  for (ULONG i = 0; i < m.GetCount(); ++i) out.push_back(m[m.GetBaseIndex() + i]);
  return out;
}

class MappingTest : public ::testing::Test {
 protected:
  void SetUp() override { handle_ = err_StartErrorHandling(); }
  void TearDown() override { err_HaltErrorHandling(handle_); }

  // The ASSERT macros leave only this helper, not the calling test. Clearing at the end matters
  // because the next check must not find this error again.
  void expectError(ULONG code) {
    void* error = err_IsError();
    ULONG got = 0;
    char* source = nullptr;
    ASSERT_TRUE(err_GetCode(error, got));
    ASSERT_TRUE(err_GetSource(error, source));
    EXPECT_EQ(got, code);
    EXPECT_STREQ(source, "Mapping::SetDivisions");
    err_ClearAll(error);
  }

  ULONG handle_ = 0;
};

}  // namespace

TEST_F(MappingTest, IdentityAndLookups) {
  // A null table gives the identity, in which each entry holds its own index, counted from the
  // base of 1.
  Mapping m(4, nullptr, 1);
  EXPECT_EQ(m.GetKind(), INFO_MAPPING);
  EXPECT_EQ(entries(m), (std::vector<ULONG>{1, 2, 3, 4}));
  EXPECT_EQ(m.FindNewIndex(3), 3u);
  EXPECT_EQ(m.FindNewIndex(9), kMappingDropped);

  const UINT deletion[] = {1, kMappingDropped, 2, kMappingDropped, 3};
  Mapping d(5, deletion, 0);
  EXPECT_EQ(d.GetNumValids(), 3u);
  EXPECT_EQ(d.MaxMap(), 3u);
  EXPECT_EQ(d.FindNewIndex(2), 2u);
  // MaxMap skips dropped entries, and with none left it returns kMappingDropped itself.
  const UINT dropped[] = {kMappingDropped, kMappingDropped};
  EXPECT_EQ(Mapping(2, dropped, 0).MaxMap(), kMappingDropped);
}

TEST_F(MappingTest, DivisionsMustAddUpToTheCount) {
  Mapping m(6, nullptr, 1);
  // The first argument says how many sizes follow, and they must add up to the 6 entries: 2 + 1 +
  // 3 passes, 2 + 1 + 2 does not and leaves the earlier divisions in place.
  ASSERT_TRUE(m.SetDivisions(3, 2, 1, 3));
  EXPECT_EQ(err_IsError(), nullptr);
  EXPECT_FALSE(m.SetDivisions(3, 2, 1, 2));
  expectError(kMappingErrDivisions);
  EXPECT_EQ(m.GetNumDivisions(), 3u);
  EXPECT_EQ(m.GetDivision(0), 2u);
  EXPECT_EQ(m.GetDivision(2), 3u);
  EXPECT_EQ(m.GetDivision(3), 0u);
  // More sizes than one block can hold: refused as out of memory before any size is read.
  EXPECT_FALSE(m.SetDivisions(0x40000000));
  expectError(kMappingErrNoMemory);
  EXPECT_EQ(m.GetNumDivisions(), 3u);
}

TEST_F(MappingTest, ShiftMovesABlock) {
  struct Case {
    ULONG first, last;
    int distance;
    bool ok;
    std::vector<ULONG> after;
  };
  const Case cases[] = {
      {2, 3, 2, true, {1, 4, 5, 2, 3, 6}},
      {3, 2, 2, true, {1, 4, 5, 2, 3, 6}},   // ends given in either order
      {4, 5, -2, true, {1, 4, 5, 2, 3, 6}},  // the same reordering from the other side
      {6, 6, -5, true, {6, 1, 2, 3, 4, 5}},
      {2, 2, 0, true, {1, 2, 3, 4, 5, 6}},
      {1, 1, -1, false, {1, 2, 3, 4, 5, 6}},
      {5, 6, 1, false, {1, 2, 3, 4, 5, 6}},
      {0, 2, 1, false, {1, 2, 3, 4, 5, 6}},  // below the base
      {2, 7, 1, false, {1, 2, 3, 4, 5, 6}},  // past the end
  };
  // first and last are indices from the base of 1. Shifting 2 to 3 by 2 moves that pair two places
  // on, while the passed entries 4 and 5 move back by the block's length. A refused shift leaves
  // the table as it was.
  for (const Case& c : cases) {
    Mapping m(6, nullptr, 1);
    EXPECT_EQ(m.Shift(c.first, c.last, c.distance), c.ok) << c.first << ".." << c.last << " by " << c.distance;
    EXPECT_EQ(entries(m), c.after) << c.first << ".." << c.last << " by " << c.distance;
  }
}

TEST_F(MappingTest, LastReleaseFreesTheMapping) {
  Mapping* m = new Mapping(3, nullptr, 0);
  ASSERT_TRUE(m->SetDivisions(1, 3));
  // A new mapping counts no reference yet, so one AddRef and one Release bring it to 0. m must not
  // be used after that.
  m->AddRef();
  EXPECT_EQ(m->Release(), 0);
}
