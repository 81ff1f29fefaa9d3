// The model and chart-object file commands through the file-dialog component, answered from the
// file-dialog queue: open models, save the model the chooser picks, and their failures.
#include "solvarine/frame/model_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interfaces/filedialog.h"
#include "platform/com/com.h"
#include "platform/user/dialog_script.h"
#include "platform/user/file_dialog.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "solvarine/dialogs/tests/plot_dialog_fixture.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/files/file_set_manager.h"
#include "qem/files/io_descriptor.h"
#include "qem/models/model_enumeration.h"
#include "qem/models/mv_model.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/drivers/pca/pca_options.h"
#include "shared/model_base.h"
#include "shared/model_pca.h"
#include "shared/n_vector_float.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/file_dialog_call.h"
#include "solvarine/frame/tests/object_kind_file.h"
#include "solvarine/frame/tests/run_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::DialogStep;
// The dialog scripts are queued under this template name; kChooserList is the control id of the
// list inside it where the scripts pick rows, counted from zero.
constexpr const char* kChooser = "FSAVE_SETUP_DLG";
constexpr int kChooserList = 200;

// A missing string becomes empty text, because building a std::string from a null pointer is
// undefined.
std::string lang(unsigned n) { return SlvGetStr(n) ? SlvGetStr(n) : ""; }

// A PCA model whose preparation for saving is refused.
class UnpreparedModel : public MvModel {
 public:
  // The record gets model type 2, the same number handed to MvModel, and four X variables, so the
  // model can stand in the store and be chosen without any algorithm having run.
  explicit UnpreparedModel(const char* name) : MvModel(name, 2) {
    auto* record = new ModelPCA(name);
    record->m_uModelType = 2;
    AdoptRecord(record);
    SetXVarsTotal(4);
  }
  // Zero is the refusal: callers take a nonzero answer as prepared, and a model that can be saved
  // answers 1.
  ULONG PrepareAlgLinkedMod() override { return 0; }
};

