// The option and transform builders read back through the option objects' getters: what the
// lines gave is set, what no line named keeps the object's own default.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qem/algorithms/cal_opts.h"
#include "qem/drivers/als/als_options.h"
#include "qem/drivers/cls/cls_options.h"
#include "qem/drivers/hca/hca_options.h"
#include "qem/drivers/knn/knn_options.h"
#include "qem/drivers/lwr/lwr_options.h"
#include "qem/drivers/mcr/cres_options.h"
#include "qem/drivers/pca/pca_options.h"
#include "qem/drivers/simca/simca_options.h"
#include "shared/transform_options_tr.h"
#include "solvarine/script/script_options.h"
#include "solvarine/script/script_transforms.h"
#include "solvarine/script/tests/script_fixture.h"
#include "velmar/data/transform_options.h"

namespace {

using slvscript::RecordingScriptHost;
using slvscript::ScriptFixture;

// Feeds script lines to a ScriptRun, hands the state they leave to the option or transform
// builder, and reads the result back through its getters. linesRun starts a new runner each time,
// so a reference it returned earlier is dead after the next call. Typed options that build returns
// are kept in held_ and released in TearDown, so tests use them without releasing them.
// ScriptTransformTest reuses linesRun but keeps a single transform record, replaced at each build.
// Defaults are mostly compared with a freshly constructed options object, not with written-out
// numbers.
class ScriptOptionsTest : public ScriptFixture {
 protected:
  // The state the lines leave, each line run as the runner runs it.
  ScriptRun& linesRun(const std::vector<std::string>& lines) {
    run_ = std::make_unique<ScriptRun>(host_);
    // Starts the message list anew; the tests compare messages() as a whole after a run, so lines
    // left from an earlier one would fail them.
    BeginScriptMessages("builders", false);
    // The first character is the letter, the second a separator, and the rest the argument: "& X
    // 5" runs as '&' with "X 5". A line of one or two characters passes an empty argument. Lines
    // must not be empty, as l[0] is read.
    for (const std::string& l : lines) EXPECT_TRUE(run_->Line(l[0], l.size() > 2 ? l.substr(2) : "")) << l;
    return *run_;
  }
  template <class T>
  T* build(const char* algorithm, const std::vector<std::string>& lines) {
    Options* o = BuildScriptOptions(algorithm, linesRun(lines).State());
    auto* typed = dynamic_cast<T*>(o);
    // A null or differently typed result is reported here and returned as nullptr, so callers
    // ASSERT before reading. Tests that expect a refusal call BuildScriptOptions directly, since
    // build would count it as a failure.
    EXPECT_TRUE(typed) << algorithm;
    if (typed) held_.push_back(o);
    return typed;
  }
  void TearDown() override {
    // Released before the base TearDown, which shuts down the rest of the fixture.
    for (Options* o : held_) o->Release();
    run_.reset();
    ScriptFixture::TearDown();
  }
  std::unique_ptr<ScriptRun> run_;
  std::vector<Options*> held_;
};

TEST_F(ScriptOptionsTest, PCA) {
  auto* o = build<PCAOptions>("PCA", {"! A", "# 3", "& X 5", "* W 2", "Q 1"});
  ASSERT_TRUE(o);
  // Across these tests the scaling letters A, M, R, V and P read back as 1 to 5 in that order.
  EXPECT_EQ(o->GetScaling(), SCALING(1));
  EXPECT_EQ(o->GetComponents(), 3u);
  EXPECT_EQ(o->GetValidation(), VALIDATING_CROSS);
  // One '&' line sets two fields: X picks cross validation and 5 is the leave-out count. The '*'
  // line likewise gives both the rotation type and its number.
  EXPECT_EQ(o->GetLeaveOut(), 5u);
  EXPECT_EQ(o->GetRotationType(), ROTATING_WEIGHTED_NORMAL);
  EXPECT_EQ(o->GetRotateNum(), 2u);
  EXPECT_EQ(o->GetQthreshFlag(), 1);

  // Supplies the object's own defaults, so this half holds even if they change.
  PCAOptions fresh;
  auto* none = build<PCAOptions>("PCA", {});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->GetScaling(), fresh.GetScaling());
  EXPECT_EQ(none->GetComponents(), fresh.GetComponents());
  EXPECT_EQ(none->GetRotateNum(), fresh.GetRotateNum());
  EXPECT_EQ(none->GetLeaveOut(), fresh.GetLeaveOut());
}

