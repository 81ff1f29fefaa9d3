// The ALS driver's verbs over a run, the solution kept in step with a forced number of sources,
// the info lines and the record's texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/counted.h"
#include "velmar/data/mv_names.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/drivers/als/tests/als_run_fixture.h"

namespace {

// Puts a bar after each name, the last one included, so a search for "|3|" cannot match 30. A null
// list gives an empty string, and the list stays the caller's to release.
std::string joined(MvNames* names) {
  std::string all;
  for (ULONG i = 1; names && i <= names->Size(); ++i) all += std::string(names->Ref(i)) + "|";
  return all;
}

class AlsAlgVerbsTest : public qemtest::AlsRunFixture {
 protected:
  // What a verb answers, held by the test.
  Counted<DataType> verb(ULONG number, AlgResultID* id) {
    return Counted<DataType>::Hold(driver_->DoAlgVerb(number, id, 0, 0));
  }
  // Usable only with a result whose base is an ALSRes, since the cast is not checked. The record
  // still belongs to the result, so changes made through it are seen by the driver.
  ALSResTR* record(AlgResultID* id) { return dynamic_cast<ALSRes*>(id->GetBaseRes())->GetAlgResTR(); }
};

TEST_F(AlsAlgVerbsTest, VerbsGiveTheStoredItemsAndTheEnginesSolutionAtTheChosenNumber) {
  AlgResultID* id = run(3);
  ASSERT_NE(id, nullptr);
  // The chosen number, 2 or 3 here, limits the sums below and is the width expected of the initial
  // amounts.
  const ULONG s = driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), 0);
  auto* eigen = dynamic_cast<Matrix*>(qemGetAlgResult(id, "ALSEigenval", nullptr));
  auto* fit = dynamic_cast<Matrix*>(qemGetAlgResult(id, "ALSLackOfFit", nullptr));
  ASSERT_TRUE(eigen && fit);
  // Solution select: the eigenvalue table with the lack of fit as a fourth column.
  Counted<DataType> select = verb(0, id);
  auto* table = dynamic_cast<Matrix*>(select.get());
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetCols(), eigen->GetCols() + 1);
  ASSERT_EQ(table->GetRows(), fit->GetRows());
  for (ULONG r = 1; r <= table->GetRows(); ++r) {
    // The last column has to be the lack of fit. The second is compared with the eigenvalue table
    // to show that the added column did not shift the others.
    EXPECT_EQ(table->Get(table->GetCols(), r), fit->Get(1, r)) << r;
    EXPECT_EQ(table->Get(2, r), eigen->Get(2, r)) << r;
  }
  // Pointers are compared, not values: these verbs have to hand out the stored item itself and not
  // a copy.
  EXPECT_EQ(verb(1, id).get(), qemGetAlgResult(id, "ALSLoading", nullptr));
  EXPECT_EQ(verb(2, id).get(), qemGetAlgResult(id, "ALSScore", nullptr));
  Counted<DataType> amountsHeld = verb(3, id), profilesHeld = verb(4, id);
  auto* amounts = dynamic_cast<Matrix*>(amountsHeld.get());
  auto* profiles = dynamic_cast<Matrix*>(profilesHeld.get());
  ASSERT_TRUE(amounts && profiles);
  EXPECT_EQ(amounts, qemGetAlgResult(id, "ALSAmountsPadded", nullptr));
  // The reconstruction is the amounts times the profiles, and with it the residual gives the data
  // (no preprocessing).
  Counted<DataType> reconHeld = verb(8, id), residHeld = verb(7, id);
  auto* recon = dynamic_cast<Matrix*>(reconHeld.get());
  auto* resid = dynamic_cast<Matrix*>(residHeld.get());
  ASSERT_TRUE(recon && resid);
  ASSERT_EQ(recon->GetRows(), kSamples);
  ASSERT_EQ(recon->GetCols(), kVars);
  // The raw table can serve as the reference only because the run was given no transforms.
  Matrix* x = qemtest::ChartFixture::table()->GetMatrix();
  for (ULONG r = 1; r <= kSamples; ++r)
    for (ULONG v = 1; v <= kVars; ++v) {
      double sum = 0;
      // The sum stops at the chosen number; padded columns beyond it hold zeros and would add
      // nothing.
      for (ULONG k = 1; k <= s; ++k) sum += double(amounts->Get(k, r)) * profiles->Get(k, v);
      EXPECT_NEAR(recon->Get(v, r), sum, 1e-3 * (1 + std::abs(sum))) << r << " " << v;
      EXPECT_NEAR(recon->Get(v, r) + resid->Get(v, r), x->Get(v, r), 1e-3 * (1 + std::abs(x->Get(v, r))));
    }
  Counted<DataType> initialAmounts = verb(5, id), initialProfiles = verb(6, id);
  auto* ia = dynamic_cast<Matrix*>(initialAmounts.get());
  auto* ip = dynamic_cast<Matrix*>(initialProfiles.get());
  ASSERT_TRUE(ia && ip);
  EXPECT_EQ(ia->GetRows(), kSamples);
  EXPECT_EQ(ip->GetRows(), kVars);
  // The initial estimates come at the chosen number, not padded to the maximum as the stored
  // solution is.
  EXPECT_EQ(ia->GetCols(), s);
  // A run has no prediction items, and numbers past the list give nothing.
  for (ULONG none : {9u, 10u, 11u}) EXPECT_EQ(verb(none, id).get(), nullptr) << none;
  // Without a result there is nothing to answer from, and the verb gives null.
  EXPECT_EQ(driver_->DoAlgVerb(0, nullptr, 0, 0), nullptr);
}

