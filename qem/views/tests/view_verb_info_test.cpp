/*
 * Checks the record that carries a verb's arguments to a view and the view's answers back. It
 * starts out empty, stores only view sizes from 0 to 3, and gives out its rectangle by reference
 * so that a view can write into it. The exclude mask and the view info are counted references that
 * the record owns a share of, while the plot is a plain pointer it never releases.
 */
#include "qem/views/view_verb_info.h"

#include <gtest/gtest.h>

#include "qem/views/view_info.h"
#include "testing/declared_error_test.h"
#include "velmar/containers/data_bitmap.h"

namespace {

class ViewVerbInfoTest : public testkit::DeclaredErrorTest {};

TEST_F(ViewVerbInfoTest, AFreshRecordIsEmpty) {
  ViewVerbInfo info;
  EXPECT_EQ(info.GetBroadcast(), nullptr);
  EXPECT_EQ(info.GetExcludeMask(), nullptr);
  EXPECT_EQ(info.GetViewInfo(), nullptr);
  EXPECT_EQ(info.GetMvDC(), nullptr);
  EXPECT_EQ(info.GetWindow(), nullptr);
  EXPECT_EQ(info.GetPlot(), nullptr);
  EXPECT_FALSE(info.GetFetchDCFlag());
  EXPECT_EQ(info.GetFillValue(), 0.0f);
  EXPECT_EQ(info.GetColumnWidth() + info.GetMenuID() + info.GetNumPages() + info.GetPage() + info.GetSortType(), 0u);
  EXPECT_EQ(info.GetViewSize(), 0u);
  const _IRC& r = info.RefRect();
  // The four sides joined by "or" are 0 only if each of them is 0.
  EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
}

TEST_F(ViewVerbInfoTest, ViewSizesOutsideZeroToThreeAreStoredAsZero) {
  ViewVerbInfo info;
  const struct {
    LONG given;
    ULONG stored;
  } cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 0}, {-1, 0}, {0x7FFFFFFF, 0}};
  for (const auto& c : cases) {
    // Storing 2 first shows that a size out of range is written as 0: given 4, the record must not
    // keep the old 2.
    info.SetViewSize(2);
    info.SetViewSize(c.given);
    EXPECT_EQ(info.GetViewSize(), c.stored) << c.given;
  }
}

TEST_F(ViewVerbInfoTest, TheRectangleIsWrittenInPlaceAndByBothForms) {
  ViewVerbInfo info;
  info.SetRect(1, 2, 3, 4);
  EXPECT_EQ(info.RefRect().bottom, 4);
  info.RefRect().left = 9;  // a view answers through the reference
  EXPECT_EQ(info.RefRect().left, 9);
  info.SetRect(_IRC{5, 6, 7, 8});
  EXPECT_EQ(info.RefRect().left, 5);
  EXPECT_EQ(info.RefRect().top, 6);
}

TEST_F(ViewVerbInfoTest, CountedMembersSurviveBeingSetAgainAndAreDroppedAtTheEnd) {
  // Only the record holds them: setting one again must not destroy it on the way.
  DataBitmap* mask = new DataBitmap(4, false, 1);
  ViewInfo* view = new ViewInfo(2);
  auto* info = new ViewVerbInfo;
  info->AddRef();
  info->SetExcludeMask(mask);
  info->SetViewInfo(view);
  // The record's reference is the only one. If the old value were released before the new one was
  // counted, the count would pass through 0 and destroy the object that is being set.
  info->SetExcludeMask(mask);
  info->SetViewInfo(view);
  EXPECT_EQ(mask->GetRefCount(), 1);
  EXPECT_EQ(view->GetRefCount(), 1);
  // With references of its own the test can still read both counts once the record has let go.
  mask->AddRef();
  view->AddRef();
  info->SetExcludeMask(nullptr);
  EXPECT_EQ(mask->GetRefCount(), 1) << "null drops it";
  info->SetExcludeMask(mask);
  EXPECT_EQ(mask->GetRefCount(), 2);
  auto* borrowed = reinterpret_cast<MvPlot*>(0x1000);  // only held, never used
  info->SetPlot(borrowed);
  // This drops the last reference to the record, so both counts fall from 2 to 1. The made-up plot
  // address shows that the plot is left alone.
  info->Release();
  EXPECT_EQ(mask->GetRefCount(), 1);
  EXPECT_EQ(view->GetRefCount(), 1);
  mask->Release();
  view->Release();
}

}  // namespace
