// Predictions of the PCR and PLS drivers on new samples: which measured Y a model Y is matched
// with, the error table checked against the figures worked out here from the predictions and the
// measured values, adjustment to transfer rows end to end, and failures that leave nothing behind.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <string>
#include <vector>

#include "interfaces/storvane.h"
#include "qem/drivers/regression/tests/regression_driver_fixture.h"
#include "qem/prefs/pref_functions.h"
#include "shared/model_fb_reg.h"
#include "velmar/data/ulong.h"

namespace {

using qemtest::Declared;

constexpr ULONG kErrorAnalysis = 15, kPredictedYs = 17;

ULONG resultsOf(ULONG set) {
  Exclude* s = qemXSMGet(set);
  MvEnum* handles = s ? s->EnumAlgResHandles() : nullptr;
  const ULONG n = handles ? handles->Size() : 0;
  delete handles;
  return n;
}

class RegressionPredictCasesTest : public qemtest::RegressionDriverFixture {
 protected:
  std::vector<Driver*> drivers() { return {&pcr_, &pls_}; }

  // The predicted Ys of every model Y at its chosen count: one column per model Y.
  Eigen::MatrixXd predicted(const Driver& d, AlgResultID* id) {
    Counted<DataType> got = verb(d, kPredictedYs, id, 0);
    auto* m = dynamic_cast<Matrix*>(got.get());
    Eigen::MatrixXd out;
    if (!m) return out;
    out.resize(m->GetRows(), m->GetCols());
    for (ULONG c = 1; c <= m->GetCols(); ++c)
      for (ULONG r = 1; r <= m->GetRows(); ++r) out(r - 1, c - 1) = m->Get(c, r);
    return out;
  }
  Eigen::MatrixXd errorTable(const Driver& d, AlgResultID* id) {
    Counted<DataType> got = verb(d, kErrorAnalysis, id, 0);
    auto* m = dynamic_cast<Matrix*>(got.get());
    Eigen::MatrixXd out;
    if (!m) return out;
    out.resize(m->GetRows(), m->GetCols());
    for (ULONG c = 1; c <= m->GetCols(); ++c)
      for (ULONG r = 1; r <= m->GetRows(); ++r) out(r - 1, c - 1) = m->Get(c, r);
    return out;
  }
  // RMSEP, SEP, Bias, PRESS, r, Factors, Slope, Intercept of predictions p against measured y,
  // written out plainly.
  static Eigen::VectorXd figures(const Eigen::VectorXd& p, const Eigen::VectorXd& y, double factors) {
    const double n = double(p.size());
    const Eigen::VectorXd e = p - y;
    const double bias = e.mean(), press = e.squaredNorm();
    const Eigen::VectorXd pc = p.array() - p.mean(), yc = y.array() - y.mean();
    const double slope = pc.dot(yc) / yc.squaredNorm();
    Eigen::VectorXd f(8);
    f << std::sqrt(press / n), std::sqrt((e.array() - bias).square().sum() / (n - 1)), bias, press,
        pc.dot(yc) / (pc.norm() * yc.norm()), factors, slope, p.mean() - slope * y.mean();
    return f;
  }
  static Eigen::VectorXd measured(ULONG column, const std::vector<ULONG>& rows) {
    Eigen::VectorXd y(Eigen::Index(rows.size()));
    for (size_t k = 0; k < rows.size(); ++k) y(Eigen::Index(k)) = cell(column, rows[k]);
    return y;
  }
  static std::vector<ULONG> later(ULONG count) {
    std::vector<ULONG> rows;
    for (ULONG s = kCalibration + 1; s <= kCalibration + count; ++s) rows.push_back(s);
    return rows;
  }
};

// The first "Y1" of the target misses a value, so the model's Y1 is matched with the second: its
// entry names that column and the error table is the one a target holding only that copy gets.
TEST_F(RegressionPredictCasesTest, AModelYHeldTwiceWithAMissingValueFirstMatchesTheCompleteCopy) {
  const std::vector<ULONG> rows = later(10);
  table()->GetMatrix()->Set(kY1, rows[3], kMissingValue);
  const ULONG twice = laterSet("twice", rows, {});
  const ULONG once = laterSet("once", rows, {kY1});
  for (Driver* d : drivers()) {
    SCOPED_TRACE(d->name);
    AlgResultID* fitted = run(*d, 5, VALIDATING_NONE);
    ASSERT_NE(fitted, nullptr);
    CalModel* model = modelOf(*d, fitted);
    predictWith(*d, 0);
    AlgResultID* both = predict(*d, twice, model);
    AlgResultID* copy = predict(*d, once, model);
    std::string why;
    testkit::NewestError(nullptr, &why);
    ASSERT_TRUE(both && copy) << why;
    auto* match = dynamic_cast<Vector*>(qemGetAlgResult(both, "YVar Name Match", nullptr));
    ASSERT_TRUE(match && match->Size() == 2);
    EXPECT_EQ(match->Get(1), 3.0f) << "the included Ys are Y1, Y2, Y1";
    EXPECT_EQ(match->Get(2), 2.0f);
    const Eigen::MatrixXd table = errorTable(*d, both);
    ASSERT_EQ(table.rows(), 9);
    ASSERT_EQ(table.cols(), 2);
    EXPECT_EQ(table, errorTable(*d, copy));
    const Eigen::MatrixXd p = predicted(*d, both);
    ASSERT_EQ(p.rows(), Eigen::Index(rows.size()));
    const double k = double(d->server->GetOptimalComponents(both->GetAlgResRootHDtm(), 1));
    const Eigen::VectorXd want = figures(p.col(0), measured(kY1Again, rows), k);
    for (Eigen::Index f = 0; f < 8; ++f) EXPECT_NEAR(table(f, 0), want(f), 1e-4 * std::max(1.0, std::fabs(want(f)))) << f;
  }
}

// Two matched Ys give a column each, the engine's eight figures over the model residual; a model
// without residual vectors has none to show, and its ninth row is 0.
TEST_F(RegressionPredictCasesTest, TwoMatchedYsWithoutAModelResidualGiveNineRowsEndingInZero) {
  const std::vector<ULONG> rows = later(12);
  const ULONG target = laterSet("new", rows, {kY1Again});
  for (Driver* d : drivers()) {
    SCOPED_TRACE(d->name);
    AlgResultID* fitted = run(*d, 5, VALIDATING_NONE);
    ASSERT_NE(fitted, nullptr);
    CalModel* model = modelOf(*d, fitted);
    for (ULONG y = 0; y < 2; ++y) model->SetModResVec(y, nullptr);
    predictWith(*d, 0);
    AlgResultID* id = predict(*d, target, model);
    std::string why;
    testkit::NewestError(nullptr, &why);
    ASSERT_NE(id, nullptr) << why;
    for (ULONG y = 1; y <= 2; ++y) EXPECT_EQ(item(id, "Model Residual ESS Vector", y), nullptr) << y;
    const Eigen::MatrixXd table = errorTable(*d, id);
    ASSERT_EQ(table.rows(), 9);
    ASSERT_EQ(table.cols(), 2);
    const Eigen::MatrixXd p = predicted(*d, id);
    ASSERT_EQ(p.rows(), Eigen::Index(rows.size()));
    const ULONG columns[] = {kY1, kY2};
    for (Eigen::Index y = 0; y < 2; ++y) {
      const double k = double(d->server->GetOptimalComponents(id->GetAlgResRootHDtm(), ULONG(y) + 1));
      const Eigen::VectorXd want = figures(p.col(y), measured(columns[y], rows), k);
      for (Eigen::Index f = 0; f < 8; ++f)
        EXPECT_NEAR(table(f, y), want(f), 1e-4 * std::max(1.0, std::fabs(want(f)))) << "Y " << y + 1 << " row " << f + 1;
      EXPECT_EQ(table(8, y), 0.0) << "Y " << y + 1;
    }
  }
}

// A model run with calibration transfer keeps eight transfer spectra. Given them back as the
// target's transfer rows, every adjust type leaves their predictions as they were; with the
// target offset by 0.05 under the additive type, or scaled by 1.1 under the multiplicative one,
// the transfer rows and four other new samples predict as they do unmoved and unadjusted.
TEST_F(RegressionPredictCasesTest, TransferRowsAdjustedThroughTheDriverPredictAsTheModelsOwn) {
  constexpr ULONG kTransfer = 8, kOthers = 4;
  ASSERT_TRUE(qemUserPrefUIntSet("Prediction Options", "Mod Adjust Smp Limit", "8/1/1000"));
  const std::vector<ULONG> rows = later(kTransfer + kOthers);
  const ULONG target = laterSet("transfer", rows, {kY1Again});
  for (Driver* d : drivers()) {
    SCOPED_TRACE(d->name);
    AlgResultID* fitted = run(*d, 4, VALIDATING_NONE, 0, true);
    ASSERT_NE(fitted, nullptr);
    auto* order = dynamic_cast<Vector*>(qemGetAlgResult(fitted, "BestOrderOfSamples", nullptr));
    ASSERT_TRUE(order && order->Size() == kTransfer);
    CalModel* model = modelOf(*d, fitted);
    ASSERT_NE(model->GetAdjustSig(), 0u);
    // The transfer rows are the chosen calibration samples in the order the model keeps them.
    auto write = [&](double scale, double offset) {
      for (ULONG k = 0; k < rows.size(); ++k) {
        writeSample(rows[k], k < kTransfer ? ULONG(order->Get(k + 1)) : rows[k], scale, offset);
        table()->GetMatrix()->Set(kMaskColumn, rows[k], k < kTransfer ? 1.0f : 0.0f);
      }
    };
    auto predictAs = [&](ULONG type) {
      predictWith(*d, type);
      AlgResultID* id = predict(*d, target, model);
      std::string why;
      testkit::NewestError(nullptr, &why);
      EXPECT_NE(id, nullptr) << "type " << type << ": " << why;
      return id ? predicted(*d, id) : Eigen::MatrixXd();
    };
    auto differs = [](const Eigen::MatrixXd& a, const Eigen::MatrixXd& b, Eigen::Index n) {
      return (a.topRows(n) - b.topRows(n)).cwiseAbs().maxCoeff() / b.topRows(n).cwiseAbs().maxCoeff();
    };
    write(1.0, 0.0);
    const Eigen::MatrixXd plain = predictAs(0);
    ASSERT_EQ(plain.rows(), Eigen::Index(rows.size()));
    for (ULONG type = 1; type <= 4; ++type) {
      const Eigen::MatrixXd p = predictAs(type);
      ASSERT_EQ(p.rows(), plain.rows());
      EXPECT_LE(differs(p, plain, kTransfer), 1e-5) << "type " << type;
      AlgResultID* id = ids_.back();
      auto* used = dynamic_cast<Ulong*>(qemGetAlgResult(id, "AdjustNumberPerClass", nullptr));
      ASSERT_NE(used, nullptr);
      EXPECT_EQ(used->Get(), kTransfer);
      EXPECT_TRUE(qemAlgResAvailable(id, "AdjustedTransformedXBlock", nullptr)) << type;
    }
    const struct {
      ULONG type;
      double scale, offset;
    } moved[] = {{1, 1.0, 0.05}, {2, 1.1, 0.0}};
    for (const auto& m : moved) {
      write(m.scale, m.offset);
      EXPECT_GT(differs(predictAs(0), plain, plain.rows()), 1e-3) << "moving the rows moves their predictions";
      const Eigen::MatrixXd p = predictAs(m.type);
      ASSERT_EQ(p.rows(), plain.rows());
      EXPECT_LE(differs(p, plain, plain.rows()), 1e-5) << "type " << m.type;
    }
  }
}

// Failures after the result set was made: the store refusing the model, the server refusing to
// load it, and the plots failing after the commit. Each answers none, declares why, and leaves
// neither a result set in the target nor a node in the store.
class RegressionPredictFailuresTest : public RegressionPredictCasesTest {
 protected:
  // The subset tree the frame pushes for a prediction, and its removal.
  STOR_VANE_ID pushed(const Driver& d, ULONG set) {
    STOR_VANE_ID node = 0;
    EXPECT_TRUE(d.entry->AddToSv(set, node, kAlgRunNodeId));
    return node;
  }
  void removeTree(STOR_VANE_ID node) {
    STOR_VANE_ID parent = 0;
    if (SUCCEEDED(realStore()->GetParent(node, &parent)) && parent) realStore()->DeleteNode(parent);
  }
};

TEST_F(RegressionPredictFailuresTest, AStoreRefusingTheModelLeavesNothing) {
  const ULONG target = laterSet("new", later(6), {kY1Again});
  for (Driver* d : drivers()) {
    SCOPED_TRACE(d->name);
    AlgResultID* fitted = run(*d, 3, VALIDATING_NONE);
    ASSERT_NE(fitted, nullptr);
    CalModel* model = modelOf(*d, fitted);
    predictWith(*d, 0);
    const ULONG nodes = storeNodes(), results = resultsOf(target);
    AlgContext context;
    context.hXcl = target;
    context.svNode = pushed(*d, target);
    context.model = model;
    qemtest::takeDeclared();
    store()->failPuts = true;
    EXPECT_EQ(d->server->DoPredict(&context), nullptr);
    store()->failPuts = false;
    removeTree(context.svNode);
    const std::vector<Declared> said = qemtest::takeDeclared();
    const Declared* refusal = qemtest::findDeclared(said, "Could not add model to Storvane");
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->source, std::string(d->name) + "Alg :: DoPredictions");
    EXPECT_EQ(refusal->severity, ULONG(ERR_ERROR));
    EXPECT_EQ(refusal->code, 20000u);
    EXPECT_EQ(resultsOf(target), results);
    EXPECT_EQ(storeNodes(), nodes);
  }
}

