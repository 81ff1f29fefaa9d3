#include "qem/views/view_info.h"

#include <gtest/gtest.h>

#include "shared/n_string.h"
#include "shared/n_vector_int.h"
#include "shared/view_data_tr.h"
#include "testing/declared_error_test.h"
#include "velmar/data/mv_names.h"

namespace {

class ViewInfoTest : public testkit::DeclaredErrorTest {};

TEST_F(ViewInfoTest, StartsFromTheRecordsDefaults) {
  ViewInfo* view = new ViewInfo(2);
  view->AddRef();
  ASSERT_NE(view->VDTRFetch(), nullptr);
  EXPECT_EQ(view->ClassGet(), 2u);
  EXPECT_FALSE(view->OriginalData());
  EXPECT_EQ(view->NamesTypeX(), ULONG(LNT_Own));
  EXPECT_EQ(view->NamesTypeY(), ULONG(LNT_Own));
  EXPECT_EQ(view->DisplayOrientLineP(), 1u);
  EXPECT_EQ(view->AxisNamesXGenRef(), nullptr);
  EXPECT_EQ(view->TracesMapRowLineP_Ref(), nullptr);
  view->Release();
}

TEST_F(ViewInfoTest, SettersWriteTheSharedRecord) {
  ViewInfo* view = new ViewInfo(2);
  view->AddRef();
  view->OriginalDataMark();
  view->NamesTypeXSet(LNT_Variables);
  view->NamesTypeYSet(LNT_Samples);
  view->DisplayOrientLinePSet(0);
  ViewDataTR* record = view->VDTRFetch();
  EXPECT_TRUE(record->OriginalData());
  EXPECT_EQ(record->NamesTypeX(), 2u);
  EXPECT_EQ(record->NamesTypeY(), 1u);
  EXPECT_EQ(record->DisplayOrientLineP(), 0u);
  NVectorInt* map = new NVectorInt(1, 3);
  EXPECT_TRUE(view->TracesMapRowLineP_Share(map));
  EXPECT_EQ(view->TracesMapRowLineP_Ref(), map);
  EXPECT_EQ(view->TracesMapColLineP_Ref(), nullptr);
  view->Release();
}

TEST_F(ViewInfoTest, AxisNamesComeBackAsAListOfBaseOne) {
  ViewInfo* view = new ViewInfo(1);
  view->AddRef();
  MvNames* given = new MvNames(3, 1);
  given->AddRef();
  given->SetSerialNames("var", 0, 1);
  EXPECT_TRUE(view->AxisNamesXShareContents(given));
  MvNames* back = view->AxisNamesXGenRef();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Size(), 3u);
  EXPECT_TRUE(back->ContentsShared(given));
  EXPECT_EQ(view->AxisNamesYGenRef(), nullptr);
  back->Release();
  given->Release();
  view->Release();
}

TEST_F(ViewInfoTest, ACopyTakesTheClassAndOwnsItsRecord) {
  ViewInfo* original = new ViewInfo(4);
  original->AddRef();
  ViewInfo* copy = new ViewInfo(*original);
  copy->AddRef();
  EXPECT_TRUE(copy->ClassMatches(original));
  EXPECT_NE(copy->VDTRFetch(), original->VDTRFetch());
  EXPECT_TRUE(copy->CopyClassItems(copy));
  EXPECT_FALSE(copy->CopyClassItems(nullptr));
  original->Release();
  EXPECT_EQ(copy->ClassGet(), 4u);
  copy->Release();
}

TEST_F(ViewInfoTest, ShowableMapOfAComputedViewCountsItsOwnNames) {
  ViewInfo* view = new ViewInfo(1);
  view->AddRef();
  MvNames* names = new MvNames(4, 1);
  names->AddRef();
  view->AxisNamesXShareContents(names);
  ASSERT_TRUE(view->ColumnIndexMapShowable_Make(0xFFFFFFFFu));
  NVectorInt* map = view->ColumnIndexMapShowable_Ref();
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->NumElements(), 4u);
  for (ULONG k = 0; k < 4; ++k) EXPECT_EQ(map->Get(k), static_cast<int32_t>(k + 1));
  names->Release();
  view->Release();
}

}  // namespace
