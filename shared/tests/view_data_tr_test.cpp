/*
 * Exercises the view data record: its defaults, the members it shares, the zoom stack it picks for
 * each kind of view, copying settings from another view, and what deletion and streaming do with
 * it all. Members are shared by tag and not duplicated, so many checks compare pointers or count
 * live tags and deleted records. Tests work on a fresh record that the fixture makes and lets go,
 * so one that drops this record must put another in its place. The streaming tests show that the
 * contents stay in memory: only the type and a version word are written.
 */
#include "shared/view_data_tr.h"

#include <functional>

#include "shared/axis_info_tr.h"
#include "shared/block_io.h"
#include "shared/record_messages.h"
#include "shared/sized_array_uint.h"
#include "shared/tests/record_bytes.h"
#include "shared/tests/record_probe.h"
#include "shared/view_flags_tr.h"
#include "testing/declared_error_test.h"

namespace {

// The view under test is made together with the fixture object, so it exists before SetUp runs.
class ViewDataTest : public testkit::DeclaredErrorTest {
 protected:
  void SetUp() override {
    testkit::DeclaredErrorTest::SetUp();
    // The counter outlives a single test, so it must start again from 0 for the exact counts below
    // to hold.
    DeletedRecords() = 0;
  }
  void TearDown() override {
    // The view goes first, so that its members are released while the base fixture is still set
    // up.
    v->ShakeTag();
    testkit::DeclaredErrorTest::TearDown();
  }
  // The record's destructor is swapped for a counting one built on NMDestructor, so DeletedRecords
  // tells when a set of marks is really deleted and not merely untagged.
  static NMark* Marks() {
    NMark* m = new NMark(BYTE(1));
    m->Destructor = CountedDestructor<NMDestructor>;
    return m;
  }