TEST_F(RegressionPredictFailuresTest, AServerRefusingTheModelIsReportedInItsOwnWords) {
  const ULONG target = laterSet("new", later(6), {kY1Again});
  for (Driver* d : drivers()) {
    SCOPED_TRACE(d->name);
    AlgResultID* fitted = run(*d, 3, VALIDATING_NONE);
    ASSERT_NE(fitted, nullptr);
    CalModel* model = modelOf(*d, fitted);
    model->GetRecord()->SetNumSamples(1);
    predictWith(*d, 0);
    const ULONG nodes = storeNodes(), results = resultsOf(target);
    qemtest::takeDeclared();
    EXPECT_EQ(predict(*d, target, model), nullptr);
    const std::vector<Declared> all = qemtest::takeDeclared();
    const Declared* said = qemtest::findDeclared(all, "fewer than two samples");
    ASSERT_NE(said, nullptr) << "the server's text";
    EXPECT_EQ(said->source, "ProcessCOMErrorBSTR");
    EXPECT_EQ(resultsOf(target), results);
    EXPECT_EQ(storeNodes(), nodes);
  }
}

// Drivers whose prediction plots fail, and see the committed result set while they do.
template <class Base>
struct PlotlessDriver final : Base {
  bool BuildPdtItems(AlgResultID* id) override {
    committed = id ? resultsOf(id->GetHXcl()) : 0;
    return false;
  }
  ULONG committed = 0;
};

