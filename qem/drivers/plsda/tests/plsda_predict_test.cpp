// PLS-DA predictions and the completion of stored PLS-DA results over the real workspace, data
// store, PLS-DA run server and PLS-DA prediction server, on three well-separated classes: a model
// predicts its own training samples into their own classes; the target's class column decides
// which classes are matched, which tables and fits are offered and what counts as unmodelled; a
// result saved to a project file and read back answers as before; a stored result whose class
// variable no longer fits the data is refused.
#include "qem/drivers/plsda/plsda_alg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "interfaces/algservers/pls.h"
#include "platform/com/com.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/files/file.h"
#include "qem/models/plsda_model.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/model_fb_reg.h"
#include "shared/n_string.h"
#include "testing/declared_errors.h"
#include "testing/scratch_folder.h"
#include "velmar/data/enum_obj.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// Empties the error queue, relying on TakeError returning zero once nothing is left. Tests call it
// before an action whose errors they inspect, so that an error from an earlier step cannot be
// taken for the new one.
void dropErrors() {
  while (testkit::TakeError()) {
  }
}

// Stands in for an uninstalled server: every creation fails.
class RefusingFactory final : public IClassFactory {
 public:
  // Hands out the object without calling AddRef, which is harmless here because the reference
  // counts are constants.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  // The factory is a local variable of the test, so counting must not lead to deletion: AddRef and
  // Release return fixed non-zero numbers and the object's scope ends its life.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID, void** object) override {
    *object = nullptr;
    // This is the code COM itself gives for a class that is not registered, so the driver meets
    // the same result as on a machine without the server.
    return REGDB_E_CLASSNOTREG;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// Thirty samples over three classes give 10 samples per class. Fifty variables do not divide
// evenly: classes 1 and 2 get 17 variables each and class 3 gets 16.
constexpr ULONG kSamples = 30, kXVars = 50, kClasses = 3;
// The class variable follows the X variables in the main matrix, and columns count from 1, so it
// is column 51.
constexpr ULONG kClassColumn = kXVars + 1;
// Verb numbers handed to DoAlgVerb. They have to agree with the driver's own numbering, since the
// call takes a plain ULONG and the compiler cannot notice a mismatch. Some tests also pass unnamed
// numbers directly.
enum Verb : ULONG {
  kYFit = 1,
  kPdtErrorAnalysis = 15,
  kPdtYPredAll = 17,
  kComputeXosc = 27,
  kClassPredicted = 31,
  kMisclassification = 33,
  kPdtClassPredicted = 34,
  kPdtMisclassification = 36,
};

// Sample s belongs to class s % 3 + 1; its X is a bump over the third of the variables that
// belongs to its class, with a little seeded noise.
class PlsDaPredictTest : public qemtest::ChartFixture {
 protected:
  // The base fixture comes first because the rest builds on its library state. The algorithm
  // manager is created before the driver is added to it, and the entry is fetched back from the
  // manager so that tests run through the same frame as the program. The data is filled in last.
  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    qemLibraryState().selections = new SelectionSetManager;
    qemLibraryState().selections->AddRef();
    driver_ = new PLSDAalg;
    name_ = new MvName("PLS-DA", 0);
    name_->AddRef();
    LibraryState& state = qemLibraryState();
    state.algorithms = new AlgSetManager;
    state.algorithms->AddRef();
    ASSERT_GE(state.algorithms->Add(PLSDAalg::kAlgoID, name_, driver_, 12), 0);
    entry_ = state.algorithms->Get(ALGO_ID(PLSDAalg::kAlgoID));
    ASSERT_NE(entry_, nullptr);
    fill();
  }
  // Lets go of the model, the result ids and the held matrices while the algorithm manager and the
  // selections still exist, and only then takes those down. The base fixture goes last, mirroring
  // SetUp.
  void TearDown() override {
    if (model_) model_->Release();
    for (AlgResultID* id : ids_) id->Release();
    held_.clear();
    LibraryState& state = qemLibraryState();
    if (state.algorithms) state.algorithms->Release();
    state.algorithms = nullptr;
    name_->Release();
    state.selections->Release();
    state.selections = nullptr;
    ChartFixture::TearDown();
  }
  // Builds the table and the sample set. The project test calls it again after a workspace reset,
  // and because the seed is fixed it gets identical data each time.
  void fill() {
    makeTable(kXVars, 1, 0, kSamples);
    unsigned seed = 7;
    auto next = [&seed] {
      // A linear congruential generator; the multiplication is unsigned, so overflow wraps in a
      // defined way and the sequence repeats from run to run.
      seed = seed * 1103515245u + 12345u;
      // Drops the low eight bits, which vary least in such a generator, and maps the rest to -0.5
      // up to 0.499.
      return float((seed >> 8) % 1000) / 1000.0f - 0.5f;
    };
    Matrix* t = table()->GetMatrix();
    for (ULONG r = 1; r <= kSamples; ++r) {
      const ULONG c = classOf(r);
      // Set takes column, then row. With the noise doubled to between -1 and 0.998, a variable of
      // the sample's own class lies between 4 and about 6 and any other between 0 and about 2, so
      // the ranges never meet. For sample 2, of class 2, variables 2, 5, 8 and so on are the high
      // ones.
      for (ULONG v = 1; v <= kXVars; ++v) t->Set(v, r, ((v - 1) % kClasses + 1 == c ? 5.0f : 1.0f) + 2.0f * next());
      t->Set(kClassColumn, r, float(c));
    }
    // No exclusions are listed, so the set covers all 30 samples.
    set_ = makeSet("s", {}, {});
  }
  // Samples count from 1: samples 1, 4 and 7 are class 1, and sample 30 gives 29 % 3 + 1 = 3.
  static ULONG classOf(ULONG sample) { return (sample - 1) % kClasses + 1; }
  // Writes straight into the main data matrix, which the cases of a test share, so whoever changes
  // a class has to put classOf(sample) back before the next case.
  static void setClass(ULONG sample, float value) { qemGetMainDataMatrix()->Set(kClassColumn, sample, value); }

