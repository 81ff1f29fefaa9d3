// The SIMCA driver's predictions from a model of a run over the same table: the prediction gives
// back the run's distances, classes, scores and global scores; what a model's version allows;
// data without the model's class variable; a class whose ellipsoid cannot be made drops the
// whole prediction.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interfaces/algservers/simca.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/drivers/simca/tests/simca_run_fixture.h"
#include "qem/models/simca_model.h"
#include "qem/workspace/datum.h"
#include "platform/kernel/ini_file.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"

namespace {

using qemtest::SimcaRunFixture;

// The tests make a run, turn it into a model, predict a table with that model and compare the
// prediction's items and plots with the run's own answers. modelOf files a record of the run and
// links the model to it, predict sends the model through the driver's entry, and answer asks the
// run's server for the reference matrices. Results gather in ids_, which tests that need an empty
// workspace release and clear themselves. Errors wait in a queue shared through testkit, so tests
// that provoke them or search their text empty it with dropErrors.
void dropErrors() {
  while (testkit::TakeError()) {
  }
}

// Collects depth first, a parent before its children, and also descends through nodes that hold no
// descriptor.
void descriptors(Datum* node, std::vector<PlotDescriptor*>& out) {
  for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
    Datum* child = node->Child(k);
    if (auto* p = dynamic_cast<PlotDescriptor*>(child->GetData())) out.push_back(p);
    descriptors(child, out);
  }
}

// Takes over the caller's reference: the names are copied out and the list is released, so it must
// not be used afterwards. Null gives an empty vector.
std::vector<std::string> namesOf(MvNames* names) {
  std::vector<std::string> out;
  for (ULONG k = 0; names && k < names->Size(); ++k) out.push_back(names->Ref(names->GetBaseIndex() + k));
  if (names) names->Release();
  return out;
}

class SimcaPredictDriverTest : public SimcaRunFixture {
 protected:
  // A model of the run, as the frame makes one from the run's items.
  Counted<SimcaModel> modelOf(AlgResultID* id) {
    auto* m = new SimcaModel("m", nullptr);
    Counted<SimcaModel> model = Counted<SimcaModel>::Hold(m);
    // The model gets a record of its own built from the run's, completed with the handle of the
    // base result before it is filed under the result root.
    auto* described = new SIMSETRes(recordOf(id), false);
    described->SetXclHandle(id->GetBaseRes()->GetXclHandle());
    EXPECT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "SIMCA", described, nullptr, true));
    // The source has to be set before UpdateAlgLinked, which works from the result the model is
    // linked to.
    model->SetAlgResultSource(id->GetAlgResRootHDtm());
    EXPECT_TRUE(model->UpdateAlgLinked());
    return model;
  }
  // Loads the default options at every call, so an option set beforehand is lost. Tests that need
  // other options call AlgPredict directly and add the result to ids_ themselves.
  AlgResultID* predict(ULONG set, SimcaModel* model, bool expectMade = true) {
    driver_->LoadDefaultOptions();
    AlgResultID* predicted = entry_->AlgPredict(set, model);
    std::string why;
    testkit::NewestError(nullptr, &why);
    // An expectation and not an assertion, since gtest assertions cannot be used in a function
    // that returns a value. With expectMade false the caller judges the null itself.
    if (expectMade) {
      EXPECT_NE(predicted, nullptr) << why;
    }
    if (predicted) ids_.push_back(predicted);
    return predicted;
  }
  // Class 0 asks for an item of the whole run, 1 and up for one of that class.
  Matrix* answer(AlgResultID* id, BYTE item, BYTE c) {
    return SIMCAAlg::GetRunMatrix(driver_->GetRunEngine(id), item, c, nullptr);
  }
  // Rows must agree exactly, while a may have more columns than are compared; cols limits the
  // comparison to the first columns, and 0 takes all of b's. The tolerance grows with the value:
  // 1e-5 allows 0.002 at 200 but stays 1e-5 below 1, and a tolerance of 0 demands equality. A
  // failed assertion leaves only this helper, not the calling test.
  static void expectClose(Matrix* a, Matrix* b, double tol, const char* what, ULONG cols = 0) {
    ASSERT_NE(a, nullptr) << what;
    ASSERT_NE(b, nullptr) << what;
    ASSERT_EQ(a->GetRows(), b->GetRows()) << what;
    const ULONG n = cols ? cols : b->GetCols();
    ASSERT_GE(a->GetCols(), n) << what;
    for (ULONG c = 1; c <= n; ++c)
      for (ULONG r = 1; r <= a->GetRows(); ++r)
        ASSERT_NEAR(a->Get(c, r), b->Get(c, r), tol * std::max(1.0f, std::fabs(b->Get(c, r)))) << what << " " << c
                                                                                                  << "," << r;
  }
  // Searches the whole tree below the result at any depth. Null means that no such plot was made,
  // which some tests expect.
  static PlotDescriptor* plot(AlgResultID* id, const std::string& name) {
    std::vector<PlotDescriptor*> all;
    descriptors(id->GetAlgResRootDatum(), all);
    for (PlotDescriptor* p : all)
      if (name == p->GetDisplayName()) return p;
    return nullptr;
  }
};