TEST_F(AlsAlgVerbsTest, WithoutALackOfFitTableSolutionSelectIsTheEigenvalueTableItself) {
  AlgResultID* id = run(3);
  ASSERT_NE(id, nullptr);
  Datum* fit = id->GetAlgResRootDatum()->GetDatum("ALSLackOfFit");
  ASSERT_NE(fit, nullptr);
  // Takes the item out of a finished result, so that the verb finds eigenvalues but no fit column
  // to add.
  qemDSMRemove(fit, true);
  ASSERT_FALSE(qemAlgResAvailable(id, "ALSLackOfFit", nullptr));
  Counted<DataType> select = verb(0, id);
  // The same pointer is expected, so no widened copy may be made when there is nothing to append.
  EXPECT_EQ(select.get(), qemGetAlgResult(id, "ALSEigenval", nullptr));
}

TEST_F(AlsAlgVerbsTest, AForcedNumberOfSourcesBecomesCurrentAndRefreshesThePaddedItemsInPlace) {
  AlgResultID* id = run(3);
  ASSERT_NE(id, nullptr);
  const ULONG root = id->GetAlgResRootHDtm();
  const ULONG chosen = driver_->GetOptimalComponents(root, 0);
  // Asking for the number already in force counts as success.
  EXPECT_EQ(driver_->ForceScriptBestI(id, chosen), 1u);
  // The pointer is taken before the change so that the test can tell a refresh in place from a
  // replaced item.
  auto* profiles = dynamic_cast<Matrix*>(qemGetAlgResult(id, "ALSProfilesPadded", nullptr));
  ASSERT_NE(profiles, nullptr);
  // Picks the other usable number: a choice of 3 gives 2, and a choice of 2 gives 3.
  const ULONG other = chosen == 3 ? 2 : 3;
  ASSERT_EQ(driver_->ForceScriptBestI(id, other), 1u);
  EXPECT_EQ(driver_->GetOptimalComponents(root, 0), other);
  EXPECT_EQ(record(id)->GetThingySetting(), other);
  // The same item object now holds the solution at the new number, padded with zeros.
  EXPECT_EQ(qemGetAlgResult(id, "ALSProfilesPadded", nullptr), profiles);
  ASSERT_EQ(profiles->GetCols(), 3u);
  // Absolute values are summed so that entries of opposite sign cannot cancel. With 3 in force
  // there is no padding column and beyond simply stays 0.
  double used = 0, beyond = 0;
  for (ULONG v = 1; v <= kVars; ++v) {
    for (ULONG k = 1; k <= other; ++k) used += std::abs(profiles->Get(k, v));
    for (ULONG k = other + 1; k <= 3; ++k) beyond += std::abs(profiles->Get(k, v));
  }
  EXPECT_GT(used, 0);
  EXPECT_EQ(beyond, 0);
  // A number the engine cannot resolve is refused and the chosen one stays.
  EXPECT_EQ(driver_->ForceScriptBestI(id, 9), 0u);
  // Removes the error that the refused number declared.
  testkit::TakeError();
  EXPECT_EQ(driver_->GetOptimalComponents(root, 0), other);
}

