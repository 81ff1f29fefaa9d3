/*
 * Tests the settings handle ViewInfo and the ViewDataTR record behind it, which holds the values.
 * Tests write through the handle and read back through it or straight from the record, mostly to
 * see whether an object is shared, copied or refused. A second kind of handle, made by cutting off
 * allocations, has no record and must give fixed fallback answers. Held and Taken keep the
 * reference counts even: the first adds a reference of its own, the second adopts one that an
 * answer already carries.
 */
#include "qem/views/view_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grafon/plot/point_graph.h"
#include "qem/tests/prefs_fixture.h"
#include "qem/tests/table_fixture.h"
#include "shared/n_mark.h"
#include "shared/n_string.h"
#include "shared/n_vector_int.h"
#include "shared/view_data_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_names.h"
#include "velmar/memory/heap_manager.h"

namespace {

using qemtest::PrefsFixture;

// Holds one reference on what it is given.
template <class T>
struct Held {
  explicit Held(T* p) : ptr(p) {
    if (ptr) ptr->AddRef();
  }
  ~Held() {
    if (ptr) ptr->Release();
  }
  // A copy would release a second time for a single AddRef.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return ptr; }
  T* ptr;
};

// Takes over the one reference a GenRef answer carries.
template <class T>
struct Taken {
  // No AddRef here: the answer already carries a reference, and another one would never be given
  // back.
  explicit Taken(T* p) : ptr(p) {}
  ~Taken() {
    if (ptr) ptr->Release();
  }
  Taken(const Taken&) = delete;
  Taken& operator=(const Taken&) = delete;
  T* operator->() const { return ptr; }
  T* ptr;
};

// A ViewInfo whose record could not be made: the allocations are cut off after the handle's own.
ViewInfo* withoutRecord() {
  // The number of allocations the handle itself needs is not fixed here, so the limit rises from 0
  // until the handle exists and its record does not. If no limit below 8 gives that, the answer is
  // null, which the callers assert against.
  for (ULONG allowed = 0; allowed < 8; ++allowed) {
    i_exhaust_after(allowed);
    ViewInfo* view = new ViewInfo(2);
    // Switched off at once, so that the checks below and the later tests can allocate again.
    i_exhaust_off();
    if (!view) continue;
    if (!view->VDTRFetch()) return view;
    // This handle got its record after all, so it is dropped and the next limit is tried.
    view->Shake();
  }
  return nullptr;
}

class ViewInfoTest : public PrefsFixture {
 protected:
  void SetUp() override {
    PrefsFixture::SetUp();
    makePrefs();
  }
};

// One row for each getter: start is the answer of a new ViewInfo of class 2, none the answer
// without a record. Answers are widened to double, which holds 0xFFFFFFFF exactly.
struct Getter {
  const char* name;
  std::function<double(ViewInfo&)> get;
  double start;
  double none;
};

TEST_F(ViewInfoTest, EveryGetterStartsAndFailsAsTheTablesSay) {
  // Answers with several fields are folded into one number: a cell range of 1, 1, 1, 1 becomes
  // 1111, and cell 1, 1 becomes 11. Some getters fall back to a value other than their start, as
  // NamesTypeX does with 0 and 3.
  const std::vector<Getter> table = {
      {"ClassGet", [](ViewInfo& v) { return v.ClassGet(); }, 2, 0},
      {"OriginalData", [](ViewInfo& v) { return v.OriginalData(); }, 0, 0},
      {"CompSData", [](ViewInfo& v) { return v.CompSData(); }, 0, 0},
      {"EditFlagged", [](ViewInfo& v) { return v.EditFlagged(); }, 1, 0},
      {"IntegerDisplay", [](ViewInfo& v) { return v.IntegerDisplay(); }, 0, 0},
      {"NamesXModAllowed", [](ViewInfo& v) { return v.NamesXModAllowed(); }, 0, 0},
      {"OrientRowAllowed", [](ViewInfo& v) { return v.OrientRowAllowed(); }, 1, 0},
      {"SelectionsChanged", [](ViewInfo& v) { return v.SelectionsChanged(); }, 0, 0},
      {"AxisLabelsDisplayFlag", [](ViewInfo& v) { return v.AxisLabelsDisplayFlag(); }, 1, 0},
      {"NamesTypeX", [](ViewInfo& v) { return v.NamesTypeX(); }, 0, 3},
      {"NamesTypeY", [](ViewInfo& v) { return v.NamesTypeY(); }, 0, 3},
      {"PerClassFlag", [](ViewInfo& v) { return v.PerClassFlag(); }, 0, 0},
      {"PerClassAlgRunCVarIdx", [](ViewInfo& v) { return v.PerClassAlgRunCVarIdx(); }, 0, 0},
      {"PerClassName", [](ViewInfo& v) { return v.PerClassName(); }, 0, 0},
      {"PerClassNum", [](ViewInfo& v) { return v.PerClassNum(); }, 0, 0},
      {"AxisLabelTypeLineP", [](ViewInfo& v) { return v.AxisLabelTypeLineP(); }, 1, 2},
      {"AxisLabelTypeScat", [](ViewInfo& v) { return v.AxisLabelTypeScat(); }, 1, 2},
      {"AxisLabelTypeSpnr", [](ViewInfo& v) { return v.AxisLabelTypeSpnr(); }, 1, 0},
      {"AxisLabelTypeMultiP", [](ViewInfo& v) { return v.AxisLabelTypeMultiP(); }, 1, 2},
      {"PtLabelTypeScat", [](ViewInfo& v) { return v.PtLabelTypeScat(); }, 2, 3},
      {"PtLabelTypeSpnr", [](ViewInfo& v) { return v.PtLabelTypeSpnr(); }, 2, 3},
      {"CursorModeLineP", [](ViewInfo& v) { return v.CursorModeLineP(); }, 0, 0},
      {"CursorModeScat", [](ViewInfo& v) { return v.CursorModeScat(); }, 0, 0},
      {"CursorModeCompS", [](ViewInfo& v) { return v.CursorModeCompS(); }, 0, 0},
      {"CursorModeDend", [](ViewInfo& v) { return v.CursorModeDend(); }, 0, 0},
      {"CursorModeSpnr", [](ViewInfo& v) { return v.CursorModeSpnr(); }, 2, 2},
      {"DisplayOrientLineP", [](ViewInfo& v) { return v.DisplayOrientLineP(); }, 1, 1},
      {"DspModeArry", [](ViewInfo& v) { return v.DspModeArry(); }, 4, 4},
      {"BlankStateScat", [](ViewInfo& v) { return v.BlankStateScat(); }, 0, 0},
      {"PtBlankingStateSpnr", [](ViewInfo& v) { return v.PtBlankingStateSpnr(); }, 0, 0},
      {"PtLabelingSpnr", [](ViewInfo& v) { return v.PtLabelingSpnr(); }, 0, 0},
      {"ScalingTypeScat", [](ViewInfo& v) { return v.ScalingTypeScat(); }, 1, 1},
      {"ScalingTypeSpnr", [](ViewInfo& v) { return v.ScalingTypeSpnr(); }, 1, 1},
      {"ScalingPointsScat", [](ViewInfo& v) { return v.ScalingPointsScat(); }, 0, 0},
      {"ScalingPointsSpnr", [](ViewInfo& v) { return v.ScalingPointsSpnr(); }, 0, 0},
      {"IdxAxisXScat", [](ViewInfo& v) { return v.IdxAxisXScat(); }, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"IdxAxisYScat", [](ViewInfo& v) { return v.IdxAxisYScat(); }, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"IdxAxisXSpnr", [](ViewInfo& v) { return v.IdxAxisXSpnr(); }, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"IdxAxisYSpnr", [](ViewInfo& v) { return v.IdxAxisYSpnr(); }, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"IdxAxisZSpnr", [](ViewInfo& v) { return v.IdxAxisZSpnr(); }, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"RotsSpnr", [](ViewInfo& v) { RPOINT r = v.RotsSpnr(); return r.x + r.y + r.z; }, 0, 0},
      {"UpdateRotationAxisSpnr", [](ViewInfo& v) { RPOINT r = v.UpdateRotationAxisSpnr(); return r.x + r.y + r.z; }, 0, 0},
      {"UpdateThetaSpnr", [](ViewInfo& v) { return v.UpdateThetaSpnr(); }, 0, 0},
      {"SimCursor", [](ViewInfo& v) { return v.SimCursor(); }, 1.0, 0},
      {"LinkageMethod", [](ViewInfo& v) { return v.LinkageMethod(); }, 0, 0},
      {"CellsShownDtbl", [](ViewInfo& v) { RECT c = v.CellsShownDtbl(); return c.left * 1000 + c.top * 100 + c.right * 10 + c.bottom; }, 1111, 1111},
      {"CursorCellDtbl", [](ViewInfo& v) { Cell c = v.CursorCellDtbl(); return c.row * 10 + c.column; }, 11, 11},
  };
  Held<ViewInfo> view(new ViewInfo(2));
  Held<ViewInfo> bare(withoutRecord());
  ASSERT_NE(bare.ptr, nullptr);
  for (const Getter& g : table) {
    EXPECT_EQ(g.get(*view.ptr), g.start) << g.name << " start";
    EXPECT_EQ(g.get(*bare.ptr), g.none) << g.name << " no record";
  }
}

TEST_F(ViewInfoTest, WithoutARecordObjectsAreNoneAndSettersDoNothing) {
  Held<ViewInfo> bare(withoutRecord());
  ASSERT_NE(bare.ptr, nullptr);
  Held<DataBitmap> bits(new DataBitmap(3, true, 1));
  Held<MvNames> names(new MvNames(2, 1));
  // The values differ from the fallbacks, so a setter that stored something anyway would show: 1
  // against 3, 0.5 against 0, 3 against 0xFFFFFFFF.
  bare->NamesTypeXSet(1);
  bare->SimCursorSet(0.5f);
  bare->IdxAxisXScat_Set(3);
  bare->OriginalDataMark();
  EXPECT_EQ(bare->NamesTypeX(), 3u);
  EXPECT_EQ(bare->SimCursor(), 0.0f);
  EXPECT_EQ(bare->IdxAxisXScat(), 0xFFFFFFFFu);
  EXPECT_FALSE(bare->OriginalData());
  EXPECT_FALSE(bare->ExclusionsCurveColShareContents(bits.ptr));
  EXPECT_FALSE(bare->PointsShownScat_ShareContents(bits.ptr));
  EXPECT_FALSE(bare->AxisNamesXShareContents(names.ptr));
  EXPECT_FALSE(bare->AxisLabelXOther_Set("x"));
  EXPECT_FALSE(bare->ColumnIndexMapShowable_Make(0));
  EXPECT_EQ(bare->ExclusionsCurveColGenRef(), nullptr);
  EXPECT_EQ(bare->AxisNamesXGenRef(), nullptr);
  EXPECT_EQ(bare->AxisLabelXOther_Ref(), nullptr);
  EXPECT_EQ(bare->TracesMap_ForTraces_Ref(), nullptr);
  Held<ViewInfo> other(new ViewInfo(2));
  // Copying fails in both directions, whichever side lacks the record.
  EXPECT_FALSE(bare->CopyClassItems(other.ptr));
  EXPECT_FALSE(other->CopyClassItems(bare.ptr));
}

TEST_F(ViewInfoTest, LabelTypesComeFromThePreferences) {
  // With no preference written, the axis labels start at 1 and the point labels at 2.
  Held<ViewInfo> unset(new ViewInfo(2));
  EXPECT_EQ(unset->AxisLabelTypeLineP(), 1u);
  EXPECT_EQ(unset->AxisLabelTypeScat(), 1u);
  EXPECT_EQ(unset->AxisLabelTypeSpnr(), 1u);
  EXPECT_EQ(unset->AxisLabelTypeMultiP(), 1u);
  EXPECT_EQ(unset->PtLabelTypeScat(), 2u);
  EXPECT_EQ(unset->PtLabelTypeSpnr(), 2u);

  // Set before the copy is made below, which must carry over the names type and the display mode
  // but not this label type.
  unset->AxisLabelTypeLinePSet(1);
  unset->NamesTypeXSet(LNT_Variables);
  unset->DspModeArrySet(0);
  ASSERT_TRUE(qemUserPrefUIntSet("Charts", "AxisLabelTypeOnDrop", "2/1/2"));
  ASSERT_TRUE(qemUserPrefUIntSet("Charts", "PointLabelTypeOnDrop", "5/0/5"));
  Held<ViewInfo> set(new ViewInfo(4));
  EXPECT_EQ(set->AxisLabelTypeLineP(), 2u);
  EXPECT_EQ(set->AxisLabelTypeScat(), 2u);
  EXPECT_EQ(set->AxisLabelTypeSpnr(), 2u);
  EXPECT_EQ(set->AxisLabelTypeMultiP(), 1u) << "the multiplot's is no preference";
  EXPECT_EQ(set->PtLabelTypeScat(), 5u);
  EXPECT_EQ(set->PtLabelTypeSpnr(), 5u);

  // A copy keeps the other's class and class settings, and takes the label types of now.
  Held<ViewInfo> copy(new ViewInfo(*unset.ptr));
  EXPECT_EQ(copy->ClassGet(), 2u);
  // The copy has a record of its own, so later changes to one view do not reach the other.
  EXPECT_NE(copy->VDTRFetch(), unset->VDTRFetch());
  EXPECT_EQ(copy->NamesTypeX(), ULONG(LNT_Variables));
  EXPECT_EQ(copy->DspModeArry(), 0u);
  // The source still says 1 here; the 2 comes from the preference.
  EXPECT_EQ(copy->AxisLabelTypeLineP(), 2u);
  EXPECT_EQ(copy->PtLabelTypeScat(), 5u);
  EXPECT_TRUE(copy->ClassMatches(unset.ptr));
  EXPECT_FALSE(copy->ClassMatches(set.ptr));
  // Copying a view onto itself succeeds, while a null source is refused.
  EXPECT_TRUE(copy->CopyClassItems(copy.ptr));
  EXPECT_FALSE(copy->CopyClassItems(nullptr));
}

TEST_F(ViewInfoTest, CurveExclusionsTakeOnlyBaseOneBitmaps) {
  Held<ViewInfo> view(new ViewInfo(2));
  Held<DataBitmap> one(new DataBitmap(4, false, 1));
  one->SetBit(2, true);
  ASSERT_TRUE(view->ExclusionsCurveColShareContents(one.ptr));
  Held<DataBitmap> zero(new DataBitmap(6, true, 0));
  // A base of zero is refused for columns and rows alike, and a refusal leaves earlier marks in
  // place.
  EXPECT_FALSE(view->ExclusionsCurveColShareContents(zero.ptr));
  EXPECT_FALSE(view->ExclusionsCurveRowShareContents(zero.ptr));
  EXPECT_EQ(view->ExclusionsCurveColRef(), one->Store()) << "the stored marks are unchanged";
  EXPECT_EQ(view->ExclusionsCurveRowRef(), nullptr);
  // The answer shares its store with the given bitmap, so a bit changed through it would change
  // the stored marks too.
  Taken<DataBitmap> back(view->ExclusionsCurveColGenRef());
  ASSERT_NE(back.ptr, nullptr);
  EXPECT_EQ(back->GetBaseIndex(), 1u);
  EXPECT_EQ(back->Store(), one->Store());
  // Null is accepted and clears the marks, unlike a bitmap with the wrong base.
  EXPECT_TRUE(view->ExclusionsCurveColShareContents(nullptr));
  EXPECT_EQ(view->ExclusionsCurveColRef(), nullptr);
}

TEST_F(ViewInfoTest, ModelExclusionsShareOrCopyByTheirNumber) {
  Held<ViewInfo> view(new ViewInfo(2));
  // Unlike the curve exclusions, these accept a bitmap of base zero.
  Held<DataBitmap> given(new DataBitmap(3, false, 0));
  given->SetBit(1, true);
  ASSERT_TRUE(view->ExclusionsModelXVarShareContents(given.ptr));
  // Starts at 9 so that the 0 written by the call can be told from an untouched variable.
  ULONG number = 9;
  EXPECT_EQ(view->ExclusionsModelXVarRef(number), given->Store());
  EXPECT_EQ(number, 0u) << "the bitmap's base is kept";
  // The answer has base one, so a record of base zero cannot be shared and is copied with its
  // positions moved up by one: the mark at 1 is found at 2.
  Taken<DataBitmap> copy(view->ExclusionsModelXVarGenRef());
  ASSERT_NE(copy.ptr, nullptr);
  EXPECT_EQ(copy->GetBaseIndex(), 1u);
  EXPECT_NE(copy->Store(), given->Store());
  EXPECT_TRUE(copy->TestBit(2)) << "position 1 of the record";
  copy->ClearBit(2);
  EXPECT_TRUE(given->TestBit(1)) << "changing the copy leaves the record";

  // With base one no shift is needed, and the answer shares the store instead of copying it.
  Held<DataBitmap> based(new DataBitmap(3, false, 1));
  ASSERT_TRUE(view->ExclusionsModelXVarShareContents(based.ptr));
  Taken<DataBitmap> shared(view->ExclusionsModelXVarGenRef());
  EXPECT_EQ(shared->Store(), based->Store());
  ASSERT_TRUE(view->ExclusionsModelXVarShareContents(nullptr));
  EXPECT_EQ(view->ExclusionsModelXVarRef(number), nullptr);
  // With nothing stored the number reads 1.
  EXPECT_EQ(number, 1u);
}

TEST_F(ViewInfoTest, TracesMapsFollowTheOrientation) {
  Held<ViewInfo> view(new ViewInfo(2));
  NVectorInt* rows = new NVectorInt(1, 3);
  NVectorInt* cols = new NVectorInt(1, 5);
  ASSERT_TRUE(view->TracesMapRowLineP_Share(rows));
  ASSERT_TRUE(view->TracesMapColLineP_Share(cols));
  // A new view has orientation 1, where rows are the traces and columns the vertices. Orientation
  // 0 swaps the two. The same pointers come back, so the maps are stored and not copied.
  EXPECT_EQ(view->TracesMap_ForTraces_Ref(), rows);
  EXPECT_EQ(view->TracesMap_ForVertices_Ref(), cols);
  view->DisplayOrientLinePSet(0);
  EXPECT_EQ(view->TracesMap_ForTraces_Ref(), cols);
  EXPECT_EQ(view->TracesMap_ForVertices_Ref(), rows);
}

TEST_F(ViewInfoTest, ARecordSharedByASecondTagOutlivesTheHandle) {
  ViewInfo* view = new ViewInfo(2);
  view->AddRef();
  ViewDataTR* record = view->VDTRFetch();
  // This tag is a second claim on the record besides the handle's own. Without it the Release
  // below would delete the record and the reads after it would be invalid.
  ULONG tag = record->Tag();
  view->NamesTypeYSet(LNT_Samples);
  view->Release();
  EXPECT_TRUE(record->IsReferenced());
  EXPECT_EQ(record->NamesTypeY(), 1u) << "still the record the handle wrote";
  // UnTag answers true because no other tag is left; the record must not be used afterwards.
  EXPECT_TRUE(record->UnTag(tag)) << "the last tag deletes it";
}

TEST_F(ViewInfoTest, SettersWriteTheRecordAndAxisNamesComeBackOfBaseOne) {
  Held<ViewInfo> view(new ViewInfo(1));
  view->IdxAxisXSpnr_Set(4);
  view->RotsSpnr_Set({0.5, 1.5, 2.5});
  view->CellsShownDtblSet({2, 3, 4, 5});
  view->CursorCellDtblSet({7, 8});
  // Read from the record itself, to show that the setter wrote there and not into the handle.
  ViewDataTR* record = view->VDTRFetch();
  EXPECT_EQ(record->IdxAxisXSpnr(), 4);
  EXPECT_EQ(view->RotsSpnr().z, 2.5);
  EXPECT_EQ(view->CellsShownDtbl().right, 4);
  EXPECT_EQ(view->CursorCellDtbl().column, 8u);
  // Names of base zero go in and come back with base one, while both still share their contents.
  Held<MvNames> given(new MvNames(3u, 0u));
  given->SetSerialNames("var", 0, 1);
  EXPECT_TRUE(view->AxisNamesXShareContents(given.ptr));
  Taken<MvNames> back(view->AxisNamesXGenRef());
  ASSERT_NE(back.ptr, nullptr);
  EXPECT_EQ(back->GetBaseIndex(), 1u);
  EXPECT_TRUE(back->ContentsShared(given.ptr));
  // The names of the Y axis were never given, so there is nothing to return.
  EXPECT_EQ(view->AxisNamesYGenRef(), nullptr);
  EXPECT_TRUE(view->AxisLabelXOther_Set("Scores"));
  EXPECT_STREQ(view->AxisLabelXOther_Ref(), "Scores");
}

TEST_F(ViewInfoTest, ShowableMapWithoutOriginalDataCountsTheOwnNames) {
  Held<ViewInfo> view(new ViewInfo(1));
  // The view is not marked as original data, so its own X names decide the map and not the number
  // passed in. Having no names is no failure: the map exists with no entries.
  EXPECT_TRUE(view->ColumnIndexMapShowable_Make(0xFFFFFFFFu));
  ASSERT_NE(view->ColumnIndexMapShowable_Ref(), nullptr);
  EXPECT_EQ(view->ColumnIndexMapShowable_Ref()->NumElements(), 0u) << "no names, no entries";
  Held<MvNames> names(new MvNames(4, 1));
  view->AxisNamesXShareContents(names.ptr);
  ASSERT_TRUE(view->ColumnIndexMapShowable_Make(0xFFFFFFFFu));
  // Fetched after the second call, which builds the map anew. Places count from zero and the
  // entries from one, so four names give 1, 2, 3, 4.
  NVectorInt* map = view->ColumnIndexMapShowable_Ref();
  ASSERT_EQ(map->NumElements(), 4u);
  for (ULONG k = 0; k < 4; ++k) EXPECT_EQ(map->Get(k), static_cast<int32_t>(k + 1)) << k;
}

class ViewInfoTableTest : public qemtest::TableFixture {};

TEST_F(ViewInfoTableTest, ShowableMapOfOriginalDataIsTheSetsMap) {
  makeTable(4, 0, 1, 3);
  ULONG set = makeSet("set", {2}, {});
  Held<ViewInfo> view(new ViewInfo(2));
  // The mark makes the map come from the data set. This view has no names, so without the mark the
  // map would be empty, as in the test above.
  view->OriginalDataMark();
  ASSERT_TRUE(view->ColumnIndexMapShowable_Make(set));
  NVectorInt* expected = qemGenShowableColIndexMap(set);
  ASSERT_NE(expected, nullptr);
  NVectorInt* map = view->ColumnIndexMapShowable_Ref();
  ASSERT_EQ(map->NumElements(), expected->NumElements());
  for (ULONG k = 0; k < map->NumElements(); ++k) EXPECT_EQ(map->Get(k), expected->Get(k)) << k;
  // The expected map belongs to the test, which gives it up here.
  expected->ShakeTag();
}

}  // namespace
