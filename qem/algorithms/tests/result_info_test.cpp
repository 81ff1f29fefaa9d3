/*
 * Checks the text that describes a result, from single label and value pairs up to the finished
 * display and report. Each Info method appends to the list it is given, or starts one when given
 * null, and returns it, so calls can be chained. The driver's info callback supplies such a chain;
 * DoGetAlgInfo turns it into aligned lines, and ComposeAlgInfo into tabbed text with a date. Both
 * read the fixture's context, which needs a transform record before anything is produced.
 */
#include <gtest/gtest.h>

#include <functional>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/tests/result_fixture.h"
#include "shared/transform_options_tr.h"
#include "velmar/data/data_value_type.h"

namespace {

using qemtest::taken;
using Names = std::vector<std::string>;

class ResultInfoTest : public qemtest::ResultFixture {
 protected:
  // The base SetUp must come first, since pcaResult uses the table, the set and the driver it
  // prepares.
  void SetUp() override {
    ResultFixture::SetUp();
    id_ = pcaResult();
    h_ = id_->GetAlgResRootHDtm();
  }
  // The ASSERT sits in a helper returning void, so on failure it leaves the helper but not the
  // calling test.
  void item(const char* name, DataType* data) { ASSERT_TRUE(qemAddDatum(h_, name, data, nullptr, false)); }
  // The context of the result with a transform record selecting the given methods.
  void contextFor(AlgResultID* id, std::vector<ULONG> methods) {
    // An empty method list still leaves a record in the context. That differs from having no
    // record, in which case nothing is composed.
    auto* record = new TransformOptionsTR;
    record->SetUsedMethods(static_cast<ULONG>(methods.size()), methods.data());
    context_.TrnOpts_Share(record);
    context_.hResult = id->GetAlgResRootHDtm();
    context_.hXcl = id->GetHXcl();
    context_.result = id->GetBaseRes();
  }
  // Passes null so that the method starts a new list. The reference that list carries is released
  // once its texts are copied, and a null result reads as an empty list.
  Names line(std::function<MvNames*(MvNames*)> info) { return taken(info(nullptr)); }

  AlgResultID* id_ = nullptr;
  ULONG h_ = 0;
  AlgContext context_;
};

TEST_F(ResultInfoTest, ModelNameIsThePartAfterTheColon) {
  EXPECT_EQ(line([&](MvNames* l) { return driver_.InfoModelName(h_, l); }), Names{});
  item("ModelName", new MvName("Full Data:PCA", 0));
  EXPECT_EQ(line([&](MvNames* l) { return driver_.InfoModelName(h_, l); }), (Names{"Model name:", "PCA"}));
  AlgResultID* other = pcaResult();
  ASSERT_TRUE(qemAddDatum(other->GetAlgResRootHDtm(), "ModelName", new MvName("PCA", 0), nullptr, false));
  EXPECT_EQ(line([&](MvNames* l) { return driver_.InfoModelName(other->GetAlgResRootHDtm(), l); }),
            (Names{"Model name:", "???"}));
}

TEST_F(ResultInfoTest, OptimalFactorsWrapPastTwentyCharacters) {
  auto lines = [&] { return line([&](MvNames* l) { return driver_.InfoOptimalFactors(h_, l); }); };
  driver_.optimal = std::vector<ULONG>(8, 1);
  // Each " 1," takes 3 characters, so the seventh brings the value to 21, past the limit of 20.
  // The rest continues in a new pair with an empty label.
  EXPECT_EQ(lines(), (Names{"Optimal factors:", " 1, 1, 1, 1, 1, 1, 1,", "", " 1"}));
  driver_.optimal = {1, 1, 1, 1, 1, 1, 10};
  // Six times 3 plus the 3 of " 10" is again 21, so a new pair is started although no factor is
  // left to fill it.
  EXPECT_EQ(lines(), (Names{"Optimal factors:", " 1, 1, 1, 1, 1, 1, 10", "", ""}));
  driver_.optimal = {3};
  EXPECT_EQ(lines(), (Names{"Optimal factors:", " 3"}));
}

TEST_F(ResultInfoTest, ValidationShowsItsLeaveOutOrClassVariable) {
  // Position 0 is the label and position 1 the value; at() throws if the pair is missing.
  auto value = [&] { return line([&](MvNames* l) { return driver_.InfoValidation(h_, l); }).at(1); };
  driver_.validation = static_cast<VALIDATING>(3);
  EXPECT_EQ(value(), "Class");
  driver_.validation = static_cast<VALIDATING>(1);
  driver_.leaveOut = 2;
  EXPECT_EQ(value(), "Cross(2)");
  // Back to the class setting that gave plain "Class" above; the item added next supplies the name
  // in brackets.
  driver_.validation = static_cast<VALIDATING>(3);
  item("ValClassVarName", new MvName("Group", 0));
  EXPECT_EQ(value(), "Class(Group)");
}

TEST_F(ResultInfoTest, ProbabilityThresholdOfRunsAndPredictions) {
  auto value = [&](bool prediction) {
    return line([&](MvNames* l) { return driver_.InfoProbThreshold(h_, prediction, l); }).at(1);
  };
  // A negative threshold is shown by its size, with "Using" in front.
  driver_.probThreshold = -0.95f;
  EXPECT_EQ(value(false), "Using 0.9500");
  driver_.probThreshold = 0.9f;
  EXPECT_EQ(value(false), "0.9000");
  // For a prediction the driver's 0.9 is not consulted: the value comes from the PredProbLimit
  // item, is empty without it, and has five decimals instead of four.
  EXPECT_EQ(value(true), "");
  item("PredProbLimit", new DataValueType(0.95f));
  EXPECT_EQ(value(true), "0.95000");
}

TEST_F(ResultInfoTest, AdjustmentsAreDescribedByTypeCountAndWindow) {
  struct Case {
    ULONG type, perClass, window;
    const char* text;
  } cases[] = {{0, 3, 0, "None"},
               {1, 3, 0, "Additive, 3"},
               {3, 0, 0, "Direct, Mean"},
               {4, 0, 15, "Piecewise 15 points, Mean"},
               {4, 2, 9, "Piecewise 9 points, 2"},
               {7, 1, 1, ""}};
  for (const Case& c : cases) EXPECT_EQ(taken(AlgorithmServer::AdjustDescription(c.type, c.perClass, c.window)), c.text);
  contextFor(id_, {});
  context_.adjustType = 4;
  context_.adjustPiecewiseWindowPts = 15;
  EXPECT_EQ(taken(driver_.InfoCalibTransfer(&context_, true, nullptr)),
            (Names{"Calib Transfer:", "Piecewise 15 points, Mean"}));
  // With the flag false the adjustment settings in the context are ignored.
  EXPECT_EQ(taken(driver_.InfoCalibTransfer(&context_, false, nullptr)), (Names{"Calib Transfer:", "Not enabled"}));
}

TEST_F(ResultInfoTest, TransformSectionListsEachMethodOrNone) {
  auto* record = new TransformOptionsTR;
  // The tag keeps the record alive across the calls and must be handed back to UnTag at the end.
  ULONG tag = record->Tag();
  EXPECT_EQ(taken(AlgorithmServer::AppendTransformLines(record, nullptr)), (Names{"Transforms:", "", "   None", ""}));
  ULONG methods[] = {XFM_SNV, XFM_Log10};
  record->SetUsedMethods(2, methods);
  Names lines = taken(AlgorithmServer::AppendTransformLines(record, nullptr));
  // One pair for the heading and one for each of the two methods makes 6 entries, with the method
  // names at 2 and 4.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Transforms:");
  EXPECT_EQ(lines[2].substr(0, 3), "   ");
  EXPECT_NE(lines[2], lines[4]);
  EXPECT_EQ(AlgorithmServer::AppendTransformLines(nullptr, nullptr), nullptr);
  record->UnTag(tag);
}

// Labels fill 22 characters and values are right-justified in 21; a value too long for its
// field is cut and every later line is kept.
TEST_F(ResultInfoTest, DisplayLinesAlignAndElideLongValues) {
  item("ModelName", new MvName("Full Data:PCA", 0));
  item("SourceFileName", new MvName("/home/analyst/data/long-file-name.csv", 0));
  // Each call takes the list returned by the one before, so the pairs appear in calling order.
  driver_.info = [&](AlgContext* c) {
    MvNames* l = driver_.InfoModelName(c->hResult, nullptr);
    l = driver_.InfoSourceFile(c->hResult, l);
    return driver_.InfoMaxFactors(c->hResult, l);
  };
  contextFor(id_, {});
  MvNames* shown = driver_.DoGetAlgInfo(&context_);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetRefCount(), 0);
  Names lines = qemtest::shaken(shown);
  // "PCA" gets 18 spaces to fill 21 characters. The path is cut to 18 characters plus three dots,
  // also 21. The transform lines are not padded.
  EXPECT_EQ(lines, (Names{"Model name:           " + std::string(18, ' ') + "PCA",
                          "Source file:          /home/analyst/data...",
                          "Maximum factors:      " + std::string(20, ' ') + "2", "Transforms:", "   None"}));
}

