/*
 * Checks how a selection passes between its two forms: the stored one, a named bitmap with one bit
 * per table column or sample, and the shown one, with one bit per column or sample that an
 * exclusion set includes. Getting squeezes the excluded positions out, and setting or updating
 * spreads the bits back, with an optional map to reorder samples. The later tests cover the
 * identities a plot gives its selections and the exclusion sets made from a selection. In the
 * bitmaps here bit 0 stands for column or sample 1, while makeSet takes numbers from 1.
 */
#include "qem/workspace/selection_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/algorithms/alg_result_id.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/tests/selection_fixture.h"
#include "qem/views/mv_selection.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/vector.h"

namespace {

using Bits = std::vector<int>;

class SelectionFunctionsTest : public qemtest::SelectionFixture {
 protected:
  // Vector entries count from 1. The caller gets the vector with a reference already taken and has
  // to release it.
  static Vector* mapOf(std::vector<float> entries) {
    Vector* v = new Vector(static_cast<ULONG>(entries.size()), 0);
    for (ULONG k = 1; k <= entries.size(); ++k) v->Set(k, entries[k - 1]);
    v->AddRef();
    return v;
  }
  static Bits stored(const char* name) {
    DataBitmap* b = dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel(name));
    Bits out;
    // Positions are read from the bitmap's own base, so one that starts at 1 compares like one
    // that starts at 0. A missing selection gives an empty list.
    for (ULONG k = 0; b && k < b->NumBits(); ++k) out.push_back(b->TestBit(b->GetBaseIndex() + k) ? 1 : 0);
    return out;
  }
  // A registered plot node over the set, showing the original data or computed data.
  ULONG plotNode(ULONG xcl, bool original) {
    PlotDescriptor* pd = new PlotDescriptor(xcl);
    ViewInfo* view = new ViewInfo(2);
    // This mark is what separates the two kinds of node, and qemSELCreateExclude chooses its
    // answer by it.
    if (original) view->OriginalDataMark();
    pd->SetViewInfo(view);
    const char* name = original ? "original" : "computed";
    Datum* node = new Datum(pd, name);
    MvName* n = new MvName(name, 0);
    n->AddRef();
    ULONG h = qemDSMAdd(node, pd, n);
    n->Release();
    EXPECT_NE(h, kNoHandle);
    return h;
  }
};

TEST_F(SelectionFunctionsTest, ASetThatExcludesEverySampleShowsNoSampleSelection) {
  makeTable(3, 0, 1, 4);
  qemSSMUnmarshalledSelSet("Sample", bitmap(4, {0, 2}));
  ULONG none = makeSet("none", {}, {1, 2, 3, 4});
  EXPECT_EQ(qemSELGet(none, "Sample", nullptr), nullptr);
  EXPECT_EQ(read(qemSELGet(makeSet("all", {}, {2}), "Sample", nullptr)), (Bits{1, 1, 0})) << "samples 1, 3, 4";
  EXPECT_EQ(qemSELGet(none, nullptr, nullptr), nullptr);
}

TEST_F(SelectionFunctionsTest, VariablesRoundTripThroughASetThatExcludesTwoColumns) {
  makeTable(3, 1, 1, 2);
  ULONG h = makeSet("s", {2, 4}, {});
  EXPECT_EQ(read(qemSELGet(h, "Variable", nullptr)), (Bits{0, 0, 0})) << "one bit per included column";
  // All five columns are selected, so columns 2 and 4 have bits to lose: the set call below
  // rebuilds the whole stored selection from the three shown bits.
  qemSSMUnmarshalledSelSet("Variable", bitmap(5, {0, 1, 2, 3, 4}));
  DataType* shown = qemSELGet(h, "Variable", nullptr);
  shown->AddRef();
  EXPECT_EQ(read(shown), (Bits{1, 1, 1}));
  qemSELSet(h, "Variable", shown, nullptr);
  shown->Release();
  EXPECT_EQ(stored("Variable"), (Bits{1, 0, 1, 0, 1})) << "the excluded columns come back clear";
}