TEST_F(AlsAlgVerbsTest, InfoLinesShowTheConstraintsAndTheConvergenceOnlyWhenTheLimitWasReached) {
  AlgResultID* id = run(3);
  ASSERT_NE(id, nullptr);
  // The result handle is the only field the info lines need from the context here.
  AlgContext context;
  context.hResult = id->GetAlgResRootHDtm();
  // Builds the lines anew on each call, so changes made to the record in between show up in the
  // text.
  auto info = [&] {
    MvNames* lines = driver_->GetAlgInfo(&context);
    std::string all = joined(lines);
    if (lines) lines->Release();
    return all;
  };
  ALSResTR* r = record(id);
  // One iteration below the limit, 59 of 60, stands for a run that converged in time.
  r->SetIterations(r->GetMaxIterations() - 1);
  std::string text = info();
  // The heading must be the very first line, set in by 20 spaces.
  EXPECT_EQ(text.find(std::string(20, ' ') + "ALS"), 0u) << text;
  // The current number is left open because the run may choose 2 or 3; the other lines are checked
  // with their values.
  for (const char* line : {"Maximum # of Sources:|3|", "Current # of Sources:|", "Constraints:",
                           "- Unimodality|None|", "- Nonnegativity|Amounts & Profiles|", "- Closure|None|",
                           "- Initial Estimates|from Columns|", "# of Iterations:|59 of 60|"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
  EXPECT_EQ(text.find("Convergence value:"), std::string::npos) << text;
  // At the limit the convergence line appears, with the value reached first and the tolerance in
  // brackets, both to six decimals.
  r->SetIterations(r->GetMaxIterations());
  r->SetConvergence(0.25f);
  text = info();
  EXPECT_NE(text.find("Convergence value:|0.250000 (0.100000)|"), std::string::npos) << text;
  // A handle that belongs to no result gives no lines at all.
  context.hResult = 0xFFFFFFFFu;
  EXPECT_EQ(info(), "");
}

// The texts depend on the record alone, so a bare driver and an ALSRes are enough, with no table,
// registry or server.
TEST(AlsAlgTexts, RecordTextsFollowTheFlagsAndChoices) {
  ALSAlg driver;
  ALSRes result(false);
  ALSResTR* r = result.GetAlgResTR();
  ASSERT_NE(r, nullptr);
  struct Case {
    BYTE amounts, profiles;
    const char* text;
  } cases[] = {{1, 1, "Amounts & Profiles"}, {1, 0, "Amounts"}, {0, 1, "Profiles"}, {0, 0, "None"}};
  // The texts come from new[] and belong to the caller, so they are deleted after copying. Null
  // stands for no text and becomes "(none)".
  auto take = [](const char* t) {
    std::string s = t ? t : "(none)";
    delete[] t;
    return s;
  };
  for (const Case& c : cases) {
    // Both constraints get the same pair of flags, so one table of cases serves the two texts.
    r->SetUnimodalityOfAmounts(c.amounts), r->SetUnimodalityOfProfiles(c.profiles);
    r->SetNonNegativityOfAmounts(c.amounts), r->SetNonNegativityOfProfiles(c.profiles);
    EXPECT_EQ(take(driver.GetUnimodalityText(&result)), c.text);
    EXPECT_EQ(take(driver.GetNonNegativityText(&result)), c.text);
  }
  const char* closures[] = {"None", "Amounts", "Profiles"};
  // The index is also the enum's number, so the order of the closure texts matters.
  for (int c = 0; c < 3; ++c) {
    r->SetClosureChoice(static_cast<CLOSURE_CHOICE>(c));
    EXPECT_EQ(take(driver.GetClosureText(&result)), closures[c]);
  }
  r->SetInitialEstimatesSource(static_cast<INIT_ESTIMATES_SRC>(0));
  EXPECT_EQ(take(driver.GetInitialEstimatesText(&result)), "from Rows");
  r->SetInitialEstimatesSource(static_cast<INIT_ESTIMATES_SRC>(1));
  EXPECT_EQ(take(driver.GetInitialEstimatesText(&result)), "from Columns");
  r->SetMaxIterations(500), r->SetIterations(17);
  EXPECT_EQ(take(driver.GetIterationsText(&result)), "17 of 500");
  // At 17 of 500 the limit was not reached, so there is no convergence text.
  EXPECT_EQ(take(driver.GetConvergenceText(&result)), "(none)");
  EXPECT_EQ(take(driver.GetClosureText(nullptr)), "(none)");
  r->SetComponents(4);
  EXPECT_EQ(driver.GetMaxComponents(&result), 4u);
}

TEST(AlsAlgTexts, SourceAndVarianceColumnNames) {
  ALSAlg driver;
  MvNames* sources = ALSAlg::GenSourceNames(3);
  ASSERT_NE(sources, nullptr);
  EXPECT_EQ(joined(sources), "Source 1|Source 2|Source 3|");
  sources->Release();
  // Zero sources give a list without entries, not null, and the caller still has to release it.
  MvNames* none = ALSAlg::GenSourceNames(0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->Size(), 0u);
  none->Release();
  // The argument is not the number of names wanted: 5 gives four names and 0 gives the three
  // without the lack of fit.
  MvNames* five = driver.GenVarianceColumnNames(5, nullptr);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(joined(five), "Variance|Percent|Cumulative|Lack of Fit|");
  five->Release();
  MvNames* zero = driver.GenVarianceColumnNames(0, nullptr);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->Size(), 3u);
  zero->Release();
  // A count of 1 gives no list, so a caller has to be ready for null.
  EXPECT_EQ(driver.GenVarianceColumnNames(1, nullptr), nullptr);
}

TEST(AlsAlgTexts, TheRegistryRowMakesTheAlsDriver) {
  AlgTableRow* rows = qemASMTable();
  AlgTableRow* row = nullptr;
  // The row is found by its id, so its place in the table is free to change.
  for (ULONG i = 0; i < kAlgTableRows; ++i)
    if (rows[i].id == 11) row = &rows[i];
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->maker, nullptr);
  AlgorithmServer* made = row->maker();
  ASSERT_NE(dynamic_cast<ALSAlg*>(made), nullptr);
  EXPECT_EQ(made->GetAlgoID(), ALGO_ID(11));
  EXPECT_STREQ(made->ShortName(), "ALS");
  // The driver was not put into a registry and no reference was taken, so the test deletes it
  // directly.
  delete made;
}

}  // namespace
