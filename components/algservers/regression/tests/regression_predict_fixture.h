#pragma once
// What the PCR and PLS server tests share: the data store with run trees and model nodes, a
// stored regression model record made from a run's items as the driver's model does, and the
// matrices fetched through any of the servers' item entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/common/server_arrays.h"
#include "testing/run_tree.h"
#include "shared/model_fb_reg.h"
#include "shared/n_vector_float.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"

namespace regtest {

// Samples by variables as the store's variables-by-samples block.
inline NVectorFloat* Block(const Eigen::MatrixXd& x) {
  auto* b = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index v = 0; v < x.cols(); ++v)
    for (Eigen::Index j = 0; j < x.rows(); ++j) b->Set(float(x(j, v)), ULONG(v), ULONG(j));
  return b;
}
// A matrix as a model member stores it: columns by rows.
inline NVectorFloat* Store(const Eigen::MatrixXd& m) {
  auto* b = new NVectorFloat(2, ULONG(m.cols()), ULONG(m.rows()));
  for (Eigen::Index c = 0; c < m.cols(); ++c)
    for (Eigen::Index r = 0; r < m.rows(); ++r) b->Set(float(m(r, c)), ULONG(c), ULONG(r));
  return b;
}
inline NVectorFloat* StoreVector(const Eigen::VectorXd& v) {
  auto* b = new NVectorFloat(1, ULONG(v.size()));
  for (Eigen::Index i = 0; i < v.size(); ++i) b->Set(float(v(i)), ULONG(i));
  return b;
}

struct ModelY {
  Eigen::MatrixXd v, s, uy, scores, errors, residual;
  unsigned best = 1;
};
struct ModelParts {
  ULONG algo = kAlgoPCR;
  SCALING scaling = SCALING_MEAN_CENTER;
  VALIDATING validation = VALIDATING_NONE;
  ULONG samples = 0;
  Eigen::VectorXd xMeans, xNorms, yMeans, yNorms;
  Eigen::MatrixXd adjustSpectra;  // transfer samples by model columns, may be empty
  std::vector<ModelY> ys;
  std::vector<Eigen::MatrixXd> oscWeights, oscLoadings;  // per Y with OSC; empty without
};

inline ModelFBReg* BuildModel(const ModelParts& p) {
  auto* m = new ModelFBReg("Set:Model", p.algo);
  m->SetNumYs(ULONG(p.ys.size()));
  m->SetScaling(p.scaling);
  m->SetValidation(p.validation);
  m->SetNumSamples(p.samples);
  m->SetXVarsTotal(ULONG(p.xMeans.size()));
  m->SetXVarsIncl(ULONG(p.xMeans.size()));
  m->SetComponentTotal(ULONG(p.ys[0].v.cols()));
  m->SetModelVersion(kModelVersionCurrent);
  m->SetMember(kFBRegXMeans, StoreVector(p.xMeans));
  m->SetMember(kFBRegXNorms, StoreVector(p.xNorms));
  m->SetMember(kFBRegYMeans, StoreVector(p.yMeans));
  m->SetMember(kFBRegYNorms, StoreVector(p.yNorms));
  if (p.adjustSpectra.size()) m->SetMember(kFBRegAdjustSpectra, Store(p.adjustSpectra));
  m->SetNumOSCComponents(p.oscWeights.empty() ? 0 : ULONG(p.oscWeights[0].cols()));
  m->CreatePerYRecords(ULONG(p.ys.size()));
  for (size_t i = 0; i < p.ys.size(); ++i) {
    ModelFBRegPerY* y = m->GetPerY(ULONG(i));
    const ModelY& s = p.ys[i];
    y->SetMember(kPerYV, Store(s.v));
    y->SetMember(kPerYS, Store(s.s));
    y->SetMember(kPerYUY, Store(s.uy));
    if (s.scores.size()) y->SetMember(kPerYScores, Store(s.scores));
    if (s.errors.size()) y->SetMember(kPerYStdError, Store(s.errors));
    if (s.residual.size()) y->SetMember(kPerYModelResidual, Store(s.residual));
    if (i < p.oscWeights.size()) y->SetMember(kPerYOSCWeights, Store(p.oscWeights[i]));
    if (i < p.oscLoadings.size()) y->SetMember(kPerYOSCLoadings, Store(p.oscLoadings[i]));
    y->SetBestComponent(s.best);
  }
  return m;
}

// A matrix through an item entry of the servers' shape; empty when refused.
template <class Server, class Entry>
Eigen::MatrixXd Fetch(Server* server, Entry entry, BYTE which, ULONG y, BYTE count) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  if (FAILED((server->*entry)(which, y, count, &cols, &rows, &a))) return Eigen::MatrixXd();
  Eigen::MatrixXd m;
  std::string error;
  EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
  SafeArrayDestroy(a);
  return m;
}

inline SAFEARRAY* Array(const Eigen::MatrixXd& m) {
  ULONG cols = 0, rows = 0;
  return MatrixToSafeArray(m, &cols, &rows);
}

// The largest difference relative to the largest magnitude of want.
inline double Relative(const Eigen::MatrixXd& got, const Eigen::MatrixXd& want) {
  if (got.rows() != want.rows() || got.cols() != want.cols()) return 1e9;
  return (got - want).cwiseAbs().maxCoeff() / std::max(1e-30, want.cwiseAbs().maxCoeff());
}

class RegressionServerTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
  }
  void TearDown() override {
    for (STOR_VANE_ID root : roots) sv->DeleteNode(root);
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }
  // The tree of x and y; the run-options node, or the subset node without options.
  STOR_VANE_ID Push(const Eigen::MatrixXd& x, const Eigen::MatrixXd& y, TagRef* options) {
    RunTree t = PushRunTree(sv, Block(x), nullptr, y.size() ? Block(y) : nullptr, nullptr,
                            ExclusionMarks(ULONG(x.cols()), {}), options);
    roots.push_back(t.root);
    return options ? t.options : t.subset;
  }
  STOR_VANE_ID PushModel(TagRef* model) {
    const STOR_VANE_ID root = AddNode(sv, 0, 8, nullptr);
    roots.push_back(root);
    return AddNode(sv, root, 9, model);
  }

  IShareData* sv = nullptr;
  std::vector<STOR_VANE_ID> roots;
};

}  // namespace regtest
