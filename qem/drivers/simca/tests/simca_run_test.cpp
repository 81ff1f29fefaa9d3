// The SIMCA driver's run over the real workspace, data store and run server: one class result per
// class in ascending class value, each with its model, percent variances and outlier thresholds,
// the scope's place of the preprocessing vectors, the distance thresholds, the transfer order,
// the one-byte factor cap, and failures that leave no result behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/algservers/simca.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/run_value.h"
#include "qem/library/library_functions.h"
#include "qem/drivers/simca/tests/simca_run_fixture.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

using qemtest::SimcaRunFixture;

class SimcaAlgRunTest : public SimcaRunFixture {
 protected:
  // The plain column sums of squares of the class's rows after autoscaling with the given rows'
  // means and standard deviations (divisor n - 1).
  double autoscaledSumOfSquares(const std::vector<ULONG>& rows, const std::vector<ULONG>& over) {
    double total = 0;
    for (ULONG v = 1; v <= kVars; ++v) {
      double mean = 0;
      for (ULONG r : over) mean += table()->GetMatrix()->Get(v, r);
      mean /= double(over.size());
      double ss = 0;
      for (ULONG r : over) ss += std::pow(table()->GetMatrix()->Get(v, r) - mean, 2);
      const double sd = std::sqrt(ss / double(over.size() - 1));
      for (ULONG r : rows) total += std::pow((table()->GetMatrix()->Get(v, r) - mean) / sd, 2);
    }
    return total;
  }
};

// Upper 5% points of F(1, d), d = 3..11, from the published tables.
double F1(ULONG d) {
  const double table[] = {10.128, 7.7086, 6.6079, 5.9874, 5.5914, 5.3177, 5.1174, 4.9646, 4.8443};
  return table[d - 3];
}

