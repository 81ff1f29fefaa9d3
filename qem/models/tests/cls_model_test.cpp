/*
 * Builds a CLS result set by hand, links a ClsModel to it, and checks what the model reads out,
 * the cutoffs it computes and its trip through a model file. MakeCls lays the run record and its
 * items under a result handle, and Linked turns that handle into a model whose record the tests
 * then read or change. The expected numbers come from the literals in MakeCls, so changing an item
 * there shifts assertions in more than one test.
 */
#include "qem/models/cls_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "qem/drivers/cls/cls_results.h"
#include "qem/models/tests/classification_fixture.h"
#include "shared/char_buff.h"
#include "shared/n_vector_float.h"
#include "testing/declared_errors.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"

namespace {

using clstest::Rows;
using clstest::Values;

// Copies the text before ShakeTag lets go of the buffer that holds it. The length counts a closing
// NUL, so the string ends in '\0' and a comparison of its tail has to include one.
std::string Info(MvModel* m) {
  CharBuff* info = m->GenInfo();
  if (!info) return "<none>";
  std::string text(reinterpret_cast<const char*>(info->m_pData), info->m_uLength);
  info->ShakeTag();
  return text;
}

class ClsModelTest : public clstest::ClassificationFixture {
 protected:
  // Two pures over the 4 X variables, baseline "Linear" chosen (stored as 2), probability 0.95.
  ULONG MakeCls(bool pureError) {
    CLSResTR* run = new CLSResTR;
    run->SetComponents(2);
    run->SetThingySetting(2);
    run->SetProbThreshold(0.95f);
    run->SetValidation(VALIDATING_CROSS);
    run->SetLeaveOut(1);
    ULONG h = MakeResult(run, "CLSRun");
    CLSSETRes* set = new CLSSETRes(false, run);
    set->SetHXcl(xcl_);
    Add(h, "CLS", set);
    Add(h, kTransformOptionsName, new TransformOptions(new TransformOptionsTR));
    // Rows takes the column count and then the values row by row, while Matrix::Get takes the
    // column first: Get(4, 2) is 8, the last value of the second pure.
    Add(h, "PureComponent", Rows(4, {1, 2, 3, 4, 5, 6, 7, 8}));
    // Column 1 the model ESS of baselines 1..5, then the per-Y figures.
    Add(h, "ModelResidualEtc", Rows(3, {9, 0.1f, 0.2f, 8, 0.1f, 0.2f, 4, 0.1f, 0.2f, 3, 0.1f, 0.2f, 2, 0.1f, 0.2f}));
    Add(h, "YMeans", Values({0.5f, 0.25f}));
    Add(h, "YCovar", Rows(2, {1, 0.5f, 0.5f, 2}));
    Add(h, "CLSModConcLims", Rows(2, {10, 20, 0, -1}));  // row 1 the largest, row 2 the smallest
    const char* yNames[] = {"Ethanol", "Water"};
    for (int i = 0; i < 2; ++i) {
      CLSRes* y = new CLSRes;
      y->SetYVarName(new MvName(yNames[i], 0));
      Add(h, std::to_string(i + 1).c_str(), y);
    }
    // The presence of this item alone moves the model version from 500 to 250 and makes the total
    // variance come from the residual table.
    if (pureError) Add(h, "PureError", Values({1}));
    return h;
  }
};

TEST_F(ClsModelTest, LinkedModelTakesTheRunsItemsNamesAndLimits) {
  ClsModel* m = Linked<ClsModel>(MakeCls(false));
  ModelCLS* r = m->GetRecord();
  EXPECT_EQ(r->GetType(), ULONG(kTypeModelCLS));
  EXPECT_EQ(m->GetDpVarTotal(), 2u);
  EXPECT_EQ(m->GetBestBaseline(), 2u);
  EXPECT_EQ(m->GetNumSmps(), clstest::kSamples);
  EXPECT_EQ(r->GetXVarsIncl(), clstest::kXVars);
  EXPECT_EQ(r->GetLeaveOutNumber(), 1u);
  EXPECT_EQ(m->GetModelVersion(), 500u);
  EXPECT_EQ(m->GetTotalVar(), 0.0f);
  ASSERT_NE(m->GetKhat(), nullptr);
  EXPECT_EQ(m->GetKhat()->Get(4, 2), 8.0f);
  EXPECT_EQ(m->GetYmeans()->Get(2), 0.25f);
  EXPECT_EQ(m->GetYMinLimit(2), -1.0f);
  EXPECT_EQ(m->GetYMaxLimit(1), 10.0f);
  EXPECT_EQ(m->GetYMaxLimit(3), 1e38f) << "no such Y";
  EXPECT_STREQ(m->GetSubResultName(2), "Water");
  MvName* name = m->GenYVarName(1);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name->Text(), "Ethanol");
  name->AddRef();
  name->Release();
  // 0 and 3 are the nearest indexes outside 1..2. Each failed call leaves its own error, which is
  // taken before the next call.
  for (ULONG bad : {0u, 3u}) {
    EXPECT_EQ(m->GenYVarName(bad), nullptr);
    EXPECT_EQ(testkit::TakeErrorParamText(), "Supplied index (" + std::to_string(bad) + ") is out of range.");
  }
  const std::string info = Info(m);
  const std::string tail = std::string("# of Pures: 2\r\nProb Threshold: 0.9500\r\nBaseline: Linear") + '\0';
  // Compares the tail only, so the lines before it may change freely. Were the text shorter than
  // the tail, substr would throw and the test would fail.
  EXPECT_EQ(info.substr(info.size() - tail.size()), tail);
  m->Release();