TEST_F(SelectionFunctionsTest, ASampleMapReordersBothWays) {
  makeTable(2, 0, 0, 3);
  ULONG h = makeSet("s", {}, {});
  // View bits 1, 2, 3 show samples 3, 1, 2. Samples 1 and 2 are selected, so the view reads 0, 1,
  // 1; on the way back, view bits 2 and 3 mark samples 1 and 2 again.
  Vector* map = mapOf({3, 1, 2});
  qemSSMUnmarshalledSelSet("Sample", bitmap(3, {0, 1}));
  DataType* shown = qemSELGet(h, "Sample", map);
  shown->AddRef();
  EXPECT_EQ(read(shown), (Bits{0, 1, 1})) << "view bit k shows sample map[k]";
  // The stored selection is emptied first, so that what is read afterwards can come only from the
  // view's bitmap.
  qemSSMUnmarshalledSelSet("Sample", nullptr);
  qemSELSet(h, "Sample", shown, map);
  shown->Release();
  EXPECT_EQ(stored("Sample"), (Bits{1, 1, 0}));
  map->Release();
}

TEST_F(SelectionFunctionsTest, UpdatesReplaceAddOrToggleInFullCoordinates) {
  makeTable(4, 0, 0, 2);
  // Columns 1, 3 and 4 stay, and view bits 0, 1, 2 mean them in that order. Adding bit 1 selects
  // column 3, toggling bits 0 and 1 clears columns 1 and 3, and replacing with bit 2 leaves column
  // 4 alone selected.
  ULONG h = makeSet("s", {2}, {});
  qemSSMUnmarshalledSelSet("Variable", bitmap(4, {0}));
  qemSELUpdate(h, SELECT_ADD, "Variable", bitmap(3, {1}), nullptr);
  EXPECT_EQ(stored("Variable"), (Bits{1, 0, 1, 0}));
  qemSELUpdate(h, SELECT_TOGGLE, "Variable", bitmap(3, {0, 1}), nullptr);
  EXPECT_EQ(stored("Variable"), (Bits{0, 0, 0, 0}));
  qemSELUpdate(h, SELECT_REPLACE, "Variable", bitmap(3, {2}), nullptr);
  EXPECT_EQ(stored("Variable"), (Bits{0, 0, 0, 1}));

  DataBitmap* based = new DataBitmap(4, false, 1);  // kept by a view that counts from 1
  based->SetBit(1, true);
  qemSSMUnmarshalledSelSet("Variable", based);
  qemSELUpdate(h, SELECT_ADD, "Variable", bitmap(3, {2}), nullptr);
  EXPECT_EQ(stored("Variable"), (Bits{1, 0, 0, 1})) << "positions, whatever the base";

  DataBitmap* given = bitmap(2, {1});
  EXPECT_EQ(qemSSMUnmarshalledSelUpdate("Other", given)->GetSelection() == given, false) << "a copy is kept";
  EXPECT_EQ(stored("Other"), (Bits{0, 1}));
  given->Shake();
  EXPECT_EQ(qemSELGet(h, "Other", nullptr), qemSSMUnmarshalledSel("Other")) << "other names as stored";
}

TEST_F(SelectionFunctionsTest, SelectionTypesAndNames) {
  // The first flag wins: with it set the type is SELECT_ADD, whatever the second one says.
  EXPECT_EQ(qemSelectionType(true, true), SELECT_ADD);
  EXPECT_EQ(qemSelectionType(false, true), SELECT_TOGGLE);
  EXPECT_EQ(qemSelectionType(false, false), SELECT_REPLACE);
  EXPECT_EQ(qemSelectionType(true, false), SELECT_ADD);

  // The generated name is the result's handle in decimal, followed by a colon and the suffix if
  // one is given. Without a handle there is no name.
  AlgResultID result(nullptr, 123456789u, kNoHandle);
  auto text = [](MvName* name) {
    std::string s = name && name->Text() ? name->Text() : "<null>";
    if (name) name->Shake();
    return s;
  };
  EXPECT_EQ(text(qemSELGenName(&result, "x")), "123456789:x");
  EXPECT_EQ(text(qemSELGenName(&result, nullptr)), "123456789");
  AlgResultID none(nullptr, kNoHandle, kNoHandle);
  EXPECT_EQ(qemSELGenName(&none, "x"), nullptr);
  EXPECT_EQ(qemSELGenName(nullptr, "x"), nullptr);
}