// A class factory that makes no file-dialog component.
class NoDialogsFactory final : public IClassFactory {
 public:
  // COM asks that the out pointer be null when the interface is not supported, so it is set on
  // both paths. No reference is counted here, since the counts below are constants.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  // The factory is a local variable of the test, so its lifetime is the scope's. The fixed counts
  // never reach zero and nothing is deleted here.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // The comma operator clears the out pointer first and then yields E_FAIL as the returned value.
  HRESULT CreateInstance(IUnknown*, REFIID, void** object) override { return *object = nullptr, E_FAIL; }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// The index counts from zero. The enumeration is released before returning and no reference is
// added for the caller, so the pointer is good only while something else, such as the model store,
// holds the model.
MvModel* modelAt(ULONG k) {
  ModelEnumeration* all = qemMSMEnumerate();
  MvModel* m = all ? all->GetModel(k) : nullptr;
  if (all) all->Release();
  return m;
}


// Every float array of a record's tree in archive order, the record's own name and kind first.
struct RecordValues {
  // A null model or one without a record leaves these at zero and the arrays empty. Two such
  // results would compare equal, so tests must also check that the values made by the run are not
  // empty.
  ULONG type = 0, factors = 0, xTotal = 0;
  std::vector<std::vector<float>> arrays;
};

// The walk is preorder: a node's own values go out before those of its children. A float vector
// without elements still adds an empty entry, so positions in two lists stay comparable.
void collectArrays(TagRef* r, std::vector<std::vector<float>>& out) {
  if (!r) return;
  if (r->GetType() == kTypeNVectorFloat) {
    auto* v = static_cast<NVectorFloat*>(r);
    std::vector<float> values;
    // Begin stands on the first element, hence the do-while: calling Next first would skip it. End
    // is called only after a Begin that succeeded.
    if (v->Begin()) {
      do {
        if (const float* p = v->RefTraversal()) values.push_back(*p);
      } while (v->Next());
      v->End();
    }
    out.push_back(values);
  }
  for (ULONG i = 0; i < r->NumberOfSubTagRefs(r); ++i) collectArrays(r->GetSubTagRef(r, i), out);
}

RecordValues valuesOf(MvModel* model) {
  RecordValues v;
  ModelBase* record = model ? model->GetModelBase() : nullptr;
  if (!record) return v;
  v.type = record->GetModelType();
  v.factors = record->GetComponentTotal();
  v.xTotal = record->GetXVarsTotal();
  collectArrays(record, v.arrays);
  return v;
}

class ModelCommandsTest : public slvtest::RunFixture {
 protected:
  // A PCA model of a run on iris.
  void runModel() {
    // ASSERT in a helper leaves only the helper, so a failed run does not stop the calling test by
    // itself. The result is released at once, while the model stays reachable through modelAt.
    loadIris();
    AlgResultID* result = qemAlgorithmRun("PCA", full_, nullptr, nullptr);
    ASSERT_TRUE(result) << testkit::NewestErrorText();
    result->Release();
    // Messages left by the run are drained, so that NewestErrorText in a later assertion speaks of
    // the step that failed there.
    while (testkit::TakeError()) {
    }
  }
  // Nothing is returned, so callers judge a load by the model count or by the model now last in
  // the store. The list's slots count from one, and its reference is held across the call.
  void load(const std::string& path) {
    auto* list = new MvNames(1, 1);
    list->AddRef();
    list->Set(1, path.c_str());
    qemMSMLoadModels(list);
    list->Release();
  }
  // This writes the model at index 0, whichever models have been added since. Preparation comes
  // before the save, the step whose refusal makes the save command write nothing. The checks are
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  std::string saved(const std::string& name) {
    MvModel* model = modelAt(0);
    EXPECT_TRUE(model);
    const std::string path = files_.File(name);
    model->PrepareAlgLinkedMod();
    EXPECT_TRUE(qemSaveModel(path.c_str(), model, MST_Binary)) << testkit::NewestErrorText();
    return path;
  }
};

TEST_F(ModelCommandsTest, OpeningTwoModelFilesAddsTwoModels) {
  runModel();
  // Both files hold the same model, so the later count of two more also shows that equal contents
  // under different paths are not merged into one.
  const std::string a = saved("a.SLM"), b = saved("b.SLM");
  const ULONG before = qemMSMModelCount();

  // The first field false means cancelled. The request is recorded all the same, which lets the
  // title, filter and folder be checked without opening anything.
  platform::QueueFileDialogAnswer({false, "", 0});
  FileOpenModelsCommand(owner_.GetHandle());
  const platform::FileDialogRequest request = platform::LastFileDialogRequest();
  EXPECT_FALSE(request.save);
  EXPECT_EQ(request.title, lang(15260));
  EXPECT_EQ(request.filterIndex, 1u);
  EXPECT_EQ(request.filter, "Solvarine Models (*.SLM)|*.SLM|");
  EXPECT_EQ(request.initialDir, qemGetModelFileDlgPath());
  EXPECT_EQ(qemMSMModelCount(), before) << "cancelled";

  // The item is put into state 0 beforehand, so the 1 read afterwards must come from the open
  // command.
  callback_->EnableMenuItem(25110u, 0);
  platform::QueueFileDialogAnswer({true, "", 1, {a, b}});
  FileOpenModelsCommand(owner_.GetHandle());
  EXPECT_EQ(qemMSMModelCount(), before + 2) << testkit::NewestErrorText();
  EXPECT_EQ(callback_->GetMenuItemEnableState(25110u), 1) << "save models enabled";

  // A model of a file saves again through the command, and that file loads.
  const std::string again = files_.File("again.SLM");
  // Rows count from zero, so row number before is the first model added by the open: with one
  // model from the run, row 0 is that model and row 1 comes from a file. Both answers must be
  // queued before the command, which runs its dialogs to the end before it returns.
  platform::QueueDialogScript(kChooser, {DialogStep::SelectItems(kChooserList, {static_cast<int>(before)}),
                                         DialogStep::Click(IDOK)});
  platform::QueueFileDialogAnswer({true, again, 0});
  FileSaveModelsCommand(&owner_, module_);
  ASSERT_TRUE(fs::exists(again)) << lastBox().text;
  load(again);
  EXPECT_EQ(qemMSMModelCount(), before + 3) << testkit::NewestErrorText();
}

TEST_F(ModelCommandsTest, SavingTheChosenModelOffersBinaryAndWritesAFileThatLoadsBack) {
  runModel();
  // A second run with three components leaves a second model.
  auto* options = dynamic_cast<PCAOptions*>(qemAlgOptGenCopy("PCA", false));
  ASSERT_TRUE(options);
  // The test holds its own reference across the run, so the options outlive whatever the run does
  // with them until the Release below.
  options->AddRef();
  options->SetComponents(3);
  AlgResultID* result = qemAlgorithmRun("PCA", full_, options, nullptr);
  options->Release();
  ASSERT_TRUE(result) << testkit::NewestErrorText();
  result->Release();
  ASSERT_EQ(qemMSMModelCount(), 2u) << testkit::NewestErrorText();
  MvModel* second = modelAt(1);
  const std::string name = second->GetName();
  // ASCII: a PCA model cannot be written so, so the dialog offers binary.
  ASSERT_TRUE(WriteFilterPref(kModelSaveFilter, MST_ASCII));
  const std::string target = files_.File("kept.SLM");
  // Row 1 is the second model, the one fetched by modelAt(1), so the name and type read back can
  // be compared with it.
  platform::QueueDialogScript(kChooser, {DialogStep::SelectItems(kChooserList, {1}), DialogStep::Click(IDOK)});
  platform::QueueFileDialogAnswer({true, target, 0});
  FileSaveModelsCommand(&owner_, module_);
  const platform::FileDialogRequest request = platform::LastFileDialogRequest();
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.title, lang(15250));
  // The filters are built before the record is asked which combo box entry stands for binary; the
  // expected index is thus worked out from the model and not written as a number.
  second->GetModelBase()->GenDlgFilters();
  EXPECT_EQ(request.filterIndex, second->GetModelBase()->DlgCBoxIdx_FromMST(MST_Binary));
  ASSERT_TRUE(fs::exists(target)) << lastBox().text;
  // The preference was set to ASCII above, so finding binary here shows that the command stored
  // the type it really used.
  EXPECT_EQ(ReadFilterPref(kModelSaveFilter), static_cast<ULONG>(MST_Binary)) << "the type saved is kept";

