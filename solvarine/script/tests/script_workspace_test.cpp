// Scripts over a started workspace: bitmap files and the subsets made of the bitmaps, loads,
// saves, runs and the model of the run, as the program runs them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/pca/pca_results.h"
#include "qem/models/model_enumeration.h"
#include "qem/models/mv_model.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "solvarine/script/tests/script_fixture.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ordered_set.h"

namespace {

using slvscript::ScriptFixture;

// The workspace outlives a single run(): data, subsets and models made by one script are there for
// the next, while the script's own settings start afresh. A test that needs an empty workspace
// calls stop() and then start().
class ScriptWorkspaceTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    start();
  }
  std::string iris() { return std::string(SOLVARINE_EXAMPLES_DIR) + "/iris.csv"; }
  // A table with a Y variable for the regressions: y = 2 x1 - x2 + small noise.
  std::string regressionCsv() {
    // The header opens with an empty cell above the row names, and the $ in front of y marks it as
    // the Y variable.
    std::string text = ",x1,x2,x3,$y\r\n";
    for (int i = 1; i <= 30; ++i) {
      // Computed from i alone, so the table is the same on each run. For i = 1, x1 is 1 + 0.5 =
      // 1.5, x2 is 13 % 11 = 2, x3 is 5 + 0.25 = 5.25 and y is 3 - 2 + 0.02 = 1.02.
      double x1 = i % 7 + 0.5 * i, x2 = (i * 13) % 11, x3 = (i * 5) % 9 + 0.25 * i;
      double y = 2 * x1 - x2 + 0.01 * ((i * 37) % 5);
      char row[128];
      std::snprintf(row, sizeof row, "s%d,%g,%g,%g,%g\r\n", i, x1, x2, x3, y);
      text += row;
    }
    return write("reg.csv", text);
  }
};

// 'V' reads the column bitmap from a file and 'S' the row bitmap.
TEST_F(ScriptWorkspaceTest, BitmapFiles) {
  const std::string plain = write("plain.bmp", "0110");
  run("V " + plain + "\n");
  EXPECT_EQ(field("columns"), "0110");

  // The closing line break is the invalid character: the file may hold nothing but 0 and 1. A
  // refused file leaves no bitmap behind, unlike an inline 'C' or 'R', which keeps the bits before
  // the bad character.
  run("S " + write("broken.bmp", "0110\n") + "\n");
  EXPECT_EQ(messages(), std::vector<std::string>{"Invalid character in Bitmap file."});
  EXPECT_EQ(field("rows"), "none");
  EXPECT_EQ(host_.rebuilds, 0);

  run("V " + files_.File("missing.bmp") + "\n");
  EXPECT_EQ(messages(), std::vector<std::string>{"Unable to open Bitmap file in script."});
  // Opening a folder for reading can succeed on POSIX systems, so this case needs its own check
  // beside the missing file.
  run("V " + files_.Path().string() + "\n");
  EXPECT_EQ(messages(), std::vector<std::string>{"Unable to open Bitmap file in script."}) << "a folder is no file";

  // Past the first 1024 bits the bitmap grows and is cut to the file's length.
  std::string bits;
  // A pattern of period 3 does not line up with 1024 bits, so a block lost, repeated or put in the
  // wrong place while growing changes the text.
  for (int i = 0; i < 3000; ++i) bits += i % 3 == 0 ? '1' : '0';
  run("S " + write("long.bmp", bits) + "\n");
  EXPECT_EQ(field("rows"), bits);
}