TEST_F(SimcaAlgRunTest, ClassResultsComeInAscendingClassValueWithTheirModelsAndThresholds) {
  AlgResultID* id = run(all_, SCALING_AUTOSCALE, 3, SCOPE_LOCAL);
  ASSERT_NE(id, nullptr);
  SIMResTR* r = recordOf(id);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetScope(), SCOPE_LOCAL);
  EXPECT_EQ(r->GetScaling(), SCALING_AUTOSCALE);
  EXPECT_EQ(r->GetComponents(), 3u);
  EXPECT_FLOAT_EQ(r->GetProbThreshold(), 0.95f);
  EXPECT_FALSE(r->GetCalibTransfer());
  EXPECT_EQ(r->GetClassVarIndex(), 1u);
  EXPECT_EQ(r->GetNumClasses(), 3u);
  auto* classVar = item<Vector>(id, "SimcaActiveClassVar");
  ASSERT_NE(classVar, nullptr);
  ASSERT_EQ(classVar->Size(), kSamples);
  EXPECT_EQ(classVar->Get(1), 3.0f) << "sample order kept";
  EXPECT_NE(item<DataValueType>(id, "IDoAlgRun"), nullptr);
  EXPECT_NE(item<MvName>(id, "INFO"), nullptr);
  EXPECT_EQ(item<Vector>(id, "Offset"), nullptr) << "local scope: no set offsets";
  EXPECT_EQ(item<Vector>(id, "Factor"), nullptr);
  auto* loadings = item<Matrix>(id, "GlobalPCALoadings");
  ASSERT_NE(loadings, nullptr);
  EXPECT_EQ(loadings->GetCols(), 3u);
  EXPECT_EQ(loadings->GetRows(), kVars);
  EXPECT_NE(item<Vector>(id, "GlobalPCAOffset"), nullptr);
  EXPECT_NE(item<Vector>(id, "GlobalPCAFactor"), nullptr);
  EXPECT_EQ(item<Matrix>(id, "TransformedXData"), nullptr) << "no calibration transfer";

  const ULONG sizes[] = {12, 7, 10};
  auto* thresholds = item<Matrix>(id, "DistanceThresholds");
  ASSERT_NE(thresholds, nullptr);
  ASSERT_EQ(thresholds->GetCols(), 3u);
  ASSERT_EQ(thresholds->GetRows(), 3u);
  for (ULONG i = 1; i <= 3; ++i) {
    const std::string sub = std::to_string(i);
    const char* s = sub.c_str();
    auto* res = dynamic_cast<SIMRes*>(qemGetAlgResult(id, nullptr, s));
    ASSERT_NE(res, nullptr) << i;
    SIMSubResTR* c = res->GetAlgResTR();
    ASSERT_EQ(c, driver_->GetClassSubRes(id, i));
    EXPECT_EQ(c->GetClassIndex(), i);
    EXPECT_EQ(c->GetClassValue(), i) << "ascending class value";
    EXPECT_EQ(c->GetClassSize(), sizes[i - 1]);
    EXPECT_EQ(driver_->GetSubModelClass(id, i), int(i));
    const std::vector<ULONG> rows = rowsOf(int(i));
    // Each column of an autoscaled class holds n - 1 as its sum of squares.
    EXPECT_NEAR(c->GetClassStat(), double((rows.size() - 1) * kVars), 1e-3 * double(rows.size() * kVars)) << i;
    const ULONG chosen = c->GetThingySetting();
    EXPECT_GE(chosen, 1u);
    EXPECT_LE(chosen, 3u);
    EXPECT_EQ(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), i), chosen);
    auto* u = item<Matrix>(id, "U", s);
    auto* sv = item<Matrix>(id, "S", s);
    auto* v = item<Matrix>(id, "V", s);
    ASSERT_TRUE(u && sv && v) << i;
    EXPECT_EQ(u->GetRows(), sizes[i - 1]);
    EXPECT_EQ(u->GetCols(), 3u);
    EXPECT_EQ(v->GetRows(), kVars);
    auto* percent = item<Vector>(id, "PerCentVariancePerFactor", s);
    ASSERT_NE(percent, nullptr);
    ASSERT_EQ(percent->Size(), 3u);
    for (ULONG k = 1; k <= 3; ++k)
      EXPECT_NEAR(percent->Get(k), std::pow(sv->Get(k, k), 2) * 100.0 / double((rows.size() - 1) * kVars),
                  1e-3 * percent->Get(k) + 1e-6)
          << i << " " << k;
    // The class's own column means are its offsets.
    auto* offset = item<Vector>(id, "Offset", s);
    ASSERT_NE(offset, nullptr);
    ASSERT_NE(item<Vector>(id, "Factor", s), nullptr);
    ASSERT_EQ(offset->Size(), kVars);
    for (ULONG var = 1; var <= kVars; ++var) {
      double mean = 0;
      for (ULONG row : rows) mean += table()->GetMatrix()->Get(var, row);
      EXPECT_NEAR(offset->Get(var), mean / double(rows.size()), 1e-4) << i << " " << var;
    }
    auto* scores = item<Matrix>(id, "GlobalPCAScores", s);
    ASSERT_NE(scores, nullptr);
    EXPECT_EQ(scores->GetRows(), sizes[i - 1]);
    EXPECT_EQ(scores->GetCols(), 3u);
    // Distance thresholds sqrt(F(1, n - k)): five variables are fewer than any class's samples,
    // so the centring costs no degree of freedom.
    for (ULONG k = 1; k <= 3; ++k) {
      const double expected = std::sqrt(F1(sizes[i - 1] - k));
      EXPECT_NEAR(thresholds->Get(i, k), expected, 1e-3 * expected) << i << " " << k;
    }
    auto* outliers = item<Matrix>(id, "OutlierDiagThresholds", s);
    ASSERT_NE(outliers, nullptr);
    ASSERT_EQ(outliers->GetCols(), 3u);
    ASSERT_EQ(outliers->GetRows(), 3u);
    for (ULONG k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(outliers->Get(3, k), 0.95f) << "the probability column";
    EXPECT_EQ(item<Vector>(id, "BestOrderOfSamples", s), nullptr);
  }
  // Class 1 (n = 12): T^2 limits F(k, 12 - k) k (144 - 1) / (12 (12 - k)) with the published
  // F(1, 11) = 4.8443, F(2, 10) = 4.1028 and F(3, 9) = 3.8625.
  auto* first = item<Matrix>(id, "OutlierDiagThresholds", "1");
  const double t2[] = {4.8443 * 143.0 / 132.0, 4.1028 * 286.0 / 120.0, 3.8625 * 429.0 / 108.0};
  for (ULONG k = 1; k <= 3; ++k) EXPECT_NEAR(first->Get(1, k), t2[k - 1], 2e-3 * t2[k - 1]) << k;
  EXPECT_EQ(qemGetAlgResult(id, nullptr, "4"), nullptr);

  Vector* chosen = driver_->GenOptimalFactorsVector(id);
  ASSERT_NE(chosen, nullptr);
  chosen->AddRef();
  ASSERT_EQ(chosen->Size(), 3u);
  for (ULONG i = 1; i <= 3; ++i) EXPECT_EQ(chosen->Get(i), float(driver_->GetClassSubRes(id, i)->GetThingySetting()));
  chosen->Release();
}

