// PCR and PLS results through a real project file: saved with the workspace's writer, read into
// an emptied workspace and completed by their drivers, they answer every calibration builder as
// before; a PCR result stored without what its reload needs is dropped with the load's message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/drivers/regression/tests/regression_driver_fixture.h"
#include "shared/alg_res_tr.h"

namespace {

using qemtest::Declared;

class RegressionStoredResultsTest : public qemtest::RegressionDriverFixture {
 protected:
  // What builder v answers for Y y of the result, as a copy the test keeps.
  Counted<Matrix> answer(const Driver& d, ULONG v, AlgResultID* id, ULONG y) {
    Counted<DataType> got = verb(d, v, id, y, 2);
    auto* m = dynamic_cast<Matrix*>(got.get());
    return m ? Counted<Matrix>::Hold(new Matrix(m)) : Counted<Matrix>();
  }
};

// The calibration builders, and PLS's OSC-corrected X (27) and NIPALS scores and loadings (29,
// 30); a PCR run has no OSC to answer 27 with.
const std::vector<ULONG> kPcrBuilders = {0, 1, 2, 3, 4, 5, 6, 8, 25};
const std::vector<ULONG> kPlsBuilders = {0, 1, 2, 3, 4, 5, 6, 8, 25, 27, 29, 30};
// The file keeps the means, U, S and V in single precision, so what is a small difference of
// them, the X residuals and the residual-based outlier figures, moves at that rounding: the X
// residuals are held to the size of the preprocessed X they come from, the outlier table looser.
constexpr ULONG kOutliers = 2, kXResiduals = 3, kXPreprocessed = 8;

TEST_F(RegressionStoredResultsTest, AProjectRoundTripAnswersEveryCalibrationBuilderAsBefore) {
  struct Case {
    Driver* driver;
    ULONG osc;
    const std::vector<ULONG>* builders;
    std::vector<std::vector<Counted<Matrix>>> before;  // per Y, per builder
    std::vector<ULONG> chosen;
  } cases[] = {{&pcr_, 0, &kPcrBuilders, {}, {}}, {&pls_, 1, &kPlsBuilders, {}, {}}};
  for (Case& c : cases) {
    AlgResultID* id = run(*c.driver, 6, VALIDATING_CROSS, c.osc);
    std::string why;
    testkit::NewestError(nullptr, &why);
    ASSERT_NE(id, nullptr) << c.driver->name << ": " << why;
    for (ULONG y = 1; y <= 2; ++y) {
      c.chosen.push_back(c.driver->server->GetOptimalComponents(id->GetAlgResRootHDtm(), y));
      c.before.emplace_back();
      for (ULONG v : *c.builders) {
        c.before.back().push_back(answer(*c.driver, v, id, y));
        EXPECT_TRUE(c.before.back().back()) << c.driver->name << " builder " << v << " Y " << y;
      }
    }
  }
  qemtest::takeDeclared();
  const bool reloaded = saveAndReload();
  ASSERT_TRUE(reloaded);
  for (const Declared& d : qemtest::takeDeclared()) ADD_FAILURE() << d.source << ": " << d.text;
  EXPECT_EQ(boxesShown(), 0u) << "nothing was discarded: " << lastBox().text;
  for (Case& c : cases) {
    SCOPED_TRACE(c.driver->name);
    std::vector<AlgResultID*> found = loaded("cal", *c.driver);
    ASSERT_EQ(found.size(), 1u);
    AlgResultID* id = found[0];
    EXPECT_NE(c.driver->server->GetEngineObject(id, false), nullptr) << "a run server rebound on load";
    EXPECT_EQ(FactorBasedReg::RecordOf(id->GetBaseRes())->GetOSCComponents(), c.osc);
    EXPECT_EQ(FactorBasedReg::RecordOf(id->GetBaseRes())->GetValidation(), VALIDATING_CROSS);
    Counted<Matrix> preprocessed = answer(*c.driver, kXPreprocessed, id, 1);
    ASSERT_TRUE(preprocessed);
    for (ULONG y = 1; y <= 2; ++y) {
      EXPECT_EQ(c.driver->server->GetOptimalComponents(id->GetAlgResRootHDtm(), y), c.chosen[y - 1]) << y;
      for (size_t k = 0; k < c.builders->size(); ++k) {
        const ULONG v = (*c.builders)[k];
        Matrix* was = c.before[y - 1][k].get();
        Counted<Matrix> now = answer(*c.driver, v, id, y);
        ASSERT_TRUE(was && now) << "builder " << v << " Y " << y;
        ASSERT_EQ(now->GetCols(), was->GetCols()) << "builder " << v << " Y " << y;
        ASSERT_EQ(now->GetRows(), was->GetRows()) << "builder " << v << " Y " << y;
        EXPECT_LE(relativeDifference(now.get(), was, v == kXResiduals ? preprocessed.get() : was),
                  v == kOutliers ? 3e-5 : 1e-6)
            << "builder " << v << " Y " << y;
      }
    }
  }
}

// Each check of the stored PCR items refuses at severity 2 with 20000 from "AbortFileLoad", the
// reload posts the abort message, and a project holding such a result loads without it.
TEST_F(RegressionStoredResultsTest, APcrResultMissingItsItemsIsRefusedAndTheLoadDropsIt) {
  struct Case {
    const char* removed;
    bool fiveColumnErrors;
    const char* text;
  } cases[] = {{"Score", false, "File lacks a PCR scores result."},
               {"ResSumSquares", false, "File lacks a PCR model residual."},
               {nullptr, true, "File contains an invalid PCR Error matrix."}};
  const std::string aborted = "File load aborted due to misssing results";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each reload below makes the set anew.
    calibration_ = qemXSMFind("cal") ? qemXSMFind("cal")->GetHandle() : calibration_;
    AlgResultID* id = run(pcr_, 3, VALIDATING_NONE);
    ASSERT_NE(id, nullptr);
    Datum* sub = id->GetAlgResRootDatum()->GetDatum("1");
    ASSERT_NE(sub, nullptr);
    if (c.removed) sub->Remove(sub->GetDatum(c.removed));
    if (c.fiveColumnErrors) {
      sub->Remove(sub->GetDatum("Errors"));
      ASSERT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "Errors", new Matrix(5, 3), "1", true));
    }
    // The driver's own answer, on the result as it stands.
    qemtest::takeDeclared();
    const std::string logBefore = logText();
    AlgContext context;
    context.hXcl = calibration_;
    context.hResult = id->GetAlgResRootHDtm();
    EXPECT_FALSE(pcr_.server->CompleteLoading(id, &context));
    const std::vector<Declared> said = qemtest::takeDeclared();
    const Declared* refusal = qemtest::findDeclared(said, c.text);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->source, "AbortFileLoad");
    EXPECT_EQ(refusal->severity, ULONG(ERR_ERROR));
    EXPECT_EQ(refusal->code, 20000u);
    // A posted message is no error of the store: the log shows it, after the refusal.
    const std::string logged = logText().substr(logBefore.size());
    EXPECT_NE(logged.find(aborted, logged.find(c.text)), std::string::npos) << logged;

    // Through a project file: the load goes on without the result and says why in the log.
    const std::string beforeLoad = logText();
    const ULONG boxes = boxesShown();
    ASSERT_TRUE(saveAndReload());
    qemtest::takeDeclared();
    EXPECT_TRUE(loaded("cal", pcr_).empty());
    EXPECT_EQ(boxesShown(), boxes + 1) << "the discarded result is shown";
    const std::string log = logText().substr(beforeLoad.size());
    EXPECT_NE(log.find(c.text), std::string::npos) << log;
    EXPECT_NE(log.find(aborted), std::string::npos) << log;
  }
}

}  // namespace