TEST_F(RegressionPredictFailuresTest, PlotsFailingAfterTheCommitTakeTheResultBackOut) {
  // A registry of its own, with the plotless drivers under the same names.
  qemLibraryState().algorithms->Release();
  qemLibraryState().algorithms = new AlgSetManager;
  qemLibraryState().algorithms->AddRef();
  for (MvName* n : names_) n->Release();
  names_.clear();
  auto* plotlessPcr = new PlotlessDriver<PCRAlg>;
  auto* plotlessPls = new PlotlessDriver<PLSAlg>;
  pcr_ = add(plotlessPcr, "PCR", PCRAlg::kAlgoID, false);
  pls_ = add(plotlessPls, "PLS", PLSAlg::kAlgoID, true);
  ASSERT_TRUE(pcr_.entry && pls_.entry);
  const ULONG target = laterSet("new", later(6), {kY1Again});
  const ULONG* seen[] = {&plotlessPcr->committed, &plotlessPls->committed};
  int k = 0;
  for (Driver* d : drivers()) {
    SCOPED_TRACE(d->name);
    AlgResultID* fitted = run(*d, 3, VALIDATING_NONE);
    ASSERT_NE(fitted, nullptr);
    CalModel* model = modelOf(*d, fitted);
    predictWith(*d, 0);
    const ULONG nodes = storeNodes(), results = resultsOf(target);
    EXPECT_EQ(predict(*d, target, model), nullptr);
    EXPECT_EQ(*seen[k++], results + 1) << "the plots were built on the committed result";
    EXPECT_EQ(resultsOf(target), results);
    EXPECT_EQ(storeNodes(), nodes);
    qemtest::takeDeclared();
  }
}

}  // namespace
