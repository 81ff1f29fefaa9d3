/*
 * Checks the functions that cut blocks, counts, names and index lists out of the current table
 * through an exclusion set, along with the default colours, the object descriptions and the
 * hand-over of run inputs to the data store. Tests of table data build a small table whose cell in
 * column c and row r holds 10 c + r, often add a set of left-out columns and rows, and compare
 * results with values worked out by hand. Columns lie in the order X, class, Y. Generated blocks
 * and name lists are ended by the caller with Shake, the index array with i_free and the colour
 * lists with delete.
 */
#include "qem/workspace/block_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/tests/table_fixture.h"
#include "qem/views/view_info.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/exclude.h"
#include "shared/n_vector_int.h"
#include "shared/n_vector_integer.h"
#include "shared/subset_tr.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/vector.h"

namespace {

// A null list reads as empty here, so a test that expects no list at all has to compare with
// nullptr itself.
std::vector<std::string> texts(MvNames* names) {
  std::vector<std::string> out;
  for (ULONG k = 0; names && k < names->Size(); ++k) out.push_back(names->Ref(names->GetBaseIndex() + k));
  return out;
}

class BlocksTest : public qemtest::TableFixture {};

TEST_F(BlocksTest, IncludedXBlockIsTheHandCutOfIncludedRowsAndColumns) {
  makeTable(3, 1, 1, 4);
  // Leaves out column 2 and row 2, so the X block keeps columns 1 and 3 over rows 1, 3 and 4.
  ULONG h = makeSet("s", {2}, {2});
  Matrix* x = qemGenIncludedXBlock(h);
  ASSERT_NE(x, nullptr);
  const float want[2][3] = {{11, 13, 14}, {31, 33, 34}};
  ASSERT_EQ(x->GetCols(), 2u);
  ASSERT_EQ(x->GetRows(), 3u);
  for (ULONG c = 0; c < 2; ++c)
    for (ULONG r = 0; r < 3; ++r) EXPECT_EQ(x->Get(c + 1, r + 1), want[c][r]);
  x->Shake();
  Matrix* y = qemGenIncludedYBlock(h);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->GetCols(), 1u);
  // The third included row is table row 4 and Y is column 5, hence 54. Positions count from 1
  // again after the cut.
  EXPECT_EQ(y->Get(1, 3), 54.0f);
  y->Shake();
  EXPECT_EQ(qemGenIncludedXBlock(kNoHandle), nullptr);
}

TEST_F(BlocksTest, PositionsCountsAndDependentIndices) {
  makeTable(3, 1, 2, 4);
  EXPECT_EQ(qemGetDepVarsStart(), 5u);
  EXPECT_EQ(qemGetClassVarsStart(), 4u);
  EXPECT_EQ(qemGetNumVariables(), 6u);
  ULONG h = makeSet("s", {5}, {1});
  ULONG* dep = qemGenDepIndices(h);
  ASSERT_NE(dep, nullptr);
  // The list opens with the number of included Y variables; the next entry is the table column of
  // the one left, 6.
  EXPECT_EQ(std::vector<ULONG>(dep, dep + 3), (std::vector<ULONG>{1, 6, 2}));
  i_free(dep);
  Exclude* set = qemXSMGet(h);
  EXPECT_EQ(qemGetNumDepVarsIncluded(set), 1u);
  EXPECT_EQ(qemGetNumSamplesIncluded("s"), 3u);
  EXPECT_EQ(qemGetNumSamplesIncluded("missing"), 0u);
  // A null set excludes nothing, so all three X variables count.
  EXPECT_EQ(qemGetNumIndepVarsIncluded(static_cast<Exclude*>(nullptr)), 3u);
  ULONG x = 0, c = 0, y = 0;
  EXPECT_TRUE(qemGetNumVarsIncluded("s", &x, &c, &y));
  EXPECT_EQ(std::vector<ULONG>({x, c, y}), (std::vector<ULONG>{3, 1, 1}));
  EXPECT_EQ(qemGetXclSetIVarTotal(kNoHandle), 3u);  // the only set
  // Row numbers run over the included samples: with row 1 out, the second is table row 3, and
  // there is no fourth.
  EXPECT_STREQ(qemGetMarshalledRowName(h, 2), table()->GetSampleNames()->Ref(3));
  EXPECT_EQ(qemGetMarshalledRowName(h, 4), nullptr);
  EXPECT_EQ(qemGenClassData(0, nullptr), nullptr);  // no active class
  Vector* cls = qemGenClassVar(h, 1);
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->Size(), 3u);
  EXPECT_EQ(cls->Get(1), 42.0f);
  cls->Shake();
}

