#include "qem/models/pls_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "qem/models/pcr_model.h"
#include "qem/models/plsda_model.h"
#include "qem/models/tests/regression_fixture.h"
#include "qem/workspace/file_functions.h"
#include "testing/scratch_folder.h"

namespace {

class PlsModelTest : public regtest::RegressionFixture {};

TEST_F(PlsModelTest, GuidedWaveFlagNeedsValidationMeanCentringAndEveryProduct) {
  struct Case {
    VALIDATING validation;
    SCALING scaling;
    bool ess, nipals, flag;
  } cases[] = {
      {VALIDATING_CROSS, SCALING_MEAN_CENTER, true, true, true},
      {VALIDATING_NONE, SCALING_MEAN_CENTER, true, true, false},
      {VALIDATING_CROSS, SCALING_AUTOSCALE, true, true, false},
      {VALIDATING_CROSS, SCALING_MEAN_CENTER, false, true, false},
      {VALIDATING_CROSS, SCALING_MEAN_CENTER, true, false, false},
  };
  for (const Case& c : cases) {
    regtest::ResultShape shape;
    shape.validation = c.validation;
    shape.scaling = c.scaling;
    shape.essValidated = c.ess;
    shape.nipals = c.nipals;
    PlsModel* m = Linked<PlsModel>(MakeResult(shape));
    EXPECT_EQ(m->GetGuidedWaveFlag(), c.flag) << c.validation << " " << c.scaling << " " << c.ess << c.nipals;
    m->Release();
  }
}

TEST_F(PlsModelTest, ModelResidualAtTheOptimalFactorCount) {
  regtest::ResultShape plain;
  plain.validation = VALIDATING_NONE;
  PlsModel* pls = Linked<PlsModel>(MakeResult(plain));
  EXPECT_EQ(pls->GetModRes(0), 4.0f);  // "ResSumSquares" (9, 4) at 2 factors
  EXPECT_EQ(pls->GetModRes(1), 9.0f);  // at 1 factor
  pls->Release();
  regtest::ResultShape pcr;
  pcr.algorithm = kAlgoPCR;
  PcrModel* m = Linked<PcrModel>(MakeResult(pcr));
  EXPECT_EQ(m->GetModRes(0), 12.0f);  // validated: column sums (9, 12) of "ESSValidated"
  EXPECT_NE(m->GetTrainingSetScores(1), nullptr);
  m->Release();
  regtest::ResultShape da;
  da.algorithm = kAlgoPLSDA;
  PlsDAModel* classes = Linked<PlsDAModel>(MakeResult(da));
  EXPECT_EQ(classes->GetModRes(0), 0.0f);
  EXPECT_EQ(classes->GetModRes(0, 2), 12.0f);
  classes->Release();
}

// Binary always; the text kinds for PCR and PLS; the calibration and Guided Wave files only while
// the model is linked to its result, and Guided Wave for PLS alone.
TEST_F(PlsModelTest, FileKindsByAlgorithmAndLink) {
  struct Case {
    ULONG algorithm;
    bool linked;
    bool kinds[6];  // index = ModelSaveType
  } cases[] = {
      {kAlgoPLS, true, {false, true, true, true, true, true}},
      {kAlgoPLS, false, {false, true, true, false, true, false}},
      {kAlgoPCR, true, {false, true, true, true, true, false}},
      {kAlgoPCR, false, {false, true, true, false, true, false}},
      {kAlgoPLSDA, true, {false, true, false, false, false, false}},
  };
  for (const Case& c : cases) {
    CalModel* m = c.algorithm == kAlgoPLS   ? static_cast<CalModel*>(new PlsModel("k", nullptr))
                  : c.algorithm == kAlgoPCR ? static_cast<CalModel*>(new PcrModel("k", nullptr))
                                            : static_cast<CalModel*>(new PlsDAModel("k", nullptr));
    m->AddRef();
    if (c.linked) m->SetAlgResultSource(0);
    for (ULONG kind = 0; kind <= 5; ++kind) EXPECT_EQ(m->CanSaveType(kind), c.kinds[kind]) << c.algorithm << " " << kind;
    EXPECT_FALSE(m->CanSaveType(6));
    m->Release();
  }
}

}  // namespace