TEST_F(ScriptWorkspaceTest, ExclusionSubsetsFromTheBitmaps) {
  ASSERT_EQ(run("L " + iris() + "\n").outcome, ScriptOutcome::kEnded) << testkit::NewestErrorText();
  EXPECT_EQ(host_.afterLoads, 1);
  const ULONG before = qemXSMPopulation();
  // Without 'C' or 'R' lines, 'E' makes both bitmaps itself, all zero and as long as the data set
  // has variables and samples.
  ScriptReport report = run("E Plain\n");
  ASSERT_EQ(report.outcome, ScriptOutcome::kEnded) << testkit::NewestErrorText();
  Exclude* plain = qemXSMFind("Plain");
  ASSERT_TRUE(plain);
  DataBitmap* cols = qemXSMColBitmap(plain->GetHandle());
  DataBitmap* rows = qemXSMRowBitmap(plain->GetHandle());
  ASSERT_TRUE(cols && rows);
  EXPECT_EQ(cols->NumBits(), qemGetNumVariables());
  EXPECT_EQ(rows->NumBits(), qemGetNumSamples());
  EXPECT_EQ(cols->TotalSet() + rows->TotalSet(), 0u) << "it excludes nothing";
  EXPECT_EQ(field("columns"), std::string(qemGetNumVariables(), '0'));
  EXPECT_EQ(qemXSMPopulation(), before + 1);

  const std::string rowBits = "1" + std::string(qemGetNumSamples() - 1, '0');
  // Bits count from 1 in the order of the text: "01" followed by zeros excludes the second
  // variable, tested as bit 2, and the leading 1 of the row bitmap excludes sample 1.
  report = run("C 01" + std::string(qemGetNumVariables() - 2, '0') + "\nR " + rowBits + "\nE Cut\n");
  ASSERT_EQ(report.outcome, ScriptOutcome::kEnded);
  Exclude* cut = qemXSMFind("Cut");
  ASSERT_TRUE(cut);
  EXPECT_TRUE(qemXSMColBitmap(cut->GetHandle())->TestBit(2));
  EXPECT_EQ(qemXSMColBitmap(cut->GetHandle())->TotalSet(), 1u);
  EXPECT_TRUE(qemXSMRowBitmap(cut->GetHandle())->TestBit(1));

  // Two subsets of one script's bitmaps are two: excluding in one leaves the other.
  ASSERT_EQ(run("E One\nE Two\n").outcome, ScriptOutcome::kEnded);
  Exclude* one = qemXSMFind("One");
  Exclude* two = qemXSMFind("Two");
  ASSERT_TRUE(one && two);
  // Changed through the workspace after the script has ended; if both subsets held the same
  // bitmap, bit 3 would show up in Two as well.
  qemXSMColBitmap(one->GetHandle())->SetBit(3, true);
  qemXSMRowBitmap(one->GetHandle())->SetBit(3, true);
  EXPECT_FALSE(qemXSMColBitmap(two->GetHandle())->TestBit(3));
  EXPECT_FALSE(qemXSMRowBitmap(two->GetHandle())->TestBit(3));

  const ULONG sets = qemXSMPopulation();
  // One column short of the data set. The refusal has to come before anything is added, so the
  // number of subsets and the script's current subset stay as they were.
  report = run("C " + std::string(qemGetNumVariables() - 1, '0') + "\nE Short\n");
  EXPECT_EQ(report.outcome, ScriptOutcome::kStopped);
  EXPECT_EQ(messages(), std::vector<std::string>{"Failed to create Exclusion Set 'Short'.  Mismatch between declared "
                                                 "# columns and data set size."});
  EXPECT_EQ(qemXSMPopulation(), sets);
  EXPECT_EQ(field("subset"), "none");

  // With no 'C' line the columns fit by themselves, which leaves the single row bit as the only
  // mismatch.
  report = run("R 1\nE Short\n");
  EXPECT_EQ(messages(), std::vector<std::string>{"Failed to create Exclusion Set 'Short'.  Mismatch between declared "
                                                 "# rows and data set size."});
  EXPECT_EQ(qemXSMPopulation(), sets);
}

// The host's load hands back loadAnswer, and both 100 and 0 count as failure. The step after a
// load is then skipped and "# 3" is never read.
TEST_F(ScriptWorkspaceTest, ALoadThatIsNotWholeStops) {
  for (ULONG answer : {100u, 0u}) {
    host_.loadAnswer = answer;
    ScriptReport report = run("L some.csv\n# 3\n");
    EXPECT_EQ(report.outcome, ScriptOutcome::kStopped) << answer;
    EXPECT_EQ(messages(), std::vector<std::string>{"Failed to load 'some.csv'."});
    EXPECT_EQ(host_.afterLoads, 0);
    EXPECT_EQ(field("components"), "1 (start)");
  }
}

