// CLS runs through the registry entry with the CLS run server: the result items on mixtures
// whose truth is known, the baseline each kind of baseline picks, leave-one-out errors against a
// plain refit per left-out sample, the refusals of the Ys, a script's baseline, and a loaded
// result rebound to a new server.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <cstring>
#include <string>

#include "qem/drivers/cls/tests/cls_run_fixture.h"
#include "qem/files/file_set_manager.h"
#include "qem/files/solvarine_file.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "testing/scratch_folder.h"
#include "velmar/data/enum_obj.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/vector.h"

namespace {

class ClsAlgRunTest : public qemtest::ClsRunFixture {
 protected:
  std::string info(AlgResultID* id) {
    auto* text = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr));
    return text && text->Text() ? text->Text() : "";
  }
  // Takes over the reference to the names and releases it after copying. A bar follows the last
  // name too, and a null list gives the same empty string as a list without names.
  static std::string joined(MvNames* names) {
    std::string all;
    for (ULONG k = 0; names && k < names->Size(); ++k) all += std::string(names->Ref(names->GetBaseIndex() + k)) + "|";
    if (names) names->Release();
    return all;
  }
  // Every declared record, newest first, as (text, severity); the store is left empty.
  static std::vector<std::pair<std::string, ULONG>> drainErrors() {
    std::vector<std::pair<std::string, ULONG>> all;
    // The loop ends because the record is cleared at the end of the pass; its text is copied
    // before that, as the clear gives the record up.
    while (void* e = err_IsError()) {
      char* s = nullptr;
      ULONG severity = 0;
      err_GetSeverity(e, severity);
      all.emplace_back(err_GetError(e, s) && s ? s : "", severity);
      err_Clear(e);
    }
    return all;
  }
  // The calibration samples' X (12 by 50) and Ys (12 by 3) as the table holds them.
  void calibrationData(Eigen::MatrixXd& x, Eigen::MatrixXd& c) {
    // Matrix is read column first and from 1, Eigen row first and from 0, so both indices swap and
    // drop by one. The calibration samples are the first 12 rows of the table, which is why the
    // exclusion set need not be asked.
    Matrix* m = table()->GetMatrix();
    x.resize(kCalibration, kVars);
    c.resize(kCalibration, kYs);
    for (ULONG s = 1; s <= kCalibration; ++s) {
      for (ULONG j = 1; j <= kVars; ++j) x(s - 1, j - 1) = m->Get(j, s);
      for (ULONG a = 1; a <= kYs; ++a) c(s - 1, a - 1) = m->Get(kVars + a, s);
    }
  }
};