  ViewDataTR* v = new ViewDataTR;
};

TEST_F(ViewDataTest, DefaultValues) {
  ULONG cells[4], row, column;
  double rots[3], axis[3];
  // These getters answer through their arguments, so they are called before the table that lists
  // their results.
  v->CellsShownDtbl(cells);
  v->CursorCellDtbl(row, column);
  v->RotsSpnr(rots);
  v->UpdateRotationAxisSpnr(axis);
  // Everything is turned into double so that one table can hold flags, counts, signed indices and
  // real values. The index defaults of -1 keep their sign this way.
  const struct {
    const char* name;
    double value, expected;
  } table[] = {
      {"type", double(v->GetType()), 1002},
      {"ClassGet", double(v->ClassGet()), 0},
      {"CompSData", double(v->CompSData()), 0},
      {"AxisLabelsDisplayFlag", double(v->AxisLabelsDisplayFlag()), 1},
      {"EditFlagged", double(v->EditFlagged()), 1},
      {"IntegerDisplay", double(v->IntegerDisplay()), 0},
      {"NamesXModAllowed", double(v->NamesXModAllowed()), 0},
      {"OriginalData", double(v->OriginalData()), 0},
      {"OrientRowAllowed", double(v->OrientRowAllowed()), 1},
      {"SelectionsChanged", double(v->SelectionsChanged()), 0},
      {"PerClassFlag", double(v->PerClassFlag()), 0},
      {"PerClassAlgRunCVarIdx", double(v->PerClassAlgRunCVarIdx()), 0},
      {"PerClassName", double(v->PerClassName()), 0},
      {"PerClassNum", double(v->PerClassNum()), 0},
      {"NamesTypeX", double(v->NamesTypeX()), 0},
      {"NamesTypeY", double(v->NamesTypeY()), 0},
      {"AxisLabelTypeMultiP", double(v->AxisLabelTypeMultiP()), 1},
      {"DspModeArry", double(v->DspModeArry()), 4},
      {"CursorModeCompS", double(v->CursorModeCompS()), 0},
      {"CellsShownDtbl left", double(cells[0]), 1},
      {"CellsShownDtbl top", double(cells[1]), 1},
      {"CellsShownDtbl right", double(cells[2]), 1},
      {"CellsShownDtbl bottom", double(cells[3]), 1},
      {"CursorCellDtbl row", double(row), 1},
      {"CursorCellDtbl column", double(column), 1},
      {"CursorModeDend", double(v->CursorModeDend()), 0},
      {"LinkageMethod", double(v->LinkageMethod()), 0},
      {"SimCursor", v->SimCursor(), 1.0},
      {"AxisLabelTypeLineP", double(v->AxisLabelTypeLineP()), 1},
      {"DisplayOrientLineP", double(v->DisplayOrientLineP()), 1},
      {"CursorModeLineP", double(v->CursorModeLineP()), 0},
      {"CursorModeScat", double(v->CursorModeScat()), 0},
      {"BlankStateScat", double(v->BlankStateScat()), 0},
      {"PtLabelTypeScat", double(v->PtLabelTypeScat()), 3},
      {"PtLabelingScat", double(v->PtLabelingScat()), 1},
      {"AxisLabelTypeScat", double(v->AxisLabelTypeScat()), 1},
      {"ScalingTypeScat", double(v->ScalingTypeScat()), 1},
      {"ScalingPointsScat", double(v->ScalingPointsScat()), 0},
      {"IdxAxisXScat", double(v->IdxAxisXScat()), -1},
      {"IdxAxisYScat", double(v->IdxAxisYScat()), -1},
      {"AxisLabelTypeSpnr", double(v->AxisLabelTypeSpnr()), 1},
      {"CursorModeSpnr", double(v->CursorModeSpnr()), 2},
      {"PtBlankingStateSpnr", double(v->PtBlankingStateSpnr()), 0},
      {"PtLabelingSpnr", double(v->PtLabelingSpnr()), 0},
      {"PtLabelTypeSpnr", double(v->PtLabelTypeSpnr()), 3},
      {"RotsSpnr x", rots[0], 0},
      {"RotsSpnr y", rots[1], 0},
      {"RotsSpnr z", rots[2], 0},
      {"ScalingPointsSpnr", double(v->ScalingPointsSpnr()), 0},
      {"ScalingTypeSpnr", double(v->ScalingTypeSpnr()), 1},
      {"UpdateRotationAxisSpnr x", axis[0], 0},
      {"UpdateRotationAxisSpnr y", axis[1], 0},
      {"UpdateRotationAxisSpnr z", axis[2], 0},
      {"UpdateThetaSpnr", v->UpdateThetaSpnr(), 0},
      {"IdxAxisXSpnr", double(v->IdxAxisXSpnr()), -1},
      {"IdxAxisYSpnr", double(v->IdxAxisYSpnr()), -1},
      {"IdxAxisZSpnr", double(v->IdxAxisZSpnr()), -1},
  };
  for (const auto& row : table) EXPECT_EQ(row.value, row.expected) << row.name;

  // Both start at 7 so that a getter leaving them alone would be noticed: with no record to
  // return, it must still set the index to 0. The calls happen while the table below is being
  // filled.
  ULONG index = 7, base = 7;
  const std::pair<const char*, const void*> records[] = {
      {"LabelNamesRef", v->LabelNamesRef(index)},
      {"LabelName", v->LabelName()},
      {"ExclusionsModelXVarRef", v->ExclusionsModelXVarRef(base)},
      {"ExclusionsCurveColRef", v->ExclusionsCurveColRef()},
      {"ExclusionsCurveRowRef", v->ExclusionsCurveRowRef()},
      {"AxisLabelXCompS_Ref", v->AxisLabelXCompS_Ref()},
      {"AxisLabelXOther_Ref", v->AxisLabelXOther_Ref()},
      {"AxisLabelYOther_Ref", v->AxisLabelYOther_Ref()},
      {"AxisLabelXBaseLineP_Ref", v->AxisLabelXBaseLineP_Ref()},
      {"AxisNamesXRef", v->AxisNamesXRef()},
      {"AxisNamesYRef", v->AxisNamesYRef()},
      {"ColumnIndexMapShowable_Ref", v->ColumnIndexMapShowable_Ref()},
      {"SubplotsMultiP_Ref", v->SubplotsMultiP_Ref()},
      {"SubplotsShowableIdxMultiP_Ref", v->SubplotsShowableIdxMultiP_Ref()},
      {"CurvesSelectedColLineP_Ref", v->CurvesSelectedColLineP_Ref()},
      {"CurvesSelectedRowLineP_Ref", v->CurvesSelectedRowLineP_Ref()},
      {"TraceNamesLineP_Ref", v->TraceNamesLineP_Ref()},
      {"TracesMapColLineP_Ref", v->TracesMapColLineP_Ref()},
      {"TracesMapRowLineP_Ref", v->TracesMapRowLineP_Ref()},
      {"TracesMap_ForTraces_Ref", v->TracesMap_ForTraces_Ref()},
      {"VertexExclBitmapLineP", v->VertexExclBitmapLineP()},
      {"VertexNamesLineP_Ref", v->VertexNamesLineP_Ref()},
      {"ScatMember_Ref", v->ScatMember_Ref()},
  };
  for (const auto& r : records) EXPECT_EQ(r.second, nullptr) << r.first;
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(base, 0u);
}

TEST_F(ViewDataTest, ClassIsSetOnce) {
  EXPECT_TRUE(v->ClassSet(3));
  // The second call reports false and the first value stays; a class can be given once and not
  // changed afterwards.
  EXPECT_FALSE(v->ClassSet(4));
  EXPECT_EQ(v->ClassGet(), 3u);
}

TEST_F(ViewDataTest, ScatterAndRotatingPointLabellingAreApart) {
  // The two flags are given opposite values and then swapped. If they shared storage, one check in
  // each pair would fail.
  v->PtLabelingScat_Enable(false);
  v->PtLabelingSpnr_Enable(true);
  EXPECT_FALSE(v->PtLabelingScat());
  EXPECT_TRUE(v->PtLabelingSpnr());
  v->PtLabelingScat_Enable(true);
  v->PtLabelingSpnr_Enable(false);
  EXPECT_TRUE(v->PtLabelingScat());
  EXPECT_FALSE(v->PtLabelingSpnr());
}

TEST_F(ViewDataTest, SharedMembersAreTaggedAndTheOldOneGivenBack) {
  NMark* first = Marks();
  // The test holds a tag of its own, so the record survives when the view lets go and its tags can
  // still be counted.
  ULONG mine = first->Tag();
  ASSERT_TRUE(v->ExclusionsCurveColShare(first));
  EXPECT_EQ(v->ExclusionsCurveColRef(), first);
  EXPECT_EQ(LiveTags(first), 2u);
  // Sharing the record that is already there succeeds without adding a tag: the count stays at 2,
  // one for the test and one for the view.
  ASSERT_TRUE(v->ExclusionsCurveColShare(first));
  EXPECT_EQ(LiveTags(first), 2u);
  v->ExclusionsCurveColShare(Marks());
  EXPECT_EQ(LiveTags(first), 1u);
  // The view must give back the tag it took itself. The count alone would not show whether it had
  // released the test's tag instead.
  EXPECT_TRUE(TagIsLive(first, mine));
  v->ExclusionsCurveColShare(nullptr);
  EXPECT_EQ(DeletedRecords(), 1);  // the second set had no other holder
  first->UnTag(mine);
  EXPECT_EQ(DeletedRecords(), 2);
  NMark* alone = Marks();
  v->ExclusionsCurveRowShare(alone);
  // Here the view has the only tag. Releasing the old member before taking hold of the new one
  // would delete the very record being shared.
  v->ExclusionsCurveRowShare(alone);  // its only holder shares it again: it must survive
  EXPECT_EQ(DeletedRecords(), 2);
  EXPECT_EQ(LiveTags(alone), 1u);

  NMark* made = v->PointsShownScat_GenRef();  // made empty on first use, then the same
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(v->PointsShownScat_GenRef(), made);
  EXPECT_EQ(made->NumDimensions(), 1u);
  NMark* other = Marks();
  // The view takes the given record itself in place of the one it made; nothing is copied into the
  // old record, as the pointer check shows.
  ASSERT_TRUE(v->PointsShownScat_ShareContents(other));
  EXPECT_EQ(v->PointsShownScat_GenRef(), other);
}

TEST_F(ViewDataTest, LabelNamesAndAxisLabelTexts) {
  NStringChar* names = new NStringChar(1, 3);
  names->Set("zero", 0);
  names->Set("two", 2);
  v->LabelNamesShare(names, 2);
  EXPECT_STREQ(v->LabelName(), "two");
  // Index 5 is past the 3 names, so the name is null and nothing outside the record is read. The
  // same names are shared again while the view is their only holder, and the size check shows they
  // are still alive.
  v->LabelNamesShare(names, 5);
  EXPECT_EQ(v->LabelName(), nullptr);
  EXPECT_EQ(names->DimensionSize(0), 3u);

  EXPECT_EQ(v->AxisLabelXOther_Ref(), nullptr);
  ASSERT_TRUE(v->AxisLabelXOther_Set("Scores"));
  ASSERT_TRUE(v->AxisLabelXBaseLineP_Set("Wavelength"));
  EXPECT_STREQ(v->AxisLabelXOther_Ref(), "Scores");
  // A label that was never set reads as null, even though the record holding the label texts
  // exists by now.
  EXPECT_EQ(v->AxisLabelYOther_Ref(), nullptr);
  // Both labels are kept in one string record of 7 entries, each at a fixed place: 4 for the first
  // and 6 for the line plot's base line.
  auto* texts = v->m_AxisLabels.As<NStringChar>();
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(texts->DimensionSize(0), 7u);
  EXPECT_STREQ(texts->Ref(4), "Scores");
  EXPECT_STREQ(texts->Ref(6), "Wavelength");
}

TEST_F(ViewDataTest, TracesMapsFollowTheOrientation) {
  NVectorInt* columns = new NVectorInt(1, 2);
  NVectorInt* rows = new NVectorInt(1, 3);
  // Orientation starts at 1, where the row map serves the traces and the column map the vertices.
  // Setting it to 0 swaps the two roles; the maps themselves stay where they are.
  v->TracesMapColLineP_Share(columns);
  v->TracesMapRowLineP_Share(rows);
  EXPECT_EQ(v->TracesMap_ForTraces_Ref(), rows);
  EXPECT_EQ(v->TracesMap_ForVertices_Ref(), columns);
  v->DisplayOrientLinePSet(0);
  EXPECT_EQ(v->TracesMap_ForTraces_Ref(), columns);
  EXPECT_EQ(v->TracesMap_ForVertices_Ref(), rows);
}

TEST_F(ViewDataTest, ZoomStacksPerKindAndOrientation) {
  // Kind 1 has two stacks and the current orientation picks one, so this call gets the row stack
  // and the one after the switch to 0 gets the column stack. Kinds 2, 4 and 5 have one each, while
  // 3 and 6 have none and give null.
  ZoomStackTR* rows = v->ZoomStack_GenRef(1);
  v->DisplayOrientLinePSet(0);
  ZoomStackTR* columns = v->ZoomStack_GenRef(1);
  ASSERT_NE(rows, nullptr);
  ASSERT_NE(columns, nullptr);
  EXPECT_NE(rows, columns);
  EXPECT_EQ(v->ZoomStack_GenRef(1), columns);
  ZoomStackTR* byKind[] = {v->ZoomStack_GenRef(2), v->ZoomStack_GenRef(4), v->ZoomStack_GenRef(5)};
  for (ZoomStackTR* z : byKind) {
    ASSERT_NE(z, nullptr);
    EXPECT_NE(z, rows);
    EXPECT_NE(z, columns);
  }
  EXPECT_NE(byKind[0], byKind[1]);
  EXPECT_NE(byKind[1], byKind[2]);
  EXPECT_EQ(v->ZoomStack_GenRef(3), nullptr);
  EXPECT_EQ(v->ZoomStack_GenRef(6), nullptr);
  v->DisplayOrientLinePSet(2);
  EXPECT_EQ(v->ZoomStack_GenRef(1), byKind[1]);  // an unknown orientation takes the scatter stack

  ZoomStackTR* fresh = new ZoomStackTR;
  // Sharing is stricter than reading. With orientation 2 a read falls back to another stack, but a
  // share is refused, since it would otherwise replace the stack of kind 4.
  EXPECT_FALSE(v->ZoomStack_Share(1, fresh));  // unknown orientation: nothing changes
  EXPECT_EQ(v->ZoomStack_GenRef(4), byKind[1]);
  EXPECT_FALSE(v->ZoomStack_Share(3, fresh));
  v->DisplayOrientLinePSet(1);
  // The two refused calls above left the new stack usable, so it can still be handed over here.
  EXPECT_TRUE(v->ZoomStack_Share(1, fresh));  // the old stack's tag was live
  EXPECT_EQ(v->ZoomStack_GenRef(1), fresh);
  v->DisplayOrientLinePSet(0);
  // Only the row stack was replaced; the column stack is the one made at the start.
  EXPECT_EQ(v->ZoomStack_GenRef(1), columns);
}

TEST_F(ViewDataTest, CopyClassItemsTakesTheClassSettingsOnly) {
  // The source is filled with items of both sorts, those the copy takes and those it must leave
  // behind, so that a mistake in either direction shows.
  ViewDataTR* other = new ViewDataTR;
  other->ClassSet(5);
  other->OriginalDataMark();
  other->DisplayOrientLinePSet(0);
  other->CursorModeSpnr_Set(7);
  other->IdxAxisZSpnr_Set(4);
  other->SimCursorSet(0.25f);
  const double rots[3] = {0.5, 1.5, 2.5};
  other->RotsSpnr_Set(rots);
  other->LabelNamesShare(new NStringChar(1, 2), 1);
  other->ExclusionsModelXVarShare(Marks(), 2);
  other->AxisLabelXOther_Set("Loadings");
  NMark* spnrPoints = other->PointsShownSpnr_GenRef();
  NVectorFloat* refPoints = other->RefPointsGenRef();
  other->TraceNamesLineP_Share(new NStringChar(1, 2));
  other->TracesMapColLineP_Share(new NVectorInt(1, 2));
  other->VertexExclBitmapLineP_Set(Marks());
  other->ScatMember_Share(ProbeRecord());
  other->ColumnIndexMapShowable_Make(new NVectorInt(1, 2));
  other->m_Reserved1.Share(ProbeRecord());
  // One state goes onto the source's own stack. It must still be there after the copy, and must
  // not turn up in the view.
  other->ZoomStack_GenRef(4)->PushState(1, 1, 0, 2, 2, 0);

  v->ClassSet(2);
  const double base[3] = {0, 0, 0}, top[3] = {9, 9, 0};
  // These pointers are kept to show later that the view's stacks are emptied in place and not
  // exchanged for the source's.
  ZoomStackTR* kept[] = {v->ZoomStack_GenRef(2), v->ZoomStack_GenRef(4), v->ZoomStack_GenRef(5)};
  // Reset leaves a stack with one state in it, as the count of 1 near the end shows, so a stack
  // emptied by the copy can be told from one it did not touch.
  for (ZoomStackTR* z : kept) z->Reset(base, top);
  // Both stacks of kind 1 are filled, and the view is left at orientation 1 while the source has
  // 0. This makes it visible which of the two orientations decides what the copy empties.
  v->DisplayOrientLinePSet(0);
  v->ZoomStack_GenRef(1)->Reset(base, top);
  v->DisplayOrientLinePSet(1);
  v->ZoomStack_GenRef(1)->Reset(base, top);

  // Copying a view from itself counts as success, while a null source is refused.
  EXPECT_TRUE(v->CopyClassItems(v));
  EXPECT_FALSE(v->CopyClassItems(nullptr));
  ASSERT_TRUE(v->CopyClassItems(other));

  // The view keeps its own class, 2, and not the source's 5, in line with the rule that a class is
  // set once.
  EXPECT_EQ(v->ClassGet(), 2u);
  EXPECT_TRUE(v->OriginalData());
  EXPECT_EQ(v->DisplayOrientLineP(), 0u);
  EXPECT_EQ(v->CursorModeSpnr(), 7u);
  EXPECT_EQ(v->IdxAxisZSpnr(), 4);
  EXPECT_EQ(v->SimCursor(), 0.25f);
  double got[3];
  v->RotsSpnr(got);
  EXPECT_EQ(got[2], 2.5);
  ULONG index = 0, xBase = 0;
  // Equal pointers mean that the names are shared between the two views, so a change made through
  // one would be seen through the other.
  EXPECT_EQ(v->LabelNamesRef(index), other->LabelNamesRef(index));
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(v->ExclusionsModelXVarRef(xBase), other->ExclusionsModelXVarRef(xBase));
  EXPECT_EQ(xBase, 2u);
  EXPECT_STREQ(v->AxisLabelXOther_Ref(), "Loadings");
  EXPECT_EQ(v->PointsShownSpnr_GenRef(), spnrPoints);
  EXPECT_EQ(v->RefPointsGenRef(), refPoints);
  // These stay null although the source has them all. A new member of the view record belongs
  // either here or among the checks above.
  const std::pair<const char*, const void*> left[] = {
      {"trace names", v->TraceNamesLineP_Ref()},
      {"column traces map", v->TracesMapColLineP_Ref()},
      {"vertex exclusions", v->VertexExclBitmapLineP()},
      {"scatter member", v->ScatMember_Ref()},
      {"showable column map", v->ColumnIndexMapShowable_Ref()},
      {"reserved member", v->m_Reserved1.m_pRecord},
  };
  for (const auto& l : left) EXPECT_EQ(l.second, nullptr) << l.first;

  // The view keeps its own zoom stacks, emptied; the current orientation is the copied one.
  for (ZoomStackTR* z : kept) EXPECT_EQ(z->Count(), 0u);
  EXPECT_EQ(v->ZoomStack_GenRef(4), kept[1]);
  EXPECT_EQ(v->ZoomStack_GenRef(1)->Count(), 0u);
  // The copied orientation is 0, so the column stack was the one emptied. The row stack still has
  // the state that Reset gave it.
  v->DisplayOrientLinePSet(1);
  EXPECT_EQ(v->ZoomStack_GenRef(1)->Count(), 1u);
  EXPECT_EQ(other->ZoomStack_GenRef(4)->Count(), 1u);

  ViewDataTR* plain = new ViewDataTR;  // the original-data flag is never cleared
  // The source's flag is unset here, so a plain assignment in the copy would clear the view's
  // flag; it has to be a one-way mark.
  ASSERT_TRUE(v->CopyClassItems(plain));
  EXPECT_TRUE(v->OriginalData());
  plain->ShakeTag();
  other->ShakeTag();
}

TEST_F(ViewDataTest, DeletionGivesBackEveryMemberTag) {
  std::vector<TagRef*> held;
  // The record comes back as a plain TagRef so that it can be tagged and shared in one expression,
  // which is why the callers cast it to the type they need.
  auto hold = [&](TagRef* r) {
    r->Tag();  // the test's own tag
    held.push_back(r);
    return r;
  };
  v->LabelNamesShare(static_cast<NStringChar*>(hold(new NStringChar(1, 2))), 1);
  v->ExclusionsModelXVarShare(static_cast<NMark*>(hold(Marks())), 1);
  v->AxisLabelXCompS_Set("x");
  // The view made this record itself when the label was set, so it is reached through the member.
  // The list thus covers both records handed to the view and records it created on demand.
  hold(v->m_AxisLabels.m_pRecord);
  hold(v->PointsShownScat_GenRef());
  hold(v->TracesShownCompS_GenRef());
  hold(v->ZoomStack_GenRef(5));
  hold(v->RefPointsGenRef());
  v->ScatMember_Share(hold(ProbeRecord()));
  v->m_Reserved2.Share(hold(ProbeRecord()));
  v->TracesMapRowLineP_Share(static_cast<NVectorInt*>(hold(new NVectorInt(1, 1))));
  v->ShakeTag();
  // TearDown lets go of whatever is in v, so the deleted view must be replaced before the test
  // goes on.
  v = new ViewDataTR;
  for (TagRef* r : held) {
    // One tag left is the test's own. A count of 2 would mean that the view went away without
    // giving its tag back.
    EXPECT_EQ(LiveTags(r), 1u) << r->GetType();
    r->UnTag(1);
  }
}

TEST_F(ViewDataTest, EveryViewRecordRoundTripsThroughTheStreamer) {
  // Several of the records are given contents first. The bytes expected below are the same for all
  // types but for the type word, so anything that slipped into the stream would show.
  const std::vector<std::function<TagRef*()>> makers = {
      [] {
        ViewDataTR* d = new ViewDataTR;
        d->ClassSet(4);
        d->ZoomStack_GenRef(4)->PushState(1, 2, 3, 4, 5, 6);
        return static_cast<TagRef*>(d);
      },
      [] {
        AxisInfoTR* a = new AxisInfoTR;
        a->IndexMapResizeInitIdx(3);
        return static_cast<TagRef*>(a);
      },
      [] { return static_cast<TagRef*>(new ViewFlagsTR); },
      [] { return static_cast<TagRef*>(new SizedArrayUInt(4)); },
      [] {
        StackTR* s = new StackTR;
        s->Push(new NMark(BYTE(1)));
        return static_cast<TagRef*>(s);
      },
      [] { return static_cast<TagRef*>(new ZoomStateTR); },
      [] { return static_cast<TagRef*>(new ZoomStackTR); },
  };
  for (const auto& make : makers) {
    TagRef* r = make();
    Bytes first = Archive(r);
    // type, one block of 4 bytes holding version 0, no sub-records: shared in memory only
    Bytes expected(20, 0);
    // The five words are the type, a block count of 1, a block size of 4, the version 0 and a
    // sub-record count of 0; the last two come from the zero fill.
    PutWord(expected, 0, r->GetType());
    PutWord(expected, 4, 1);
    PutWord(expected, 8, 4);
    EXPECT_EQ(first, expected) << r->GetType();
    // Only the type can be checked on the record read back, since a class of 4 or a pushed zoom
    // state has no place in these bytes.
    TagRef* back = Restore(first);
    ASSERT_NE(back, nullptr) << r->GetType();
    EXPECT_EQ(back->GetType(), r->GetType());
    EXPECT_EQ(Archive(back), first);
    back->ShakeTag();
    r->ShakeTag();
  }
}

// Low byte first, as PutWord stores them: the type 1002 is 0x3EA and becomes EA 03 00 00.
Bytes Words(std::initializer_list<ULONG> words) {
  Bytes b;
  for (ULONG w : words)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(w >> (8 * i)));
  return b;
}