TEST_F(SimcaAlgRunTest, GlobalScopeKeepsTheSetsPreprocessingAtTheRoot) {
  AlgResultID* id = run(all_, SCALING_AUTOSCALE, 2, SCOPE_GLOBAL);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(recordOf(id)->GetScope(), SCOPE_GLOBAL);
  auto* offset = item<Vector>(id, "Offset");
  ASSERT_NE(offset, nullptr);
  ASSERT_NE(item<Vector>(id, "Factor"), nullptr);
  std::vector<ULONG> everyRow;
  for (ULONG r = 1; r <= kSamples; ++r) everyRow.push_back(r);
  double mean = 0;
  for (ULONG r : everyRow) mean += table()->GetMatrix()->Get(1, r);
  EXPECT_NEAR(offset->Get(1), mean / double(kSamples), 1e-4);
  for (ULONG i = 1; i <= 3; ++i) {
    const std::string s = std::to_string(i);
    EXPECT_EQ(item<Vector>(id, "Offset", s.c_str()), nullptr) << i;
    EXPECT_EQ(item<Vector>(id, "Factor", s.c_str()), nullptr) << i;
    // The class variance is the class block's sum of squares in the set's units.
    const double expected = autoscaledSumOfSquares(rowsOf(int(i)), everyRow);
    EXPECT_NEAR(driver_->GetClassSubRes(id, i)->GetClassStat(), expected, 1e-4 * expected) << i;
  }
}

TEST_F(SimcaAlgRunTest, CalibrationTransferKeepsTheTransformedDataAndEachClassesOrder) {
  AlgResultID* id = run(all_, SCALING_MEAN_CENTER, 2, SCOPE_LOCAL, 1);
  ASSERT_NE(id, nullptr);
  EXPECT_TRUE(recordOf(id)->GetCalibTransfer());
  EXPECT_TRUE(driver_->GetCalibTransfer(id->GetBaseRes()));
  auto* x = item<Matrix>(id, "TransformedXData");
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->GetRows(), kSamples);
  ASSERT_EQ(x->GetCols(), kVars);
  EXPECT_FLOAT_EQ(x->Get(2, 5), table()->GetMatrix()->Get(2, 5)) << "before preprocessing";
  for (ULONG i = 1; i <= 3; ++i) {
    auto* order = item<Vector>(id, "BestOrderOfSamples", std::to_string(i).c_str());
    ASSERT_NE(order, nullptr) << i;
    ASSERT_GE(order->Size(), 1u);
    for (ULONG k = 1; k <= order->Size(); ++k) {
      EXPECT_GE(order->Get(k), 1.0f);
      EXPECT_LE(order->Get(k), float(rowsOf(int(i)).size())) << "a position among the class's rows";
    }
  }
}

// A count past one byte would be kept as its low byte (300 as 44) beside matrices of 255 or more
// factors: the record and the run options take 255, and the archive keeps that byte.
TEST_F(SimcaAlgRunTest, MaximumFactorsAreCappedAtOneByteForTheRecordAndTheServer) {
  SIMCAOptions* o = options(SCALING_AUTOSCALE, 300, SCOPE_LOCAL, 0);
  EXPECT_FALSE(entry_->SetOptions(o)) << "the options path refuses it";
  std::string text;
  EXPECT_EQ(testkit::TakeError(nullptr, &text), 20000u);
  EXPECT_NE(text.find("(300) is above 255"), std::string::npos) << text;
  o->SetComponents(4);
  ASSERT_TRUE(entry_->SetOptions(o));
  o->Release();
  driver_->Current()->SetComponents(300);  // as a script setter leaves it
  AlgResultID* id = runCurrent(all_);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(recordOf(id)->GetComponents(), 255u);
  EXPECT_EQ(driver_->GetMaxComponents(id->GetBaseRes()), 255u);
  auto* percent = item<Vector>(id, "PerCentVariancePerFactor", "2");
  ASSERT_NE(percent, nullptr);
  EXPECT_EQ(percent->Size(), 255u);
  auto* thresholds = item<Matrix>(id, "DistanceThresholds");
  ASSERT_NE(thresholds, nullptr);
  EXPECT_EQ(thresholds->GetRows(), 255u);
  ULONG size = 0;
  unsigned char* block = id->GetBaseRes()->Archive(size);
  ASSERT_NE(block, nullptr);
  ASSERT_GT(size, SIMSETRes::kHeadBytes);
  EXPECT_EQ(block[32], 255u);
  i_free(block);
}