  load(target);
  ASSERT_EQ(qemMSMModelCount(), 3u) << testkit::NewestErrorText();
  MvModel* back = modelAt(2);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::string(back->GetName()), name);
  EXPECT_EQ(back->GetModelType(), second->GetModelType());
  EXPECT_EQ(back->GetXVarsTotal(), second->GetXVarsTotal());
  // The literal count stands beside the comparison with the second model, so two equal but wrong
  // totals would still fail.
  EXPECT_EQ(back->GetXVarsTotal(), 4u);
}

TEST_F(ModelCommandsTest, ARefusedPreparationIsDeclaredAndNothingIsWritten) {
  loadIris();
  auto* model = new UnpreparedModel("Unprepared");
  // This reference keeps the model alive for the test's own use, whatever the store does with its
  // own, and is given back on the last line.
  model->AddRef();
  ASSERT_TRUE(qemMSMAdd(model));
  const std::string target = files_.File("never.SLM");
  platform::QueueDialogScript(kChooser, {DialogStep::SelectItems(kChooserList, {0}), DialogStep::Click(IDOK)});
  // A valid path is waiting in the queue, so the missing file is due to the refused preparation
  // and not to a cancelled dialog.
  platform::QueueFileDialogAnswer({true, target, 0});
  const ULONG boxes = boxesShown();
  FileSaveModelsCommand(&owner_, module_);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(boxesShown(), boxes + 1) << "reported";
  EXPECT_NE(lastBox().text.find("Model was not saved because PrepareAlgLinkedMod () failed."), std::string::npos)
      << lastBox().text;
  EXPECT_TRUE(exits().empty()) << "the program goes on";
  model->Release();
}