TEST_F(ClsAlgRunTest, CleanMixturesGiveTheTruePuresLimitsMeansAndThresholds) {
  AlgResultID* id = run();
  std::string why;
  testkit::NewestError(nullptr, &why);
  ASSERT_NE(id, nullptr) << why;
  for (const char* name : {"INFO", "IDoAlgRun", "CLSModConcLims", "PureComponent", "ModelResidualEtc", "YMeans",
                           "YCovar", "TransformOptions", "1", "2", "3", "OutlierDiagThresholds"})
    EXPECT_TRUE(qemAlgResAvailable(id, name, nullptr)) << name;
  for (const char* name : {"XresVal0", "XresVal4", "PredYVal0", "PredYVal4", "ValClassVarName", "TransformedXData",
                           "BestOrderOfSamples"})
    EXPECT_FALSE(qemAlgResAvailable(id, name, nullptr)) << name;
  CLSResTR* r = record(id);
  EXPECT_EQ(r->GetComponents(), kYs);
  EXPECT_FLOAT_EQ(r->GetProbThreshold(), 0.95f);
  EXPECT_EQ(driver_->GetMaxComponents(id->GetBaseRes()), kYs);
  EXPECT_EQ(driver_->GetNumIncludedSamples(id->GetBaseRes()), kCalibration);
  EXPECT_EQ(driver_->GetNumIncludedXVars(id->GetBaseRes()), kVars);
  // The driver counts baselines from 1 and the record from 0: no baseline is 1 here and setting 0
  // in the record.
  const ULONG chosen = driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), 0);
  EXPECT_EQ(chosen, 1u) << "no baseline is needed";
  EXPECT_EQ(r->GetThingySetting(), chosen - 1);

  // K-hat (3 rows by 50) is the bands themselves.
  Matrix* k = item(id, "PureComponent");
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(k->GetCols(), kVars);
  ASSERT_EQ(k->GetRows(), kYs);
  for (ULONG a = 1; a <= kYs; ++a)
    for (ULONG j = 1; j <= kVars; ++j) EXPECT_NEAR(k->Get(j, a), pure(int(a - 1), j), 1e-4) << a << " " << j;
  // Model ESS per baseline never rises with the baseline order.
  Matrix* ess = item(id, "ModelResidualEtc");
  // A row holds one baseline: the model ESS in column 1, then one column per Y.
  ASSERT_TRUE(ess && ess->GetRows() == CLSAlg::kBaselines && ess->GetCols() == kYs + 1);
  // A higher order contains the lower ones, so its fit cannot be worse. The relative and absolute
  // slack absorb float rounding, which dominates here because the clean mixtures leave residuals
  // near zero.
  for (ULONG b = 2; b <= 5; ++b) EXPECT_LE(ess->Get(1, b), ess->Get(1, b - 1) * (1 + 1e-5) + 1e-9) << b;
  // Limits: row 1 the largest, row 2 the smallest of each Y; means plainly.
  Matrix* limits = item(id, "CLSModConcLims");
  auto* means = dynamic_cast<Vector*>(qemGetAlgResult(id, "YMeans", nullptr));
  ASSERT_TRUE(limits && means);
  for (ULONG a = 1; a <= kYs; ++a) {
    // The concentrations lie between 0.1 and 1, so starting at -1 and 2 lets the first sample set
    // both limits. The values go through float because that is how the table holds them.
    double high = -1, low = 2, sum = 0;
    for (ULONG s = 1; s <= kCalibration; ++s) {
      const double v = float(concentration(int(a - 1), s));
      high = std::max(high, v), low = std::min(low, v), sum += v;
    }
    EXPECT_FLOAT_EQ(limits->Get(a, 1), float(high)) << a;
    EXPECT_FLOAT_EQ(limits->Get(a, 2), float(low)) << a;
    EXPECT_NEAR(means->Get(a), sum / kCalibration, 1e-6) << a;
  }
  // Thresholds: 5 baselines by 4; the distance threshold is the chi-square quantile of 3 pures.
  Matrix* t = item(id, "OutlierDiagThresholds");
  ASSERT_TRUE(t && t->GetRows() == 5 && t->GetCols() == 4);
  for (ULONG b = 1; b <= 5; ++b) {
    EXPECT_NEAR(t->Get(1, b), 7.815, 1e-3) << b;
    EXPECT_FLOAT_EQ(t->Get(4, b), 0.95f) << b;
  }
  // Names of the tables and the info lines.
  EXPECT_EQ(joined(driver_->GenFactorNames(0, false)), "None|Constant|Linear|Quadratic|Cubic|");
  EXPECT_EQ(joined(driver_->GenOutlierDiagNames(false)), "Mahalanobis Distance|Sample Residual|F Ratio|Probability|");
  EXPECT_EQ(joined(driver_->GenVarianceColumnNames(0, id)), "Model ESS|");
  Counted<MvNames> ys = Counted<MvNames>::Hold(qemGenInclDependentNames(calibration_));
  // The names differ by verb: 0 has the model ESS alone, 3 adds an RMSEC column per Y, 4 an RMSEV
  // column per Y, and 2 has none.
  std::string rmsec = "Model ESS|", rmsev = rmsec;
  for (ULONG a = 0; a < kYs; ++a) {
    rmsec += std::string(ys->Ref(ys->GetBaseIndex() + a)) + " RMSEC|";
    rmsev += std::string(ys->Ref(ys->GetBaseIndex() + a)) + " RMSEV|";
  }
  EXPECT_EQ(joined(driver_->GenVarianceColumnNames(3, id)), rmsec);
  EXPECT_EQ(joined(driver_->GenVarianceColumnNames(4, id)), rmsev);
  EXPECT_EQ(joined(driver_->GenVarianceColumnNames(2, id)), "");
  const std::string text = info(id);
  for (const char* line : {"CLS", "# of Components:", "Baseline Type:", "None", "Prob. threshold:", "Calib Transfer:"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("Predict"), std::string::npos) << text;

  // Verbs: X residuals 50 by 12, errors one column per Y, the baseline curve one column.
  Counted<DataType> xres = verb(0, id), errors = verb(3, id), curve = verb(6, id);
  ASSERT_TRUE(verbMatrix(xres) && verbMatrix(errors) && verbMatrix(curve));
  EXPECT_EQ(verbMatrix(xres)->GetCols(), kVars);
  EXPECT_EQ(verbMatrix(xres)->GetRows(), kCalibration);
  EXPECT_EQ(verbMatrix(errors)->GetCols(), kYs);
  EXPECT_EQ(verbMatrix(errors)->GetRows(), 3u);
  ASSERT_EQ(verbMatrix(curve)->GetCols(), 1u);
  // The curve is the first column of ModelResidualEtc, copied without recomputing, so the values
  // are compared exactly.
  for (ULONG b = 1; b <= 5; ++b) EXPECT_EQ(verbMatrix(curve)->Get(1, b), ess->Get(1, b));
  EXPECT_FALSE(verb(15, id)) << "a run has no prediction server";
}