TEST_F(SimcaAlgRunTest, AClassTooSmallOrAMissingClassValueIsRefusedByNameAndLeavesNoResult) {
  // Class 2 keeps one sample: autoscaling leaves it nothing to model.
  std::vector<ULONG> out = rowsOf(2);
  out.erase(out.begin());
  const ULONG set = makeSet("one of 2", {}, out);
  EXPECT_EQ(run(set, SCALING_AUTOSCALE, 2, SCOPE_LOCAL), nullptr);
  std::string text;
  EXPECT_NE(testkit::TakeError(nullptr, &text), 0u);
  EXPECT_NE(text.find("Class 2"), std::string::npos) << text;
  EXPECT_FALSE(qemAlgResultsExist());
  while (testkit::TakeError()) {
  }
  table()->GetMatrix()->Set(kClassColumn, 4, 1e38f);
  EXPECT_EQ(run(all_, SCALING_AUTOSCALE, 2, SCOPE_LOCAL), nullptr);
  EXPECT_NE(testkit::TakeError(nullptr, &text), 0u);
  EXPECT_NE(text.find("Sample 4"), std::string::npos) << text;
  EXPECT_FALSE(qemAlgResultsExist());
}

TEST_F(SimcaAlgRunTest, AnOlderUnrelatedErrorDoesNotStopTheRun) {
  err_Declare("elsewhere", ERR_ERROR, 20000, 1, ERR_PARAM_STRING, "an earlier fault");
  EXPECT_NE(run(all_, SCALING_MEAN_CENTER, 2, SCOPE_LOCAL), nullptr);
}

// A run server that ran but then refuses one answer the extraction cannot do without.
class RefusingEngine final : public ISimcaRun {
 public:
  explicit RefusingEngine(ISimcaRun* real, int refuse) : real_(real), refuse_(refuse) { ++alive; }
  // Engines not yet destroyed: a result that holds one keeps it alive.
  static int alive;
  HRESULT QueryInterface(const IID& iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_ISimcaRun) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    const ULONG n = --count_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT Unused3() override { return E_NOTIMPL; }
  HRESULT Unused4() override { return E_NOTIMPL; }
  HRESULT Unused5() override { return E_NOTIMPL; }
  HRESULT Unused6() override { return E_NOTIMPL; }
  HRESULT GetMatrix(BYTE item, BYTE c, SAFEARRAY* counts, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (refuse_ == 20 && item == SIMCA_ITEM_CLASS_GLOBAL_SCORES && c == 2) return E_FAIL;
    if (refuse_ == 4 && item == SIMCA_ITEM_THRESHOLDS && counts && counts->rgsabound[0].cElements == 1) {
      float* k = nullptr;
      SafeArrayAccessData(counts, reinterpret_cast<void**>(&k));
      const bool second = k && k[0] == 2.0f;
      SafeArrayUnaccessData(counts);
      if (second) return E_FAIL;
    }
    return real_->GetMatrix(item, c, counts, cols, rows, values);
  }
  HRESULT GetVector(BYTE c, BYTE which, SAFEARRAY** values) override { return real_->GetVector(c, which, values); }
  HRESULT GetOptimalFactors(SAFEARRAY** values) override {
    return refuse_ == 9 ? E_FAIL : real_->GetOptimalFactors(values);
  }
  HRESULT GetClassVariances(SAFEARRAY** values) override {
    return refuse_ == 10 ? E_FAIL : real_->GetClassVariances(values);
  }
  HRESULT GetGlobalProjection(SAFEARRAY** o, SAFEARRAY** f, ULONG* cols, ULONG* rows, SAFEARRAY** l) override {
    return refuse_ == 11 ? E_FAIL : real_->GetGlobalProjection(o, f, cols, rows, l);
  }
  HRESULT RunNode(STOR_VANE_ID node, LONG classVariable, ULONG reserved) override {
    return real_->RunNode(node, classVariable, reserved);
  }

 private:
  virtual ~RefusingEngine() {
    real_->Release();
    --alive;
  }
  ISimcaRun* real_;
  int refuse_;
  ULONG count_ = 0;
};

int RefusingEngine::alive = 0;

