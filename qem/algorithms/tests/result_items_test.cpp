/*
 * Checks how results are registered, how their items are read back and how their plot entries are
 * described. Most tests create a result through the driver, file items under its root, and then
 * call one AlgorithmServer helper. Chosen factor counts and plot invalidation share one key, made
 * from the root's handle and an optional index. Plot descriptors are filled on the library's plot
 * stack, so those tests look at the top of the stack, or under the result root once an entry is
 * filed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "grafon/plot/ref_line_table.h"
#include "qem/algorithms/tests/result_fixture.h"
#include "qem/charts/charts_functions.h"
#include "qem/views/plot_info.h"
#include "qem/workspace/inv_id.h"
#include "testing/declared_errors.h"
#include "velmar/data/data_value_type.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

using qemtest::ResultFixture;
using qemtest::taken;
using qemtest::texts;

std::string folderOf(AlgResultID* id) {
  BaseRes* result = id ? id->GetBaseRes() : nullptr;
  return taken(result ? result->OMFolderName_GenRef() : nullptr);
}

class ResultItemsTest : public ResultFixture {
 protected:
  // Does for predictions what runResult does for runs, but through the overload that takes the
  // model's name. The id joins ids_, so TearDown releases it.
  AlgResultID* prediction(const char* model) {
    AlgResultID* id = driver_.CreateAlgResultID(new BaseRes(new PCAResTR(true)), model, xcl_);
    if (id) {
      ids_.push_back(id);
      sets()->AddAlgResultRoot(xcl_, id->GetAlgResRootHDtm());
    }
    return id;
  }
  // A descriptor being filled, as a builder has one when it sets identities.
  PlotDescriptor* pushed() {
    ViewInfo* view = new ViewInfo(2);
    PlotInfo* info = new PlotInfo(1, 2, view, xcl_);
    // The local reference covers the push only; afterwards the descriptor is reached through the
    // stack.
    info->AddRef();
    EXPECT_TRUE(qemPDStackAdd(info));
    info->Release();
    return qemPDPlotForUpdate();
  }
};

TEST_F(ResultItemsTest, RunResultIsRegisteredUnderTheShortName) {
  AlgResultID* id = pcaResult();
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->GetHXcl(), xcl_);
  EXPECT_STREQ(id->GetAlgName()->Text(), "PCA");
  BaseRes* result = driver_.GetAlgResult(id);
  ASSERT_EQ(result, id->GetBaseRes());
  // Runs are created with save flag 1, predictions with 0, as the next test shows.
  EXPECT_EQ(result->GetSaveFlag(), 1u);
  EXPECT_EQ(result->GetHXcl(), xcl_);
  EXPECT_EQ(folderOf(id), "PCA");
  // The set already has a folder called "PCA", so the second result gets the suffix "-2".
  EXPECT_EQ(folderOf(pcaResult()), "PCA-2");
}

TEST_F(ResultItemsTest, PredictionsWithOneModelGetDistinctFoldersAfterTheColon) {
  AlgResultID* first = prediction("Full Data:PCA");
  AlgResultID* second = prediction("Full Data:PCA");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(folderOf(first), "PCA Predict");
  EXPECT_EQ(folderOf(second), "PCA Predict-2");
  EXPECT_EQ(first->GetBaseRes()->GetSaveFlag(), 0u);
  // A model name without a colon is used whole.
  EXPECT_EQ(folderOf(prediction("Solo")), "Solo Predict");
}

TEST_F(ResultItemsTest, ColumnVectorsComeFromTheItemOrNotAtAll) {
  AlgResultID* id = pcaResult();
  Matrix* scores = new Matrix(2, 3);
  for (ULONG c = 1; c <= 2; ++c)
    for (ULONG r = 1; r <= 3; ++r) scores->Set(c, r, static_cast<float>(c * 100 + r));
  ASSERT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "Scores", scores, nullptr, false));
  // A last argument of 0 looks directly under the result root; another number names a sub-folder.
  // The value 201 is column 2, row 1 by the formula above.
  Vector* v = driver_.ResultColumnVector(id, "Scores", 2, 0);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->Size(), 3u);
  EXPECT_EQ(v->Get(1), 201.0f);
  EXPECT_EQ(v->Get(3), 203.0f);
  v->Shake();
  EXPECT_EQ(driver_.ResultColumnVector(id, "Scores", 3, 0), nullptr);
  EXPECT_EQ(driver_.ResultColumnVector(id, "Scores", 1, 4), nullptr);  // no sub-folder "4"
  EXPECT_EQ(driver_.ResultColumnVector(id, "Missing", 1, 0), nullptr);
  // A missing column, folder or item gives null without declaring an error, so callers can probe
  // for optional data.
  EXPECT_EQ(testkit::NewestError(), 0u);
}

TEST_F(ResultItemsTest, EngineObjectIsTheInterfaceOfItsItem) {
  AlgResultID* id = pcaResult();
  // The workspace lets go of the item after the test body, so the engine outlives it.
  static struct Engine : IUnknown {
    HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++count; }
    ULONG Release() override { return --count; }
    // Starts at 1 for the static object itself. Release only counts, because nothing may delete
    // the engine.
    ULONG count = 1;
  } engine;
  ASSERT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "IDoAlgRun", new DataValueType(&engine), nullptr, false));
  EXPECT_EQ(driver_.GetEngineObject(id, false), &engine);
  EXPECT_EQ(driver_.GetEngineObject(id, true), nullptr);
}

TEST_F(ResultItemsTest, ChosenFactorKeysAreTheHandleAndIndex) {
  struct Case {
    ULONG handle;
    const char* index;
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so the handle has to be
    // formatted as unsigned.
    const char* key;
  } cases[] = {{17, "2", "17:2"}, {17, nullptr, "17"}, {4000000000u, "12", "4000000000:12"}};
  for (const Case& c : cases) {
    char* key = AlgorithmServer::ComposeBestIKey(c.handle, c.index);
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key, c.key);
    // The key is a new array that belongs to the caller.
    delete[] key;
  }
  EXPECT_EQ(AlgorithmServer::ComposeBestIKey(kNoHandle, "1"), nullptr);
}

TEST_F(ResultItemsTest, ChosenCountsAreKeptUnderTheResultsKeys) {
  AlgResultID* id = pcaResult();
  ULONG h = id->GetAlgResRootHDtm();
  driver_.SetBestI(id, 3, "2");
  driver_.SetBestI(id, 4, nullptr);
  EXPECT_EQ(driver_.GetBestI(h, 2), 3u);
  // A null index when setting and 0 when reading mean the same key, the bare handle. Index 1 was
  // not set and reads as 0.
  EXPECT_EQ(driver_.GetBestI(h, 0), 4u);
  EXPECT_EQ(driver_.GetBestI(h, 1), 0u);
  // The count is also found by a key spelled out by hand, so it is stored under exactly this text.
  EXPECT_EQ(qemSSMGetBestI((std::to_string(h) + ":2").c_str()), 3u);
}

TEST_F(ResultItemsTest, InvalidationNamesFollowKeyCountIndexAndMode) {
  // Made directly, without a result, so that the handle in the expected names is a known 17. The
  // reference added here is released through ids_.
  AlgResultID* id = new AlgResultID(nullptr, 17, xcl_);
  id->AddRef();
  ids_.push_back(id);
  // With one key the index is appended unless it is 0 or keyMode is 1. With two keys the names run
  // from 1 to 2, the given index 5 is ignored and there is no info box. The class variable entry
  // comes last.
  struct Case {
    bool onClassVar;
    ULONG keys, index, keyMode;
    std::vector<std::string> names;
    const char* infoBox;
  } cases[] = {
      {false, 1, 2, 0, {"17:2"}, "17:2"},
      {false, 1, 2, 1, {"17"}, "17"},
      {false, 1, 0, 0, {"17"}, "17"},
      {true, 2, 5, 0, {"17:1", "17:2", "ClassVarActivated"}, nullptr},
      {true, 0, 0, 0, {"ClassVarActivated"}, nullptr},
  };
  for (const Case& c : cases) {
    PlotDescriptor* plot = pushed();
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(driver_.SetInvalidationAndCompSelLabel(c.onClassVar, c.keys, id, c.index, c.keyMode));
    ASSERT_NE(plot->GetInvalidateID(0), nullptr);
    EXPECT_EQ(texts(plot->GetInvalidateID(0)->GetNames()), c.names);
    if (c.infoBox) {
      ASSERT_NE(plot->GetInfoBoxID(), nullptr);
      EXPECT_STREQ(plot->GetInfoBoxID()->Text(), c.infoBox);
    } else {
      EXPECT_EQ(plot->GetInfoBoxID(), nullptr);
    }
    // Empties the stack so that the next case starts with a descriptor of its own.
    clearPlotStack();
  }
}

TEST_F(ResultItemsTest, InvalidationWithNothingToNameIsLoggedAndSucceeds) {
  PlotDescriptor* plot = pushed();
  EXPECT_TRUE(driver_.SetInvalidationAndCompSelLabel(false, 0, nullptr, 0, 0));
  EXPECT_EQ(plot->GetInvalidateID(0), nullptr);
  EXPECT_NE(logText().find("Calling SetInvalidationAndCompSelLabel when inappropriate"), std::string::npos);
}

// F(2, v) at probability p has the closed form (v / 2) ((1 - p)^(-2 / v) - 1); the table's search
// stops within 1e-4 of the probability, so radii agree to a part in a thousand.
TEST_F(ResultItemsTest, ConfidenceOvalsScaleTheSpreadByTheFQuantile) {
  // Row 1 holds each factor's mean and row 2 its spread: factor f has mean f and spread 0.5 f.
  Matrix stats(3, 2);
  for (ULONG f = 1; f <= 3; ++f) {
    stats.Set(f, 1, static_cast<float>(f));
    stats.Set(f, 2, static_cast<float>(0.5 * f));
  }
  // With 2 samples the second degree of freedom, samples minus 2, is 0, so no quantile exists and
  // no table is made.
  EXPECT_EQ(AlgorithmServer::GenConfidenceOvals(&stats, 2, 3, 0.95f), nullptr);
  RefLineTable* ovals = AlgorithmServer::GenConfidenceOvals(&stats, 10, 3, 0.95f);
  ASSERT_NE(ovals, nullptr);
  ASSERT_EQ(ovals->Count(), 6u);
  // Ten samples give v = 8, so f is 4 (0.05^-0.25 - 1), about 4.459. Multiplied by 2 * 99 / 80 =
  // 2.475 this is about 11.036, and its root is 3.3220.
  double f = 4.0 * (std::pow(0.05, -0.25) - 1.0);
  double d = std::sqrt(f * 2.0 * 99.0 / 80.0);
  EXPECT_NEAR(d, 3.3220, 1e-4);
  std::vector<std::pair<UINT, UINT>> pairs;
  for (UINT k = 0; k < ovals->Count(); ++k) {
    RefLine* oval = ovals->At(k);
    UINT i = oval->GetXColumn(), j = oval->GetYColumn();
    pairs.push_back({i, j});
    float xmin, xmax, ymin, ymax;
    oval->GetRefOvalExtremes(xmin, xmax, ymin, ymax);
    EXPECT_NEAR((xmin + xmax) / 2, static_cast<float>(i), 1e-5);
    EXPECT_NEAR((ymin + ymax) / 2, static_cast<float>(j), 1e-5);
    // The half width is spread times d: for factor 2 it is 1.0 * 3.322. The tolerance grows with
    // the radius, one part in a thousand.
    EXPECT_NEAR((xmax - xmin) / 2, 0.5 * i * d, 1e-3 * 0.5 * i * d);
    EXPECT_NEAR((ymax - ymin) / 2, 0.5 * j * d, 1e-3 * 0.5 * j * d);
  }
  // Three factors give six pairs with x not above y, including each factor against itself.
  EXPECT_EQ(pairs, (std::vector<std::pair<UINT, UINT>>{{1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3}}));
  delete ovals;
}

TEST_F(ResultItemsTest, BaselineNamesCoverFiveSettings) {
  // Setting 5 lies past the named ones and must give empty text rather than a null name.
  const char* expected[] = {"None", "Constant", "Linear", "Quadratic", "Cubic", ""};
  for (ULONG n = 0; n < 6; ++n) EXPECT_EQ(taken(AlgorithmServer::BaselineTypeName(n)), expected[n]) << n;
}

TEST_F(ResultItemsTest, NotesEntryShowsTheInfoItemUnderTheRoot) {
  AlgResultID* id = pcaResult();
  ASSERT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "INFO", new MvName("text", 0), nullptr, true));
  driver_.AddNotesEntry(id);
  // The entry is complete at once: it has left the stack and is already filed under the root,
  // where lastPlot finds it.
  EXPECT_EQ(stackDepth(), 0u);
  PlotDescriptor* notes = lastPlot(id);
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->GetViewID(), 8u);
  EXPECT_STREQ(notes->GetDisplayName(), "Notes");
  EXPECT_STREQ(notes->GetBitmapID(), "OM_TEXT");
  EXPECT_STREQ(notes->GetNamePart(0), "Notes");
  // The entry points at the INFO item itself and not at the result root, so that item has to be
  // filed before AddNotesEntry is called.
  EXPECT_EQ(notes->GetDataHandle(), root(id)->GetDatum("INFO")->GetHandle());
}

TEST_F(ResultItemsTest, ResultPlotEntryNamesTheFolderAndWaitsForItsSubPlots) {
  AlgResultID* id = pcaResult();
  driver_.AddResultPlotEntry(id);
  EXPECT_STREQ(driver_.FolderName(), "Full Data:PCA");
  // Unlike the notes entry, this one stays on the stack, and the sub-plot entry added below goes
  // on top of it. qemPDPlotForUpdate returns the topmost descriptor, so array must be fetched
  // before that.
  ASSERT_EQ(stackDepth(), 1u);
  PlotDescriptor* array = qemPDPlotForUpdate();
  EXPECT_EQ(array->GetViewID(), 3u);
  EXPECT_EQ(array->GetDataHandle(), id->GetAlgResRootHDtm());
  driver_.AddArrayPlotEntry(xcl_, id->GetAlgResRootHDtm(), "Scores", "Score Plots");
  ASSERT_EQ(stackDepth(), 2u);
  PlotDescriptor* sub = qemPDPlotForUpdate();
  EXPECT_STREQ(sub->GetDisplayName(), "Score Plots");
  EXPECT_STREQ(sub->GetBitmapID(), "OM_ARRPLT");
  EXPECT_STREQ(sub->GetNamePart(1), "Scores");
  EXPECT_STREQ(sub->GetNamePart(2), "Score Plots");
}

}  // namespace