TEST_F(SimcaPredictDriverTest, PredictingTheTrainingTableGivesBackTheRun) {
  AlgResultID* id = run(all_, SCALING_AUTOSCALE, 3, SCOPE_LOCAL);
  ASSERT_NE(id, nullptr);
  Counted<SimcaModel> model = modelOf(id);
  AlgResultID* predicted = predict(all_, model.get());
  ASSERT_NE(predicted, nullptr);
  Counted<Matrix> distances = Counted<Matrix>::Hold(answer(id, SIMCA_ITEM_DISTANCES, 0));
  Counted<Matrix> best = Counted<Matrix>::Hold(answer(id, SIMCA_ITEM_SELF_PREDICTION, 0));
  Counted<Matrix> global = Counted<Matrix>::Hold(answer(id, SIMCA_ITEM_GLOBAL_SCORES, 0));
  expectClose(item<Matrix>(predicted, "DistanceMatrix"), distances.get(), 1e-5, "distances");
  // Classes are labels and not measurements, so no tolerance is given.
  expectClose(item<Matrix>(predicted, "DistanceClassPredict"), best.get(), 0, "best and next best");
  expectClose(item<Matrix>(predicted, "PdtGlobalPCAScores"), global.get(), 1e-4, "global scores");
  for (ULONG c = 1; c <= 3; ++c) {
    const std::string sub = std::to_string(c);
    Counted<Matrix> own = Counted<Matrix>::Hold(answer(id, SIMCA_ITEM_SCORES, BYTE(c)));
    Matrix* scores = item<Matrix>(predicted, "Scores", sub.c_str());
    ASSERT_NE(scores, nullptr);
    const ULONG k = driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), c);
    // The prediction keeps only the chosen number of factors, so the run's scores are compared up
    // to column k.
    ASSERT_EQ(scores->GetCols(), k);
    // The prediction has a row for every sample, the run's class scores only for the class's own.
    // If a class held samples 2, 5 and 9, its second score row would be compared with prediction
    // row 5.
    const std::vector<ULONG> rows = rowsOf(int(c));
    for (ULONG j = 0; j < rows.size(); ++j)  // the class's samples, in sample order
      for (ULONG a = 1; a <= k; ++a) EXPECT_NEAR(scores->Get(a, rows[j]), own->Get(a, j + 1), 1e-4);
    EXPECT_EQ(item<Ulong>(predicted, "ModelNumSamps", sub.c_str())->Get(), rows.size());
    EXPECT_NE(item<Matrix>(predicted, "ModelGlobalPCAScores", sub.c_str()), nullptr);
  }
  Matrix* thresholds = item<Matrix>(predicted, "DistanceThresholds");
  ASSERT_NE(thresholds, nullptr);
  EXPECT_EQ(thresholds->GetRows(), 3u);
  EXPECT_EQ(thresholds->GetCols(), 1u);
  Matrix* table = item<Matrix>(predicted, "PdtMisclassifications");
  ASSERT_NE(table, nullptr);
  // Three classes plus "Unmodeled" make four rows, and three classes plus "No match" make four
  // columns.
  EXPECT_EQ(table->GetRows(), 4u);
  EXPECT_EQ(table->GetCols(), 4u);
  // The model's class variable was found in the predicted table; the index counts from 1, and 0
  // stands for not found.
  EXPECT_EQ(recordOf(predicted)->GetClassVarIndex(), 1u);
  for (const char* name : {"Class Projections", "Class Distances", "Class Probabilities", "Class Predicted",
                           "Misclassifications"})
    EXPECT_NE(plot(predicted, name), nullptr) << name;
  PlotDescriptor* misclass = plot(predicted, "Misclassifications");
  ASSERT_NE(misclass, nullptr);
  EXPECT_EQ(namesOf(misclass->GetViewInfo()->AxisNamesYGenRef()),
            (std::vector<std::string>{"ActualCS1", "ActualCS2", "ActualCS3", "Unmodeled"}));
  EXPECT_EQ(namesOf(misclass->GetViewInfo()->AxisNamesXGenRef()).back(), "No match");
  PlotDescriptor* projections = plot(predicted, "Class Projections");
  ASSERT_NE(projections, nullptr);
  EXPECT_EQ(projections->GetViewID(), 5u);
}