  ClsModel* old = Linked<ClsModel>(MakeCls(true));
  EXPECT_EQ(old->GetModelVersion(), 250u) << "a result with pure error";
  EXPECT_EQ(old->GetTotalVar(), 9.0f) << "element (1, 1) of the model residual";
  old->Release();
}

TEST_F(ClsModelTest, CutoffsAgainstPublishedTables) {
  ClsModel* m = Linked<ClsModel>(MakeCls(false));
  ModelCLS* r = m->GetRecord();
  // The cutoffs follow the counts the record holds at the moment of the call, so this count must
  // go back to 2 before the F ratio checks.
  r->SetNumPures(3);
  EXPECT_NEAR(m->GetCutoffMDist(0.95f, 1), 7.815, 2e-3) << "chi-square, 3 degrees of freedom";
  r->SetNumPures(2);
  // n = 6, p = 2: F(1, 4; 0.95) = 7.7086; e = (4 - 2)(6 - 2) = 8; r = the ESS of baseline "Linear".
  EXPECT_NEAR(m->GetCutoffFRatio(0.95f, 1), 7.7086, 2e-3);
  // The stored baseline 2 picks the third row of ModelResidualEtc, whose first figure is 4: 2.776
  // * sqrt(4 / 8) = 1.963.
  EXPECT_NEAR(m->GetCutoffSmpResid(0.95f, 1), std::sqrt(7.7086) * std::sqrt(4.0 / 8.0), 2e-3);
  r->SetNumSamples(2);
  EXPECT_NEAR(m->GetCutoffFRatio(0.95f, 1), 161.45, 0.1) << "n = p: one degree of freedom";
  r->SetNumSamples(6);
  r->SetXVarsIncl(1);
  EXPECT_NEAR(m->GetCutoffSmpResid(0.95f, 1), std::sqrt(7.7086) * std::sqrt(4.0), 2e-3)
      << "fewer variables than pures: the product is taken as 1, not wrapped";
  // A stored pure count above the sample count as well: F(1, 1) is the square of Student's t of
  // one degree of freedom, tan(pi p / 2).
  const double f11 = std::pow(std::tan(3.14159265358979 * 0.95 / 2), 2);
  // In the first row both differences are negative, and (4 - 10)(6 - 10) = 24 would pass for a
  // usable product. The other rows put the pure count at the top of the 32-bit range, where 0 -
  // 0xFFFFFFFF wraps to 1. The expected value is the same for all of them: 12.706 * 2 = 25.41.
  struct {
    ULONG pures, samples, vars;
  } above[] = {{10, 6, 4}, {0xFFFFFFFFu, 0, 0}, {0xFFFFFFFFu, 0x7FFFFFFFu, 3}, {0xFFFFFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu}};
  for (const auto& c : above) {
    r->SetNumPures(c.pures);
    r->SetNumSamples(c.samples);
    r->SetXVarsIncl(c.vars);
    EXPECT_NEAR(m->GetCutoffSmpResid(0.95f, 1), std::sqrt(f11) * std::sqrt(4.0), 2e-2) << c.pures << " " << c.samples;
  }
  r->SetNumPures(1);
  r->SetNumSamples(0xFFFFFFFFu);
  r->SetXVarsIncl(0xFFFFFFFFu);  // a product past 2^63; F(1, infinity) is the normal quantile squared
  // The root of the product is 4294967294, so the cutoff is about 9.13e-10 and the tolerance has
  // to lie far below that.
  EXPECT_NEAR(m->GetCutoffSmpResid(0.95f, 1), 1.959964 * 2.0 / 4294967294.0, 1e-12);
  r->SetNumPures(2);
  r->SetNumSamples(6);
  EXPECT_EQ(m->GetCutoffFRatio(1.5f, 1), 1e38f);
  EXPECT_EQ(testkit::TakeErrorParamText(), "Supplied probability (1.500000) is out of range.");
  m->Release();
}