// The driver with its run server behind the refusing one.
class RefusedSimca : public SIMCAAlg {
 public:
  explicit RefusedSimca(int refuse) : refuse_(refuse) {}
  AlgResultID* Run(AlgContext* context) override {
    Counted<AlgResultID> made = Counted<AlgResultID>::Adopt(SIMCAAlg::Run(context));
    auto* run = dynamic_cast<RunValue*>(made.get());
    if (!run) return nullptr;
    auto* real = static_cast<ISimcaRun*>(run->EngineInterface());
    real->AddRef();
    auto* fake = new RefusingEngine(real, refuse_);
    fake->AddRef();
    Counted<DataValueType> value = Counted<DataValueType>::Hold(new DataValueType(static_cast<IUnknown*>(fake)));
    fake->Release();
    auto* refusing = new RunValue(value.get());
    refusing->AddRef();
    return refusing;
  }

 private:
  int refuse_;
};

// Whichever required answer is refused, the run fails at severity 2 (the process lives) and no
// half-made result set stays registered: none holds the engine any more.
TEST_F(SimcaAlgRunTest, ARefusedRequiredAnswerLeavesNoHalfMadeResult) {
  for (int refuse : {11, 10, 9, 20}) {
    SCOPED_TRACE(refuse);
    Alg entry(SIMCAAlg::kAlgoID, name_, new RefusedSimca(refuse), 4);
    SIMCAOptions* o = options(SCALING_AUTOSCALE, 2, SCOPE_LOCAL, 0);
    ASSERT_TRUE(entry.SetOptions(o));
    o->Release();
    auto* transforms = new TransformOptions;
    transforms->AddRef();
    EXPECT_EQ(entry.AlgRun(all_, nullptr, transforms), nullptr);
    transforms->Release();
    ULONG severity = 0;
    ASSERT_NE(err_IsError(), nullptr);
    err_GetSeverity(err_IsError(), severity);
    EXPECT_EQ(severity, 2u);
    EXPECT_TRUE(exits().empty());
    EXPECT_FALSE(qemAlgResultsExist());
    EXPECT_EQ(RefusingEngine::alive, 0);
    while (testkit::TakeError()) {
    }
  }
}

// A factor count the server does not answer leaves its row of the table at 0.
TEST_F(SimcaAlgRunTest, ThresholdTablesLeaveUnansweredRowsAtZero) {
  AlgResultID* id = run(all_, SCALING_AUTOSCALE, 3, SCOPE_LOCAL);
  ASSERT_NE(id, nullptr);
  ISimcaRun* real = driver_->GetRunEngine(id);
  ASSERT_NE(real, nullptr);
  real->AddRef();
  auto* fake = new RefusingEngine(real, 4);
  fake->AddRef();
  Counted<Matrix> table = Counted<Matrix>::Hold(SIMCAAlg::GenDistanceThresholds(fake, recordOf(id)));
  auto* stored = item<Matrix>(id, "DistanceThresholds");
  ASSERT_TRUE(table && stored);
  ASSERT_EQ(table->GetRows(), 3u);
  for (ULONG c = 1; c <= 3; ++c) {
    EXPECT_EQ(table->Get(c, 1), stored->Get(c, 1));
    EXPECT_EQ(table->Get(c, 2), 0.0f);
    EXPECT_EQ(table->Get(c, 3), stored->Get(c, 3));
  }
  Counted<Matrix> unknown = Counted<Matrix>::Hold(SIMCAAlg::GenOutlierDiagThresholds(fake, 3, 4));
  ASSERT_TRUE(unknown) << "class 4 does not exist: every row stays 0";
  for (ULONG k = 1; k <= 3; ++k) EXPECT_EQ(unknown->Get(3, k), 0.0f);
  EXPECT_EQ(SIMCAAlg::GenOutlierDiagThresholds(fake, 3, 0), nullptr) << "class 0 is the whole set";
  EXPECT_EQ(SIMCAAlg::GenDistanceThresholds(fake, nullptr), nullptr);
  fake->Release();
  while (testkit::TakeError()) {
  }
}

TEST_F(SimcaAlgRunTest, TheRegistrysSimcaRowMakesTheDriver) {
  AlgTableRow& row = qemASMTable()[3];
  EXPECT_STREQ(row.name, "SIMCA");
  ASSERT_NE(row.maker, nullptr);
  AlgorithmServer* made = row.maker();
  ASSERT_NE(made, nullptr);
  made->AddRef();
  EXPECT_STREQ(made->ShortName(), "SIMCA");
  EXPECT_EQ(made->GetAlgoID(), 4u);
  MvNames* verbs = made->VerbList();
  ASSERT_NE(verbs, nullptr);
  EXPECT_STREQ(verbs->Ref(verbs->GetBaseIndex() + 9), "ComputeXPreprocessed");
  EXPECT_STREQ(verbs->Ref(verbs->GetBaseIndex() + 28), "GetPdtXRecon");
  made->Release();
}

}  // namespace