TEST_F(ModelCommandsTest, AMissingComponentIsDeclaredAndTheProgramGoesOn) {
  // A model has to exist, or the save command would have nothing for the chooser's row 0 and would
  // not get as far as asking for the component.
  runModel();
  NoDialogsFactory factory;
  DWORD cookie = 0;
  // While registered, this factory answers for the file-dialog class, so both commands below find
  // a class object but get no component from it. The cookie is needed to take the registration
  // back.
  ASSERT_EQ(CoRegisterClassObject(CLSID_FileDialogs, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  const ULONG models = qemMSMModelCount();
  const ULONG boxes = boxesShown();
  FileOpenModelsCommand(owner_.GetHandle());
  platform::QueueDialogScript(kChooser, {DialogStep::SelectItems(kChooserList, {0}), DialogStep::Click(IDOK)});
  FileSaveModelsCommand(&owner_, module_);
  // The registration must end before the local factory goes out of scope; otherwise a later
  // request would reach a destroyed object, in this test or the next.
  CoRevokeClassObject(cookie);
  EXPECT_EQ(boxesShown(), boxes + 2) << "each command reports";
  EXPECT_NE(lastBox().text.find("Cannot get the ICommonItemDlgs interface."), std::string::npos) << lastBox().text;
  EXPECT_TRUE(exits().empty()) << "the program goes on";
  EXPECT_EQ(qemMSMModelCount(), models);
}

TEST_F(ModelCommandsTest, AnObjectSaveThatFailsKeepsTheFilterPreference) {
  loadIris();
  ASSERT_TRUE(qemFSMGet()->Add(new ObjectKindFile));
  slvtest::RecordingChart chart;
  qemSetActiveChart(&chart);
  ASSERT_TRUE(WriteFilterPref(kObjectSaveFilter, 0));
  const std::string target = files_.File("object");
  // The plot has no data to write, so qem refuses the save.
  platform::QueueFileDialogAnswer({true, target, 1});
  ObjectSaveCommand(owner_.GetHandle());
  // The chart lives on the stack, so the active chart is cleared before the scope ends and no
  // pointer to it is left behind.
  qemSetActiveChart(nullptr);
  const platform::FileDialogRequest request = platform::LastFileDialogRequest();
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.title, lang(15280));
  EXPECT_EQ(request.filterIndex, 1u) << "the stored index plus one";
  EXPECT_EQ(ReadFilterPref(kObjectSaveFilter), 0u) << "a failed save leaves the preference";
  EXPECT_TRUE(fs::is_empty(files_.Path()) || !fs::exists(target));
  EXPECT_TRUE(exits().empty());
  // The same kind of failure is asked for directly, without a chart, to show that it comes back as
  // a false return and not as an exit.
  EXPECT_FALSE(SlvSaveObject(nullptr, target.c_str(), kFileTypeNative, 0)) << "the failure is answered";
}

// A model read from its file saves again: run, save, load, save the loaded model under another
// name, load that, and the second file's model holds what the run made.
TEST_F(ModelCommandsTest, AModelLoadedFromItsFileSavesAgainWhole) {
  struct Kind {
    const char* alg;
    bool regression;  // the class column taken as the Y variable
  };
  const Kind kinds[] = {{"PCA", false}, {"SIMCA", false}, {"KNN", false}, {"PCR", true}, {"PLS", true}};
  loadIris();
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.alg);
    // The numbers are X, class and Y columns: PCA, SIMCA and KNN get 4, 1, 0 and the regressions
    // PCR and PLS get 4, 0, 1. The types are set again on each turn because the data set is shared
    // by the whole loop.
    ASSERT_TRUE(qemDataSetVarTypes(4, kind.regression ? 0 : 1, kind.regression ? 1 : 0));
    AlgResultID* result = qemAlgorithmRun(kind.alg, qemXSMFullData(), nullptr, nullptr);
    ASSERT_TRUE(result) << testkit::NewestErrorText();
    result->Release();
    while (testkit::TakeError()) {
    }
    // Models pile up over the loop, so the newest is taken from the end of the store: a fixed
    // index would fit the first turn only.
    MvModel* run = modelAt(qemMSMModelCount() - 1);
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->PrepareAlgLinkedMod());
    const std::string first = files_.File(std::string(kind.alg) + "-first.SLM");
    const std::string second = files_.File(std::string(kind.alg) + "-second.SLM");
    ASSERT_TRUE(qemSaveModel(first.c_str(), run, MST_Binary)) << testkit::NewestErrorText();

    load(first);
    MvModel* loaded = modelAt(qemMSMModelCount() - 1);
    // If the load had added nothing, the last model would still be the run's own, and the test
    // would go on to compare that model with itself.
    ASSERT_NE(loaded, run);
    EXPECT_FALSE(loaded->isAlgLinked()) << "a model of a file stays unlinked";
    // An unlinked model must still answer 1 here, since the save command gives up on zero.
    EXPECT_EQ(loaded->PrepareAlgLinkedMod(), 1u);
    ASSERT_TRUE(qemSaveModel(second.c_str(), loaded, MST_Binary)) << testkit::NewestErrorText();
    load(second);
    MvModel* again = modelAt(qemMSMModelCount() - 1);
    ASSERT_NE(again, loaded);

    const RecordValues made = valuesOf(run), back = valuesOf(again);
    EXPECT_EQ(back.type, made.type);
    EXPECT_EQ(back.factors, made.factors);
    // Guards the equality above: two records without factors would agree as well.
    EXPECT_GT(made.factors, 0u);
    EXPECT_EQ(back.xTotal, 4u);
    EXPECT_EQ(made.xTotal, 4u);
    ASSERT_FALSE(made.arrays.empty());
    // Floats are compared exactly, with no tolerance, since a binary save should give back the
    // same values. Number, order and length of the arrays must match too.
    EXPECT_EQ(back.arrays, made.arrays) << "every array, loadings and means among them";
  }
}

