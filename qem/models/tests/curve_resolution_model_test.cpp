/*
 * Checks the ALS and MCR curve resolution models against result sets built by hand. MakeAls and
 * MakeMcr each return the handle of a result set, Linked makes a model over it, and the tests read
 * the model, its info text and the record that comes back from a model file. The ALS setters are
 * called after the round trip, so the record written to the file still carries the values of
 * MakeAls.
 */
#include <gtest/gtest.h>

#include <string>

#include "qem/models/als_model.h"
#include "qem/models/cres_model.h"
#include "qem/models/tests/classification_fixture.h"
#include "shared/char_buff.h"
#include "shared/n_vector_float.h"
#include "velmar/errors/error_manager.h"

namespace {

using clstest::Rows;
using clstest::Values;

std::string Info(MvModel* m) {
  CharBuff* info = m->GenInfo();
  if (!info) return "<none>";
  std::string text(reinterpret_cast<const char*>(info->m_pData), info->m_uLength);
  info->ShakeTag();
  return text;
}

class CurveResolutionModelTest : public clstest::ClassificationFixture {
 protected:
  // The chosen number of sources may be lower than the run's five components, and the two are kept
  // apart: GetNumSrcs answers the first, the sub-result names follow the second. With namedItem
  // false the run record is to be found at the result root.
  ULONG MakeAls(BYTE sources, bool namedItem = true) {
    ALSResTR* run = new ALSResTR;
    run->SetComponents(5);
    run->SetThingySetting(sources);
    run->SetScaling(SCALING_NONE);
    // Non-negativity of the profiles is not set here, and the constraints test expects exactly
    // that flag to read as off.
    run->SetNonNegativityOfAmounts(1);
    run->SetUnimodalityOfAmounts(1);
    run->SetUnimodalityOfProfiles(1);
    run->SetClosureChoice(CLOSURE_AMOUNTS);
    ULONG h = MakeResult(run, "ALS", namedItem);
    Add(h, kTransformOptionsName, new TransformOptions(new TransformOptionsTR));
    Add(h, "ALSOffset", Values({1, 2, 3, 4}));
    Add(h, "ALSFactor", Values({1, 1, 1, 1}));
    // Four variables by five components, given row by row. The last row is 16 to 20, so a cut to
    // three sources leaves 16, 17, 18 in it.
    Add(h, "ALSProfilesPadded", Rows(5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    return h;
  }

  ULONG MakeMcr() {
    MCRResTR* run = new MCRResTR;
    run->SetComponents(3);
    run->SetThingySetting(11);
    // Setting 11 of 21 lies halfway: (11 - 1) / (21 - 1) = 0.50, the figure the info text shows,
    // whereas 11 / 21 would print as 0.52.
    run->SetOptimalSolution(21);
    ULONG h = MakeResult(run, "MCR");
    Add(h, kTransformOptionsName, new TransformOptions(new TransformOptionsTR));
    Add(h, "CurveResOffset", Values({1, 2, 3, 4}));
    Add(h, "CurveResFactor", Values({2, 2, 2, 2}));
    Add(h, "CurveResNormalizedLoading", Rows(3, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1}));
    // Two columns and three rows, (0, 1), (0, 2) and (0, 3), so Get(2, 3) is 3.
    Add(h, "CurveResNormalizedScoreBounds", Rows(2, {0, 1, 0, 2, 0, 3}));
    return h;
  }

  // Both text writers refuse with the declared reason and write nothing.
  void ExpectNoTextForm(MvModel* m) {
    for (bool enhanced : {false, true}) {
      FILE* f = std::tmpfile();
      EXPECT_FALSE(enhanced ? m->WriteAsciiEnhancedModel(f) : m->WriteAsciiModel(f));
      EXPECT_EQ(std::ftell(f), 0);
      std::fclose(f);
      // The text is compared before the error is cleared. Clearing in each pass makes the second
      // writer declare an error of its own.
      void* value = nullptr;
      EXPECT_TRUE(err_GetParam(err_IsError(), 0, value));
      EXPECT_STREQ(static_cast<const char*>(value), "Model not saved. This model has no text file form.");
      err_ClearAll(err_IsError());
    }
    EXPECT_TRUE(m->CanSaveType(MST_Binary));
    EXPECT_FALSE(m->CanSaveType(MST_EnhancedASCII));
  }
};

TEST_F(CurveResolutionModelTest, AlsProfilesAreCutToTheChosenSources) {
  struct Case {
    BYTE sources;
    ULONG columns;
  } cases[] = {{3, 3}, {5, 5}};
  // Three sources drop two padded columns and five drop none, which covers both the cut and the
  // uncut case.
  for (const Case& c : cases) {
    ALSModel* m = Linked<ALSModel>(MakeAls(c.sources));
    ASSERT_NE(m->GetProfiles(), nullptr);
    EXPECT_EQ(m->GetProfiles()->GetCols(), c.columns);
    EXPECT_EQ(m->GetProfiles()->GetRows(), 4u);
    NVectorFloat* stored = m->GetRecord()->GetMember(kAlsProfiles);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->DimensionSize(0), c.columns);
    // NVectorFloat counts from 0 where Matrix counts from 1: with three sources this reads Get(2,
    // 3) = 18, the last kept value of the last variable.
    EXPECT_EQ(stored->Get(c.columns - 1, 3), static_cast<float>(15 + c.columns));
    EXPECT_EQ(m->GetNumSrcs(), c.sources);
    EXPECT_EQ(m->GetSamplesUsed(), clstest::kSamples);
    EXPECT_EQ(m->GetModelVersion(), 500u);
    m->Release();
  }
}

TEST_F(CurveResolutionModelTest, AModelOfADriversRunFindsTheRunRecordAtTheResultRoot) {
  ALSModel* m = Linked<ALSModel>(MakeAls(3, false));
  EXPECT_EQ(m->GetNumSrcs(), 3u);
  EXPECT_NE(m->GetProfiles(), nullptr);
  m->Release();
}

TEST_F(CurveResolutionModelTest, AlsConstraintsNamesTextAndModelFile) {
  ALSModel* m = Linked<ALSModel>(MakeAls(3));
  EXPECT_TRUE(m->GetNonnegAmtConstraint());
  EXPECT_FALSE(m->GetNonnegProfilesConstraint());
  EXPECT_EQ(m->GetClosureChoice(), CLOSURE_AMOUNTS);
  std::string text = Info(m);
  EXPECT_NE(text.find("Assumed # of Sources: 3\r\nClosure Choice: Amounts\r\nNon-negativity constraints: Amounts\r\n"
                      "Unimodality constraints: Amounts & Profiles"),
            std::string::npos);
  EXPECT_STREQ(m->GetSubResultName(5), "5");  // the component total, not the sources
  ExpectSameThroughModelFile(m->GetRecord());
  ULONG tag = 0;
  TagRef* back = ThroughModelFile(m->GetRecord(), tag);
  ASSERT_NE(back, nullptr);
  ALSModel* read = new ALSModel("read", static_cast<ModelALS*>(back));
  read->AddRef();
  // The model takes hold of the record first; only then does the test give up its tag.
  back->UnTag(tag);
  ASSERT_NE(read->GetProfiles(), nullptr);
  EXPECT_EQ(read->GetProfiles()->Get(3, 4), 18.0f);
  EXPECT_EQ(read->GetOffset()->Get(4), 4.0f);
  EXPECT_TRUE(read->GetUnimodProfilesConstraint());
  read->Release();
  // The flag reads as on for 1 but not for 2, so a caller cannot pass just any nonzero value.
  m->SetUnimodAmtConstraint(2);
  EXPECT_FALSE(m->GetUnimodAmtConstraint());
  m->SetUnimodAmtConstraint(1);
  EXPECT_TRUE(m->GetUnimodAmtConstraint());
  ExpectNoTextForm(m);
  m->Release();
}

TEST_F(CurveResolutionModelTest, McrSettingsTextAndModelFile) {
  CResModel* m = Linked<CResModel>(MakeMcr());
  EXPECT_EQ(m->GetBestSetting(), 11u);
  EXPECT_EQ(m->GetNumBestSettings(), 21u);
  EXPECT_EQ(m->GetSamplesUsed(), clstest::kSamples);
  EXPECT_EQ(m->GetV()->GetCols(), 3u);
  EXPECT_EQ(m->GetScoreBounds()->Get(2, 3), 3.0f);
  std::string text = Info(m);
  const std::string tail = std::string("Assumed # of Sources: 3\r\nOptimal solution: 0.50 (= 11 of 21)") + '\0';
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  ExpectSameThroughModelFile(m->GetRecord());
  ULONG tag = 0;
  TagRef* back = ThroughModelFile(m->GetRecord(), tag);
  ASSERT_NE(back, nullptr);
  CResModel* read = new CResModel("read", static_cast<ModelSMCR*>(back));
  read->AddRef();
  back->UnTag(tag);
  EXPECT_EQ(read->GetBestSetting(), 11u);
  ASSERT_NE(read->GetV(), nullptr);
  EXPECT_EQ(read->GetV()->Get(1, 4), 1.0f);
  EXPECT_EQ(read->GetFactor()->Get(1), 2.0f);
  read->Release();
  ExpectNoTextForm(m);
  m->Release();
}

}  // namespace