TEST_F(BlocksTest, DependentIndicesWithoutYHoldOnlyZero) {
  makeTable(3, 1, 0, 2);
  // Without Y variables the call still returns an array that must be freed, while the block and
  // name functions below answer with null.
  ULONG* dep = qemGenDepIndices(makeSet("s", {}, {}));
  ASSERT_NE(dep, nullptr);
  EXPECT_EQ(dep[0], 0u);
  i_free(dep);
  EXPECT_EQ(qemGenIncludedYBlock(qemXSMFind("s")->GetHandle()), nullptr);
  EXPECT_EQ(qemGenMainDependentNames(), nullptr);
}

TEST_F(BlocksTest, NamesOfIncludedPartsAndDisplayableForms) {
  makeTable(2, 1, 1, 3);
  table()->GetMatrix()->Set(4, 1, kMissingValue);
  table()->InvalidateEmpties();
  ULONG h = makeSet("s", {1}, {});
  MvNames* shown = qemGenDisplayableColNamesForOriginalData(h, true, true);
  // The number after # is the table column, while the one after the tab counts from 0 along the
  // list: var3 carries 1 here as the second entry and 0 below, where it stands alone.
  EXPECT_EQ(texts(shown), (std::vector<std::string>{"#2:var2\t0", "#3:var3\t1"}));
  shown->Shake();
  MvNames* own = qemGenMainClassNames();
  MvNames* computed = qemGenDisplayableColNamesForComputedObjects(own, true, false);
  EXPECT_EQ(texts(computed), std::vector<std::string>{"var3\t0"});
  computed->Shake();
  own->Shake();
  MvName* cls = qemGenClassName(1);
  EXPECT_STREQ(cls->Text(), "var3");
  cls->Shake();
  EXPECT_EQ(qemGenClassName(2), nullptr);
  MvName* def = qemGenDefaultRowName(7);
  EXPECT_STREQ(def->Text(), "smp7");
  def->Shake();
  MvNames* x = qemGenInclXVarNames(h);
  EXPECT_EQ(texts(x), std::vector<std::string>{"var2"});
  x->Shake();
  // The bitmap takes the place of the set: bit 1 picks var1 although set s leaves that column out.
  DataBitmap* model = new DataBitmap(2, false, 0);
  model->SetBit(1, true);
  model->AddRef();
  MvNames* kept = qemGenInclXVarNamesFromModelBM(model);
  EXPECT_EQ(texts(kept), std::vector<std::string>{"var1"});
  kept->Shake();
  model->Release();
}

TEST_F(BlocksTest, TraceNamesWithAndWithoutAHiddenList) {
  makeTable(2, 0, 0, 3);
  ViewInfo* view = new ViewInfo(1);
  view->AddRef();
  view->NamesTypeXSet(LNT_Samples);
  // One signed entry per sample: 0 leaves it out of both lists, a positive value shows it and a
  // negative one hides it. The size of the value becomes the number after #, so 3 and -3 both read
  // #3.
  NVectorInt* map = new NVectorInt(1, 3);
  map->Set(0, 0);
  map->Set(3, 1);
  map->Set(-3, 2);
  ASSERT_TRUE(view->TracesMapColLineP_Share(map));
  MvNames* shown = nullptr;
  MvNames* hidden = nullptr;
  ASSERT_TRUE(qemGetDecoratedTraceNames(view, PO_Columns, &shown, &hidden));
  EXPECT_EQ(texts(shown), std::vector<std::string>{"#3: smp2\t2"});
  EXPECT_EQ(texts(hidden), std::vector<std::string>{"#3: smp3\t3"});
  shown->Shake();
  hidden->Shake();
  // With no place for hidden names the negative entry is dropped, and the shown name loses its tab
  // and sample number.
  ASSERT_TRUE(qemGetDecoratedTraceNames(view, PO_Columns, &shown, nullptr));
  EXPECT_EQ(texts(shown), std::vector<std::string>{"#3: smp2"});
  shown->Shake();
  view->Release();
}

TEST_F(BlocksTest, TheTwoDefaultColourLists) {
  ColorBuffer* colours = qemGenDefaultColors();
  const ULONG rgb[][3] = {{128, 64, 64}, {255, 0, 0}, {0, 255, 0}, {255, 0, 255},
                          {0, 0, 255},   {255, 128, 0}, {128, 128, 128}};
  ASSERT_EQ(colours->GetTotal(), 7u);
  for (UINT k = 0; k < 7; ++k)
    EXPECT_EQ((*colours)[k], rgb[k][0] | rgb[k][1] << 8 | rgb[k][2] << 16) << k;
  delete colours;
  NVectorUInt* nv = qemGenNVDefColors();
  // Red is in the low byte in both lists, but the colours differ: the first entry is 0x004080
  // against 0x404080 above, and the sixth is 0x00A5FF against 0x0080FF.
  const ULONG want[] = {0x004080, 0x0000FF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x00A5FF, 0x808080};
  ASSERT_EQ(nv->NumElements(), 7u);
  for (ULONG k = 0; k < 7; ++k) EXPECT_EQ(nv->Get(k), want[k]) << k;
  delete nv;
}