// The PCA loadings and means themselves, beside the count of factors the file names.
TEST_F(ModelCommandsTest, APcaModelSavedTwiceKeepsItsLoadingsAndMeans) {
  runModel();
  MvModel* run = modelAt(0);
  ASSERT_TRUE(run->PrepareAlgLinkedMod());
  const std::string first = saved("first.SLM");
  load(first);
  MvModel* loaded = modelAt(1);
  const std::string second = files_.File("second.SLM");
  // The loaded model is saved straight away, with no PrepareAlgLinkedMod call before it, unlike
  // the run's model.
  ASSERT_TRUE(qemSaveModel(second.c_str(), loaded, MST_Binary)) << testkit::NewestErrorText();
  load(second);
  ASSERT_EQ(qemMSMModelCount(), 3u);
  auto* made = static_cast<ModelPCA*>(run->GetModelBase());
  auto* back = static_cast<ModelPCA*>(modelAt(2)->GetModelBase());
  EXPECT_EQ(back->GetOptimalFactor(), made->GetOptimalFactor());
  // Each member must yield exactly one array, and a filled one; otherwise the comparison could
  // pass on two empty lists.
  for (ULONG member : {kPcaV, kPcaOffset}) {
    std::vector<std::vector<float>> a, b;
    collectArrays(made->GetMember(member), a);
    collectArrays(back->GetMember(member), b);
    ASSERT_EQ(a.size(), 1u) << member;
    EXPECT_FALSE(a[0].empty()) << member;
    EXPECT_EQ(b, a) << member;
  }
}

// The object is offered under its plot's title, separators made '_', with the extension of the
// filter offered; the dialog shows the object filters.
TEST_F(ModelCommandsTest, AnObjectSaveProposesThePlotTitleWithTheFilterExtension) {
  loadIris();
  ASSERT_TRUE(qemFSMGet()->Add(new ObjectKindFile));
  const std::string before = qemXSMXclName(full_);
  // The new name holds a slash, a colon and, after C++ unescaping, one backslash. Each turns into
  // an underscore, giving Iris_Run_1_a, and the filter *.obj adds the extension.
  ASSERT_TRUE(qemXclSetRename(full_, before.c_str(), "Iris/Run:1\\a")) << testkit::NewestErrorText();
  auto* pd = new PlotDescriptor(full_);
  Datum* node = new Datum(pd, "plot");
  MvName* name = new MvName("plot", 0);
  name->AddRef();
  ASSERT_NE(qemDSMAdd(node, pd, name), kNoHandle);
  name->Release();
  auto* chart = new slvtest::HeldChart(new MvPlot(kPlotSingle, node));
  qemSetActiveChart(chart);
  ASSERT_TRUE(WriteFilterPref(kObjectSaveFilter, 0));
  platform::QueueFileDialogAnswer({false, "", 0});
  ObjectSaveCommand(owner_.GetHandle());
  // The active chart is cleared before the chart is deleted, so the frame never holds a pointer to
  // freed memory.
  qemSetActiveChart(nullptr);
  delete chart;
  const platform::FileDialogRequest request = platform::LastFileDialogRequest();
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.file, "Iris_Run_1_a.obj");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // object filter comes first, and others may follow.
  EXPECT_EQ(request.filter.rfind("Objects (*.obj)|*.obj|", 0), 0u) << request.filter;
  EXPECT_EQ(ReadFilterPref(kObjectSaveFilter), 0u) << "cancelled";
}