  // Fits a model on set_ with four components and returns its result id, or null if the run fails.
  // The id is also recorded in ids_, whose references TearDown releases, so callers must not
  // release it themselves.
  AlgResultID* run(VALIDATING validation = VALIDATING_NONE, ULONG osc = 0) {
    auto* o = new CALOptions;
    o->AddRef();
    o->Init();
    o->SetComponents(4);
    o->SetValidation(validation);
    o->SetOSCComponents(osc);
    o->SetScaling(SCALING_MEAN_CENTER);
    o->SetProbThreshold(0.999f);
    o->SetPredProbLimit(0.999f);
    // Counts among the class variables, not among the matrix columns: the table has one class
    // variable, so 1 means column 51 and 2 would lie beyond the data.
    o->SetClassVarIndexForYs(1);
    EXPECT_TRUE(entry_->SetOptions(o));
    o->Release();
    auto* transforms = new TransformOptions;
    transforms->AddRef();
    AlgResultID* id = entry_->AlgRun(set_, nullptr, transforms);
    transforms->Release();
    if (id) ids_.push_back(id);
    return id;
  }
  // Links model_ to a finished run so that predict can use it. Call it once per test, as model_
  // holds a single reference that TearDown releases. A failed assertion here leaves only this
  // helper, not the calling test.
  void modelOf(AlgResultID* id) {
    model_ = new PlsDAModel("m", nullptr);
    model_->AddRef();
    model_->SetAlgResultSource(id->GetAlgResRootHDtm());
    ASSERT_EQ(model_->PrepareAlgLinkedMod(), 1u);
  }
  // Predicts through the algorithm entry, so the frame's own steps around the driver are exercised
  // too. It needs modelOf first, and like run it leaves the reference with ids_.
  AlgResultID* predict(ULONG set) {
    AlgResultID* id = entry_->AlgPredict(set, model_);
    if (id) ids_.push_back(id);
    return id;
  }
  // Asks the driver for a matrix and keeps a reference in held_, so the raw pointer stays valid
  // until TearDown. The result is null both when the verb gives nothing and when it gives
  // something that is not a matrix.
  Matrix* verb(AlgResultID* id, ULONG v, ULONG a, ULONG b = 0) {
    DataType* d = driver_->DoAlgVerb(v, id, a, b);
    if (d) held_.push_back(Counted<DataType>::Hold(d));
    return dynamic_cast<Matrix*>(d);
  }
  // Looks up a per-class item, using the class number as the sub-name, for example "Errors" with
  // "2". Availability is checked first, so a missing item gives null without being requested.
  static Matrix* item(AlgResultID* id, const char* name, ULONG cls) {
    const std::string sub = std::to_string(cls);
    return qemAlgResAvailable(id, name, sub.c_str()) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, sub.c_str()))
                                                     : nullptr;
  }
  // Copies the per-class match flags into a plain vector. If the item is missing the vector is
  // empty, which makes a comparison with three expected flags fail rather than crash.
  static std::vector<float> matchOf(AlgResultID* id) {
    auto* match = dynamic_cast<Vector*>(qemGetAlgResult(id, "YVar Name Match", nullptr));
    std::vector<float> out;
    for (ULONG i = 1; match && i <= match->Size(); ++i) out.push_back(match->Get(i));
    return out;
  }
  // The result of a class is stored under its number as text, so class 2 is found under "2". Null
  // means there is no such sub-result or it is of another type.
  static CalibSubResTR* classRecord(AlgResultID* id, ULONG cls) {
    auto* sub = dynamic_cast<CALIBRes*>(qemGetAlgResult(id, std::to_string(cls).c_str(), nullptr));
    return sub ? sub->GetAlgResTR() : nullptr;
  }
  static std::string classNameOf(AlgResultID* id, ULONG cls) {
    auto* sub = dynamic_cast<CALIBRes*>(qemGetAlgResult(id, std::to_string(cls).c_str(), nullptr));
    // The GenRef call returns a reference the caller owns; Adopt takes it over without adding
    // another, so it is released on return.
    Counted<MvName> name = Counted<MvName>::Adopt(sub ? sub->YName_GenRef() : nullptr);
    return name && name->Text() ? name->Text() : "";
  }
  // Counts the results attached to a sample set. The enumeration belongs to the caller and is
  // deleted here; an unknown set counts as 0.
  ULONG resultsInSet(ULONG set) {
    Exclude* s = qemXSMGet(set);
    MvEnum* handles = s ? s->EnumAlgResHandles() : nullptr;
    const ULONG n = handles ? handles->GetCount() : 0;
    delete handles;
    return n;
  }
  // The roots the data store holds: a prediction leaves none of its own behind.
  static ULONG storeRoots() {
    ULONG n = 0;
    STOR_VANE_ID node = 0;
    IShareData* sv = qemSvInterface();
    // Node 0 stands for the top of the store, so its children are the roots. The walk ends when
    // NextSibling leaves 0 in node.
    sv->FirstChild(0, &node);
    while (node) {
      ++n;
      sv->NextSibling(node, &node);
    }
    return n;
  }
  // The display names of the plots under a node, at any depth.
  static void plotNames(Datum* node, std::vector<std::string>& out) {
    // Walks depth first, listing a node before its descendants. A null node ends the loop at once,
    // so callers may pass a failed lookup.
    for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
      if (auto* p = dynamic_cast<PlotDescriptor*>(node->Child(k)->GetData())) out.push_back(p->GetDisplayName());
      plotNames(node->Child(k), out);
    }
  }
  static bool hasPlot(Datum* node, const std::string& name) {
    std::vector<std::string> names;
    plotNames(node, names);
    for (const std::string& n : names)
      if (n == name) return true;
    return false;
  }
  // The plot entry of that display name, at any depth; null without one.
  static Datum* plotEntry(Datum* node, const std::string& name) {
    // Searches in the same order as plotNames and returns the first match. The entry may have
    // children of its own, which is how fitsOffered gets at the folder of a class.
    for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
      auto* p = dynamic_cast<PlotDescriptor*>(node->Child(k)->GetData());
      if (p && name == p->GetDisplayName()) return node->Child(k);
      if (Datum* found = plotEntry(node->Child(k), name)) return found;
    }
    return nullptr;
  }
  // Per class, whether its folder of plots offers a "Y Fit".
  static std::vector<bool> fitsOffered(AlgResultID* id) {
    std::vector<bool> out;
    for (ULONG c = 1; c <= kClasses; ++c) {
      // The folder is found by the class's display name, such as "CS2". If it is missing the
      // expectation fails, and hasPlot then reports false for the null node.
      Datum* folder = plotEntry(id->GetAlgResRootDatum(), classNameOf(id, c));
      EXPECT_NE(folder, nullptr) << c;
      out.push_back(hasPlot(folder, "Y Fit"));
    }
    return out;
  }
  // Actual class (rows, model order, then unmodelled values) by best class: what the table
  // must hold, counted from the class column and the class predictions.
  static std::vector<std::vector<float>> tableOf(const std::vector<float>& actual, Matrix* predicted,
                                                 bool unmodelledRow) {
    // One row per class, plus the row for unmodelled values when asked for, and one column per
    // class, plus a last one for samples whose best class is 0.
    std::vector<std::vector<float>> t(kClasses + (unmodelledRow ? 1 : 0), std::vector<float>(kClasses + 1, 0));
    for (ULONG s = 1; s <= actual.size(); ++s) {
      const float a = actual[s - 1];
      if (std::isnan(a)) continue;  // a sample without a class value is not counted
      // A whole number from 1 to 3 is its own row, so 2 goes to row 2; anything else, such as 9 or
      // 2.5, goes to row 4.
      const ULONG row = (a >= 1 && a <= kClasses && a == std::floor(a)) ? ULONG(a) : kClasses + 1;
      // The actual values count from 0 and the prediction rows from 1, so both must list the same
      // samples in the same order.
      const float best = predicted->Get(1, s);
      const ULONG col = best == 0 ? kClasses + 1 : ULONG(best);
      // Without the extra row, a sample with an unmodelled value falls outside the table and is
      // left out of the count.
      if (row <= t.size()) t[row - 1][col - 1] += 1;
    }
    return t;
  }
  // Turns the matrix into rows of cells counted from 0, since Get takes column before row, so that
  // a whole table can be compared and printed at once.
  static std::vector<std::vector<float>> cellsOf(Matrix* m) {
    std::vector<std::vector<float>> out(m->GetRows(), std::vector<float>(m->GetCols()));
    for (ULONG r = 1; r <= m->GetRows(); ++r)
      for (ULONG c = 1; c <= m->GetCols(); ++c) out[r - 1][c - 1] = m->Get(c, r);
    return out;
  }
  // Reads the class values of the given samples in the given order. The numbers are rows of the
  // main matrix, not positions within a set.
  static std::vector<float> classColumn(const std::vector<ULONG>& rows) {
    std::vector<float> out;
    for (ULONG r : rows) out.push_back(qemGetMainDataMatrix()->Get(kClassColumn, r));
    return out;
  }
  // Every cell within tolerance of the largest magnitude of b (at least 1).
  static void expectSame(Matrix* a, Matrix* b, const std::string& what, double tolerance) {
    ASSERT_NE(a, nullptr) << what;
    ASSERT_NE(b, nullptr) << what;
    ASSERT_EQ(a->GetCols(), b->GetCols()) << what;
    ASSERT_EQ(a->GetRows(), b->GetRows()) << what;
    // Starting size at 1 keeps the limit from shrinking to nothing for tiny values. With a
    // tolerance of 1e-6, a matrix whose largest value is 200 may differ by 2e-4, and one whose
    // largest is 0.01 by 1e-6.
    double diff = 0, size = 1;
    for (ULONG c = 1; c <= a->GetCols(); ++c)
      for (ULONG r = 1; r <= a->GetRows(); ++r) {
        diff = std::max(diff, std::fabs(double(a->Get(c, r)) - b->Get(c, r)));
        size = std::max(size, std::fabs(double(b->Get(c, r))));
      }
    EXPECT_LE(diff, tolerance * size) << what;
  }

  PLSDAalg* driver_ = nullptr;
  MvName* name_ = nullptr;
  Alg* entry_ = nullptr;
  // Null until modelOf is called; TearDown tests for that.
  PlsDAModel* model_ = nullptr;
  ULONG set_ = 0;
  // Holds one reference for each result id made by a test. Whoever releases them early must also
  // clear the list, or TearDown would release them again.
  std::vector<AlgResultID*> ids_;
  // Keeps the matrices returned by verb alive while tests use the raw pointers.
  std::vector<Counted<DataType>> held_;
};