TEST_F(ViewDataTest, StreamedBlocksThatLieAreRefused) {
  const ULONG type = kTypeViewDataTR;
  // A complete and sound record, the same bytes the view itself writes. When it is offered as a
  // sub-record it can only be refused for being there, not for being damaged.
  Bytes child = Words({type, 1, 4, 0, 0});
  Bytes offered = Words({type, 1, 4, 0, 1, 1});
  offered.insert(offered.end(), child.begin(), child.end());
  const struct {
    const char* what;
    Bytes bytes;
  } lies[] = {
      {"block 0 too short", Bytes{0xEA, 0x03, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a second block", Words({type, 2, 4, 0, 4, 0, 0})},
      {"a sub-record offered", offered},
      {"no blocks", Words({type, 0, 0})},
  };
  // The untouched form must match what is really written; otherwise the altered streams could be
  // refused for some other reason than the one named.
  EXPECT_EQ(Words({type, 1, 4, 0, 0}), Archive(v));
  for (const auto& lie : lies) {
    // Clearing the store first ensures that the newest error comes from this stream and not from
    // the one before.
    err_ClearAll(nullptr);
    EXPECT_EQ(Restore(lie.bytes), nullptr) << lie.what;
    EXPECT_EQ(testkit::NewestError(), kMsgBadRecordBlock) << lie.what;
  }
}

}  // namespace