TEST_F(ScriptOptionsTest, PCACountsBeyondOneByteAreRefused) {
  // One line for each count: components, rotation and leave-out. linesRun expects the runner to
  // accept them all, so the refusal comes from the builder, which returns null and posts an error.
  for (const char* line : {"# 256", "* R 300", "& S 256"}) {
    // Empties the error store, so that the error read below can only come from this line.
    while (testkit::TakeError()) {
    }
    EXPECT_EQ(BuildScriptOptions("PCA", linesRun({line}).State()), nullptr) << line;
    EXPECT_EQ(testkit::NewestError(), 20000u) << line;
  }
  // 255 is the largest value one byte holds and must still pass, which fixes the limit exactly
  // between 255 and 256.
  auto* o = build<PCAOptions>("PCA", {"# 255"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->GetComponents(), 255u);
}

TEST_F(ScriptOptionsTest, FactorRegressions) {
  auto* pcr = build<CALOptions>("PCR", {"! V", "# 4", "& C 4", "I 2"});
  ASSERT_TRUE(pcr);
  EXPECT_EQ(pcr->GetScaling(), SCALING(4));
  EXPECT_EQ(pcr->GetComponents(), 4u);
  EXPECT_EQ(pcr->GetValidation(), VALIDATING_CLASS);
  // Both "& C 4" and "I 2" give a class variable; for PCR with class validation the one on the '&'
  // line wins.
  EXPECT_EQ(pcr->GetClassVarIndexForYs(), 4u);

  auto* plsda = build<CALOptions>("PLS-DA", {"& C 4", "I 2"});
  ASSERT_TRUE(plsda);
  // The same two lines act differently for PLS-DA: class validation is not taken over, and the
  // index comes from the 'I' line, 2 instead of 4.
  EXPECT_EQ(plsda->GetValidation(), VALIDATING_NONE);
  EXPECT_EQ(plsda->GetClassVarIndexForYs(), 2u);

  auto* pls = build<CALOptions>("PLS", {"& S 3"});
  ASSERT_TRUE(pls);
  EXPECT_EQ(pls->GetValidation(), VALIDATING_STEP);
  EXPECT_EQ(pls->GetLeaveOut(), 3u);
  // The lines for PLS name no scaling, components or class variable, so all three must equal a new
  // object's.
  CALOptions fresh;
  EXPECT_EQ(pls->GetScaling(), fresh.GetScaling());
  EXPECT_EQ(pls->GetComponents(), fresh.GetComponents());
  EXPECT_EQ(pls->GetClassVarIndexForYs(), fresh.GetClassVarIndexForYs());
}

TEST_F(ScriptOptionsTest, ClusteringAndLocalRegressionKeepTheirDefaults) {
  HCAOptions freshHca;
  auto* hca = build<HCAOptions>("HCA", {});
  ASSERT_TRUE(hca);
  EXPECT_EQ(hca->GetDistance(), freshHca.GetDistance());
  EXPECT_EQ(hca->GetClusterMethod(), freshHca.GetClusterMethod());
  EXPECT_EQ(hca->GetSmpVectors(), freshHca.GetSmpVectors());
  EXPECT_EQ(hca->GetScaling(), freshHca.GetScaling());
  // All four settings are given by letter: N reads back as distance 1, F as cluster method 6, V
  // turns the sample vectors off and R is scaling 3.
  auto* set = build<HCAOptions>("HCA", {"D N", "K F", "T V", "! R"});
  ASSERT_TRUE(set);
  EXPECT_EQ(set->GetDistance(), DISTANCE(1));
  EXPECT_EQ(set->GetClusterMethod(), CLUSTERING(6));
  EXPECT_EQ(set->GetSmpVectors(), 0);
  EXPECT_EQ(set->GetScaling(), SCALING(3));

  LWROptions freshLwr;
  auto* lwr = build<LWROptions>("LWR", {"# 2"});
  ASSERT_TRUE(lwr);
  // Only the components were given, so algorithm and neighbours stay at their defaults; the next
  // build gives just those two.
  EXPECT_EQ(lwr->GetAlgoID(), freshLwr.GetAlgoID());
  EXPECT_EQ(lwr->GetNeighbors(), freshLwr.GetNeighbors());
  EXPECT_EQ(lwr->GetComponents(), 2u);
  auto* pcrLocal = build<LWROptions>("LWR", {"A C", "N 9"});
  ASSERT_TRUE(pcrLocal);
  EXPECT_EQ(pcrLocal->GetAlgoID(), 6u);
  EXPECT_EQ(pcrLocal->GetNeighbors(), 9u);
}

TEST_F(ScriptOptionsTest, TheOtherAlgorithms) {
  // '+' and 'U' carry a switch each for amounts (A) and profiles (P). "U A0 P1" sets them apart,
  // so a builder that mixed them up would fail here, which "+ A1 P1" alone could not show.
  auto* als = build<ALSOptions>("ALS", {"! M", "# 3", "+ A1 P1", "U A0 P1", "O P", "~ C"});
  ASSERT_TRUE(als);
  EXPECT_EQ(als->GetScaling(), SCALING(2));
  EXPECT_EQ(als->GetComponents(), 3u);
  EXPECT_EQ(als->GetNonNegativityOfAmounts(), 1);
  EXPECT_EQ(als->GetNonNegativityOfProfiles(), 1);
  EXPECT_EQ(als->GetUnimodalityOfAmounts(), 0);
  EXPECT_EQ(als->GetUnimodalityOfProfiles(), 1);
  EXPECT_EQ(als->GetClosureChoice(), CLOSURE_PROFILES);
  EXPECT_EQ(als->GetInitialEstimatesSource(), INIT_ESTIMATES_FROM_COLUMNS);

  auto* cls = build<CLSOptions>("CLS", {"& X 2", "P 0.9"});
  ASSERT_TRUE(cls);
  EXPECT_EQ(cls->GetValidation(), VALIDATING_CROSS);
  EXPECT_EQ(cls->GetLeaveOut(), 2u);
  // The script gives decimal text and the option is compared as a float, hence the comparison that
  // allows for rounding.
  EXPECT_FLOAT_EQ(cls->GetModPro(), 0.9f);

  auto* knn = build<KNNOptions>("KNN", {"! P", "# 5"});
  ASSERT_TRUE(knn);
  EXPECT_EQ(knn->GetScaling(), SCALING(5));
  EXPECT_EQ(knn->GetComponents(), 5u);

  auto* mcr = build<CRESOptions>("MCR", {"# 4"});
  ASSERT_TRUE(mcr);
  EXPECT_EQ(mcr->GetComponents(), 4u);

  SIMCAOptions freshSimca;
  auto* simca = build<SIMCAOptions>("SIMCA", {"W G", "P 0.99", "# 2"});
  ASSERT_TRUE(simca);
  EXPECT_EQ(simca->GetScope(), SCOPE_GLOBAL);
  EXPECT_FLOAT_EQ(simca->GetModPro(), 0.99f);
  EXPECT_EQ(simca->GetComponents(), 2u);
  EXPECT_EQ(simca->GetScaling(), freshSimca.GetScaling());
  auto* scopeless = build<SIMCAOptions>("SIMCA", {});
  ASSERT_TRUE(scopeless);
  // With no 'W' line the state still holds its start value, which the builder must not copy into
  // the options.
  EXPECT_EQ(scopeless->GetScope(), freshSimca.GetScope()) << "the runner's start value 2 is no scope";

  // Algorithm names are case-sensitive, and XFORM has no options object here: transforms go
  // through PopulateXFRMOpts instead.
  EXPECT_EQ(BuildScriptOptions("pca", linesRun({}).State()), nullptr);
  EXPECT_EQ(BuildScriptOptions("XFORM", linesRun({}).State()), nullptr);
}

// The transform lines through the runner's list and the builder, read back from the record.
class ScriptTransformTest : public ScriptOptionsTest {
 protected:
  TransformOptionsTR* built(const std::vector<std::string>& lines) {
    ScriptRun& r = linesRun(lines);
    // The earlier record goes before the new one is made, so a pointer from a previous call to
    // built must not be used again.
    if (xf_) xf_->Release();
    xf_ = PopulateXFRMOpts(r.State().transforms);
    return xf_->GetTransformOptionsTR();
  }
  void TearDown() override {
    if (xf_) xf_->Release();
    ScriptOptionsTest::TearDown();
  }
  TransformOptions* xf_ = nullptr;
};

TEST_F(ScriptTransformTest, TwelveLinesOfEveryKind) {
  TransformOptionsTR* t = built({"1 5", "2 7", "s 9", "l x", "m S 3", "n 2.5", "- # 1.5", "c 0", "d 1 4", "b L 2",
                                 "v x", "a 10 3"});
  // The kind each line is recorded as, in script order: "1 5" gives 1, "s 9" gives 3, "a 10 3"
  // gives 13. The letter, not the position, decides the number, as the second list shows.
  const ULONG kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13};
  ASSERT_EQ(t->GetArrayIdx(), 12u);
  // GetArray counts from 1, the list here from 0.
  for (ULONG i = 0; i < 12; ++i) EXPECT_EQ(t->GetArray(i + 1), kinds[i]) << i;
  EXPECT_EQ(t->GetDerivative(), 7u) << "both derivatives share the points, the later line wins";
  EXPECT_EQ(t->GetSmooth(), 9u);
  EXPECT_EQ(t->GetMultChoice(), ULONG(MULT_BySample));
  EXPECT_EQ(t->GetMultSmp(), 3u);
  EXPECT_FLOAT_EQ(t->GetNormalize(), 2.5f);
  EXPECT_TRUE(t->GetSubButton1());
  EXPECT_FLOAT_EQ(t->GetSubValue(), 1.5f);
  EXPECT_FALSE(t->GetMSCSmpMaskFlag());
  // In "c 0" the zero means no mask sample, so the flag is off; "c 6" below turns it on with
  // sample 6.
  EXPECT_EQ(t->GetMSCMaskSmp(), 0u);
  EXPECT_EQ(t->GetDivChoice(), ULONG(DIV_Sample1Norm));
  EXPECT_TRUE(t->GetDivSmpMaskFlag());
  EXPECT_EQ(t->GetDivMaskSmp(), 4u);
  EXPECT_EQ(t->GetBLChoice(), ULONG(BL_LinearFit));
  EXPECT_EQ(t->GetBLMaskSmp(), 2u);
  EXPECT_TRUE(t->GetBLSmpMaskFlag());
  EXPECT_EQ(t->GetAlignWindowSize(), 10u);
  EXPECT_EQ(t->GetAlignSmp(), 3u);

  t = built({"m V 2.5", "- V 4", "c 6", "d 2 0", "d S 7", "b S 5", "w 100 0.01", "d V 3", "1 3", "l x", "v x",
             "b C 1"});
  // Kind 9 stands here three times and 10 twice: a repeated transform takes a new place each time,
  // though the record has only one set of fields for its settings.
  const ULONG kinds2[] = {5, 7, 8, 9, 9, 10, 14, 9, 1, 4, 11, 10};
  ASSERT_EQ(t->GetArrayIdx(), 12u);
  for (ULONG i = 0; i < 12; ++i) EXPECT_EQ(t->GetArray(i + 1), kinds2[i]) << i;
  EXPECT_EQ(t->GetMultChoice(), ULONG(MULT_ByValue));
  EXPECT_FLOAT_EQ(t->GetMultiplyVal(), 2.5f);
  EXPECT_TRUE(t->GetSubButton2());
  EXPECT_FALSE(t->GetSubButton1());
  EXPECT_EQ(t->GetSubVar(), 4u);
  EXPECT_TRUE(t->GetMSCSmpMaskFlag());
  EXPECT_EQ(t->GetMSCMaskSmp(), 6u);
  // The last of the three 'd' lines, "d V 3", decides the choice and the variable. The sample 7
  // from "d S 7" survives, since no later line writes that field.
  EXPECT_EQ(t->GetDivChoice(), ULONG(DIV_ValueAtVariable));
  EXPECT_EQ(t->GetDivVar(), 3u);
  EXPECT_EQ(t->GetDivSmp(), 7u);
  EXPECT_EQ(t->GetBLChoice(), ULONG(BL_CubicFit));
  EXPECT_EQ(t->GetBLMaskSmp(), 1u);
  // Left by the earlier "b S 5"; the later "b C 1" changes the choice and the mask sample but not
  // this.
  EXPECT_EQ(t->GetBLSmpToSub(), 5u);
  EXPECT_FLOAT_EQ(t->GetWhittakerLam(), 100.0f);
  EXPECT_FLOAT_EQ(t->GetWhittakerP(), 0.01f);
  EXPECT_TRUE(messages().empty());
}

