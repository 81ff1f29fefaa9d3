// The SIMCA driver's completion of a result read back without its server: the new server answers
// as the run's did in both scopes, the items that are not stored come back, a missing threshold
// is filled in, and results that no longer fit the data are not completed.
#include <gtest/gtest.h>

#include <string>

#include "interfaces/algservers/simca.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/simca/tests/simca_run_fixture.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"

namespace {

using qemtest::SimcaRunFixture;

// The tests strip a finished run down to what a stored result holds, let the driver complete it,
// and compare what the new server answers with what the run's own server gave. asRead does the
// stripping, CompleteLoading rebuilds and returns 1 or 0, and answer and expectSame do the
// comparing. Whatever serves as reference must be fetched and held before asRead, because the old
// server and some items are gone afterwards. The last test changes stored parts so that completion
// has to refuse.
void dropErrors() {
  while (testkit::TakeError()) {
  }
}

class SimcaReloadDriverTest : public SimcaRunFixture {
 protected:
  // What a project file does not keep: the server and the items of flag 0.
  static void asRead(AlgResultID* id) {
    Datum* root = id->GetAlgResRootDatum();
    // A result without a server or without one of the items is accepted; only what is there is
    // removed.
    if (Datum* server = root->GetDatum("IDoAlgRun")) root->Remove(server);
    const SIMResTR* r = recordOf(id);
    // Each class keeps its items in a child named by its position, "1" up to the number of
    // classes.
    for (ULONG i = 1; i <= r->GetNumClasses(); ++i) {
      Datum* sub = root->GetDatum(std::to_string(i).c_str());
      if (Datum* v = sub ? sub->GetDatum("PerCentVariancePerFactor") : nullptr) sub->Remove(v);
    }
  }
  // Without a server the answer is null, so it can also be asked of a result that was not
  // completed.
  Matrix* answer(AlgResultID* id, BYTE item, BYTE c) {
    ISimcaRun* engine = driver_->GetRunEngine(id);
    return engine ? SIMCAAlg::GetRunMatrix(engine, item, c, nullptr) : nullptr;
  }
  // Sizes must be equal, and the tolerance is relative above 1: a value of 50 may differ by 0.005.
  static void expectSame(Matrix* a, Matrix* b, const char* what) {
    ASSERT_NE(a, nullptr) << what;
    ASSERT_NE(b, nullptr) << what;
    ASSERT_EQ(a->GetCols(), b->GetCols()) << what;
    ASSERT_EQ(a->GetRows(), b->GetRows()) << what;
    for (ULONG c = 1; c <= a->GetCols(); ++c)
      for (ULONG r = 1; r <= a->GetRows(); ++r)
        ASSERT_NEAR(a->Get(c, r), b->Get(c, r), 1e-4 * std::max(1.0f, std::fabs(b->Get(c, r)))) << what;
  }
};

TEST_F(SimcaReloadDriverTest, ACompletedResultAnswersAsTheRunInBothScopes) {
  for (SCOPE scope : {SCOPE_LOCAL, SCOPE_GLOBAL}) {
    SCOPED_TRACE(scope == SCOPE_GLOBAL ? "global" : "local");
    AlgResultID* id = run(all_, SCALING_AUTOSCALE, 3, scope);
    ASSERT_NE(id, nullptr);
    struct Asked {
      BYTE item, c;
    } asked[] = {{SIMCA_ITEM_SELF_PREDICTION, 0}, {SIMCA_ITEM_DISTANCES, 0}, {SIMCA_ITEM_GLOBAL_SCORES, 0},
                 {SIMCA_ITEM_EIGENVALUES, 1},     {SIMCA_ITEM_EIGENVALUES, 3}, {SIMCA_ITEM_OUTLIER_DIAGNOSTICS, 2}};
    // Asked while the run's own server is still there; these are the references for the new one.
    std::vector<Counted<Matrix>> before;
    for (const Asked& a : asked) before.push_back(Counted<Matrix>::Hold(answer(id, a.item, a.c)));
    // Held by a reference of its own, because asRead removes the item from the result.
    Counted<Vector> percent = Counted<Vector>::Hold(item<Vector>(id, "PerCentVariancePerFactor", "2"));
    ASSERT_TRUE(percent);
    asRead(id);
    // A threshold of 0 counts as missing, and completion must put 0.95 in its place.
    recordOf(id)->SetProbThreshold(0);
    // Proves that the old server is gone, so the answers after completion come from a new one.
    ASSERT_EQ(driver_->GetRunEngine(id), nullptr);
    ASSERT_EQ(entry_->CompleteLoading(id), 1u);
    ASSERT_NE(driver_->GetRunEngine(id), nullptr);
    for (size_t k = 0; k < before.size(); ++k) {
      Counted<Matrix> after = Counted<Matrix>::Hold(answer(id, asked[k].item, asked[k].c));
      expectSame(after.get(), before[k].get(), ("item " + std::to_string(asked[k].item)).c_str());
    }
    EXPECT_FLOAT_EQ(recordOf(id)->GetProbThreshold(), 0.95f);
    Vector* again = item<Vector>(id, "PerCentVariancePerFactor", "2");
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->Size(), percent->Size());
    for (ULONG k = 1; k <= again->Size(); ++k) EXPECT_NEAR(again->Get(k), percent->Get(k), 1e-4) << k;
  }
}