TEST_F(ResultInfoTest, InfoTextIsTrimmedTabbedAndDated) {
  item("ModelName", new MvName("Full Data:PCA", 0));
  driver_.info = [&](AlgContext* c) {
    MvNames* l = driver_.InfoModelName(c->hResult, nullptr);
    return driver_.InfoOptimalFactors(c->hResult, l);
  };
  contextFor(id_, {});
  MvName out("old", 0);
  ASSERT_EQ(driver_.ComposeAlgInfo(&context_, &out), &out);
  // The value " 1" of the optimal factors loses its leading space, a tab parts label from value,
  // and the old text of out is replaced.
  EXPECT_STREQ(out.Text(),
               "Model name:\tPCA\r\nOptimal factors:\t1\r\nTransforms:\r\n   None\r\n"
               "Algorithm date:     03/07/2024 09:05:04.321\r\n");
}

TEST_F(ResultInfoTest, TransformResultsHaveNoTransformSection) {
  driver_.info = [&](AlgContext* c) { return driver_.InfoMaxFactors(c->hResult, nullptr); };
  AlgResultID* xfm = runResult(new XfmResTR);
  // The record does select a method, so the missing section is due to the kind of result and not
  // to an empty list.
  contextFor(xfm, {XFM_SNV});
  MvName out("", 0);
  ASSERT_NE(driver_.ComposeAlgInfo(&context_, &out), nullptr);
  EXPECT_EQ(std::string(out.Text()).find("Transforms:"), std::string::npos);
  EXPECT_EQ(qemtest::shaken(driver_.DoGetAlgInfo(&context_)).size(), 1u);
}

TEST_F(ResultInfoTest, WithoutATransformRecordNothingIsComposed) {
  driver_.info = [&](AlgContext* c) { return driver_.InfoMaxFactors(c->hResult, nullptr); };
  // contextFor is skipped so that the context has no transform record. Both methods then return
  // null, and out keeps its text.
  context_.hResult = h_;
  MvName out("kept", 0);
  EXPECT_EQ(driver_.DoGetAlgInfo(&context_), nullptr);
  EXPECT_EQ(driver_.ComposeAlgInfo(&context_, &out), nullptr);
  EXPECT_STREQ(out.Text(), "kept");
}

}  // namespace
