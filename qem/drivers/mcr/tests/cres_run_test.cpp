// An MCR run through the registry entry with the MCR run server: the result items and record,
// the verbs at the chosen position, the info lines, a refused number of sources, a pick that does
// not move the position and a script that does, and a loaded result rebound to a new server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "qem/drivers/mcr/tests/cres_run_fixture.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/library/library_state.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/workspace/selection_functions.h"
#include "velmar/data/mv_names.h"

namespace {

class CresAlgRunTest : public qemtest::CresRunFixture {
 protected:
  std::string info(AlgResultID* id) {
    auto* text = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr));
    return text && text->Text() ? text->Text() : "";
  }
  // Largest |a - b| over the matrices, against the largest |c| of the first columns of c.
  static double relative(Matrix* a, Matrix* b, Matrix* c, ULONG columns) {
    double top = 0;
    for (ULONG j = 1; c && j <= std::min(columns, c->GetCols()); ++j)
      for (ULONG r = 1; r <= c->GetRows(); ++r) top = std::max(top, double(std::abs(c->Get(j, r))));
    // With no columns to scale by, or all zeros, the plain difference is returned.
    return largestDifference(a, b) / (top > 0 ? top : 1);
  }
};

TEST_F(CresAlgRunTest, ARunKeepsTheServersItemsAndResolvesTheSelectiveMixtureAtItsPosition) {
  AlgResultID* id = run(2);
  std::string why;
  testkit::NewestError(nullptr, &why);
  ASSERT_NE(id, nullptr) << why;
  for (const char* name : {"INFO", "IDoAlgRun", "CurveResScore", "CurveResLoading", "CurveResEigenval",
                           "CurveResNormalizedScore", "CurveResNormalizedScoreBounds", "CurveResNormalizedLoading",
                           "CurveResOffset", "CurveResFactor", "TransformOptions"})
    EXPECT_TRUE(qemAlgResAvailable(id, name, nullptr)) << name;
  MCRResTR* r = record(id);
  EXPECT_EQ(r->GetComponents(), 2u);
  EXPECT_EQ(ULONG(r->GetScaling()), 0u);
  // The band has 21 positions and an untouched run stands at the middle one, 11; (11 - 1) / 20
  // gives the 0.50 of the info line.
  EXPECT_EQ(r->GetOptimalSolution(), 21u);
  EXPECT_EQ(r->GetThingySetting(), 11u);
  EXPECT_EQ(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), 0), 11u);
  EXPECT_EQ(driver_->GetMaxComponents(id->GetBaseRes()), 2u);
  EXPECT_EQ(driver_->GetNumIncludedSamples(id->GetBaseRes()), kSamples);
  EXPECT_EQ(driver_->GetNumIncludedXVars(id->GetBaseRes()), kVars);
  const std::string text = info(id);
  for (const char* line : {"MCR", "Assumed # of Sources:", "Optimal Solution:", "0.50 (= 11 of 21)"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("Predict"), std::string::npos) << text;

  // Verbs 0-3 are the stored items themselves.
  const char* stored[4] = {"CurveResEigenval", "CurveResLoading", "CurveResScore", "CurveResNormalizedScore"};
  // Pointers are compared, so a verb that answered with a copy would fail.
  for (ULONG v = 0; v < 4; ++v) EXPECT_EQ(verb(v, id).get(), qemGetAlgResult(id, stored[v], nullptr)) << v;
  // Profiles at the position: the true profiles at unit area, in the server's order.
  Counted<DataType> p = verb(4, id), a = verb(5, id), e = verb(9, id);
  auto* profiles = dynamic_cast<Matrix*>(p.get());
  auto* amounts = dynamic_cast<Matrix*>(a.get());
  auto* residuals = dynamic_cast<Matrix*>(e.get());
  ASSERT_TRUE(profiles && amounts && residuals);
  ASSERT_EQ(profiles->GetRows(), kVars);
  ASSERT_EQ(profiles->GetCols(), 2u);
  const std::vector<double> truth1 = unitProfile(1), truth2 = unitProfile(2);
  // The server may list the sources either way round. Variable 1 belongs to source 1 alone, so the
  // column nearer to truth1 there is source 1.
  const bool swapped = std::abs(profiles->Get(1, 1) - truth1[0]) > std::abs(profiles->Get(2, 1) - truth1[0]);
  for (ULONG v = 1; v <= kVars; ++v) {
    EXPECT_NEAR(profiles->Get(swapped ? 2 : 1, v), truth1[v - 1], 1e-4) << v;
    EXPECT_NEAR(profiles->Get(swapped ? 1 : 2, v), truth2[v - 1], 1e-4) << v;
  }
  // Amounts times profiles give X back; the residuals are nothing.
  Matrix* x = table()->GetMatrix();
  ASSERT_EQ(amounts->GetRows(), kSamples);
  double sumSquares = 0, residualSquares = 0;
  for (ULONG s = 1; s <= kSamples; ++s)
    for (ULONG v = 1; v <= kVars; ++v) {
      // Matrices are addressed as (column, row): sources are the columns of both factors, samples
      // the rows of amounts and variables the rows of profiles.
      const double fit = double(amounts->Get(1, s)) * profiles->Get(1, v) + double(amounts->Get(2, s)) * profiles->Get(2, v);
      EXPECT_NEAR(fit, x->Get(v, s), 1e-4 * (1 + std::abs(x->Get(v, s)))) << s << " " << v;
      sumSquares += double(x->Get(v, s)) * x->Get(v, s);
      residualSquares += double(residuals->Get(v, s)) * residuals->Get(v, s);
    }
  EXPECT_LT(residualSquares, 1e-10 * sumSquares);
  // Solution select: 21 rows from -0.5 to 0.5.
  Counted<DataType> curveHeld = verb(6, id);
  auto* curve = dynamic_cast<Matrix*>(curveHeld.get());
  ASSERT_NE(curve, nullptr);
  ASSERT_EQ(curve->GetCols(), 1u);
  ASSERT_EQ(curve->GetRows(), 21u);
  // Row 1 gives -0.5, row 11 gives 10 / 20 - 0.5 = 0 and row 21 gives 0.5.
  for (ULONG i = 1; i <= 21; ++i) EXPECT_FLOAT_EQ(curve->Get(1, i), float(i - 1) / 20.0f - 0.5f) << i;
  // Bounded profiles and amounts per source: inner and outer agree for this mixture.
  for (ULONG source = 1; source <= 2; ++source) {
    // The index picks the source here. Each source has variables and a sample of its own, which
    // pins both profiles and leaves no width between the bounds.
    Counted<DataType> bp = verb(7, id, source), ba = verb(8, id, source);
    auto* band = dynamic_cast<Matrix*>(bp.get());
    auto* conc = dynamic_cast<Matrix*>(ba.get());
    ASSERT_TRUE(band && conc) << source;
    EXPECT_EQ(band->GetRows(), kVars);
    EXPECT_EQ(conc->GetRows(), kSamples);
    ASSERT_EQ(band->GetCols(), 2u);
    for (ULONG v = 1; v <= kVars; ++v) EXPECT_NEAR(band->Get(1, v), band->Get(2, v), 1e-4) << source << " " << v;
  }
  EXPECT_FALSE(verb(7, id, 3)) << "no third source";
  // A run has no prediction server; no verb beyond 11.
  EXPECT_FALSE(verb(10, id));
  EXPECT_FALSE(verb(11, id));
  EXPECT_FALSE(verb(12, id));
}

