/*
 * Checks an LWR model linked to a hand-built regression run, and the cutoffs the model derives
 * from its factor and neighbour counts. The fixture class puts the run, its result set, transform
 * options and training X under one handle, from which the linked model is filled. The first test
 * follows settings, data copies, limits and the information text; the second sets counts directly
 * on a model with no run behind it. Refused text saves leave an error that the tests take and
 * compare.
 */
#include "qem/models/lwr_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "qem/drivers/lwr/lwr_results.h"
#include "qem/models/tests/classification_fixture.h"
#include "shared/char_buff.h"
#include "testing/declared_errors.h"
#include "velmar/data/mv_name.h"

namespace {

using clstest::Rows;

// The buffer's own length is used, so a NUL inside it stays in the string. The text is copied out
// before the buffer is let go.
std::string Info(MvModel* m) {
  CharBuff* info = m->GenInfo();
  if (!info) return "<none>";
  std::string text(reinterpret_cast<const char*>(info->m_pData), info->m_uLength);
  info->ShakeTag();
  return text;
}

class LwrModelTest : public clstest::ClassificationFixture {
 protected:
  // 3 factors, 5 neighbours, local PLS, autoscaled; the training X is the run's item.
  ULONG MakeLwr(const char* yName) {
    LWRResTR* run = new LWRResTR;
    run->SetScaling(SCALING_AUTOSCALE);
    run->SetBestNumFactors(3);
    run->SetNeighbors(5);
    run->SetAlgoID(5);
    ULONG h = MakeResult(run, "LWRRun");
    LWRRes* set = new LWRRes(false, run);
    set->SetHXcl(xcl_);
    // Without a name the information text says "Not available" for the Y variable.
    if (yName) set->SetYVarName(new MvName(yName, 0));
    Add(h, "LWR", set);
    Add(h, kTransformOptionsName, new TransformOptions(new TransformOptionsTR));
    // Four columns by three rows, so column 4 of row 3 holds 12, the value the copy test
    // overwrites.
    Add(h, "LWR_XDATA", Rows(4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    return h;
  }
};

TEST_F(LwrModelTest, LinkedModelKeepsTheTrainingDataAndSettings) {
  LWRModel* m = Linked<LWRModel>(MakeLwr("Protein"));
  EXPECT_EQ(m->GetRecord()->GetType(), ULONG(kTypeModelLWR));
  EXPECT_EQ(m->GetBestNumFactors(), 3u);
  EXPECT_EQ(m->GetBestNumNeighbors(), 5u);
  EXPECT_EQ(m->GetRegressionAlgoID(), 5u);
  EXPECT_EQ(m->GetNumSmps(), clstest::kSamples);
  EXPECT_EQ(m->GetModelVersion(), 500u);
  Matrix* x = m->GetXData();
  ASSERT_NE(x, nullptr);
  x->AddRef();
  EXPECT_EQ(x->Get(4, 3), 12.0f);
  x->Set(4, 3, -1.0f);
  x->Release();
  Matrix* again = m->GetXData();
  again->AddRef();
  EXPECT_EQ(again->Get(4, 3), 12.0f) << "a copy, not the stored data";
  again->Release();
  // The run has one Y name, and it is returned even for index 7.
  MvName* y = m->GenYVarName(7);
  ASSERT_NE(y, nullptr);
  EXPECT_STREQ(y->Text(), "Protein");
  y->AddRef();
  y->Release();
  const std::string info = Info(m);
  // The closing NUL is counted in the buffer's length, so the expected tail must carry it too.
  const std::string tail = std::string("Best Number of Factors: 3\r\nBest Number of Neighbors: 5\r\nRegression Alg: PLS\r\n"
                                       "Y Variable: Protein\r\n") + '\0';
  EXPECT_EQ(info.substr(info.size() - tail.size()), tail);

  EXPECT_EQ(m->GetYMinLimit(1), 1e38f) << "no Y data in this workspace";
  EXPECT_EQ(m->GetYMaxLimit(1), 1e38f);
  // The limits now come from the smallest and largest Y, -2 and 9, in place of the 1e38 that
  // stands for no data.
  m->SetYData(Rows(1, {4, -2, 9, 1}));
  EXPECT_EQ(m->GetYMinLimit(1), -2.0f);
  EXPECT_EQ(m->GetYMaxLimit(1), 9.0f);
  ExpectSameThroughModelFile(m->GetRecord());
  m->Release();

  LWRModel* unnamed = Linked<LWRModel>(MakeLwr(nullptr));
  EXPECT_NE(Info(unnamed).find("Y Variable: Not available\r\n"), std::string::npos);
  unnamed->Release();
}

TEST_F(LwrModelTest, CutoffsFollowTheNeighbourCount) {
  LWRModel* m = new LWRModel("m", nullptr);
  m->AddRef();
  ModelLWR* r = m->GetRecord();
  // The expected values match 2k/q held to at most 1: 2 * 3 / 4 = 1.5 gives 1, and 2 * 2 / 8 gives
  // 0.5.
  struct Leverage {
    ULONG k, q;
    float expected;
  } leverages[] = {{3, 4, 1.0f}, {2, 8, 0.5f}};
  for (const Leverage& c : leverages) {
    m->SetBestNumFactors(c.k);
    m->SetBestNumNeighbors(c.q);
    EXPECT_FLOAT_EQ(m->GetCutoffLeverage(1), c.expected) << c.k << "/" << c.q;
  }
  m->SetBestNumFactors(4);
  m->SetBestNumNeighbors(4);
  EXPECT_EQ(m->GetCutoffMDist(0.95f, 1), 0.0f) << "k >= m";
  // k = 2, m = 10: F(2, 8; 0.95) = 4.459 times k(m^2 - 1)/(m(m - k)) = 2 * 99 / 80, within the
  // table routine's 0.1 %.
  m->SetBestNumFactors(2);
  m->SetBestNumNeighbors(10);
  // The expected cutoff is about 11.036, so 0.012 is just over 0.1 % of it.
  EXPECT_NEAR(m->GetCutoffMDist(0.95f, 1), 4.459 * 198.0 / 80.0, 0.012);
  // Autoscaled, 5 neighbours, 4 factors: 5 - 4 - 1 = 0 left, so 1 degree of freedom.
  r->SetScaling(SCALING_AUTOSCALE);
  r->SetXVarsIncl(20);
  m->SetBestNumFactors(4);
  m->SetBestNumNeighbors(5);
  // With 1 and 1 degrees of freedom the 95 % point of F is 161.45.
  EXPECT_NEAR(m->GetCutoffFRatio(0.95f, 1), 161.45, 0.1);
  // A probability outside the accepted range gives 1e38 and also raises an error, which the next
  // line takes.
  EXPECT_EQ(m->GetCutoffFRatio(0.00001f, 1), 1e38f);
  EXPECT_EQ(testkit::TakeErrorParamText(), "Supplied probability (0.000010) is out of range.");

  for (ULONG type : {ULONG(MST_ASCII), ULONG(MST_EnhancedASCII), ULONG(MST_Galactic), ULONG(MST_GuidedWave)})
    EXPECT_FALSE(m->CanSaveType(type)) << type;
  EXPECT_TRUE(m->CanSaveType(MST_Binary));
  for (bool enhanced : {false, true}) {
    FILE* f = std::tmpfile();
    EXPECT_FALSE(enhanced ? m->WriteAsciiEnhancedModel(f) : m->WriteAsciiModel(f));
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
    EXPECT_EQ(testkit::TakeErrorParamText(), "Model not saved. This model has no text file form.");
  }
  m->Release();
}

}  // namespace