// The wine table (178 samples, 13 variables, classes 1 to 3) as the main table.
void wineTable(Matrix* m, std::vector<int>& classes) {
  std::ifstream in(std::string(SOLVARINE_EXAMPLES_DIR) + "/wine.csv");
  std::string line;
  // The first line holds the headings and is dropped.
  std::getline(in, line);
  // The limit keeps the writes inside the 178 rows of the table. If the file cannot be opened no
  // line is read, classes stays empty and the caller's size assertion stops the test.
  for (ULONG r = 1; std::getline(in, line) && r <= 178; ++r) {
    std::stringstream fields(line);
    std::string value;
    // The file has the class first, the table has it last: field 0 goes to column 14, while fields
    // 1 to 13 keep their number as column.
    for (ULONG c = 0; std::getline(fields, value, ','); ++c) m->Set(c == 0 ? 14 : c, r, std::stof(value));
    classes.push_back(int(m->Get(14, r)));
  }
}

TEST_F(SimcaPredictDriverTest, AWineModelPredictingItsTrainingTableGivesBackTheRun) {
  // Thirteen variables and one class variable, which makes the class column 14, where wineTable
  // writes it.
  makeTable(13, 1, 0, 178);
  std::vector<int> classes;
  wineTable(table()->GetMatrix(), classes);
  ASSERT_EQ(classes.size(), 178u);
  table()->SetActiveClass(1);
  const ULONG wine = makeSet("wine", {}, {});
  AlgResultID* id = run(wine, SCALING_AUTOSCALE, 5, SCOPE_LOCAL);
  ASSERT_NE(id, nullptr);
  Counted<SimcaModel> model = modelOf(id);
  AlgResultID* predicted = predict(wine, model.get());
  ASSERT_NE(predicted, nullptr);
  Counted<Matrix> distances = Counted<Matrix>::Hold(answer(id, SIMCA_ITEM_DISTANCES, 0));
  Counted<Matrix> best = Counted<Matrix>::Hold(answer(id, SIMCA_ITEM_SELF_PREDICTION, 0));
  Counted<Matrix> global = Counted<Matrix>::Hold(answer(id, SIMCA_ITEM_GLOBAL_SCORES, 0));
  expectClose(item<Matrix>(predicted, "DistanceMatrix"), distances.get(), 1e-5, "distances");
  // Only the first two columns, best and next best, are compared.
  expectClose(item<Matrix>(predicted, "DistanceClassPredict"), best.get(), 0, "best and next best", 2);
  expectClose(item<Matrix>(predicted, "PdtGlobalPCAScores"), global.get(), 1e-4, "global scores");
  for (ULONG c = 1; c <= 3; ++c) {
    Counted<Matrix> own = Counted<Matrix>::Hold(answer(id, SIMCA_ITEM_SCORES, BYTE(c)));
    Matrix* scores = item<Matrix>(predicted, "Scores", std::to_string(c).c_str());
    ASSERT_NE(scores, nullptr);
    const ULONG k = driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), c);
    ASSERT_EQ(scores->GetCols(), k);
    // r walks the whole table while j counts the samples of class c met so far, so row j of the
    // run's class scores lines up with row r of the prediction.
    for (ULONG r = 1, j = 0; r <= 178; ++r)
      if (classes[r - 1] == int(c)) {
        ++j;
        for (ULONG a = 1; a <= k; ++a) ASSERT_NEAR(scores->Get(a, r), own->Get(a, j), 1e-4);
      }
  }

  // A model without class 3: its 48 samples land in "Unmodeled".
  std::vector<ULONG> third;
  // These rows are left out of the next run, so its model knows classes 1 and 2 only, while the
  // prediction still covers all 178 samples.
  for (ULONG r = 1; r <= 178; ++r)
    if (classes[r - 1] == 3) third.push_back(r);
  AlgResultID* two = run(makeSet("two classes", {}, third), SCALING_AUTOSCALE, 5, SCOPE_LOCAL);
  ASSERT_NE(two, nullptr);
  Counted<SimcaModel> twoModel = modelOf(two);
  AlgResultID* all = predict(wine, twoModel.get());
  ASSERT_NE(all, nullptr);
  Matrix* table = item<Matrix>(all, "PdtMisclassifications");
  ASSERT_NE(table, nullptr);
  // Two classes and the extra row or column give three each way.
  ASSERT_EQ(table->GetRows(), 3u);
  ASSERT_EQ(table->GetCols(), 3u);
  float unmodeled = 0, total = 0;
  for (ULONG c = 1; c <= 3; ++c) {
    // Row 3 is "Unmodeled". Summing over its columns counts the 48 samples whichever class they
    // were assigned to, and the total shows that no sample is lost or counted twice.
    unmodeled += table->Get(c, 3);
    for (ULONG r = 1; r <= 3; ++r) total += table->Get(c, r);
  }
  EXPECT_EQ(unmodeled, 48.0f);
  EXPECT_EQ(total, 178.0f);
}