TEST_F(CresAlgRunTest, ThreeSourcesAreRefusedWithTheServersTextDeclaredOnce) {
  EXPECT_EQ(run(3), nullptr);
  ULONG named = 0;
  std::string why;
  // Reads the queue to its end and counts the matching errors: one means the text was passed on
  // without a second declaration by the driver or the registry.
  while (testkit::TakeError(nullptr, &why))
    if (why.find("MCR resolves two sources; 3 were asked") != std::string::npos) ++named;
  EXPECT_EQ(named, 1u);
}

TEST_F(CresAlgRunTest, ARunWhosePlotsFailIsTakenBackOut) {
  // A full descriptor stack makes the plots fail after the result was committed.
  LibraryState& state = qemLibraryState();
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
  Counted<PlotInfo> filler = Counted<PlotInfo>::Hold(new PlotInfo(VID_DataTable, VCL_Matrix, view.get(), set_));
  // Counts what was really pushed, since exactly that many must come off again.
  ULONG pushed = 0;
  while (state.plotStackCount < kPlotStackDepth && qemPDStackAdd(filler.get())) ++pushed;
  EXPECT_EQ(run(2), nullptr);
  // Frees the stack for the second run below, one commit for each filler.
  for (ULONG k = 0; k < pushed; ++k) qemPDStackCommit(nullptr);
  Exclude* set = qemXSMGet(set_);
  ASSERT_NE(set, nullptr);
  // The result had been committed before the plots failed, so null from run() alone would not show
  // that it was removed.
  EXPECT_FALSE(set->AlgResultsExist()) << "no half-made result stays in the set";
  while (testkit::TakeError()) {
  }
  EXPECT_NE(run(2), nullptr) << "the same run succeeds once the plots can be made";
}