TEST_F(ClsAlgRunTest, TheRegressionVectorOfEachYResolvesEverySpectrum) {
  // The offset shifts all 50 variables of a sample by the same amount. The dot product below uses
  // the table's values with that offset still in them, so it gives the concentration only if the
  // vector cancels a constant baseline.
  fill(0.2, 0, 0);
  AlgResultID* id = run();
  ASSERT_NE(id, nullptr);
  Matrix* m = table()->GetMatrix();
  for (ULONG a = 1; a <= kYs; ++a) {
    Counted<DataType> held = verb(4, id, a);
    Matrix* v = verbMatrix(held);
    ASSERT_TRUE(v && v->GetRows() == kVars && v->GetCols() == 1) << a;
    for (ULONG s = 1; s <= kCalibration; ++s) {
      double dot = 0;
      for (ULONG j = 1; j <= kVars; ++j) dot += double(v->Get(1, j)) * m->Get(j, s);
      EXPECT_NEAR(dot, concentration(int(a - 1), s), 1e-4) << a << " " << s;
    }
  }
}

TEST_F(ClsAlgRunTest, AnOffsetChoosesTheConstantBaselineADriftTheLinearOne) {
  const struct {
    double offset, slope;
    ULONG best;
  } cases[] = {{0.3, 0, 2}, {0, 0.01, 3}};
  for (const auto& c : cases) {
    // fill scales both terms by 0.5 + 0.07 (s % 15), which is 0.57 for sample 1. The offset 0.3
    // then adds 0.171 to each of its variables, while the slope 0.01 adds 0.0057 (j - 25), from
    // -0.1368 at variable 1 to 0.1425 at variable 50. The first needs the constant baseline,
    // number 2, and the second the linear one, number 3.
    fill(c.offset, c.slope, 0);
    AlgResultID* id = run();
    ASSERT_NE(id, nullptr) << c.best;
    EXPECT_EQ(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), 0), c.best);
    EXPECT_EQ(record(id)->GetThingySetting(), c.best - 1);
    Matrix* ess = item(id, "ModelResidualEtc");
    ASSERT_NE(ess, nullptr);
    for (ULONG b = 2; b <= 5; ++b) EXPECT_LE(ess->Get(1, b), ess->Get(1, b - 1) * (1 + 1e-5) + 1e-9) << b;
    // The chosen order has to cut the residual more than a thousandfold against the order below
    // it. The floor of 1e-12 keeps the comparison meaningful when the chosen fit leaves a residual
    // of zero.
    EXPECT_GT(ess->Get(1, c.best - 1), 1e3 * std::max(ess->Get(1, c.best), 1e-12f)) << "the lower order misses it";
    // The fit at the chosen baseline: measured, calibrated estimate, its residual, SPE.
    for (ULONG a = 1; a <= kYs; ++a) {
      Counted<DataType> held = verb(1, id, a);
      Matrix* fit = verbMatrix(held);
      ASSERT_TRUE(fit && fit->GetCols() == 4 && fit->GetRows() == kCalibration) << a;
      for (ULONG s = 1; s <= kCalibration; ++s) {
        EXPECT_NEAR(fit->Get(1, s), concentration(int(a - 1), s), 1e-6);
        EXPECT_NEAR(fit->Get(2, s), concentration(int(a - 1), s), 1e-4) << c.best << " " << a << " " << s;
      }
    }
  }
}