TEST_F(BlocksTest, ObjectInfoOfTheFileRootAndOfASet) {
  makeTable(3, 1, 2, 4);
  ULONG h = sets()->CreateNewFullData();
  DtObject* root = new DtObject(nullptr);
  root->AddRef();
  MvNames* file = qemGenObjectInfo(root);
  EXPECT_EQ(texts(file), std::vector<std::string>{"File Node"});
  file->Shake();
  DtObject* node = new DtObject(root);
  node->AddRef();
  node->SetObjectID(new ObjectIdent(true, SMT_XCLSET, h));
  MvNames* info = qemGenObjectInfo(node);
  EXPECT_EQ(texts(info), (std::vector<std::string>{"Full Data Subset", "  # Samples             = 4",
                                                   "  # Variables           = 6", "  ... # Independent     = 3",
                                                   "  ... # Dependent       = 2", "  ... # Class           = 1"}));
  info->Shake();
  node->Release();
  root->Release();
}

TEST_F(BlocksTest, RunInputsGoIntoTheDataStore) {
  useRecordingStore();
  makeTable(3, 1, 0, 4);
  // A first argument of 0 makes a new root, while passing a root adds to it and returns it. The
  // last argument picks the block: 0 is X, 1 class, 2 Y.
  STOR_VANE_ID root = qemSvAddDataBlock(0, 1, 0);
  ASSERT_NE(root, 0u);
  IShareData* sv = realStore();
  ULONG type = 0;
  ASSERT_EQ(sv->GetNodeType(root, &type), S_OK);
  EXPECT_EQ(type, 1u);
  STOR_VANE_ID xNode = 0;
  ASSERT_EQ(sv->FindChildByType(2, root, &xNode), S_OK);
  TagRef* record = nullptr;
  ASSERT_EQ(sv->GetRecord(xNode, &record), S_OK);
  ASSERT_EQ(record->GetType(), NVectorFloat::kTypeId);
  NVectorFloat* x = static_cast<NVectorFloat*>(record);
  ASSERT_EQ(x->DimensionSize(0), 3u);
  ASSERT_EQ(x->DimensionSize(1), 4u);
  // The stored array is variable by sample and counts from 0, so r runs over variables here:
  // element (2, 3) is column 3, row 4, or 34.
  for (ULONG r = 0; r < 3; ++r)
    for (ULONG s = 0; s < 4; ++s) EXPECT_EQ(x->Get(r, s), 10.0f * (r + 1) + s + 1);
  EXPECT_EQ(qemSvAddDataBlock(root, 1, 2), 0u);  // no Y block
  EXPECT_EQ(qemSvAddDataBlock(root, 1, 1), root);

  NMark* rows = new NMark(1, 1, 4);
  // One mark among four samples leaves three counted as included below, so a set mark means left
  // out.
  rows->Set(1, 2);
  NMark* cols = new NMark(1, 1, 3);
  NMark* classCols = new NMark(1, 1, 1);
  STOR_VANE_ID subset = qemSvAddSubsetBlock(root, 0, 7, 0, rows, cols);
  ASSERT_NE(subset, 0u);
  ASSERT_EQ(sv->GetNodeType(subset, &type), S_OK);
  EXPECT_EQ(type, 7u);
  ASSERT_EQ(sv->GetRecord(subset, &record), S_OK);
  ASSERT_EQ(record->GetType(), MVXTR_TYPE_DATASUBSET);
  SubsetTR* tr = static_cast<SubsetTR*>(record);
  // The subset refers to the stored X array and the given mark objects themselves, not to copies.
  // Dimension 0 holds the samples, 1 the X columns and 2 the class columns.
  EXPECT_EQ(tr->GetDataRef(1), x);
  EXPECT_EQ(tr->GetDimRef(0), rows);
  EXPECT_EQ(tr->GetDimRef(1), cols);
  EXPECT_EQ(tr->CountIncluded(0), 3u);
  EXPECT_EQ(qemSvAddSubsetBlock(root, subset, 7, 1, rows, classCols), subset);
  EXPECT_NE(tr->GetDataRef(2), nullptr);
  EXPECT_EQ(tr->GetDimRef(2), classCols);
  EXPECT_EQ(qemSvAddSubsetBlock(root, root, 7, 1, rows, classCols), 0u);  // not a subset node
  sv->DeleteNode(root);
}

}  // namespace
