/*
 * Tests the exclusion sets as a group: making, finding, renaming and removing them, and keeping
 * their bitmaps in step with the table. Table changes arrive as broadcasts with a mapping from old
 * to new positions, and each set's bits must move with their columns or rows. Renames go out as
 * broadcasts too, so a recorder subscribed to the hub can check what is announced and in which
 * order. The last test repeats a rename and an enumeration while allocations fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/files/files_functions.h"
#include "qem/models/model_set_manager.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/exclude_info.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/mapping.h"
#include "velmar/data/mv_name.h"
#include "velmar/memory/heap_manager.h"
#include "qem/workspace/dt_object_enum.h"

namespace {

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

ULONG broadcast(BROADCAST_VERB verb, RefClass* payload) {
  // The payload comes in without a reference. This one keeps it alive through the delivery, and
  // the release may destroy it, so callers must not use it afterwards.
  payload->AddRef();
  ULONG answer = qemCBFBroadcast(verb, payload);
  payload->Release();
  return answer;
}

// Records what the hub delivers, in order.
struct Recorder : BroadcastReceptor {
  ULONG Receive(BROADCAST_VERB verb, RefClass* payload) override {
    verbs.push_back(verb);
    // A payload of another type adds only its verb, so handle and name keep what the last set
    // notice said.
    if (ExcludeInfo* info = dynamic_cast<ExcludeInfo*>(payload)) {
      handle = info->GetHandle();
      name = info->GetName()->Text();
    }
    return 1;
  }
  std::vector<ULONG> verbs;
  ULONG handle = 0;
  std::string name;
};

class ExclusionSetsTest : public qemtest::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    // Announcing the data lets the workspace set up its table as it does in use: 2 + 1 + 1 = 4
    // columns and 6 rows.
    DataInfo* info = new DataInfo(2, 1, 1, 6);
    ASSERT_EQ(broadcast(BCV_DATA_CREATED, info), 1u);
  }
};

TEST_F(ExclusionSetsTest, FullDataTwiceGetsAUniqueSecondName) {
  ULONG first = sets()->CreateExclude(kFullDataName, nullptr, nullptr);
  ULONG second = sets()->CreateExclude(kFullDataName, nullptr, nullptr);
  EXPECT_STREQ(qemXSMXclName(first), "Full Data");
  EXPECT_STREQ(qemXSMXclName(second), "Full Data-2");
  // With full data sets already there, the call gives no handle and adds no set, so the population
  // stays at 2.
  EXPECT_EQ(sets()->CreateNewFullData(), kNoHandle);
  EXPECT_EQ(qemXSMFullData(), first);
  EXPECT_EQ(qemXSMPopulation(), 2u);
}

TEST_F(ExclusionSetsTest, NewSetWithoutBitmapsExcludesNothingAtTheTableSize) {
  ULONG h = qemXSMNew("plain", nullptr, nullptr);
  ASSERT_NE(h, kNoHandle);
  EXPECT_EQ(qemXSMColBitmap(h)->NumBits(), 4u);
  EXPECT_EQ(qemXSMRowBitmap(h)->NumBits(), 6u);
  EXPECT_EQ(qemXSMColBitmap(h)->TotalSet() + qemXSMRowBitmap(h)->TotalSet(), 0u);
  DataBitmap* cols = bits(4, {});
  DataBitmap* rows = bits(5, {});
  cols->AddRef();
  rows->AddRef();
  // The column bitmap fits, so the 5 row bits for 6 rows are the only cause of the refusal.
  // Bitmaps must also come as a pair or not at all.
  EXPECT_EQ(qemXSMNew("wrong rows", cols, rows), kNoHandle);
  EXPECT_EQ(qemXSMNew("one only", cols, nullptr), kNoHandle);
  cols->Release();
  rows->Release();
}

TEST_F(ExclusionSetsTest, InsertedColumnsStartExcludedAndOldBitsMoveWithTheirColumns) {
  ULONG a = sets()->CreateExclude("a", bits(6, {}), bits(4, {3}));
  ULONG b = sets()->CreateExclude("b", bits(6, {}), bits(4, {1, 4}));
  // The map takes old columns 1, 2, 3, 4 to 1, 2, 5, 6, so 3 and 4 are new and start excluded. Set
  // a's bit 3 moves to 5 and gives 3, 4, 5; set b's bits 1 and 4 become 1 and 6 and give 1, 3, 4,
  // 6.
  Mapping* map = new Mapping(4, std::vector<UINT>{1, 2, 5, 6}.data(), 1);
  EXPECT_EQ(broadcast(BCV_COLUMNS_INSERTED, map), 1u);
  EXPECT_EQ(setBits(qemXSMColBitmap(a)), (std::vector<ULONG>{3, 4, 5}));
  EXPECT_EQ(setBits(qemXSMColBitmap(b)), (std::vector<ULONG>{1, 3, 4, 6}));
  EXPECT_EQ(table()->GetNumVars(), 6u);
}

TEST_F(ExclusionSetsTest, ABitmapOfAnotherSizeLeavesEverySetAsItWas) {
  ULONG a = sets()->CreateExclude("a", bits(6, {}), bits(4, {2}));
  // CreateExclude() takes this bitmap although it has 5 bits for 4 columns; qemXSMNew() would
  // refuse it.
  ULONG b = sets()->CreateExclude("b", bits(6, {}), bits(5, {5}));
  Mapping* map = new Mapping(4, std::vector<UINT>{1, kMappingDropped, 2, 3}.data(), 1);
  map->AddRef();
  // The receptor is called directly, so no other subscriber hears of the deletion. Set a fits the
  // map and was made first, yet it must not change: all sizes have to be checked before the first
  // bitmap is touched.
  EXPECT_EQ(qemLibraryState().xclReceptor->Receive(BCV_COLUMNS_DELETED, map), 0u);
  map->Release();
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), 10175u);
  EXPECT_EQ(source, "XSMReceptor::DeleteCols {bitmap/map size missmatch}");
  EXPECT_EQ(setBits(qemXSMColBitmap(a)), (std::vector<ULONG>{2}));
  EXPECT_EQ(qemXSMColBitmap(a)->NumBits(), 4u);
  EXPECT_EQ(setBits(qemXSMColBitmap(b)), (std::vector<ULONG>{5}));
}

TEST_F(ExclusionSetsTest, DeletedAndReorderedColumnsCarryTheirBits) {
  ULONG a = sets()->CreateExclude("a", bits(6, {2, 6}), bits(4, {2, 4}));
  // Column 2 is dropped with its bit, and old column 4 becomes 3, so only bit 3 is left.
  Mapping* del = new Mapping(4, std::vector<UINT>{1, kMappingDropped, 2, 3}.data(), 1);
  EXPECT_EQ(broadcast(BCV_COLUMNS_DELETED, del), 1u);
  EXPECT_EQ(setBits(qemXSMColBitmap(a)), (std::vector<ULONG>{3}));
  // Row i moves to 7 - i, so excluded rows 2 and 6 become 5 and 1.
  Mapping* order = new Mapping(6, std::vector<UINT>{6, 5, 4, 3, 2, 1}.data(), 1);
  EXPECT_EQ(broadcast(BCV_ROWS_REORDERED, order), 1u);
  EXPECT_EQ(setBits(qemXSMRowBitmap(a)), (std::vector<ULONG>{1, 5}));
}

TEST_F(ExclusionSetsTest, RenameAnnouncesTheNewNameThenTheTitles) {
  Recorder* recorder = new Recorder;
  recorder->AddRef();
  qemLibraryState().hub->Subscribe(BCV_XCLSET_RENAMED, recorder);
  qemLibraryState().hub->Subscribe(BCV_TITLES_CHANGED, recorder);
  ULONG h = sets()->CreateExclude("old", nullptr, nullptr);
  // Making the set may have marked the table as changed, so the flag is cleared to show the effect
  // of the rename alone.
  table()->SetChanged(false);
  EXPECT_FALSE(qemXclSetRename(h, "old", ""));
  EXPECT_FALSE(qemXclSetRename(h, "old", nullptr));
  EXPECT_TRUE(recorder->verbs.empty());
  EXPECT_FALSE(table()->IsChanged());
  EXPECT_TRUE(qemXclSetRename(h, "old", "new"));
  EXPECT_EQ(recorder->verbs, (std::vector<ULONG>{BCV_XCLSET_RENAMED, BCV_TITLES_CHANGED}));
  EXPECT_EQ(recorder->handle, h);
  EXPECT_EQ(recorder->name, "new");
  EXPECT_STREQ(qemXSMXclName(h), "new");
  EXPECT_EQ(qemXSMFind("new"), qemXSMGet(h));
  EXPECT_TRUE(table()->IsChanged());
  EXPECT_TRUE(qemLibraryState().forceSaveAs);
  recorder->Release();
}

TEST_F(ExclusionSetsTest, EnumerationFollowsCreationOrder) {
  // The names run against the alphabet, so an enumeration sorted by name would fail.
  ULONG a = sets()->CreateExclude("z", nullptr, nullptr);
  ULONG b = sets()->CreateExclude("y", nullptr, nullptr);
  Buffer<ULONG>* handles = qemXSMGenHXclEnum(false);
  ASSERT_EQ(handles->Size(), 2u);
  EXPECT_EQ((*handles)[0], a);
  EXPECT_EQ((*handles)[1], b);
  delete handles;
  Exclude* removed = qemXSMRemove(a);
  // The answer is null although the set is gone, so success shows only in the lookup below.
  EXPECT_EQ(removed, nullptr);
  EXPECT_EQ(qemXSMGet(a), nullptr);
}

// Records the sets whose models it was asked to rename.
struct RecordingModels : ModelSetManager {
  void UpdateModelNames(ULONG xclHandle) override { renamed.push_back(xclHandle); }
  std::vector<ULONG> renamed;
};

TEST_F(ExclusionSetsTest, RenameUpdatesTheModelsOfThatSetOnlyOnSuccess) {
  RecordingModels* models = new RecordingModels;
  models->AddRef();
  qemLibraryState().modelSet = models;
  ULONG h = sets()->CreateExclude("old", nullptr, nullptr);
  EXPECT_FALSE(qemXclSetRename(h, "old", ""));
  // The old name has to belong to a set, even when the handle is good.
  EXPECT_FALSE(qemXclSetRename(h, "missing", "new"));
  EXPECT_TRUE(models->renamed.empty());
  EXPECT_TRUE(qemXclSetRename(h, "old", "new"));
  EXPECT_EQ(models->renamed, std::vector<ULONG>{h});
  // The library is made to forget the recorder before the test drops its own reference to it.
  qemLibraryState().modelSet = nullptr;
  models->Release();
}

TEST_F(ExclusionSetsTest, OriginalDataPlotIsBuiltForKnownSetsOnly) {
  EXPECT_FALSE(qemPDStackAddOriginalDataPlot(kNoHandle));
  EXPECT_EQ(testkit::TakeError(), 0u);
  ULONG h = sets()->CreateExclude("s", nullptr, nullptr);
  EXPECT_TRUE(qemPDStackAddOriginalDataPlot(h));
  ASSERT_EQ(qemLibraryState().plotStackCount, 1u);
  PlotDescriptor* plot = qemPDPlotForUpdate();
  EXPECT_EQ(plot->GetViewID(), 6u);
  EXPECT_EQ(plot->GetExclude(), h);
}

// Whichever allocation finds no memory, a rename and an enumeration of the sets either do all of
// their work or fail and change nothing: a rename used to rename the set first and then use a
// notice it had no memory for, and an enumeration used a node it had no memory for.
TEST_F(ExclusionSetsTest, CallsThatFindNoMemoryFailWhole) {
  ULONG h = sets()->CreateExclude("old", nullptr, nullptr);
  Recorder* recorder = new Recorder;
  recorder->AddRef();
  qemLibraryState().hub->Subscribe(BCV_XCLSET_RENAMED, recorder);
  for (ULONG allowed = 0; allowed < 16; ++allowed) {
    size_t heard = recorder->verbs.size();
    // Each round lets a different number of allocations through, from 0 to 15, so the failure
    // moves step by step through both calls. It is switched off before the checks, which then have
    // memory again.
    i_exhaust_after(allowed);
    bool renamed = qemXclSetRename(h, "old", "new");
    DtObjectEnum* nodes = qemEnumerateExclusions(nullptr);
    i_exhaust_off();
    // Name, lookup and notice must agree: all show the new name and one notice, or the old name
    // and none.
    EXPECT_STREQ(qemXSMXclName(h), renamed ? "new" : "old") << allowed;
    EXPECT_EQ(qemXSMFind(renamed ? "new" : "old"), qemXSMGet(h)) << allowed;
    EXPECT_EQ(recorder->verbs.size() - heard, renamed ? 1u : 0u) << allowed;
    if (nodes) {
      EXPECT_EQ(nodes->GetTotal(), qemXSMPopulation()) << allowed;
    }
    delete nodes;
    if (renamed) {
      // The next round needs the old name back. This rename is announced too, which is why the
      // count of notices is read anew at the top of each round.
      ASSERT_TRUE(qemXclSetRename(h, "new", "old"));
    }
    // Errors left by the calls that ran out of memory are dropped, so they do not carry over into
    // the next round.
    err_ClearAll(err_IsError());
  }
  recorder->Release();
}

}  // namespace