TEST_F(ClsAlgRunTest, LeaveOneOutErrorsEqualARefitWithoutEachSample) {
  // Offset, drift and noise together keep the left-out errors away from zero; on exact mixtures
  // the comparison would mostly test rounding.
  fill(0.05, 0.002, 0.003);
  AlgResultID* id = run(VALIDATING(1), 1);
  ASSERT_NE(id, nullptr);
  for (ULONG b = 0; b < 5; ++b)
    for (const char* stem : {"XresVal", "PredYVal"})
      EXPECT_TRUE(qemAlgResAvailable(id, (stem + std::to_string(b)).c_str(), nullptr)) << stem << b;
  Eigen::MatrixXd x, c;
  calibrationData(x, c);
  const Eigen::Index n = x.rows(), m = x.cols(), p = c.cols();
  Matrix* stored = item(id, "ModelResidualEtc");
  ASSERT_TRUE(stored && stored->GetCols() == ULONG(p) + 1);
  // Here d is the number of polynomial terms: 0 for no baseline, 1 for the constant one, up to 4
  // for the cubic one.
  for (int d = 0; d < 5; ++d) {
    Eigen::VectorXd press = Eigen::VectorXd::Zero(p);
    for (Eigen::Index i = 0; i < n; ++i) {
      Eigen::MatrixXd xs(n - 1, m), cs(n - 1, p);
      // k counts the rows kept and moves on with the second assignment. With i = 2, rows 0 and 1
      // keep their places and row 3 lands in row 2.
      for (Eigen::Index r = 0, k = 0; r < n; ++r)
        if (r != i) xs.row(k) = x.row(r), cs.row(k++) = c.row(r);
      // The classical least-squares estimate of the pures, (C'C)^-1 C'X, from the 11 remaining
      // samples. The left-out sample must have no part in it, or its error would come out too
      // small.
      const Eigen::MatrixXd k = (cs.transpose() * cs).ldlt().solve(cs.transpose() * xs);
      // The spectrum as the pures plus polynomials of degree below d in the centred position.
      Eigen::MatrixXd a(p + d, m);
      // The position runs from (1 - 25.5) / 25 = -0.98 to (50 - 25.5) / 25 = 0.98. Keeping it
      // within 1 holds the powers to similar sizes, and the choice of scale does not change the
      // concentrations, as the polynomials span the same space.
      a.topRows(p) = k;
      for (int q = 0; q < d; ++q)
        for (Eigen::Index j = 0; j < m; ++j) a(p + q, j) = std::pow((double(j + 1) - 25.5) / 25.0, q);
      // Solves for the pures and the baseline terms together. The first p coefficients are the
      // predicted concentrations; those after them belong to the baseline and are not compared.
      const Eigen::VectorXd coef = a.transpose().colPivHouseholderQr().solve(x.row(i).transpose());
      for (Eigen::Index y = 0; y < p; ++y) press(y) += std::pow(coef(y) - c(i, y), 2);
    }
    for (Eigen::Index y = 0; y < p; ++y) {
      // The squared errors are divided by all 12 samples, as each was left out once, with no
      // correction for the fitted terms.
      const double rmsev = std::sqrt(press(y) / double(n));
      // Column 1 holds the model ESS, so the first Y is in column 2, and row d + 1 holds d
      // baseline terms: the first Y without a baseline is Get(2, 1). The absolute part of the
      // tolerance matters when the error itself is tiny.
      EXPECT_NEAR(stored->Get(ULONG(y) + 2, ULONG(d) + 1), rmsev, 1e-4 * rmsev + 1e-6) << d << " " << y;
    }
  }
  // With validation the X residuals of the chosen baseline are the stored ones.
  const ULONG chosen = driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), 0);
  Counted<DataType> xres = verb(0, id);
  // The item names count baselines from 0 and chosen from 1, so a chosen 3 reads XresVal2. The
  // values are taken as stored, hence the exact comparison.
  Matrix* kept = item(id, ("XresVal" + std::to_string(chosen - 1)).c_str());
  ASSERT_TRUE(verbMatrix(xres) && kept);
  ASSERT_EQ(verbMatrix(xres)->GetCols(), kept->GetCols());
  for (ULONG j = 1; j <= kept->GetCols(); ++j)
    for (ULONG s = 1; s <= kept->GetRows(); ++s) EXPECT_EQ(verbMatrix(xres)->Get(j, s), kept->Get(j, s));
}

