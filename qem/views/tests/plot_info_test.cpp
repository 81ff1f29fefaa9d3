/*
 * Checks three things about a PlotInfo: the values it starts with, how it takes and holds the
 * objects set on it, and the PlotDescriptor that qemPDStackAdd builds from it. The tests get their
 * info from make, which hands over one reference, so each test ends its use of the info with
 * Release. The checks lean on reference counts, read while the info is alive and, for the shared
 * line table, after it is gone.
 */
#include "qem/views/plot_info.h"

#include <gtest/gtest.h>

#include "grafon/plot/ref_line_table.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/views/view_info.h"
#include "qem/workspace/inv_id.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/vector.h"

namespace {

class PlotInfoTest : public qemtest::WorkspaceFixture {
 protected:
  // The caller owns the one reference added here. View id 4 and view class 2 are fixed, so only
  // the exclusion handle varies between tests.
  PlotInfo* make(ULONG xcl) {
    ViewInfo* view = new ViewInfo(2);
    PlotInfo* info = new PlotInfo(4, 2, view, xcl);
    info->AddRef();
    return info;
  }
};

TEST_F(PlotInfoTest, StartsWithItsFourValuesAndNoNames) {
  PlotInfo* info = make(7);
  EXPECT_EQ(info->GetViewID(), 4u);
  EXPECT_EQ(info->GetViewClass(), 2u);
  EXPECT_EQ(info->GetXclHandle(), 7u);
  ASSERT_NE(info->GetViewInfo(), nullptr);
  // make adds no reference to the view itself, so the count of 1 is the info's alone.
  EXPECT_EQ(info->GetViewInfo()->GetRefCount(), 1) << "the info holds its ViewInfo";
  EXPECT_EQ(info->GetOMDisplayName(), nullptr);
  EXPECT_EQ(info->GetBitMapID(), nullptr);
  EXPECT_EQ(info->GetSelectID(), nullptr);
  EXPECT_EQ(info->GetInvalidID(), nullptr);
  EXPECT_EQ(info->GetRefLineTable(), nullptr);
  EXPECT_EQ(info->GetInfoID(), nullptr);
  EXPECT_EQ(info->GetSampleMap(), nullptr);
  info->Release();
}

TEST_F(PlotInfoTest, DisplayAndDataObjectsAreReplacedAndHeld) {
  PlotInfo* info = make(7);
  info->SetOMDisplay("Scores", "OM_MATRIX");
  EXPECT_STREQ(info->GetOMDisplayName()->Text(), "Scores");
  EXPECT_STREQ(info->GetBitMapID()->Text(), "OM_MATRIX");
  // A null bitmap name clears the earlier "OM_MATRIX" instead of leaving it beside the new display
  // name.
  info->SetOMDisplay("Loadings", nullptr);
  EXPECT_STREQ(info->GetOMDisplayName()->Text(), "Loadings");
  EXPECT_EQ(info->GetBitMapID(), nullptr);

  MvName* select = new MvName("Sample", 0);
  MvName* infoID = new MvName("3", 0);
  InvID* invalid = new InvID(5);
  Vector* map = new Vector(3, 0);
  auto lines = std::make_shared<RefLineTable>();
  info->SetHDtmInfo(select, invalid, lines, infoID, map);
  // Setting the same objects twice checks the order inside the setter: releasing the old select
  // before holding the new one would take its count from 1 to 0 and destroy it.
  info->SetHDtmInfo(select, invalid, lines, infoID, map);
  EXPECT_EQ(info->GetSelectID(), select);
  EXPECT_EQ(select->GetRefCount(), 1) << "held once, and alive after being set again";
  EXPECT_EQ(info->GetInvalidID(), invalid);
  EXPECT_EQ(info->GetRefLineTable(), lines.get());
  EXPECT_EQ(info->GetInfoID(), infoID);
  EXPECT_EQ(info->GetSampleMap(), map);
  info->Release();
  // Only the local pointer is left, so the info gave up its share of the table when it was
  // released.
  EXPECT_EQ(lines.use_count(), 1);
}

TEST_F(PlotInfoTest, TheDescriptorMadeFromItIsGarbageWithoutAName) {
  PlotInfo* info = make(kNoHandle);
  ASSERT_TRUE(qemPDStackAdd(info));
  PlotDescriptor* plot = qemPDPlotForUpdate();
  ASSERT_NE(plot, nullptr);
  EXPECT_STREQ(plot->GetDisplayName(), "Garbage");
  EXPECT_EQ(plot->GetBitmapID(), nullptr);
  EXPECT_EQ(plot->GetViewID(), 4u);
  EXPECT_EQ(plot->GetViewInfo(), info->GetViewInfo());
  EXPECT_EQ(plot->GetExclude(), kNoHandle);

  info->SetOMDisplay("Scores", "OM_MATRIX");
  // The info is added again once it has names, and the descriptor is fetched afresh, so the checks
  // read the one made from the named info.
  ASSERT_TRUE(qemPDStackAdd(info));
  plot = qemPDPlotForUpdate();
  EXPECT_STREQ(plot->GetDisplayName(), "Scores");
  EXPECT_STREQ(plot->GetBitmapID(), "OM_MATRIX");
  info->Release();
}

}  // namespace