TEST_F(PlsDaPredictTest, TheTrainingSamplesArePredictedIntoTheirOwnClasses) {
  AlgResultID* fitted = run();
  ASSERT_NE(fitted, nullptr);
  modelOf(fitted);
  std::string why;
  AlgResultID* id = predict(set_);
  // Fetches the reason before the assertion, so that a failed prediction prints it.
  testkit::NewestError(nullptr, &why);
  ASSERT_NE(id, nullptr) << why;
  for (const char* name : {"INFO", "PredProbLimit", "Model Version UINT", "YVar Name Match", "ModelNumSamps",
                           "IDoAlgPredict"})
    EXPECT_TRUE(qemAlgResAvailable(id, name, nullptr)) << name;
  EXPECT_EQ(matchOf(id), std::vector<float>(kClasses, 1.0f));
  EXPECT_EQ(FactorBasedReg::RecordOf(id->GetBaseRes())->GetClassVarIndexForYs(), 1u);
  auto* set = dynamic_cast<CALIBSETRes*>(id->GetBaseRes());
  Counted<MvName> classVar = Counted<MvName>::Adopt(set ? set->ClassVarName_GenRef() : nullptr);
  ASSERT_TRUE(classVar && classVar->Text());
  EXPECT_EQ(std::string(classVar->Text()), model_->GetClassVarName());
  // The prediction answers the model's class variable by its name, with text it keeps.
  const char* answered = driver_->GetClassVarName(id->GetAlgResRootHDtm());
  ASSERT_NE(answered, nullptr);
  EXPECT_STREQ(answered, model_->GetClassVarName());
  auto* info = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr));
  ASSERT_TRUE(info && info->Text());
  EXPECT_NE(std::string(info->Text()).find("PLS-DA Predict"), std::string::npos) << info->Text();

  Matrix* all = verb(id, kPdtYPredAll, 0);
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->GetCols(), kClasses);
  ASSERT_EQ(all->GetRows(), kSamples);
  for (ULONG c = 1; c <= kClasses; ++c) {
    SCOPED_TRACE(c);
    CalibSubResTR* s = classRecord(id, c);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetYIndex(), c);
    EXPECT_EQ(classNameOf(id, c), "CS" + std::to_string(c));
    EXPECT_EQ(s->GetYMin(), 0.5f);
    EXPECT_EQ(s->GetYMax(), 0.5f);
    // The number of components is chosen in the run, so the prediction has to report the same
    // number for each class.
    const ULONG f = driver_->GetOptimalComponents(fitted->GetAlgResRootHDtm(), c);
    EXPECT_EQ(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), c), f);
    for (const char* name : {"ScoreStats", "Factor Select", "Projected Scores", "Eigenvalues Matrix"})
      EXPECT_NE(item(id, name, c), nullptr) << name;
    // The factor selection is column 1 of the run's errors.
    Matrix* select = item(id, "Factor Select", c);
    Matrix* errors = item(fitted, "Errors", c);
    ASSERT_TRUE(select && errors);
    ASSERT_EQ(select->GetRows(), errors->GetRows());
    for (ULONG k = 1; k <= select->GetRows(); ++k) EXPECT_EQ(select->Get(1, k), errors->Get(1, k)) << k;
    // The dummies predicted are the run's fit; the run's measured dummy is the membership.
    Matrix* fit = verb(fitted, kYFit, c);
    ASSERT_NE(fit, nullptr);
    ASSERT_EQ(fit->GetRows(), kSamples);
    for (ULONG s = 1; s <= kSamples; ++s) {
      // Column 1 of the fit holds the measured dummy and column 2 the fitted value. Zeros and ones
      // are exact in float and compared as such, while the prediction is a separate calculation
      // and gets a small tolerance.
      EXPECT_EQ(fit->Get(1, s), classOf(s) == c ? 1.0f : 0.0f) << s;
      EXPECT_NEAR(all->Get(c, s), fit->Get(2, s), 1e-4) << s;
    }
  }
  Matrix* best = verb(id, kPdtClassPredicted, 0);
  ASSERT_NE(best, nullptr);
  ASSERT_EQ(best->GetRows(), kSamples);
  for (ULONG s = 1; s <= kSamples; ++s) EXPECT_EQ(best->Get(1, s), float(classOf(s))) << s;
  Matrix* table = verb(id, kPdtMisclassification, 0);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetCols(), kClasses + 1);
  ASSERT_EQ(table->GetRows(), kClasses + 1);
  std::vector<std::vector<float>> want(kClasses + 1, std::vector<float>(kClasses + 1, 0));
  // With every sample in its own class, each diagonal cell holds 30 / 3 = 10 and the fourth row
  // and column stay zero.
  for (ULONG c = 1; c <= kClasses; ++c) want[c - 1][c - 1] = float(kSamples / kClasses);
  EXPECT_EQ(cellsOf(table), want) << "diagonal, with nothing unmodelled and nothing unmatched";
  for (const char* name : {"Y Predictions", "Class Predicted", "Misclassifications", "Factor Select", "X Residuals",
                           "X Reconstructed", "Notes"})
    EXPECT_TRUE(hasPlot(id->GetAlgResRootDatum(), name)) << name;
  EXPECT_EQ(fitsOffered(id), std::vector<bool>(kClasses, true));
  EXPECT_FALSE(hasPlot(id->GetAlgResRootDatum(), "Error Analysis"));
  // These verbs yield no matrix for a prediction; the error analysis among them agrees with the
  // plot of that name not being offered.
  for (ULONG v : {7u, 9u, ULONG(kPdtErrorAnalysis), 16u, 32u, 35u}) EXPECT_EQ(verb(id, v, 1), nullptr) << "verb " << v;
}