TEST_F(ClsAlgRunTest, SetsWithoutAnIncludedYOrWithAMissingYAreRefusedAtSeverityTwo) {
  // Variables 51 to 53 are the three Ys. The gap set below, in column 52 of sample 4, lies in both
  // sets, but the first one excludes that Y and so is still refused for having none.
  const ULONG noYs = makeSet("no ys", {kVars + 1, kVars + 2, kVars + 3}, {13, 14, 15, 16, 17, 18});
  table()->GetMatrix()->Set(kVars + 2, 4, qemMissingValue());
  const struct {
    ULONG set;
    const char* text;
  } cases[] = {{noYs, "CLS needs at least one included Y."}, {calibration_, "Y data contains missing values."}};
  for (const auto& c : cases) {
    EXPECT_EQ(run(VALIDATING_NONE, 1, c.set), nullptr) << c.text;
    // Other records may come along with the refusal, but the one with this text must appear
    // exactly once.
    ULONG named = 0;
    for (const auto& [text, severity] : drainErrors())
      if (text.find(c.text) != std::string::npos) {
        ++named;
        EXPECT_EQ(severity, 2u) << c.text;
      }
    EXPECT_EQ(named, 1u) << c.text;
    Exclude* set = qemXSMGet(c.set);
    ASSERT_NE(set, nullptr);
    // A refused run must not leave a half-made result filed in the set.
    EXPECT_FALSE(set->AlgResultsExist()) << c.text;
  }
}

TEST_F(ClsAlgRunTest, AScriptForcingLinearKeepsSettingTwo) {
  // The offset makes the run choose the constant baseline, number 2, so forcing 3 later is a real
  // change.
  fill(0.3, 0, 0);
  AlgResultID* id = run();
  ASSERT_NE(id, nullptr);
  const ULONG root = id->GetAlgResRootHDtm();
  // The baseline is given from 1 to 5. The answer is 1 for an accepted number, even the one
  // already chosen, and 0 for one outside the range.
  EXPECT_EQ(driver_->ForceScriptBestI(id, 2), 1u) << "the chosen one";
  for (ULONG refused : {0u, 6u}) EXPECT_EQ(driver_->ForceScriptBestI(id, refused), 0u) << refused;
  // The refused numbers left the setting as it was: 1, the constant baseline.
  EXPECT_EQ(record(id)->GetThingySetting(), 1u);
  EXPECT_EQ(driver_->ForceScriptBestI(id, 3), 1u);
  EXPECT_EQ(record(id)->GetThingySetting(), 2u);
  EXPECT_EQ(driver_->GetOptimalComponents(root, 0), 3u);
  Counted<MvName> name = Counted<MvName>::Adopt(driver_->GetBaselineTypeName(root));
  ASSERT_TRUE(name && name->Text());
  EXPECT_STREQ(name->Text(), "Linear");
  // The archive keeps the chosen setting as a float at 24.
  ULONG size = 0;
  unsigned char* block = id->GetBaseRes()->Archive(size);
  ASSERT_NE(block, nullptr);
  float setting = 0;
  // Copying the bytes avoids reading a float through a byte pointer, which need not be aligned for
  // one.
  std::memcpy(&setting, block + 24, sizeof setting);
  EXPECT_EQ(setting, 2.0f);
  id->GetBaseRes()->FreeArchive(block);
}

class ClsAlgReloadTest : public ClsAlgRunTest {
 protected:
  // Takes the server item out, as a result read from a project file has none, and completes it.
  bool reload(AlgResultID* id, const char* alsoRemove = nullptr) {
    Datum* root = id->GetAlgResRootDatum();
    // Runs from the last child down, because a removal shifts the children after it and an upward
    // loop would skip one.
    for (ULONG k = root->NumChildren(); k-- > 0;)
      if (root->Child(k)->AreYou("IDoAlgRun") || (alsoRemove && root->Child(k)->AreYou(alsoRemove)))
        root->Remove(root->Child(k));
    // Shows that the server is really gone, so one found later must come from CompleteLoading.
    EXPECT_EQ(driver_->GetEngineObject(id, false), nullptr);
    return entry_->CompleteLoading(id) == 1u;
  }
};

