/*
 * Checks the driver step that turns the adjusted X block of a result set into a line plot. The
 * fixture adds to a PCA result the settings the plot is built from, with or without the block
 * itself. One test reads back the plot's names, data, invalidation and selection names and axes;
 * the other expects a refusal. Both look at the stack depth afterwards, because a step must leave
 * nothing behind on either path.
 */
#include <gtest/gtest.h>

#include "qem/algorithms/tests/result_fixture.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/inv_id.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/ulong.h"
#include "velmar/numerics/matrix.h"

namespace {

using qemtest::taken;
using qemtest::texts;
using Names = std::vector<std::string>;

class AdjustedXItemTest : public qemtest::ResultFixture {
 protected:
  AlgResultID* adjustedResult(bool withBlock) {
    AlgResultID* id = pcaResult();
    const ULONG root = id->GetAlgResRootHDtm();
    EXPECT_TRUE(qemAddDatum(root, "AdjustType", new Ulong(4), nullptr, false));
    EXPECT_TRUE(qemAddDatum(root, "AdjustNumberPerClass", new Ulong(0), nullptr, false));
    // The 15 comes back in the expected plot name, "Piecewise 15 points".
    EXPECT_TRUE(qemAddDatum(root, "AdjustPiecewiseWindowPts", new Ulong(15), nullptr, false));
    // Bits count from 0 here and a set bit leaves a column out, so columns 0 and 2 of the three
    // remain.
    DataBitmap* model = new DataBitmap(3, false, 0);
    model->SetBit(1, true);  // the second X variable is not in the model
    EXPECT_TRUE(qemAddDatum(root, "ModelColBitmap", model, nullptr, false));
    // Leaving the block out is what makes the step refuse in the second test.
    if (withBlock) {
      EXPECT_TRUE(qemAddDatum(root, "AdjustedTransformedXBlock", new Matrix(2, 3), nullptr, false));
    }
    return id;
  }
};

TEST_F(AdjustedXItemTest, TheAdjustedBlockGetsALinePlotOverTheModelsColumns) {
  AlgResultID* id = adjustedResult(true);
  ASSERT_TRUE(driver_.AddAdjustedXBlockItem(id));
  EXPECT_EQ(stackDepth(), 0u);
  PlotDescriptor* plot = lastPlot(id);
  ASSERT_NE(plot, nullptr);
  EXPECT_STREQ(plot->GetDisplayName(), "X Transferred Piecewise 15 points, Mean");
  EXPECT_STREQ(plot->GetNamePart(0), "X Transferred Piecewise 15 points, Mean");
  EXPECT_STREQ(plot->GetNamePart(1), "");
  EXPECT_STREQ(plot->GetBitmapID(), "OM_MATRIX");
  EXPECT_EQ(plot->GetViewID(), 1u);
  Datum* data = qemDSMGet(plot->GetDataHandle());
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(data->GetName(), "AdjustedTransformedXBlock");
  ASSERT_NE(plot->GetInvalidateID(0), nullptr);
  EXPECT_EQ(texts(plot->GetInvalidateID(0)->GetNames()), Names{"ClassVarActivated"});
  ASSERT_NE(plot->GetSelectionID(0), nullptr);
  EXPECT_STREQ(plot->GetSelectionID(0)->Text(), "Sample");
  ASSERT_NE(plot->GetSelectionID(1), nullptr);
  EXPECT_STREQ(plot->GetSelectionID(1)->Text(), "Variable");

  ViewInfo* view = plot->GetViewInfo();
  ASSERT_NE(view, nullptr);
  // The expected names are taken by offset from the list's own base index: 0 and 2 are in the
  // model, 1 is skipped.
  MvNames* all = qemGetMainVarNames();
  EXPECT_EQ(taken(view->AxisNamesXGenRef()), (Names{all->Ref(all->GetBaseIndex()), all->Ref(all->GetBaseIndex() + 2)}));
  EXPECT_EQ(view->NamesTypeX(), LNT_Variables);
  EXPECT_EQ(taken(view->AxisNamesYGenRef()).size(), 4u) << "the included samples";
  EXPECT_EQ(view->NamesTypeY(), LNT_Samples);
  EXPECT_FALSE(view->EditFlagged());
}

TEST_F(AdjustedXItemTest, ARefusedStepAnswersFalseAndLeavesTheStackEmpty) {
  AlgResultID* id = adjustedResult(false);
  EXPECT_FALSE(driver_.AddAdjustedXBlockItem(id));
  EXPECT_EQ(stackDepth(), 0u);
  // A null identity is answered with false as well, not dereferenced.
  EXPECT_FALSE(driver_.AddAdjustedXBlockItem(nullptr));
}

}  // namespace