// What the target's class column holds decides the matched classes, the unmodelled row and the
// plots offered; the table is checked against counts made here from the column and the
// predicted classes.
TEST_F(PlsDaPredictTest, TheTargetsClassColumnDecidesMatchesTablesAndFits) {
  AlgResultID* fitted = run();
  ASSERT_NE(fitted, nullptr);
  modelOf(fitted);
  // Samples 3, 6 and so on up to 30; leaving them out gives a target of 20 samples without class
  // 3.
  std::vector<ULONG> third;
  for (ULONG r = 1; r <= kSamples; ++r)
    if (classOf(r) == 3) third.push_back(r);
  // In the first case samples 4 and 5 move to the value 9, yet classes 1 and 2 keep nine samples
  // each, so all three still match and two samples are unmodelled. Renaming the variable instead
  // breaks the link to the model: nothing matches and the recorded index is 0.
  struct Case {
    const char* what;
    std::vector<ULONG> leftOut;
    std::map<ULONG, float> cells;  // class values changed before the prediction
    bool renamed;                  // the class variable named unlike the model's
    std::vector<float> match;
    ULONG classVar;
  } cases[] = {
      {"an unknown class value", {}, {{4, 9.0f}, {5, 9.0f}}, false, {1, 1, 1}, 1},
      {"two of three classes", third, {}, false, {1, 1, 0}, 1},
      {"no class variable of the model's name", {}, {}, true, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [row, value] : c.cells) setClass(row, value);
    MvNames* names = qemGetMainVarNames();
    // Copied into a string because the entry is about to be overwritten and the old name is needed
    // at the end of the case. Names count from the base index, hence the offset of column 51 minus
    // 1.
    const std::string kept = names->Ref(names->GetBaseIndex() + kClassColumn - 1);
    if (c.renamed) names->Set(names->GetBaseIndex() + kClassColumn - 1, "Another");
    const ULONG set = makeSet(c.what, {}, c.leftOut);
    std::string why;
    dropErrors();
    AlgResultID* id = predict(set);
    testkit::NewestError(nullptr, &why);
    ASSERT_NE(id, nullptr) << why;
    EXPECT_EQ(matchOf(id), c.match);
    EXPECT_EQ(FactorBasedReg::RecordOf(id->GetBaseRes())->GetClassVarIndexForYs(), c.classVar);
    std::vector<bool> fits;
    bool any = false;
    // A class gets its fit plot only when the target holds it, and the misclassification plot
    // needs at least one matched class.
    for (float m : c.match) {
      fits.push_back(m > 0);
      any = any || m > 0;
    }
    EXPECT_EQ(fitsOffered(id), fits);
    EXPECT_EQ(hasPlot(id->GetAlgResRootDatum(), "Misclassifications"), any);
    EXPECT_TRUE(hasPlot(id->GetAlgResRootDatum(), "Class Predicted"));
    Matrix* best = verb(id, kPdtClassPredicted, 0);
    Matrix* table = verb(id, kPdtMisclassification, 0);
    ASSERT_TRUE(best && table);
    std::vector<ULONG> rows;
    for (ULONG r = 1; r <= kSamples; ++r)
      if (std::find(c.leftOut.begin(), c.leftOut.end(), r) == c.leftOut.end()) rows.push_back(r);
    ASSERT_EQ(best->GetRows(), rows.size());
    // Without a class column the server counts nothing: it was sent none.
    const std::vector<float> actual = c.renamed ? std::vector<float>(rows.size(), NAN) : classColumn(rows);
    // The unmodelled row is expected in all three cases, even when it holds only zeros.
    EXPECT_EQ(cellsOf(table), tableOf(actual, best, true));
    float unmodelled = 0;
    // Adds up the bottom row across its columns: 2 in the first case, for the two changed samples,
    // and 0 in the others.
    for (ULONG k = 1; k <= kClasses + 1; ++k) unmodelled += table->Get(k, kClasses + 1);
    EXPECT_EQ(unmodelled, float(c.cells.size()));
    // The cases share one table and one model, so the name and the class values go back to what
    // the model was fitted on.
    names->Set(names->GetBaseIndex() + kClassColumn - 1, kept.c_str());
    for (const auto& [row, value] : c.cells) setClass(row, float(classOf(row)));
  }
}