struct OneTransform {
  const char* line;
  std::function<void(TransformOptionsTR*)> check;
  // The one message the line must post, or null when it must post none.
  const char* message;
};

TEST_F(ScriptTransformTest, EachLetterSetsItsFields) {
  // The expected choices are plain numbers that don't follow the order of the letters: for 'd', V
  // is 4 and S is 5, while for 'b', S is 0, L is 1 and Q is 2. The "b X 1" case has an unknown
  // letter: it posts a message and leaves the mask sample at its default, yet still takes a place
  // as kind 10.
  const OneTransform cases[] = {
      {"m S 3", [](TransformOptionsTR* t) { EXPECT_EQ(t->GetMultChoice(), 1u); EXPECT_EQ(t->GetMultSmp(), 3u); }, nullptr},
      {"m V 2.5", [](TransformOptionsTR* t) { EXPECT_EQ(t->GetMultChoice(), 0u); EXPECT_FLOAT_EQ(t->GetMultiplyVal(), 2.5f); }, nullptr},
      {"a 10 3", [](TransformOptionsTR* t) { EXPECT_EQ(t->GetAlignWindowSize(), 10u); EXPECT_EQ(t->GetAlignSmp(), 3u); }, nullptr},
      {"d 1 4", [](TransformOptionsTR* t) { EXPECT_EQ(t->GetDivChoice(), 0u); EXPECT_TRUE(t->GetDivSmpMaskFlag()); EXPECT_EQ(t->GetDivMaskSmp(), 4u); }, nullptr},
      {"d 2 0", [](TransformOptionsTR* t) { EXPECT_EQ(t->GetDivChoice(), 1u); EXPECT_FALSE(t->GetDivSmpMaskFlag()); }, nullptr},
      {"d M 2", [](TransformOptionsTR* t) { EXPECT_EQ(t->GetDivChoice(), 2u); EXPECT_EQ(t->GetDivMaskSmp(), 2u); }, nullptr},
      {"d R 2", [](TransformOptionsTR* t) { EXPECT_EQ(t->GetDivChoice(), 3u); }, nullptr},
      {"d S 7", [](TransformOptionsTR* t) { EXPECT_EQ(t->GetDivChoice(), 5u); EXPECT_TRUE(t->GetDivSmpMaskFlag()); EXPECT_EQ(t->GetDivSmp(), 7u); }, nullptr},
      {"d V 3", [](TransformOptionsTR* t) { EXPECT_EQ(t->GetDivChoice(), 4u); EXPECT_FALSE(t->GetDivSmpMaskFlag()); EXPECT_EQ(t->GetDivVar(), 3u); }, nullptr},
      {"b L 2", [](TransformOptionsTR* t) { EXPECT_EQ(t->GetBLChoice(), 1u); EXPECT_EQ(t->GetBLMaskSmp(), 2u); EXPECT_TRUE(t->GetBLSmpMaskFlag()); }, nullptr},
      {"b Q 0", [](TransformOptionsTR* t) { EXPECT_EQ(t->GetBLChoice(), 2u); EXPECT_FALSE(t->GetBLSmpMaskFlag()); }, nullptr},
      {"b S 5", [](TransformOptionsTR* t) { EXPECT_EQ(t->GetBLChoice(), 0u); EXPECT_EQ(t->GetBLSmpToSub(), 5u); }, nullptr},
      {"b X 1", [](TransformOptionsTR* t) { EXPECT_EQ(t->GetArray(1), 10u); EXPECT_EQ(t->GetBLMaskSmp(), TransformOptionsTR().GetBLMaskSmp()); }, "Script: Baseline Correct transform has invalid type."},
      {"c 0", [](TransformOptionsTR* t) { EXPECT_FALSE(t->GetMSCSmpMaskFlag()); }, nullptr},
      {"c 6", [](TransformOptionsTR* t) { EXPECT_TRUE(t->GetMSCSmpMaskFlag()); EXPECT_EQ(t->GetMSCMaskSmp(), 6u); }, nullptr},
      {"- V 4", [](TransformOptionsTR* t) { EXPECT_TRUE(t->GetSubButton2()); EXPECT_FALSE(t->GetSubButton1()); EXPECT_EQ(t->GetSubVar(), 4u); }, nullptr},
      {"- # 1.5", [](TransformOptionsTR* t) { EXPECT_TRUE(t->GetSubButton1()); EXPECT_FALSE(t->GetSubButton2()); EXPECT_FLOAT_EQ(t->GetSubValue(), 1.5f); }, nullptr},
  };
  for (const OneTransform& c : cases) {
    SCOPED_TRACE(c.line);
    // Builds from this line alone, so every field checked comes from it or from the defaults.
    TransformOptionsTR* t = built({c.line});
    EXPECT_EQ(t->GetArrayIdx(), 1u);
    c.check(t);
    // Stays empty for a null message, so an unexpected message fails the case too.
    std::vector<std::string> expected;
    if (c.message) expected.push_back(c.message);
    EXPECT_EQ(messages(), expected);
  }
}

TEST_F(ScriptTransformTest, AThirteenthLineStopsAndAWhittakerWithoutBlankTakesNoPlace) {
  std::vector<std::string> twelve(12, "v x");
  ScriptRun& r = linesRun(twelve);
  // Called on the runner directly, because linesRun expects every line to be accepted. The
  // thirteenth returns false and leaves the count at 12.
  EXPECT_FALSE(r.Line('l', "x"));
  EXPECT_EQ(messages(), std::vector<std::string>{"Script: too many transforms."});
  EXPECT_EQ(r.State().transforms.count, 12u);

  // From here on r is dead, as linesRun has replaced the runner. "w 100" lacks its second number:
  // the line is still accepted and posts a message, but adds no transform, so three lines leave
  // two.
  ScriptRun& w = linesRun({"1 5", "w 100", "s 7"});
  EXPECT_EQ(messages(), std::vector<std::string>{"Script Parsing Failure of Whittaker transform."});
  EXPECT_EQ(w.State().transforms.count, 2u);
  // entries counts from 0, so this is the second transform kept, the one from "s 7".
  EXPECT_EQ(w.State().transforms.entries[1].kind, ULONG(XFM_Smooth)) << "the transforms after it move up";
}

}  // namespace