TEST_F(ScriptWorkspaceTest, RunsThatCannotBe) {
  // Algorithm names are case sensitive: "pca" is unknown while "PCA" runs. The load on the first
  // line did succeed, so the next script finds its data in place.
  ScriptReport report = run("L " + iris() + "\nG pca\n");
  EXPECT_EQ(report.outcome, ScriptOutcome::kStopped);
  EXPECT_EQ(messages(), std::vector<std::string>{"Unrecognized algrithm: pca"});

  // Clears older errors, so that the serious error expected below belongs to the refused run.
  while (testkit::TakeError()) {
  }
  report = run("# 256\nG PCA\n");
  EXPECT_EQ(report.outcome, ScriptOutcome::kStopped);
  EXPECT_EQ(messages(), std::vector<std::string>{"Script: 'PCA' algorithm failed."});
  EXPECT_TRUE(report.seriousError) << "the refused count is declared";
  EXPECT_EQ(field("algorithmRan"), "0");

  // This script has made no run, so 'M' has no model to save and stops.
  report = run("M " + files_.File("none.slm") + "\n");
  EXPECT_EQ(messages(), std::vector<std::string>{"Model Save Failed: " + files_.File("none.slm")});
  EXPECT_EQ(report.outcome, ScriptOutcome::kStopped);
}

// The chosen factor count of the newest result under the set, and its factor count.
struct ResultCounts {
  // All zero when the subset is missing or holds no matching result, so a failed lookup shows as a
  // wrong count instead of a crash.
  ULONG chosen = 0, components = 0;
  int results = 0;
};
ResultCounts countsUnder(const char* setName, const char* algorithm) {
  ResultCounts c;
  Exclude* set = qemXSMFind(setName);
  if (!set) return c;
  OrderedSet* roots = set->Roots();
  // The loop body leaves only by continue, so each walk reaches the End() that closes Begin().
  // Keep it so when adding a condition.
  for (RefClass* m = roots->Begin(true); m; m = roots->Next()) {
    auto* root = static_cast<Datum*>(m);
    auto* res = dynamic_cast<BaseRes*>(root->GetData());
    // rfind from position 0 tests for a prefix, so the result's name may go on after the
    // algorithm's. The cast is checked here because the lines below use res.
    if (root->GetDataType() != DT_AlgResults || !res || std::string(root->GetName()).rfind(algorithm, 0) != 0) continue;
    ++c.results;
    c.chosen = res->GetAlgResTR()->GetThingySetting();
    // Only PCA results carry this count here; for others components stays 0.
    if (auto* pca = dynamic_cast<PCARes*>(res)) c.components = pca->GetPCAResTR()->GetComponents();
  }
  roots->End();
  return c;
}

// The models of the file in a workspace that held none, by name.
std::vector<std::string> modelsOfFile(const std::string& path) {
  Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 0u));
  names->Add(path.c_str());
  std::vector<std::string> out;
  // A failed load gives an empty list, which differs from any expected list of names.
  if (qemMSMLoadModels(names.get()) != 1) return out;
  ModelEnumeration* all = qemMSMEnumerate();
  for (ULONG k = 0; all && k < all->GetCount(); ++k) out.push_back(all->GetModel(k)->GetName());
  // The enumeration may be null and is released here once done with; the names have been copied
  // into strings by then.
  if (all) all->Release();
  return out;
}

// Lists what the workspace holds now, loading nothing. The tests rely on the order, the model of
// the earlier run coming first.
std::vector<std::string> modelNames() {
  std::vector<std::string> out;
  ModelEnumeration* all = qemMSMEnumerate();
  for (ULONG k = 0; all && k < all->GetCount(); ++k) out.push_back(all->GetModel(k)->GetName());
  if (all) all->Release();
  return out;
}

// The run's model is binary ('t P'): qem keeps no text form of a PCA model.
TEST_F(ScriptWorkspaceTest, TheWholeScriptOnIris) {
  const std::string model = files_.File("out.slm"), project = files_.File("out.slv2");
  // The order matters: the subset and the transform come before 'G' so that the run uses them, and
  // 'M' and 'F' come after it so that there is a run to save.
  ScriptReport report = run("L " + iris() + "\n! M\n# 3\nE Set A\nv x\nG PCA\nt P\nM " + model + "\nF " + project +
                            "\nX now\n");
  ASSERT_EQ(report.outcome, ScriptOutcome::kEnded)
      << report.lastLine << ": " << (messages().empty() ? testkit::NewestErrorText() : messages().back());
  EXPECT_TRUE(messages().empty());
  EXPECT_FALSE(report.seriousError);
  EXPECT_EQ(host_.rebuilds, 1);
  EXPECT_EQ(host_.exits, 1);
  ResultCounts made = countsUnder("Set A", "PCA");
  EXPECT_EQ(made.results, 1);
  EXPECT_EQ(made.components, 3u);
  EXPECT_EQ(made.chosen, 1u) << "no 'B' line: the best count is 1";
  const std::vector<std::string> runModels = modelNames();
  ASSERT_EQ(runModels.size(), 1u);

  // A fresh workspace, so whatever is found next came from the project file.
  stop();
  start();
  // As the frame loads a ".slv2" file: the data store's own trees.
  ULONG type = 1, sub = 0;
  ASSERT_EQ(qemLoadFile(project.c_str(), &type, &sub, false), 1u) << testkit::NewestErrorText();
  EXPECT_TRUE(qemXSMFind("Set A"));
  // The run comes back whole under its subset, with its factors and chosen count, and its model.
  const ResultCounts loaded = countsUnder("Set A", "PCA");
  EXPECT_EQ(loaded.results, 1);
  EXPECT_EQ(loaded.components, 3u);
  EXPECT_EQ(loaded.chosen, 1u);
  EXPECT_EQ(modelNames(), runModels);

  // Loading the project brought its models along, and modelsOfFile needs a workspace without any.
  stop();
  start();
  EXPECT_EQ(modelsOfFile(model), runModels);
}