// A prediction that fails after its result set was made takes the set out again and leaves no
// node of its own in the data store.
TEST_F(PlsDaPredictTest, AFailedPredictionLeavesNoResultSetAndNoStoreNode) {
  AlgResultID* fitted = run();
  ASSERT_NE(fitted, nullptr);
  modelOf(fitted);
  enum Failure { kUnregistered, kStoreRefuses, kModelRefused };
  struct Case {
    const char* what;
    Failure failure;
    const char* text;
    const char* source;
  } cases[] = {
      {"the server is not installed", kUnregistered, "Could not get the IUPLSDAPredict interface",
       "PLSDAalg :: DoPredictions"},
      {"the store takes no model", kStoreRefuses, "Could not add model to Storvane", "PLSDAalg :: DoPredictions"},
      // Last: the model keeps the names.
      {"the server refuses the model", kModelRefused,
       "A component reported an error: The PLS-DA model names no class value for class 1.", "ProcessCOMErrorBSTR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counted after the run and before the failing prediction, so the fitted result is part of
    // both numbers and any difference comes from the prediction.
    const ULONG before = resultsInSet(set_), roots = storeRoots();
    RefusingFactory refusing;
    DWORD cookie = 0;
    // Registering the factory for the server's class id makes the creation fail. The factory is
    // local to this pass, so it has to be revoked before the pass ends; a non-zero cookie marks
    // that it was registered.
    if (c.failure == kUnregistered) {
      ASSERT_EQ(CoRegisterClassObject(CLSID_PLSDAPredict, &refusing, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
                S_OK);
    }
    if (c.failure == kModelRefused) {
      // The replaced names carry no class value, which is what the expected message complains
      // about for class 1. Positions in the array count from 0.
      auto* names = new NStringChar(1, kClasses);
      for (ULONG k = 0; k < kClasses; ++k) names->Set("unnamed", k);
      ASSERT_TRUE(model_->GetRecord()->SetYNames(names));
    }
    dropErrors();
    if (c.failure == kStoreRefuses) {
      // Straight to the driver: the frame would stop at putting the data into the store.
      store()->failPuts = true;
      AlgContext context;
      context.hXcl = set_;
      context.model = model_;
      EXPECT_EQ(driver_->Predict(&context), nullptr);
      // Switched back at once, so that the following case can put its data and model into the
      // store again.
      store()->failPuts = false;
    } else {
      EXPECT_EQ(predict(set_), nullptr);
    }
    if (cookie) CoRevokeClassObject(cookie);
    EXPECT_EQ(resultsInSet(set_), before);
    EXPECT_EQ(storeRoots(), roots);
    bool named = false;
    std::string why, source, seen;
    // A failure may post several errors, so the whole queue is searched for one with the expected
    // text and source. The first two cases also require code 20000; for the refused model any code
    // will do. Everything seen is collected for the failure message.
    while (ULONG code = testkit::TakeError(&source, &why)) {
      named = named || (why == c.text && source == c.source && (c.failure == kModelRefused || code == 20000));
      seen += source + ": " + why + "\n";
    }
    EXPECT_TRUE(named) << seen;
  }
}

// A run server whose object offers no reload.
struct NoReloadServer final : IUPLSDARun {
  // Refusing every interface is what makes the reload unavailable: the driver holds a run server
  // but cannot get anything further from it.
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The object lives on the test's stack, so the counts are constants and never delete it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT RunNode(STOR_VANE_ID, ULONG, ULONG) override { return E_FAIL; }
  HRESULT GetResultMatrix(BYTE, ULONG, BYTE, ULONG*, ULONG*, SAFEARRAY**) override { return E_FAIL; }
  HRESULT GetScalingVector(BYTE, VARIANT_BOOL, SAFEARRAY**) override { return E_FAIL; }
  HRESULT GetOptimalFactors(SAFEARRAY**) override { return E_FAIL; }
  HRESULT GetClassTable(BYTE, SAFEARRAY*, ULONG*, ULONG*, SAFEARRAY**) override { return E_FAIL; }
};

// The options node a restore makes under the data node is gone afterwards, whether the server
// lacks the reload or refuses a node without data.
TEST_F(PlsDaPredictTest, RestoringTheEngineLeavesNoOptionsNodeBehind) {
  AlgResultID* id = run();
  ASSERT_NE(id, nullptr);
  IShareData* sv = qemSvInterface();
  NoReloadServer lacking;
  IUPLSDARun* real = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_PLSDARun, nullptr, CLSCTX_INPROC_SERVER, IID_IUPLSDARun,
                             reinterpret_cast<void**>(&real)),
            S_OK);
  // The first server lacks the reload, the second is the real one and meets a data node with
  // nothing in it. The cast gives both list elements the same pointer type.
  for (IUPLSDARun* server : {static_cast<IUPLSDARun*>(&lacking), real}) {
    STOR_VANE_ID data = 0, child = 0;
    ASSERT_EQ(sv->CreateNode(0, 0, &data), S_OK);
    AlgContext context;
    context.hXcl = set_;
    context.svNode = data;
    EXPECT_FALSE(driver_->RestoreEngineState(id, server, &context));
    sv->FirstChild(data, &child);
    // The data node was created without children, so a child found now could only have been left
    // by the restore.
    EXPECT_EQ(child, 0u);
    // The data node is the test's own, and a restore that fails does not relieve it of deleting
    // it.
    sv->DeleteNode(data);
  }
  real->Release();
  dropErrors();
}