TEST_F(ClsAlgReloadTest, AReloadedServerAnswersTheCalibrationVerbsAsBefore) {
  for (VALIDATING validation : {VALIDATING_NONE, VALIDATING(1)}) {
    fill(0.05, 0.002, 0.003);
    AlgResultID* id = run(validation, 1);
    ASSERT_NE(id, nullptr);
    // A forced baseline checks that completing the result takes up the kept choice; it must still
    // be 4 after the reload.
    ASSERT_EQ(driver_->ForceScriptBestI(id, 4), 1u);
    std::vector<Counted<DataType>> before;
    // The answers are held across the reload, since the server that gave them is taken out with
    // its item. Index 2 asks for the second Y.
    for (ULONG v = 0; v <= 5; ++v) before.push_back(verb(v, id, 2));
    IUnknown* old = driver_->GetEngineObject(id, false);
    ASSERT_TRUE(reload(id));
    std::string why;
    while (testkit::TakeError(nullptr, &why)) ADD_FAILURE() << why;
    EXPECT_NE(driver_->GetEngineObject(id, false), nullptr);
    EXPECT_NE(driver_->GetEngineObject(id, false), old);
    EXPECT_EQ(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), 0), 4u);
    for (ULONG v = 0; v <= 5; ++v) {
      Counted<DataType> after = verb(v, id, 2);
      auto* a = dynamic_cast<Matrix*>(after.get());
      auto* b = dynamic_cast<Matrix*>(before[v].get());
      ASSERT_TRUE(a && b) << validation << " verb " << v;
      ASSERT_EQ(a->GetCols(), b->GetCols()) << v;
      ASSERT_EQ(a->GetRows(), b->GetRows()) << v;
      double top = 0, diff = 0;
      for (ULONG col = 1; col <= a->GetCols(); ++col)
        for (ULONG row = 1; row <= a->GetRows(); ++row) {
          // Huge filler entries are skipped. One of them would raise top so far that the
          // tolerance, 1e-4 of top, would let any difference through; with a largest value of 1 it
          // is about 1e-4.
          if (b->Get(col, row) > 1e37f) continue;
          top = std::max(top, double(std::abs(b->Get(col, row))));
          diff = std::max(diff, double(std::abs(a->Get(col, row) - b->Get(col, row))));
        }
      EXPECT_LE(diff, 1e-4 * top + 1e-6) << validation << " verb " << v;
    }
  }
}

TEST_F(ClsAlgReloadTest, AStoredResultWithoutTheModelResidualLoadsAtNone) {
  AlgResultID* id = run();
  ASSERT_NE(id, nullptr);
  // A setting other than 0 makes the two outcomes distinct: the choice falls back to baseline 1,
  // while the rebuilt table carries the stored 3 in its first cell, which the curve of verb 6 then
  // shows.
  record(id)->SetThingySetting(3);
  ASSERT_TRUE(reload(id, "ModelResidualEtc"));
  EXPECT_EQ(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), 0), 1u);
  Matrix* rebuilt = item(id, "ModelResidualEtc");
  ASSERT_TRUE(rebuilt && rebuilt->GetCols() == kYs + 1 && rebuilt->GetRows() == 5);
  EXPECT_EQ(rebuilt->Get(1, 1), 3.0f) << "the stored setting";
  Counted<DataType> curve = verb(6, id);
  ASSERT_NE(verbMatrix(curve), nullptr);
  EXPECT_EQ(verbMatrix(curve)->Get(1, 1), 3.0f);
  // Errors posted while loading are accepted here and just cleared, unlike in the reload test
  // above.
  while (testkit::TakeError()) {
  }
}