TEST_F(SelectionFunctionsTest, APlotsIdentitiesAreItsDescriptors) {
  makeTable(2, 0, 0, 2);
  ULONG h = makeSet("s", {}, {});
  ULONG plot = plotNode(h, true);
  PlotDescriptor* pd = qemGetPDescFromHDtm(plot);
  ASSERT_NE(pd, nullptr);
  pd->SetSelectionID("Variable", SEL_VARIABLES);
  ASSERT_NE(qemSELGetID(plot, SEL_VARIABLES), nullptr);
  EXPECT_STREQ(qemSELGetID(plot, SEL_VARIABLES)->Text(), "Variable");
  EXPECT_EQ(qemSELGetID(plot, SEL_SAMPLES), nullptr);
  EXPECT_EQ(qemSELGetInfoID(plot), pd->GetInfoBoxID());
  EXPECT_EQ(qemSELGetInvalidateID(plot, SEL_SAMPLES), pd->GetInvalidateID(0));
  EXPECT_EQ(qemSELGetID(kNoHandle, SEL_SAMPLES), nullptr);
  EXPECT_EQ(qemGetSampleMap(plot), nullptr);
  auto* map = new Vector(2, 0);
  pd->SetSampleMap(map);
  EXPECT_EQ(qemGetSampleMap(plot), map);
  EXPECT_EQ(qemGetSampleMap(kNoHandle), nullptr);
}

TEST_F(SelectionFunctionsTest, CreateExcludeAnswersTheNewSetOnlyForOriginalData) {
  makeTable(2, 0, 0, 4);
  ULONG h = makeSet("s", {}, {});
  qemSSMUnmarshalledSelSet("Sample", bitmap(4, {1}));
  // The bit that is not there counts as unselected, so column 2 stays included in the new set.
  qemSSMUnmarshalledSelSet("Variable", bitmap(1, {0}));  // shorter than the table
  qemDataChangedSet(false);
  ULONG made = qemSELCreateExclude(h, plotNode(h, true), "Sample", "Variable");
  ASSERT_NE(made, h);
  ASSERT_NE(qemXSMGet(made), nullptr);
  EXPECT_STREQ(qemXSMXclName(made), "Unnamed");
  EXPECT_EQ(read(new DataBitmap(*qemXSMRowBitmap(made))), (Bits{0, 1, 0, 0}));
  EXPECT_EQ(read(new DataBitmap(*qemXSMColBitmap(made))), (Bits{1, 0}));
  EXPECT_TRUE(qemDataChanged());

  qemDataChangedSet(false);
  ULONG before = qemXSMPopulation();
  // For computed data the caller gets its own handle back, so the return value does not lead to
  // the new set; the population count shows that it was made.
  EXPECT_EQ(qemSELCreateExclude(h, plotNode(h, false), "Sample", nullptr), h);
  EXPECT_EQ(qemXSMPopulation(), before + 1) << "the set is made all the same";
  EXPECT_TRUE(qemDataChanged());
}

TEST_F(SelectionFunctionsTest, ExcludeAndIncludeWorkOnTheGivenSet) {
  makeTable(3, 0, 0, 3);
  ULONG h = makeSet("s", {}, {});
  qemSSMUnmarshalledSelSet("Sample", bitmap(3, {2}));
  qemSSMUnmarshalledSelSet("Variable", bitmap(3, {0, 1}));
  qemSELExclude(h, "Sample", "Variable");
  EXPECT_EQ(read(new DataBitmap(*qemXSMRowBitmap(h))), (Bits{0, 0, 1}));
  EXPECT_EQ(read(new DataBitmap(*qemXSMColBitmap(h))), (Bits{1, 1, 0}));
  qemSELInclude(h, nullptr, "Variable");
  EXPECT_EQ(read(new DataBitmap(*qemXSMRowBitmap(h))), (Bits{0, 0, 1})) << "no sample name, rows untouched";
  EXPECT_EQ(read(new DataBitmap(*qemXSMColBitmap(h))), (Bits{0, 0, 0}));
  // Sample 3, which h leaves out and the selection marks, is included in the new set.
  ULONG inc = qemSELCreateInclude(h, "Sample", nullptr);
  ASSERT_NE(inc, kNoHandle);
  EXPECT_EQ(read(new DataBitmap(*qemXSMRowBitmap(inc))), (Bits{0, 0, 0}));
}

}  // namespace