TEST_F(PlsDaPredictTest, AResultSavedToAProjectAndLoadedAnswersAsBefore) {
  testkit::ScratchFolder scratch{"plsdaproject"};
  struct Setting {
    VALIDATING validation;
    ULONG osc;
  } settings[] = {{VALIDATING_NONE, 0}, {VALIDATING_CROSS, 0}, {VALIDATING_NONE, 1}};
  for (const Setting& setting : settings) {
    const VALIDATING validation = setting.validation;
    const std::string name = std::to_string(validation) + "-" + std::to_string(setting.osc);
    SCOPED_TRACE(name);
    // The first setting uses the data from SetUp; later ones start from an emptied workspace, so
    // that the file holds one set with one result.
    if (&setting != settings) {
      qemWorkspaceReset();
      fill();
    }
    AlgResultID* id = run(validation, setting.osc);
    ASSERT_NE(id, nullptr);
    struct Asked {
      ULONG verb, cls;
    };
    std::vector<Asked> asked;
    // Verbs 0 to 6 for three classes make 21 questions, and the two class tables bring them to 23.
    // With an orthogonal component there are three more, one per class.
    for (ULONG v = 0; v <= 6; ++v)
      for (ULONG c = 1; c <= kClasses; ++c) asked.push_back({v, c});
    asked.push_back({kClassPredicted, 0});
    asked.push_back({kMisclassification, 0});
    for (ULONG c = 1; setting.osc && c <= kClasses; ++c) asked.push_back({kComputeXosc, c});
    std::vector<Counted<Matrix>> before;
    for (const Asked& a : asked) {
      // The held references keep the answers alive after the workspace they came from has been
      // reset.
      before.push_back(Counted<Matrix>::Hold(dynamic_cast<Matrix*>(driver_->DoAlgVerb(a.verb, id, a.cls, 0))));
      ASSERT_TRUE(before.back()) << "verb " << a.verb << " class " << a.cls;
    }
    // Copied as numbers, since the class records go away with the workspace.
    std::vector<ULONG> sizes;
    for (ULONG c = 1; c <= kClasses; ++c) sizes.push_back(classRecord(id, c)->GetClassSize());

    const std::string path = scratch.File("project" + name + ".svt");
    File saving(kFileTypeStoreTree, qemSvInterface());
    ASSERT_TRUE(saving.Save(path.c_str(), 0));
    // The ids refer to results that the reset discards, so they are released first, and the list
    // is cleared to keep TearDown from releasing them a second time.
    for (AlgResultID* held : ids_) held->Release();
    ids_.clear();
    qemWorkspaceReset();
    dropErrors();
    File loading(kFileTypeStoreTree, qemSvInterface());
    ASSERT_EQ(loading.Load(path.c_str(), nullptr), 1u);
    // Found by name and its handle read anew, because the handle from before the reset cannot be
    // relied on after loading.
    Exclude* set = qemXSMFind("s");
    ASSERT_NE(set, nullptr);
    set_ = set->GetHandle();
    MvEnum* handles = set->EnumAlgResHandles();
    ASSERT_EQ(handles ? handles->GetCount() : 0u, 1u) << "the result did not complete";
    // The enumeration counts from 1, so this is the single handle just checked for. The value is
    // copied out before the enumeration is deleted.
    const ULONG handle = (*handles)[1]->GetValue();
    delete handles;
    auto* loaded = new AlgResultID(name_, handle, set_);
    loaded->AddRef();
    ids_.push_back(loaded);
    // The engine object is not in the file, so finding it shows that loading brought the run
    // server back to life; the verbs below depend on it.
    ASSERT_NE(driver_->GetEngineObject(loaded, false), nullptr);
    for (ULONG c = 1; c <= kClasses; ++c) {
      EXPECT_EQ(classRecord(loaded, c)->GetClassSize(), sizes[c - 1]);
      EXPECT_EQ(classNameOf(loaded, c), "CS" + std::to_string(c));
    }
    for (size_t k = 0; k < asked.size(); ++k) {
      Counted<Matrix> after =
          Counted<Matrix>::Hold(dynamic_cast<Matrix*>(driver_->DoAlgVerb(asked[k].verb, loaded, asked[k].cls, 0)));
      expectSame(after.get(), before[k].get(),
                 "verb " + std::to_string(asked[k].verb) + " class " + std::to_string(asked[k].cls), 1e-6);
    }
  }
}