TEST_F(ClsAlgReloadTest, AProjectRoundTripAnswersTheVerbsAsBefore) {
  testkit::ScratchFolder home{"clshome"}, scratch{"clsfile"};
  qemSlvHomeDirPathSet(home.Path().string().c_str());
  LibraryState& state = qemLibraryState();
  // The file set belongs to this test: the fixture neither makes nor releases it, so the end of
  // the test does.
  state.fileSet = new FileSetManager(nullptr);
  state.fileSet->AddRef();
  fill(0.05, 0.002, 0.003);
  AlgResultID* id = run(VALIDATING(1), 1);
  ASSERT_NE(id, nullptr);
  ASSERT_EQ(driver_->ForceScriptBestI(id, 4), 1u);
  // Taken while the server is still in the result, to be compared with the answers after loading.
  std::vector<Counted<DataType>> before;
  for (ULONG v = 0; v <= 5; ++v) before.push_back(verb(v, id, 2));
  // The server item has no file form, and the project writer still writes every item: it is
  // taken out here so the round trip reaches the loader's completion.
  Datum* top = id->GetAlgResRootDatum();
  for (ULONG k = top->NumChildren(); k-- > 0;)
    if (top->Child(k)->AreYou("IDoAlgRun")) top->Remove(top->Child(k));
  const std::string path = scratch.File("cls.slv");
  {
    SolvarineFile file;
    ASSERT_TRUE(file.Save(path.c_str()));
  }
  // The results are released before the reset empties the workspace, and the list is cleared so
  // that TearDown does not release them again.
  for (AlgResultID* kept : ids_) kept->Release();
  ids_.clear();
  qemWorkspaceReset();
  {
    SolvarineFile file;
    const bool loaded = file.Load(path.c_str());
    std::string text, source;
    while (testkit::TakeError(&source, &text)) ADD_FAILURE() << source << ": " << text;
    ASSERT_TRUE(loaded);
  }
  std::string why;
  while (testkit::TakeError(nullptr, &why)) ADD_FAILURE() << why;
  // The reset ended the old handles, calibration_ among them, so the set is looked up by its name.
  Exclude* set = qemXSMFind("cal");
  ASSERT_NE(set, nullptr);
  MvEnum* handles = set->EnumAlgResHandles();
  ASSERT_TRUE(handles && handles->GetCount() == 1);
  // The enumeration counts from 1, so this is its single entry: the root handle of the loaded
  // result.
  const ULONG root = (*handles)[1]->GetValue();
  delete handles;
  // Loading brings back the data but no AlgResultID, so one is made from the algorithm's name, the
  // root and the set's new handle. It goes into ids_ so that a failed assertion still gets it
  // released in TearDown.
  auto* loaded = new AlgResultID(name_, root, set->GetHandle());
  loaded->AddRef();
  ids_.push_back(loaded);
  ASSERT_NE(driver_->GetEngineObject(loaded, false), nullptr) << "a server rebound on load";
  EXPECT_EQ(driver_->GetOptimalComponents(root, 0), 4u);
  // The same choice in both countings: baseline 4 for the driver is setting 3 in the record, the
  // quadratic one.
  EXPECT_EQ(record(loaded)->GetThingySetting(), 3u);
  for (ULONG v = 0; v <= 5; ++v) {
    Counted<DataType> after = verb(v, loaded, 2);
    auto* a = dynamic_cast<Matrix*>(after.get());
    auto* b = dynamic_cast<Matrix*>(before[v].get());
    ASSERT_TRUE(a && b) << "verb " << v;
    ASSERT_EQ(a->GetCols(), b->GetCols()) << v;
    ASSERT_EQ(a->GetRows(), b->GetRows()) << v;
    double top = 0, diff = 0;
    for (ULONG col = 1; col <= a->GetCols(); ++col)
      for (ULONG row = 1; row <= a->GetRows(); ++row) {
        // Huge filler entries are left out here too, as they would make the tolerance meaningless.
        if (b->Get(col, row) > 1e37f) continue;
        top = std::max(top, double(std::abs(b->Get(col, row))));
        diff = std::max(diff, double(std::abs(a->Get(col, row) - b->Get(col, row))));
      }
    EXPECT_LE(diff, 1e-4 * top + 1e-6) << "verb " << v;
  }
  // The same order as before the load: results first, then the workspace, and the file set last.
  for (AlgResultID* kept : ids_) kept->Release();
  ids_.clear();
  qemWorkspaceReset();
  state.fileSet->Release();
  state.fileSet = nullptr;
}

}  // namespace
