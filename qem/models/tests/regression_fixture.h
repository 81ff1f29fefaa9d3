#pragma once
// A workspace of 5 X variables, 2 Ys and 6 samples with a "Full Data" set, and a hand-built
// calibration result set of PCR, PLS or PLS-DA with one sub-result per Y and the items the models
// read. Models made over it are linked; a model of the text-file tests is filled by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/algorithms/calib_res.h"
#include "qem/models/cal_model.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/n_mark.h"
#include "shared/transform_options_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace regtest {

constexpr ULONG kXVars = 5, kYs = 2, kSamples = 6, kFactors = 2;

// A matrix of cols columns given row by row.
inline Matrix* Rows(ULONG cols, std::initializer_list<float> values) {
  ULONG rows = static_cast<ULONG>(values.size()) / cols;
  Matrix* m = new Matrix(cols, rows);
  ULONG at = 0;
  for (float x : values) {
    m->Set(at % cols + 1, at / cols + 1, x);
    ++at;
  }
  return m;
}

inline Vector* Values(std::initializer_list<float> values) {
  Vector* v = new Vector(static_cast<ULONG>(values.size()), 0);
  ULONG i = 1;
  for (float x : values) v->Set(i++, x);
  return v;
}

// What a result set holds for the tests to vary.
struct ResultShape {
  ULONG algorithm = kAlgoPLS;
  VALIDATING validation = VALIDATING_CROSS;
  SCALING scaling = SCALING_MEAN_CENTER;
  bool essValidated = true;
  bool nipals = true;
  ULONG osc = 0;
};

class RegressionFixture : public qemtest::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    DataInfo* info = new DataInfo(kXVars, 1, kYs, kSamples);
    info->AddRef();
    ASSERT_EQ(qemCBFBroadcast(BCV_DATA_CREATED, info), 1u);
    info->Release();
    xcl_ = qemXSMNew("Full Data", nullptr, nullptr);
    ASSERT_NE(xcl_, kNoHandle);
  }

  void TearDown() override {
    for (Matrix* m : temps_) m->Release();
    temps_.clear();
    WorkspaceFixture::TearDown();
  }

  // A matrix the test holds until it ends (for calls that keep only a copy).
  Matrix* Temp(Matrix* m) {
    m->AddRef();
    temps_.push_back(m);
    return m;
  }

  // A result set of the shape, committed under "Full Data"; answers its handle.
  ULONG MakeResult(const ResultShape& shape) {
    CalibResTR* run = shape.algorithm == kAlgoPCR    ? static_cast<CalibResTR*>(new PCRResTR)
                      : shape.algorithm == kAlgoPLS ? static_cast<CalibResTR*>(new PLSResTR)
                                                    : static_cast<CalibResTR*>(new PLSDAResTR);
    run->SetNumYs(kYs);
    run->SetComponents(3);
    run->SetScaling(shape.scaling);
    run->SetValidation(shape.validation);
    run->SetLeaveOut(2);
    run->SetProbThreshold(0.95f);
    run->SetSumOfSquares(42.0);
    run->SetOSCComponents(shape.osc);
    run->SetOSCTolerance(0.001f);
    run->SetClassVarIndexForYs(1);
    CALIBSETRes* root = new CALIBSETRes(run);
    root->SetHXcl(xcl_);
    std::string name = "PLS" + std::to_string(++results_);
    ULONG h = qemCreateDatum(name.c_str(), root);
    EXPECT_NE(h, kNoHandle);
    EXPECT_TRUE(qemXSMAddAlgResultRoot(xcl_, h));
    add(h, "xMeans", Values({1, 2, 3, 4, 5}));
    add(h, "yMeans", Values({10, 20}));
    add(h, "xNorms", Values({1, 1, 1, 1, 1}));
    add(h, "yNorms", Values({1, 2}));
    for (ULONG i = 1; i <= kYs; ++i) {
      std::string sub = std::to_string(i);
      CALIBRes* y = new CALIBRes;
      CalibSubResTR* r = y->GetAlgResTR();
      r->SetThingySetting(static_cast<BYTE>(3 - i));
      r->SetYMin(-1.0f * i);
      r->SetYMax(5.0f * i);
      r->SetYIndex(4 * i);
      r->SetClassSize(2 + i);
      MvName* name = new MvName(i == 1 ? "Moisture" : "Oil", 0);
      name->AddRef();
      y->YName_Share(name);
      name->Release();
      EXPECT_TRUE(qemAddDatum(h, sub.c_str(), y, nullptr, true));
      add(h, "V", Rows(kFactors, {1, 0, 0, 1, 1, 1, 2, 0, 0, 0}), sub);
      add(h, "S", Rows(kFactors, {2, 0, 0, 4}), sub);
      add(h, "UY", Rows(1, {2, 8}), sub);
      add(h, "Score", Rows(kFactors, {2, 1, 0, 1, 2, -1, 0, -1, 1, 0, 1, 0}), sub);
      add(h, "Errors", Rows(6, {0.5f, 1, 1, 1, 1, 1, 0.25f, 1, 1, 1, 1, 1}), sub);
      add(h, "ResSumSquares", Rows(1, {9, 4}), sub);
      add(h, "Eigenvalues Matrix", Rows(3, {5, 50, 50, 3, 30, 80}), sub);
      if (shape.essValidated) add(h, "ESSValidated", Rows(kFactors, {1, 2, 3, 4, 5, 6}), sub);
      if (shape.nipals)
        for (const char* n : {"Loading Nipals", "Scores Nipals", "PredVal"}) add(h, n, Rows(1, {1}), sub);
      if (shape.osc) {
        add(h, "DOSCweights", Rows(1, {1, 2, 3, 4, 5}), sub);
        add(h, "DOSCloadings", Rows(1, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}), sub);
      }
    }
    return h;
  }

  void add(ULONG h, const char* name, DataType* data, const std::string& sub = "") {
    EXPECT_TRUE(qemAddDatum(h, name, data, sub.empty() ? nullptr : sub.c_str(), true)) << name;
  }

  // A linked model filled from the result set.
  template <class M>
  M* Linked(ULONG h) {
    M* m = new M("Full Data:PLS1", nullptr);
    m->AddRef();
    m->SetAlgResultSource(h);
    EXPECT_EQ(m->PrepareAlgLinkedMod(), 1u);
    return m;
  }

  ULONG xcl_ = kNoHandle;
  std::vector<Matrix*> temps_;
  int results_ = 0;
};

}  // namespace regtest
