/*
 * Checks the texts shown for algorithm options and the stored preferences for predictions. Most
 * text functions answer an MvName and use "Undefined" for a value outside their vocabulary,
 * whereas GetAdjustTypeText answers a character array. The two Init functions fill one preference
 * section, and the getters then read from it, so they must run before the defaults are checked.
 */
#include "qem/algorithms/option_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "qem/tests/prefs_fixture.h"
#include "velmar/data/mv_name.h"

namespace {

class OptionTextsTest : public qemtest::PrefsFixture {};

// Copies the text before Shake, so the answer does not depend on what becomes of the name. A null
// name reads as "<null>".
std::string Named(MvName* name) {
  std::string s = name ? name->Text() : "<null>";
  if (name) name->Shake();
  return s;
}

TEST_F(OptionTextsTest, EachVocabularyNamesItsValuesAndNothingElse) {
  EXPECT_EQ(Named(ScalingText(SCALING_RANGE)), "Range scale");
  EXPECT_EQ(Named(ScalingText(SCALING_VARIANCE)), "Variance scale");
  // The cast makes a value beyond the named ones, to reach the fallback text.
  EXPECT_EQ(Named(ScalingText(static_cast<SCALING>(6))), "Undefined");
  EXPECT_EQ(Named(ValidationText(VALIDATING_CLASS)), "Class");
  EXPECT_EQ(Named(ValidationText(static_cast<VALIDATING>(4))), "Undefined");
  EXPECT_EQ(Named(RotationText(ROTATING_WEIGHTED_NORMAL)), "Weighted Normal");
  EXPECT_EQ(Named(LinkageText(CLUSTERING_FLEXIBLE)), "Flexible");
  EXPECT_EQ(Named(LinkageText(static_cast<CLUSTERING>(7))), "Undefined");
  EXPECT_EQ(Named(DistanceText(DISTANCE_EUCLIDEAN_NO_INIT)), "Euclidean (no init)");
  EXPECT_EQ(Named(ScopeText(SCOPE_GLOBAL)), "Global");
  EXPECT_EQ(Named(ScopeText(static_cast<SCOPE>(2))), "Undefined");
  // This text is an array that the caller must free with delete[]. An unknown value gives an empty
  // string, not null and not "Undefined", so it has to be freed as well.
  char* text = GetAdjustTypeText(MvADJUST_PIECEWISE);
  EXPECT_STREQ(text, "Piecewise");
  delete[] text;
  text = GetAdjustTypeText(static_cast<MvADJUST>(5));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  delete[] text;
}

TEST_F(OptionTextsTest, PredictionPreferencesAreMadeFromTheirDefaults) {
  UserPref& p = makePrefs();
  // The section must start empty for the counts to mean anything: classification adds 9 entries,
  // and regression brings the total to 14, which is 5 more.
  ASSERT_EQ(qemUserPrefEntryCount("Prediction Options"), 0u);
  InitPdtClassificationPrefs();
  EXPECT_EQ(qemUserPrefEntryCount("Prediction Options"), 9u);
  InitPdtRegressionPrefs();
  EXPECT_EQ(qemUserPrefEntryCount("Prediction Options"), 14u);

  EXPECT_EQ(Named(GetPdtRegressionAdjustMaskVarName()), "Mask");
  EXPECT_EQ(Named(GetPdtClassificationAdjustMaskVarName()), "Mask");
  EXPECT_FLOAT_EQ(GetPdtRegressionProb(), 0.95f);
  EXPECT_FLOAT_EQ(static_cast<float>(GetPdtClassificationProb()), 0.95f);
  EXPECT_EQ(GetPdtModAdjustSmpLimit(), 1u);
  EXPECT_EQ(GetPdtRegressionAdjustType(), MvADJUST_NONE);
  EXPECT_FALSE(GetPdtSampleSelectAlg());
  float v = 0, lo = 0, hi = 0;
  // A numeric preference carries a value with a lower and an upper bound. Here all three are
  // 0.0001, so the range holds that single value.
  ASSERT_TRUE(p.GetPrefFloatParams("Prediction Options", "Classification PInv Tolerance", v, lo, hi));
  EXPECT_FLOAT_EQ(v, 0.0001f);
  EXPECT_FLOAT_EQ(lo, 0.0001f);
  EXPECT_FLOAT_EQ(hi, 0.0001f);
  ULONG u = 0, ulo = 0, uhi = 0;
  ASSERT_TRUE(p.GetPrefUIntParams("Prediction Options", "Classfication Adjust Window", u, ulo, uhi));
  // The value, low and high are compared in one go: the window starts at 0 within 0 to 1000, while
  // the sample limit below starts at 1 and may not go lower.
  EXPECT_EQ(std::vector<ULONG>({u, ulo, uhi}), std::vector<ULONG>({0, 0, 1000}));
  ASSERT_TRUE(p.GetPrefUIntParams("Prediction Options", "Mod Adjust Smp Limit", u, ulo, uhi));
  EXPECT_EQ(std::vector<ULONG>({u, ulo, uhi}), std::vector<ULONG>({1, 1, 1000}));

  // The stored text has the order value/low/high, so "3/0/4" means 3 within 0 to 4, and the getter
  // turns the 3 into MvADJUST_DIRECT.
  ASSERT_TRUE(qemUserPrefUIntSet("Prediction Options", "Regression Adjust Type", "3/0/4"));
  EXPECT_EQ(GetPdtRegressionAdjustType(), MvADJUST_DIRECT) << "a stored value is read, not the default";
  EXPECT_EQ(err_IsError(), nullptr);
}

}  // namespace