// The failed 'M' stops the script before "X now", so no exit is asked for, and no file is left at
// the path.
TEST_F(ScriptWorkspaceTest, APCAModelHasNoTextForm) {
  const std::string model = files_.File("out.slm");
  ScriptReport report = run("L " + iris() + "\nG PCA\nt A\nM " + model + "\nX now\n");
  EXPECT_EQ(report.outcome, ScriptOutcome::kStopped);
  EXPECT_EQ(messages(), std::vector<std::string>{"Model Save Failed: " + model});
  EXPECT_FALSE(std::ifstream(model).good());
  EXPECT_EQ(host_.exits, 0);
}

// After models came with the data, 'M' saves the model of this script's own run.
TEST_F(ScriptWorkspaceTest, TheModelSavedIsTheRunsOwn) {
  const std::string first = files_.File("first.slm"), second = files_.File("second.slm");
  ASSERT_EQ(run("L " + iris() + "\n# 2\nG PCA\nM " + first + "\n").outcome, ScriptOutcome::kEnded)
      << testkit::NewestErrorText();
  // Loads nothing: it runs on the data and beside the model that the first script left, so 'M' has
  // two models to tell apart.
  ASSERT_EQ(run("E Other\n# 3\n! A\nG PCA\nM " + second + "\n").outcome, ScriptOutcome::kEnded)
      << testkit::NewestErrorText();
  const std::vector<std::string> names = modelNames();
  ASSERT_EQ(names.size(), 2u);
  stop();
  start();
  // Only the second run's name may be in the file; saving the first model, or both, would change
  // the list.
  EXPECT_EQ(modelsOfFile(second), std::vector<std::string>{names[1]});
  stop();
  start();
  EXPECT_EQ(modelsOfFile(first), std::vector<std::string>{names[0]});
}

// The second 'G' is reported but does not stop, so "# 4" still takes effect. Without an 'E' line
// the run is filed under "Full Data", where just one result may be found.
TEST_F(ScriptWorkspaceTest, ASecondRunIsIgnored) {
  ScriptReport report = run("L " + iris() + "\nG PCA\nG PCA\n# 4\n");
  EXPECT_EQ(report.outcome, ScriptOutcome::kEnded) << testkit::NewestErrorText();
  EXPECT_EQ(messages(), std::vector<std::string>{"Script: 2nd Alg Run request ignored."});
  EXPECT_EQ(field("components"), "4");
  EXPECT_EQ(countsUnder("Full Data", "PCA").results, 1);
}

TEST_F(ScriptWorkspaceTest, ALocalRegressionGoesOnWithoutItsBestCount) {
  const std::string project = files_.File("lwr.slv2");
  // 'N' and 'B' precede 'G' because the run uses both. The best count of 2 is refused with a
  // message only, and the script goes on to 'F'.
  ScriptReport report = run("L " + regressionCsv() + "\n# 2\nN 10\nB 2\nG LWR\nF " + project + "\n");
  EXPECT_EQ(report.outcome, ScriptOutcome::kEnded) << testkit::NewestErrorText();
  EXPECT_EQ(messages(), std::vector<std::string>{"Script: failed to set best I."});
  EXPECT_TRUE(std::ifstream(project).good()) << "the 'F' after the refusal still writes";
}

}  // namespace