TEST_F(ClsModelTest, ModelFileRoundTripBinaryOnlyAndAdjustmentSpectraOnDemand) {
  ClsModel* m = Linked<ClsModel>(MakeCls(false));
  Matrix* spectra = Rows(4, {1, 1, 1, 1, 2, 2, 2, 2});
  // The test's own reference keeps the matrix alive while it is handed over; after the Release the
  // test must not rely on it.
  spectra->AddRef();
  m->SetAdjustmentSpectra(spectra);
  spectra->Release();
  Matrix* ys = Rows(2, {0.1f, 0.2f, 0.3f, 0.4f});
  m->SetAdjustmentSpectraYs(ys);
  ExpectSameThroughModelFile(m->GetRecord());

  ULONG tag = 0;
  TagRef* back = ThroughModelFile(m->GetRecord(), tag);
  ASSERT_NE(back, nullptr);
  ClsModel* read = new ClsModel("read", static_cast<ModelCLS*>(back));
  read->AddRef();
  // The tag is given up only once the model has been built on the record, because until then the
  // tag is what the test holds it by.
  back->UnTag(tag);
  ASSERT_NE(read->GetKhat(), nullptr);
  EXPECT_EQ(read->GetKhat()->Get(3, 1), 3.0f);
  EXPECT_EQ(read->GetYcovar()->Get(2, 2), 2.0f);
  EXPECT_EQ(read->GetYMinLimit(2), -1.0f);
  EXPECT_STREQ(read->GetSubResultName(1), "Ethanol");
  EXPECT_EQ(read->GetAdjustmentSpectraYs(1)->Get(2, 2), 0.4f);
  Matrix* again = read->GenAdjustmentSpectra(1);
  ASSERT_NE(again, nullptr) << "copied from the record when asked";
  EXPECT_EQ(again->Get(1, 2), 2.0f);
  again->AddRef();
  again->Release();

  for (ULONG type : {ULONG(MST_ASCII), ULONG(MST_EnhancedASCII), ULONG(MST_Galactic), ULONG(MST_GuidedWave)})
    EXPECT_FALSE(read->CanSaveType(type)) << type;
  EXPECT_TRUE(read->CanSaveType(MST_Binary));
  for (bool enhanced : {false, true}) {
    FILE* f = std::tmpfile();
    EXPECT_FALSE(enhanced ? read->WriteAsciiEnhancedModel(f) : read->WriteAsciiModel(f));
    // A position of 0 shows that the refusal came before a single byte was written.
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
    EXPECT_EQ(testkit::TakeErrorParamText(), "Model not saved. This model has no text file form.");
  }
  read->Release();
  m->Release();
}

}  // namespace
