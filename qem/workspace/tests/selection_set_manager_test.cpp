/*
 * Exercises the manager that keeps selections by name and by handle, each holding a counted data
 * object: a bitmap for a selection or a number for a chosen count. Both kinds share one set of
 * names, and a data reset drops them together.
 */
#include "qem/workspace/selection_set_manager.h"

#include <gtest/gtest.h>

#include "qem/tests/selection_fixture.h"
#include "qem/views/mv_selection.h"
#include "qem/workspace/file_functions.h"
#include "velmar/data/ulong.h"

namespace {

using SelectionSetManagerTest = qemtest::SelectionFixture;

TEST_F(SelectionSetManagerTest, ChosenCountsAreKeptUnderTheirKey) {
  qemSSMSetBestI("17:a", 3);
  EXPECT_EQ(qemSSMGetBestI("17:a"), 3u);
  qemSSMSetBestI("17:a", 0);
  EXPECT_EQ(qemSSMGetBestI("17:a"), 3u) << "0 keeps the stored count";
  qemSSMSetBestI("17:a", 5);
  EXPECT_EQ(qemSSMGetBestI("17:a"), 5u);
  EXPECT_EQ(qemSSMGetBestI("missing"), 0u);
  qemSSMUnmarshalledSelSet("Sample", bitmap(3, {1}));
  EXPECT_EQ(qemSSMGetBestI("Sample"), 0u) << "a bitmap is no count";
  // These are the count and the bitmap; asking for "missing" added no entry.
  EXPECT_EQ(selections()->GetCount(), 2u);
}

TEST_F(SelectionSetManagerTest, SelectionsAreFoundByNameAndByHandleAndHoldTheirData) {
  DataBitmap* first = bitmap(2, {0});
  first->AddRef();
  MvSelection* a = selections()->SetSelection("A", first);
  MvSelection* b = selections()->SetSelection("B", new Ulong(4));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->GetHandle(), b->GetHandle());
  EXPECT_EQ(selections()->Get(a->GetHandle()), a);
  EXPECT_EQ(selections()->Find("B"), b);
  EXPECT_EQ(selections()->CreateSelection("A", nullptr), nullptr) << "a name is taken once";
  // One reference is the test's and one the selection's. Giving the same object again must leave
  // the count at 2, or the data would leak or be freed too early.
  EXPECT_EQ(first->GetRefCount(), 2);
  EXPECT_EQ(selections()->SetSelection("A", first), a) << "the same data given again";
  EXPECT_EQ(first->GetRefCount(), 2);
  selections()->SetSelection("A", bitmap(1, {}));
  EXPECT_EQ(first->GetRefCount(), 1) << "replaced data is let go";

  // -1 stands for no current selection; SetCurrent() below makes A the current one.
  EXPECT_EQ(selections()->GetHandle(), -1);
  EXPECT_EQ(selections()->Begin(), a);
  EXPECT_EQ(selections()->Next(), b);
  EXPECT_EQ(selections()->SetCurrent(a->GetHandle()), a);
  EXPECT_EQ(selections()->GetHandle(), a->GetHandle());
  // The handle is copied out first because the removal destroys the selection, which nothing else
  // holds.
  INT gone = a->GetHandle();
  EXPECT_EQ(selections()->RemoveSelection(gone), nullptr) << "nothing else held it";
  EXPECT_EQ(selections()->Get(gone), nullptr);
  EXPECT_EQ(selections()->GetSelection("A"), nullptr);
  selections()->Reset();
  EXPECT_EQ(selections()->GetCount(), 0u);
  first->Release();
}

TEST_F(SelectionSetManagerTest, TheDataResetForgetsEverySelection) {
  makeTable(2, 0, 0, 2);
  qemSSMUnmarshalledSelSet("Sample", bitmap(2, {0}));
  qemSSMSetBestI("5", 2);
  qemDataReset();
  EXPECT_EQ(selections()->GetCount(), 0u);
  EXPECT_EQ(qemSSMUnmarshalledSel("Sample"), nullptr);
}

}  // namespace