// The datum of the run's plot of that name, depth first.
Datum* plotNode(Datum* node, const std::string& name) {
  for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
    auto* p = dynamic_cast<PlotDescriptor*>(node->Child(k)->GetData());
    if (p && name == p->GetDisplayName()) return node->Child(k);
    if (Datum* deeper = plotNode(node->Child(k), name)) return deeper;
  }
  return nullptr;
}

// The delimited texts take one chart's data: a PCA's scores saved as CSV through Save Object
// hold the plot's matrix, a line per sample.
TEST_F(ModelCommandsTest, AnObjectSavedAsCsvHoldsThePlotsMatrix) {
  loadIris();
  AlgResultID* result = qemAlgorithmRun("PCA", full_, nullptr, nullptr);
  ASSERT_TRUE(result) << testkit::NewestErrorText();
  Datum* node = plotNode(result->GetAlgResRootDatum(), "Scores");
  ASSERT_NE(node, nullptr);
  auto* pd = static_cast<PlotDescriptor*>(node->GetData());
  auto* scores = dynamic_cast<Matrix*>(qemGetPlotData(pd));
  ASSERT_NE(scores, nullptr);
  auto* chart = new slvtest::HeldChart(new MvPlot(kPlotSingle, node));
  qemSetActiveChart(chart);
  EXPECT_TRUE(qemCanSaveObjects());
  ASSERT_TRUE(WriteFilterPref(kObjectSaveFilter, 0));
  const std::string target = files_.File("scores.csv");
  platform::QueueFileDialogAnswer({true, target, 1});
  ObjectSaveCommand(owner_.GetHandle());
  qemSetActiveChart(nullptr);
  delete chart;
  result->Release();
  std::ifstream in(target);
  std::vector<std::vector<std::string>> cells;
  // Row 0 of the cells is the heading line and column 0 the row label, which is why both sizes are
  // checked against the matrix plus one.
  for (std::string line; std::getline(in, line);) {
    cells.emplace_back();
    std::stringstream split(line);
    for (std::string cell; std::getline(split, cell, ',');) cells.back().push_back(cell);
  }
  ASSERT_EQ(cells.size(), scores->GetRows() + 1) << testkit::NewestErrorText();
  // Matrix indexes count from one and take the column first. The heading and label shift the text
  // by one as well, so cells[r][c] lines up with Get(c, r). The tolerance grows with the value:
  // 0.0001 near zero, 0.0004 for a score of 3.
  for (ULONG r = 1; r <= scores->GetRows(); ++r) {
    ASSERT_EQ(cells[r].size(), scores->GetCols() + 1) << r;
    for (ULONG c = 1; c <= scores->GetCols(); ++c)
      EXPECT_NEAR(std::stod(cells[r][c]), scores->Get(c, r), 1e-4 * (1 + std::fabs(scores->Get(c, r)))) << r << "," << c;
  }
}

// Only the part of the pattern after the star is added, so a bare star leaves the name without an
// extension.
TEST(ProposedFileNameTest, SeparatorsBecomeUnderscoresAndThePatternGivesTheExtension) {
  EXPECT_EQ(ProposedFileName("a/b:c\\d", "*.png"), "a_b_c_d.png");
  EXPECT_EQ(ProposedFileName("plain", "*"), "plain");
}

}  // namespace