TEST_F(CresAlgRunTest, APickDoesNotMoveThePositionAScriptForcesIt) {
  // Only the broad mixture leaves a band of solutions; in the selective one all positions would
  // give nearly the same profiles and the checks below could not tell them apart.
  fill(false);
  AlgResultID* id = run(2);
  ASSERT_NE(id, nullptr);
  const ULONG root = id->GetAlgResRootHDtm();
  // A pick in the solution-select plot writes the chosen-factor store only.
  char* key = CResAlg::ComposeBestIKey(root, nullptr);
  ASSERT_NE(key, nullptr);
  // This is the path of a click: the record stays at 11, and both GetOptimalComponents and the
  // profile verb follow the record.
  qemSSMSetBestI(key, 5);
  EXPECT_EQ(driver_->GetOptimalComponents(root, 0), 11u);
  // The engine is asked for explicit positions, which gives reference profiles that do not depend
  // on the chosen one.
  Counted<Matrix> at11 = engineMatrix(id, MCR_MAT_PROFILES, 0, 11), at1 = engineMatrix(id, MCR_MAT_PROFILES, 0, 1),
                  at21 = engineMatrix(id, MCR_MAT_PROFILES, 0, 21), at5 = engineMatrix(id, MCR_MAT_PROFILES, 0, 5);
  ASSERT_TRUE(at11 && at1 && at21 && at5);
  // Without a clear gap between 5 and 11 the equality checks below would prove nothing.
  EXPECT_GT(largestDifference(at5.get(), at11.get()), 1e-3) << "the band is wide for this mixture";
  {
    Counted<DataType> p = verb(4, id);
    EXPECT_EQ(largestDifference(dynamic_cast<Matrix*>(p.get()), at11.get()), 0.0) << "still the record's position";
  }
  // Position 11 is midway between the inner and the outer bound.
  for (ULONG c = 1; c <= 2; ++c)
    for (ULONG v = 1; v <= kVars; ++v)
      EXPECT_NEAR(at11->Get(c, v), 0.5 * (at1->Get(c, v) + at21->Get(c, v)), 1e-6) << c << " " << v;

  EXPECT_EQ(driver_->ForceScriptBestI(id, 11), 1u) << "the current position";
  // One below the range 1 to 21, one just above it, and one too large for a byte.
  for (ULONG refused : {0u, 22u, 300u}) {
    EXPECT_EQ(driver_->ForceScriptBestI(id, refused), 0u) << refused;
    EXPECT_EQ(record(id)->GetThingySetting(), 11u) << refused;
  }
  while (testkit::TakeError()) {
  }
  // Unlike the pick, the script path changes the record, and the verb below then answers with the
  // profiles of position 5.
  EXPECT_EQ(driver_->ForceScriptBestI(id, 5), 1u);
  EXPECT_EQ(record(id)->GetThingySetting(), 5u);
  EXPECT_EQ(qemSSMGetBestI(key), 5u);
  delete[] key;
  {
    Counted<DataType> p = verb(4, id);
    EXPECT_EQ(largestDifference(dynamic_cast<Matrix*>(p.get()), at5.get()), 0.0);
  }
  // Without a context the answer is an empty list, not null, and the caller still has to release
  // it.
  auto* lines = driver_->GetAlgInfo(nullptr);
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->Size(), 0u) << "no result, no lines";
  lines->Release();
  AlgContext context;
  context.hResult = root;
  lines = driver_->GetAlgInfo(&context);
  std::string all;
  for (ULONG i = 1; i <= lines->Size(); ++i) all += std::string(lines->Ref(i)) + "\n";
  lines->Release();
  // Position 5 lies at (5 - 1) / 20 = 0.20 of the band.
  EXPECT_NE(all.find("0.20 (= 5 of 21)"), std::string::npos) << all;
}