TEST_F(SimcaReloadDriverTest, AStoredProbThresholdItemGivesTheMissingThreshold) {
  // A stored 0.9 is taken over as it is, while a stored -0.95 must leave 0.95 in the record.
  for (float stored : {0.9f, -0.95f}) {
    AlgResultID* id = run(all_, SCALING_MEAN_CENTER, 2, SCOPE_LOCAL);
    ASSERT_NE(id, nullptr);
    asRead(id);
    // The record's own threshold is cleared, so the stored item is the source left for it.
    recordOf(id)->SetProbThreshold(0);
    Counted<Vector> item = Counted<Vector>::Hold(new Vector(1, 0));
    item->Set(1, stored);
    ASSERT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "Prob Threshold", item.get(), nullptr, true));
    ASSERT_EQ(entry_->CompleteLoading(id), 1u);
    EXPECT_FLOAT_EQ(recordOf(id)->GetProbThreshold(), stored < 0 ? 0.95f : 0.9f);
  }
}

TEST_F(SimcaReloadDriverTest, DistanceThresholdsAreKeptWhenStoredAndMadeWhenMissing) {
  AlgResultID* id = run(all_, SCALING_AUTOSCALE, 3, SCOPE_LOCAL);
  ASSERT_NE(id, nullptr);
  // Held before the table is removed, as the reference for the one made again.
  Counted<Matrix> made = Counted<Matrix>::Hold(item<Matrix>(id, "DistanceThresholds"));
  asRead(id);
  Datum* root = id->GetAlgResRootDatum();
  root->Remove(root->GetDatum("DistanceThresholds"));
  ASSERT_EQ(entry_->CompleteLoading(id), 1u);
  expectSame(item<Matrix>(id, "DistanceThresholds"), made.get(), "thresholds made again");

  AlgResultID* kept = run(all_, SCALING_AUTOSCALE, 3, SCOPE_LOCAL);
  ASSERT_NE(kept, nullptr);
  asRead(kept);
  // The table is altered in place to a value that differs from a computed one, so a recalculation
  // during completion would show.
  Matrix* stored = item<Matrix>(kept, "DistanceThresholds");
  ASSERT_NE(stored, nullptr);
  stored->Set(1, 1, 42.0f);  // a stored table is taken as it is
  ASSERT_EQ(entry_->CompleteLoading(kept), 1u);
  EXPECT_EQ(item<Matrix>(kept, "DistanceThresholds")->Get(1, 1), 42.0f);
}

TEST_F(SimcaReloadDriverTest, ResultsThatNoLongerFitAreNotCompleted) {
  AlgResultID* id = run(all_, SCALING_AUTOSCALE, 3, SCOPE_LOCAL);
  ASSERT_NE(id, nullptr);
  asRead(id);
  // One past the last class variable, an index that no longer points at anything. Completion
  // refuses before a server is made.
  recordOf(id)->SetClassVarIndex(qemGetNumClassVars() + 1);  // its class variable was deleted
  EXPECT_EQ(entry_->CompleteLoading(id), 0u);
  EXPECT_EQ(driver_->GetRunEngine(id), nullptr);

  AlgResultID* none = run(all_, SCALING_AUTOSCALE, 3, SCOPE_LOCAL);
  ASSERT_NE(none, nullptr);
  asRead(none);
  // One class without a chosen count is enough to refuse the whole result.
  driver_->GetClassSubRes(none, 2)->SetThingySetting(0);  // a chosen count of 0
  EXPECT_EQ(entry_->CompleteLoading(none), 0u);

  // A class whose stored model no longer fits its data: the reload fails and the server that
  // could not be primed answers every request with a refusal.
  AlgResultID* broken = run(all_, SCALING_AUTOSCALE, 3, SCOPE_LOCAL);
  ASSERT_NE(broken, nullptr);
  asRead(broken);
  Datum* sub = broken->GetAlgResRootDatum()->GetDatum("3");
  ASSERT_NE(sub, nullptr);
  // Only class 3 loses its stored U; the other two classes stay complete.
  sub->Remove(sub->GetDatum("U"));
  EXPECT_EQ(entry_->CompleteLoading(broken), 0u);
  // Unlike the deleted class variable above, this failure comes after the server was made, so a
  // server remains under the result.
  ISimcaRun* left = driver_->GetRunEngine(broken);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(answer(broken, SIMCA_ITEM_DISTANCES, 0), nullptr);
  // Class 1 still has all its items, yet it is refused too: a server that was not fully primed
  // answers for no class.
  EXPECT_EQ(answer(broken, SIMCA_ITEM_U, 1), nullptr);
  // The refusals above leave errors waiting, which are cleared here so that they do not reach
  // later checks.
  dropErrors();
}

}  // namespace
