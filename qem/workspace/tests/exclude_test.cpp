/*
 * Tests one exclusion set on its own: its bitmaps written to an archive block and read back,
 * merges into them, and the list of result roots it carries. The block holds the row archive, the
 * column archive and a reserved part, each led by its length. The roots tests add Datums to the
 * workspace and then compare the enumerations a set can give of them: bare handles, handles with
 * names, and object tree nodes.
 */
#include "qem/workspace/exclude.h"

#include <gtest/gtest.h>

#include <vector>

#include "qem/algorithms/base_res.h"
#include "shared/alg_res_tr.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/object_bitmaps.h"
#include "testing/declared_error_test.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/enum_obj.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/text_string.h"
#include "velmar/data/ulong.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Reads four bytes with the lowest first. The top byte is cast before its shift, since a value of
// 128 or more would not fit a signed int.
uint32_t word(const unsigned char* at) { return at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24; }

DataBitmap* bits(ULONG n, std::vector<ULONG> set) {
  DataBitmap* b = new DataBitmap(n, false, 1);
  for (ULONG i : set) b->SetBit(i, true);
  return b;
}

std::vector<ULONG> setBits(DataBitmap* b) {
  std::vector<ULONG> out;
  for (ULONG k = 0; b && k < b->NumBits(); ++k)
    if (b->TestBit(b->GetBaseIndex() + k)) out.push_back(k + 1);
  return out;
}

class ExcludeTest : public testkit::DeclaredErrorTest {
 protected:
  std::vector<unsigned char> archive(Exclude& set) {
    ULONG size = 0;
    unsigned char* block = set.ArchiveBMs(size);
    std::vector<unsigned char> out(block, block + size);
    // The block belongs to the caller and is given back with i_free, so its bytes are copied out
    // first.
    i_free(block);
    return out;
  }
};

TEST_F(ExcludeTest, ArchiveWithoutBitmapsIsSixteenBytes) {
  Exclude set("s", 0, nullptr, nullptr);
  std::vector<unsigned char> block = archive(set);
  ASSERT_EQ(block.size(), 16u);
  // Two zero lengths stand for the absent row and column bitmaps. The reserved part follows as a
  // length of 4 and four zero bytes, which makes 4 + 4 + 8 = 16.
  EXPECT_EQ(word(&block[0]), 0u);
  EXPECT_EQ(word(&block[4]), 0u);
  EXPECT_EQ(word(&block[8]), 4u);
  EXPECT_EQ(word(&block[12]), 0u);
}

TEST_F(ExcludeTest, BitmapsReadBackEqual) {
  DataBitmap* rows = bits(5, {2, 5});
  DataBitmap* cols = bits(10, {1, 7, 10});
  Exclude set("s", 0, rows, cols);
  std::vector<unsigned char> block = archive(set);
  ULONG r = rows->GetArchiveSize(), c = cols->GetArchiveSize();
  ASSERT_EQ(block.size(), 16 + r + c);
  EXPECT_EQ(word(&block[0]), r);
  // The column length comes after the row length word and the r bytes of the row archive.
  EXPECT_EQ(word(&block[4 + r]), c);
  Exclude back("t", 1, nullptr, nullptr);
  // RestoreBMs() takes the table's columns before its rows, while the constructor and the block
  // have rows first.
  ASSERT_TRUE(back.RestoreBMs(block.data(), static_cast<ULONG>(block.size()), 10, 5));
  EXPECT_EQ(setBits(back.GetRowBitmap()), (std::vector<ULONG>{2, 5}));
  EXPECT_EQ(setBits(back.GetColBitmap()), (std::vector<ULONG>{1, 7, 10}));
  EXPECT_EQ(back.GetColBitmap()->NumBits(), 10u);
}

TEST_F(ExcludeTest, ZeroLengthsGiveClearBitmapsOfTheTableSize) {
  Exclude none("s", 0, nullptr, nullptr);
  std::vector<unsigned char> block = archive(none);
  Exclude set("t", 0, nullptr, nullptr);
  ASSERT_TRUE(set.RestoreBMs(block.data(), 16, 10, 5));
  // A zero length does not restore as a null bitmap: the set comes back with both bitmaps present
  // and nothing excluded.
  ASSERT_NE(set.GetColBitmap(), nullptr);
  ASSERT_NE(set.GetRowBitmap(), nullptr);
  EXPECT_EQ(set.GetColBitmap()->NumBits(), 10u);
  EXPECT_EQ(set.GetRowBitmap()->NumBits(), 5u);
  EXPECT_EQ(set.GetColBitmap()->TotalSet() + set.GetRowBitmap()->TotalSet(), 0u);
}