// What a project file does not keep: the run server.
void asRead(AlgResultID* id) {
  // Taking the entry out of a fresh result puts it in the state of one just read, which spares
  // these cases a real file. A result without the entry is left as it is.
  Datum* root = id->GetAlgResRootDatum();
  if (Datum* server = root->GetDatum("IDoAlgRun")) root->Remove(server);
}

TEST_F(PlsDaPredictTest, AStoredResultWhoseClassVariableNoLongerFitsIsRefused) {
  // In the last case samples 2 and 5 move from class 2 to class 3: the same three classes remain,
  // with sizes 10, 8 and 12. In the fourth, sample 7 brings in a class 4 that the result does not
  // have.
  struct Case {
    const char* what;
    ULONG classVar;            // the record's class variable, 0 for as run
    std::map<ULONG, float> cells;
    bool sizesLost;            // stored without class sizes
    const char* posted;        // null: completes
  } cases[] = {
      {"class variable 0", 0, {}, false, "Alg run Cvar is bad; C index problems"},
      {"class variable beyond the data", 2, {}, false, "Alg run Cvar is bad; C index problems"},
      {"a zero in the class column", 1, {{7, 0.0f}}, false, "Alg run Cvar is bad; vector contains zero(es)."},
      {"no sizes, a fourth class", 1, {{7, 4.0f}}, true, "Bad class info"},
      {"no sizes, the same classes", 1, {{2, 3.0f}, {5, 3.0f}}, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AlgResultID* id = run();
    ASSERT_NE(id, nullptr);
    std::vector<ULONG> kept;
    for (ULONG k = 1; k <= kClasses; ++k) kept.push_back(classRecord(id, k)->GetClassSize());
    asRead(id);
    // The index is written exactly as the case gives it, so 0 puts a real 0 into the record.
    FactorBasedReg::RecordOf(id->GetBaseRes())->SetClassVarIndexForYs(c.classVar);
    // A size of 0 stands for one that was not stored.
    for (ULONG k = 1; c.sizesLost && k <= kClasses; ++k) classRecord(id, k)->SetClassSize(0);
    for (const auto& [row, value] : c.cells) setClass(row, value);
    dropErrors();
    // The log grows over the cases, and several expect the same text, so the search starts at the
    // end of what was there before this completion.
    const size_t mark = logText().size();
    const ULONG done = entry_->CompleteLoading(id);
    const std::string log = logText();
    if (c.posted) {
      EXPECT_EQ(done, 0u);
      EXPECT_NE(log.find(c.posted, mark), std::string::npos) << log.substr(mark);
    } else {
      std::string why;
      testkit::NewestError(nullptr, &why);
      ASSERT_EQ(done, 1u) << why;
      // Sizes lost are counted again from the current column; kept ones stay.
      std::vector<ULONG> want = kept;
      if (c.sizesLost) {
        want.assign(kClasses, 0);
        // Class values count from 1 and the vector from 0. The subtraction is in range because the
        // case that completes without sizes has only the values 1 to 3.
        for (ULONG r = 1; r <= kSamples; ++r) want[ULONG(qemGetMainDataMatrix()->Get(kClassColumn, r)) - 1] += 1;
      }
      for (ULONG k = 1; k <= kClasses; ++k) EXPECT_EQ(classRecord(id, k)->GetClassSize(), want[k - 1]) << k;
      EXPECT_NE(driver_->GetEngineObject(id, false), nullptr);
    }
    // The next case starts with a new run on the same table, which needs the original classes.
    for (const auto& [row, value] : c.cells) setClass(row, float(classOf(row)));
  }
  dropErrors();
}

}  // namespace
