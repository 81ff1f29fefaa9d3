/*
 * Checks the values that fresh KNN options start with, the log text made from them and what a copy
 * takes over. One object is changed and copied into a second, whose mask name is then cleared to
 * show that the first keeps its own.
 */
#include "qem/drivers/knn/knn_options.h"

#include <string>

#include "qem/tests/qem_fixture.h"
#include "velmar/data/mv_name.h"
#include "velmar/memory/heap_manager.h"

namespace {

class KnnOptsTest : public qemtest::QemFixture {};

// The caller owns the log text, so it is copied into a string before i_free gets it.
std::string LogOf(KNNOptions& o) {
  char* text = o.GetLogText();
  std::string s = text ? text : "<none>";
  i_free(text);
  return s;
}

TEST_F(KnnOptsTest, DefaultsCopyAndLogText) {
  KNNOptions a;
  EXPECT_EQ(a.GetType(), DT_AlgOpts);
  EXPECT_EQ(a.GetScaling(), static_cast<SCALING>(2));
  EXPECT_EQ(a.GetComponents(), 1u);
  EXPECT_EQ(a.GetStoreAdjustInfo(), 0);
  EXPECT_FLOAT_EQ(a.GetPdtProbLimit(), 0.95f);
  EXPECT_EQ(a.GetAdjustType(), 0u);
  ASSERT_NE(a.GetAdjustMaskName(), nullptr);
  EXPECT_STREQ(a.GetAdjustMaskName()->Text(), "Mask");
  EXPECT_EQ(a.GetAdjustWindow(), 0u);
  EXPECT_EQ(a.GetUseClassMean(), 0);
  EXPECT_EQ(LogOf(a), "1 neighbors, Scaling:2, TOC:0");

  // Each new value differs from its default, so a setting that Copy left out would show up in b.
  a.SetScaling(static_cast<SCALING>(5));
  a.SetComponents(12);
  a.SetStoreAdjustInfo(1);
  a.SetPdtProbLimit(0.9f);
  a.SetAdjustType(4);
  a.SetAdjustMaskName(new MvName("Transfer", 0));
  a.SetAdjustWindow(3);
  a.SetUseClassMean(1);
  KNNOptions b;
  b.Copy(&a);
  EXPECT_EQ(b.GetScaling(), static_cast<SCALING>(5));
  EXPECT_EQ(b.GetComponents(), 12u);
  EXPECT_EQ(b.GetStoreAdjustInfo(), 1);
  EXPECT_FLOAT_EQ(b.GetPdtProbLimit(), 0.9f);
  EXPECT_EQ(b.GetAdjustType(), 4u);
  EXPECT_EQ(b.GetAdjustMaskName(), a.GetAdjustMaskName()) << "the mask name is shared";
  EXPECT_EQ(b.GetAdjustWindow(), 3u);
  EXPECT_EQ(b.GetUseClassMean(), 1);
  EXPECT_EQ(LogOf(b), "12 neighbors, Scaling:5, TOC:1");

  // Clearing ends the sharing for b alone.
  b.SetAdjustMaskName(nullptr);
  ASSERT_NE(b.GetAdjustMaskName(), nullptr) << "a new one is made when there is none";
  EXPECT_STREQ(b.GetAdjustMaskName()->Text(), "Mask");
  EXPECT_STREQ(a.GetAdjustMaskName()->Text(), "Transfer");
}

}  // namespace