TEST_F(ExcludeTest, ABadBlockIsRefusedAndTheOldBitmapsStay) {
  DataBitmap* rows = bits(5, {3});
  DataBitmap* cols = bits(10, {4});
  Exclude source("s", 0, rows, cols);
  std::vector<unsigned char> good = archive(source);
  std::vector<unsigned char> longRow = good;
  longRow[0] = 0xFF;  // a row archive longer than the block
  struct Case {
    const char* what;
    std::vector<unsigned char> block;
    ULONG cols, rows;
  };
  std::vector<Case> cases = {
      {"cut before the reserved block", std::vector<unsigned char>(good.begin(), good.end() - 8), 10, 5},
      {"a length past the end", longRow, 10, 5},
      {"bitmaps of another table size", good, 11, 5},
      {"shorter than the fixed part", std::vector<unsigned char>(good.begin(), good.begin() + 6), 10, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Bits 1 and 2 differ from the archived 3 and 4, so a restore that replaced one bitmap before
    // it failed would show. A new set for each case keeps the cases apart.
    Exclude set("t", 0, bits(5, {1}), bits(10, {2}));
    EXPECT_FALSE(set.RestoreBMs(k.block.data(), static_cast<ULONG>(k.block.size()), k.cols, k.rows));
    EXPECT_EQ(testkit::TakeError(), kExcludeArchiveError);
    EXPECT_EQ(setBits(set.GetRowBitmap()), (std::vector<ULONG>{1}));
    EXPECT_EQ(setBits(set.GetColBitmap()), (std::vector<ULONG>{2}));
  }
}

TEST_F(ExcludeTest, MergesLeaveTheGivenBitmapsAlone) {
  Exclude set("s", 0, bits(4, {1}), bits(3, {}));
  DataBitmap* more = bits(4, {2, 3});
  more->AddRef();
  set.MergeExclude(more, nullptr);
  EXPECT_EQ(setBits(set.GetRowBitmap()), (std::vector<ULONG>{1, 2, 3}));
  DataBitmap* back = bits(2, {1, 2});
  back->AddRef();
  // This bitmap has two bits for the set's four. Rows 1 and 2 are included again, and row 3, which
  // lies past its end, stays excluded.
  set.MergeInclude(back, nullptr);
  EXPECT_EQ(setBits(set.GetRowBitmap()), (std::vector<ULONG>{3}));
  EXPECT_EQ(setBits(more), (std::vector<ULONG>{2, 3}));
  more->Release();
  back->Release();
}

// A set holding two result roots (the second kept out of a saved workspace) and, between them, a
// root whose data is no result.
class ExcludeRootsTest : public qemtest::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    set_ = new Exclude("s", 0, nullptr, nullptr);
    // The elements of a braced list are evaluated from left to right, so the roots enter the set
    // in the order of handles_.
    handles_ = {addRoot(result("PCA run", 1), "pca"), addRoot(new Ulong(3), "number"),
                addRoot(result("PLS run", 0), "pls")};
  }
  void TearDown() override {
    // The set holds the roots' handles, so it goes before the Datums behind them.
    delete set_;
    for (ULONG h : handles_) dataSets()->Remove(Datum::FromHandle(h), true);
    WorkspaceFixture::TearDown();
  }
  static BaseRes* result(const char* folder, ULONG saveFlag) {
    BaseRes* r = new BaseRes(new PCAResTR);
    r->OMFolderName_Share(new MvName(folder, 0));
    r->SetSaveFlag(saveFlag);
    return r;
  }
  ULONG addRoot(DataType* data, const char* name) {
    Datum* d = new Datum(data, name);
    // The Datum joins the workspace before its handle is given to the set.
    dataSets()->Add(d);
    EXPECT_TRUE(set_->AddAlgResRoot(d->GetHandle()));
    return d->GetHandle();
  }
  Exclude* set_ = nullptr;
  std::vector<ULONG> handles_;
};

TEST_F(ExcludeRootsTest, EnumerationsOfTheRootsFollowTheSetsOrder) {
  MvEnum* handles = set_->EnumAlgResHandles();
  MvEnum* named = set_->MvEnumAlgRes();
  const char* names[] = {"PCA run", "number", "PLS run"};
  ASSERT_EQ(handles->GetCount(), 3u);
  ASSERT_EQ(named->GetCount(), 3u);
  for (INT i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*handles)[i]->GetValue(), handles_[i - 1]);
    EXPECT_EQ((*handles)[i]->GetObjectA(), nullptr);
    EXPECT_EQ((*named)[i]->GetValue(), handles_[i - 1]);
    // A result goes by its folder name, "PCA run", and not by its Datum's name, "pca". The root
    // that is no result has no folder name and shows its Datum's name.
    TextString* text = dynamic_cast<TextString*>((*named)[i]->GetObjectA());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->Text(), names[i - 1]);
  }
  delete handles;
  delete named;
  Exclude empty("e", 1, nullptr, nullptr);
  MvEnum* none = empty.EnumAlgResHandles();
  EXPECT_EQ(none->GetCount(), 0u);
  delete none;
}

TEST_F(ExcludeRootsTest, ObjectTreeNodesOnlyForResults) {
  DtObjectEnum* nodes = set_->EnumAlgRes(nullptr);
  ASSERT_EQ(nodes->GetTotal(), 2u);
  DtObject* pca = (*nodes)[1];
  // The number root gets no node, so the set's third root is the second node.
  DtObject* pls = (*nodes)[2];
  EXPECT_STREQ(pca->GetName()->Text(), "pca");
  EXPECT_STREQ(pca->DisplayNameText(), "PCA run");
  EXPECT_TRUE(pca->DataHandleMatch(handles_[0]));
  EXPECT_STREQ(pca->GetBitmapID(), kBitmapAlgRes);
  EXPECT_TRUE(pca->CanDelete() && pca->CanRename() && pca->CanSave());
  EXPECT_STREQ(pls->DisplayNameText(), "PLS run");
  EXPECT_FALSE(pls->CanSave());  // its save flag is clear
  delete nodes;
  // A refused removal leaves the root in place, which is why it is the first of the two that are
  // left.
  EXPECT_FALSE(set_->RemoveAlgRes(handles_[1]));  // not a result
  EXPECT_TRUE(set_->RemoveAlgRes(handles_[0]));
  MvEnum* left = set_->EnumAlgResHandles();
  ASSERT_EQ(left->GetCount(), 2u);
  EXPECT_EQ((*left)[1]->GetValue(), handles_[1]);
  delete left;
}

}  // namespace