TEST_F(CresAlgRunTest, ALoadedResultGetsAServerReboundToItsStoredArrays) {
  fill(false);
  AlgResultID* id = run(2);
  ASSERT_NE(id, nullptr);
  // Moves off the default 11, so a server that merely fell back to the middle would be noticed.
  ASSERT_EQ(driver_->ForceScriptBestI(id, 7), 1u);
  struct Request {
    BYTE which;
    ULONG source, count;
  };
  // Profiles, amounts and residuals are asked at position 7 for both sources together; the bounds
  // are asked for one source at a time and take no position.
  const Request requests[] = {{MCR_MAT_PROFILES, 0, 7},       {MCR_MAT_AMOUNTS, 0, 7},        {MCR_MAT_RESIDUALS, 0, 7},
                              {MCR_MAT_BOUND_PROFILES, 1, 0}, {MCR_MAT_BOUND_PROFILES, 2, 0}, {MCR_MAT_BOUND_AMOUNTS, 1, 0},
                              {MCR_MAT_BOUND_AMOUNTS, 2, 0}};
  std::vector<Counted<Matrix>> before;
  // Taken while the first server is still in place, as the reference for the new one.
  for (const Request& q : requests) before.push_back(engineMatrix(id, q.which, q.source, q.count));
  // A loaded result has no engine item: it is not saved.
  IUnknown* old = driver_->GetEngineObject(id, false);
  ASSERT_NE(old, nullptr);
  // Holding the old server keeps its address in use, so the new one cannot be given the same
  // address and the inequality below means a different object.
  old->AddRef();
  Datum* root = id->GetAlgResRootDatum();
  for (ULONG k = 0; k < root->NumChildren(); ++k) {
    if (root->Child(k)->AreYou("IDoAlgRun")) {
      ASSERT_TRUE(root->Remove(root->Child(k)));
    }
  }
  EXPECT_EQ(driver_->GetEngineObject(id, false), nullptr);
  // CompleteLoading has to make a server and feed it from the stored arrays; the position check
  // and the matrices below show whether it did.
  ASSERT_EQ(entry_->CompleteLoading(id), 1u);
  std::string why;
  while (testkit::TakeError(nullptr, &why)) ADD_FAILURE() << why;
  auto* engine = static_cast<IUSMCRRun*>(driver_->GetEngineObject(id, false));
  ASSERT_NE(engine, nullptr);
  EXPECT_NE(static_cast<IUnknown*>(engine), old) << "a new server";
  ULONG position = 0;
  EXPECT_EQ(engine->GetOptimalPosition(&position), S_OK);
  EXPECT_EQ(position, 7u);
  for (size_t k = 0; k < before.size(); ++k) {
    Counted<Matrix> after = engineMatrix(id, requests[k].which, requests[k].source, requests[k].count);
    ASSERT_TRUE(before[k] && after) << k;
    // Residuals are near nothing: they are measured against the data.
    const bool residuals = requests[k].which == MCR_MAT_RESIDUALS;
    EXPECT_LT(relative(after.get(), before[k].get(), residuals ? table()->GetMatrix() : before[k].get(),
                       residuals ? kVars : 2),
              1e-5)
        << k;
  }
  old->Release();
}

TEST_F(CresAlgRunTest, TheResultArchiveRestoresItsPositionIntoANewResult) {
  AlgResultID* id = run(2);
  ASSERT_NE(id, nullptr);
  // A position other than 11 shows that it was read from the block and not set by default.
  ASSERT_EQ(driver_->ForceScriptBestI(id, 3), 1u);
  ULONG size = 0;
  unsigned char* block = id->GetBaseRes()->Archive(size);
  ASSERT_NE(block, nullptr);
  DataType* made = driver_->InstVar(DT_AlgResults);
  auto* back = dynamic_cast<CRESRes*>(made);
  ASSERT_NE(back, nullptr);
  back->AddRef();
  EXPECT_NE(back->Restore(block, size), nullptr);
  // The block goes back to the object that made it, after Restore has read it.
  id->GetBaseRes()->FreeArchive(block);
  MCRResTR* r = back->GetAlgResTR();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetComponents(), 2u);
  EXPECT_EQ(ULONG(r->GetScaling()), 0u);
  EXPECT_EQ(r->GetOptimalSolution(), 21u);
  EXPECT_EQ(r->GetThingySetting(), 3u);
  back->Release();
}

}  // namespace