TEST_F(SimcaPredictDriverTest, TheModelsVersionDecidesTheMisclassificationsAndTheProjection) {
  AlgResultID* id = run(all_, SCALING_AUTOSCALE, 3, SCOPE_LOCAL);
  ASSERT_NE(id, nullptr);
  // The three versions cover the steps: 265 allows neither, 270 the misclassifications only, 500
  // the projection as well.
  struct Case {
    ULONG version;
    bool misclass, projection;
  } cases[] = {{265, false, false}, {270, true, false}, {500, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Each case gets a fresh model of the same run, so the version is the only thing that differs.
    Counted<SimcaModel> model = modelOf(id);
    model->SetModelVersion(c.version);
    AlgResultID* predicted = predict(all_, model.get());
    ASSERT_NE(predicted, nullptr);
    EXPECT_EQ(qemAlgResAvailable(predicted, "PdtMisclassifications", nullptr), c.misclass);
    EXPECT_EQ(plot(predicted, "Misclassifications") != nullptr, c.misclass);
    // The predicted global scores, the model's scores per class and the projection plot come
    // together or not at all.
    EXPECT_EQ(qemAlgResAvailable(predicted, "PdtGlobalPCAScores", nullptr), c.projection);
    EXPECT_EQ(qemAlgResAvailable(predicted, "ModelGlobalPCAScores", "1"), c.projection);
    EXPECT_EQ(plot(predicted, "Class Projections") != nullptr, c.projection);
    // The distances do not depend on the version.
    EXPECT_NE(plot(predicted, "Class Distances"), nullptr);
  }
}

TEST_F(SimcaPredictDriverTest, DataWithoutTheModelsClassVariableHaveNoTable) {
  AlgResultID* id = run(all_, SCALING_AUTOSCALE, 3, SCOPE_GLOBAL);
  ASSERT_NE(id, nullptr);
  Counted<SimcaModel> model = modelOf(id);
  Counted<MvName> other = Counted<MvName>::Hold(new MvName("Not a class variable here", 0));
  // The model now asks for a class variable the table does not have. The prediction is still made,
  // but without actual classes there is nothing to tabulate.
  model->SetClassVarName(other.get());
  AlgResultID* predicted = predict(all_, model.get());
  ASSERT_NE(predicted, nullptr);
  EXPECT_EQ(recordOf(predicted)->GetClassVarIndex(), 0u);
  EXPECT_FALSE(qemAlgResAvailable(predicted, "PdtMisclassifications", nullptr));
  EXPECT_EQ(plot(predicted, "Misclassifications"), nullptr);
}

TEST_F(SimcaPredictDriverTest, TheAugmentWidensTheDistances) {
  AlgResultID* id = run(all_, SCALING_AUTOSCALE, 3, SCOPE_LOCAL);
  ASSERT_NE(id, nullptr);
  Counted<SimcaModel> model = modelOf(id);
  AlgResultID* plain = predict(all_, model.get());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(item<Ulong>(plain, "AugmentSampleResiuals")->Get(), 0u);
  // Set after the first prediction and followed by a direct AlgPredict, because predict() would
  // load the defaults again.
  driver_->Current()->SetAugmentResiduals(1);
  AlgResultID* wide = entry_->AlgPredict(all_, model.get());
  ASSERT_NE(wide, nullptr);
  ids_.push_back(wide);
  Matrix *a = item<Matrix>(plain, "DistanceMatrix"), *b = item<Matrix>(wide, "DistanceMatrix");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  bool wider = false;
  for (ULONG c = 1; c <= 3; ++c)
    for (ULONG r = 1; r <= kSamples; ++r) {
      // No distance may shrink beyond rounding, and at least one must grow by more than one
      // percent, such as from 2.00 to above 2.02.
      EXPECT_GE(b->Get(c, r), a->Get(c, r) * (1 - 1e-6f));
      wider = wider || b->Get(c, r) > a->Get(c, r) * 1.01f;
    }
  EXPECT_TRUE(wider);
}

TEST_F(SimcaPredictDriverTest, AClassWithoutAnEllipsoidDropsThePrediction) {
  AlgResultID* id = run(all_, SCALING_AUTOSCALE, 3, SCOPE_LOCAL);
  ASSERT_NE(id, nullptr);
  Counted<SimcaModel> model = modelOf(id);
  // The workspace is emptied of results so that finding none at the end shows that the failed
  // prediction left nothing behind. The references in ids_ are given up as well.
  ASSERT_TRUE(qemRemoveAllAlgResults());
  for (AlgResultID* held : ids_) held->Release();
  ids_.clear();
  ASSERT_FALSE(qemAlgResultsExist());
  // Four samples at one point: the decomposition of the centred scores has nothing to find.
  Counted<Matrix> same = Counted<Matrix>::Hold(new Matrix(3, 4));
  same->Set(1.5f);
  // Shows that the model works without its source run, so the later failure comes from the
  // exchanged scores alone.
  AlgResultID* kept = predict(all_, model.get());  // the model still predicts as it is
  ASSERT_NE(kept, nullptr);
  ASSERT_TRUE(qemRemoveAllAlgResults());
  for (AlgResultID* held : ids_) held->Release();
  ids_.clear();
  // One spoiled class is enough: the others keep their scores, yet no partial prediction may
  // remain.
  model->GetClass(1)->SetGlobalPCAScores(same.get());
  EXPECT_EQ(predict(all_, model.get(), false), nullptr);
  EXPECT_FALSE(qemAlgResultsExist());
  dropErrors();
}

TEST_F(SimcaPredictDriverTest, APredictionWithoutAModelIsDeclared) {
  AlgContext context;
  // The driver is called directly with an empty context, so the missing model is reported by the
  // driver itself.
  EXPECT_EQ(driver_->Predict(&context), nullptr);
  std::string source, text;
  EXPECT_EQ(testkit::TakeError(&source, &text), 20000u);
  EXPECT_EQ(source, "SIMCAAlg :: DoPredictions");
  EXPECT_NE(text.find("no SIMCA model"), std::string::npos) << text;
}

TEST_F(SimcaPredictDriverTest, AModelTheServerRefusesLeavesNoResultAndItsText) {
  AlgResultID* id = run(all_, SCALING_AUTOSCALE, 3, SCOPE_LOCAL);
  ASSERT_NE(id, nullptr);
  Counted<SimcaModel> model = modelOf(id);
  ASSERT_TRUE(qemRemoveAllAlgResults());
  for (AlgResultID* held : ids_) held->Release();
  ids_.clear();
  // Old errors go first, so that the text found below can only come from this prediction.
  dropErrors();
  // The record counts its classes from 0, so GetClass(2) is the class the message calls "Class 3".
  ASSERT_TRUE(model->GetRecord()->GetClass(2)->SetMember(kSimcaClassV, nullptr));
  EXPECT_EQ(predict(all_, model.get(), false), nullptr);
  EXPECT_FALSE(qemAlgResultsExist());
  std::string text;
  // All waiting texts are read, since the one about the class need not be the first.
  bool said = false;
  while (testkit::TakeError(nullptr, &text)) said = said || text.find("Class 3 of the SIMCA model") != std::string::npos;
  EXPECT_TRUE(said);
}

// With class means the adjustment keeps the prepared number per class in its item while the
// information text shows the number as 0 ("Mean").
TEST_F(SimcaPredictDriverTest, UseClassMeanKeepsTheNumberAndTheInfoShowsMean) {
  // The table again with a second class variable: the transfer mask, two samples of each class.
  std::vector<float> x(kVars * kSamples), classes(kSamples);
  // The values are copied aside before makeTable builds the new table. They lie sample by sample,
  // so variable v of sample r is at (r - 1) * kVars + v - 1.
  for (ULONG r = 1; r <= kSamples; ++r) {
    classes[r - 1] = table()->GetMatrix()->Get(kClassColumn, r);
    for (ULONG v = 1; v <= kVars; ++v) x[(r - 1) * kVars + v - 1] = table()->GetMatrix()->Get(v, r);
  }
  makeTable(kVars, 2, 0, kSamples);
  Matrix* m = table()->GetMatrix();
  // Four slots let the class values 1 to 3 index directly; slot 0 stays unused.
  int seen[4] = {0, 0, 0, 0};
  for (ULONG r = 1; r <= kSamples; ++r) {
    for (ULONG v = 1; v <= kVars; ++v) m->Set(v, r, x[(r - 1) * kVars + v - 1]);
    m->Set(kClassColumn, r, classes[r - 1]);
    // The count is compared before it is raised, so the first two samples of each class get 1 and
    // the rest 0.
    m->Set(kClassColumn + 1, r, seen[int(classes[r - 1])]++ < 2 ? 1.0f : 0.0f);
  }
  table()->SetActiveClass(1);
  const ULONG all = makeSet("every", {}, {});
  AlgResultID* id = run(all, SCALING_AUTOSCALE, 2, SCOPE_LOCAL, 1);  // the model keeps transfer samples
  ASSERT_NE(id, nullptr);
  Counted<SimcaModel> model = modelOf(id);
  std::filesystem::create_directory(root_ / "prefs");
  WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
  auto* prefs = new UserPref;
  prefs->AddRef();
  qemLibraryState().prefs = prefs;
  driver_->LoadDefaultOptions();  // writes the prediction preferences' defaults
  MvNames* names = qemGenMainClassNames();
  ASSERT_NE(names, nullptr);
  names->AddRef();
  // The second class variable is the mask. Its name is copied first because the list is released
  // on the next line.
  const std::string mask = names->Ref(names->GetBaseIndex() + 1);
  names->Release();
  EXPECT_TRUE(qemUserPrefUIntSet("Prediction Options", "Classfication Adjust Type", "1/0/4"));
  EXPECT_TRUE(qemUserPrefStrSet("Prediction Options", "Classfication Adjust Mask Var", mask.c_str()));
  EXPECT_TRUE(qemUserPrefBoolSet("Prediction Options", "Classification Category Mean for Adjust No=0, Yes=1", true));
  // The copy is made after the preferences are written and then set as the driver's options;
  // predict() is avoided since it would load the defaults over them.
  Options* copy = driver_->CopyOptions(true);
  ASSERT_NE(copy, nullptr);
  copy->AddRef();
  EXPECT_TRUE(driver_->SetOptions(copy));
  copy->Release();
  AlgResultID* predicted = entry_->AlgPredict(all, model.get());
  if (predicted) ids_.push_back(predicted);
  std::string why;
  testkit::NewestError(nullptr, &why);
  // The preferences are taken out of the library state before the first assertion that could end
  // the test, so that later tests do not meet a released object.
  qemLibraryState().prefs = nullptr;
  prefs->Release();
  ASSERT_NE(predicted, nullptr) << why;
  auto* perClass = item<Ulong>(predicted, "AdjustNumberPerClass");
  ASSERT_NE(perClass, nullptr);
  EXPECT_EQ(item<Ulong>(predicted, "AdjustType")->Get(), 1u);
  EXPECT_GT(perClass->Get(), 0u) << "the prepared number is kept";
  EXPECT_NE(item<Matrix>(predicted, "AdjustedTransformedXBlock"), nullptr);
  auto* info = item<MvName>(predicted, "INFO");
  ASSERT_NE(info, nullptr);
  const std::string text = info->Text();
  EXPECT_NE(text.find(", Mean"), std::string::npos) << text;
}

}  // namespace
