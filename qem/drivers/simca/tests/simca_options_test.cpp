/*
 * Checks the SIMCA options object by itself, with no driver and no run: first its defaults, then
 * copying. Both tests compare its log text through one helper. The copy test fills a source,
 * copies it into a fresh object and only then takes the mask name away from the source, so the
 * order shows whether the copy holds the name in its own right.
 */
#include "qem/drivers/simca/simca_options.h"

#include <string>

#include "qem/tests/qem_fixture.h"
#include "velmar/data/mv_name.h"
#include "velmar/memory/heap_manager.h"

namespace {

class SimcaOptsTest : public qemtest::QemFixture {};

// The caller owns the log text, so it is copied into a string and then freed.
std::string Log(SIMCAOptions& o) {
  char* text = o.GetLogText();
  std::string out = text ? text : "<none>";
  i_free(text);
  return out;
}

TEST_F(SimcaOptsTest, DefaultsAndTheirLogText) {
  SIMCAOptions a;
  EXPECT_EQ(a.GetType(), DT_AlgOpts);
  EXPECT_EQ(a.GetScaling(), SCALING_MEAN_CENTER);
  EXPECT_EQ(a.GetScope(), SCOPE_LOCAL);
  EXPECT_EQ(a.GetValidation(), VALIDATING_NONE);
  EXPECT_EQ(a.GetLeaveOut(), 1u);
  EXPECT_EQ(a.GetComponents(), 1u);
  EXPECT_EQ(a.GetModPro(), 0.95f);
  EXPECT_EQ(a.GetPredProbLimit(), 0.95f);
  // One sum covers five fields: it is 0 when all of them are 0.
  EXPECT_EQ(a.GetCalibTransfer() + a.GetAugmentResiduals() + a.GetAdjustType() + a.GetAdjustWindow() +
                a.GetUseClassMean(),
            0u);
  EXPECT_EQ(Log(a), "1 factors, Scaling:2, Scope:0, TOC:0, ModPro:0.950000");
  MvName* mask = a.GetAdjustMaskName();
  ASSERT_NE(mask, nullptr);
  EXPECT_STREQ(mask->Text(), "Mask");
  EXPECT_EQ(a.GetAdjustMaskName(), mask) << "made once, then held";
}

TEST_F(SimcaOptsTest, CopyTakesEveryFieldAndSharesTheMaskName) {
  SIMCAOptions a;
  a.SetScaling(SCALING_AUTOSCALE);
  a.SetScope(SCOPE_GLOBAL);
  a.SetValidation(static_cast<VALIDATING>(2));
  a.SetLeaveOut(3);
  a.SetComponents(300);  // kept as given: the cap belongs where the record is filled
  a.SetModPro(0.99f);
  a.SetCalibTransfer(1);
  a.SetPredProbLimit(0.9f);
  a.SetAugmentResiduals(1);
  a.SetAdjustType(2);
  a.SetAdjustWindow(5);
  a.SetUseClassMean(1);
  // The test takes no reference of its own; the options objects keep the name alive, and after the
  // source lets go only the copy does.
  auto* name = new MvName("Window", 0);
  a.SetAdjustMaskName(name);
  SIMCAOptions b;
  b.Copy(&a);
  EXPECT_EQ(b.GetScaling(), SCALING_AUTOSCALE);
  EXPECT_EQ(b.GetScope(), SCOPE_GLOBAL);
  EXPECT_EQ(b.GetValidation(), static_cast<VALIDATING>(2));
  EXPECT_EQ(b.GetLeaveOut(), 3u);
  EXPECT_EQ(b.GetComponents(), 300u);
  EXPECT_EQ(b.GetModPro(), 0.99f);
  EXPECT_EQ(b.GetCalibTransfer(), 1u);
  EXPECT_EQ(b.GetPredProbLimit(), 0.9f);
  EXPECT_EQ(b.GetAugmentResiduals(), 1u);
  EXPECT_EQ(b.GetAdjustType(), 2u);
  EXPECT_EQ(b.GetAdjustWindow(), 5u);
  EXPECT_EQ(b.GetUseClassMean(), 1u);
  EXPECT_EQ(b.GetAdjustMaskName(), name);
  // The log prints enum values as numbers: autoscaling is 1 here, where the default mean-centring
  // printed 2.
  EXPECT_EQ(Log(b), "300 factors, Scaling:1, Scope:1, TOC:1, ModPro:0.990000");
  a.SetAdjustMaskName(nullptr);
  EXPECT_STREQ(b.GetAdjustMaskName()->Text(), "Window") << "b keeps its own reference";
}

}  // namespace
