// The model and chart-object file commands through the file-dialog component, answered from the
// file-dialog queue: open models, save the model the chooser picks, and their failures.
#include "solvarine/frame/model_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "interfaces/filedialog.h"
#include "platform/com/com.h"
#include "platform/user/dialog_script.h"
#include "platform/user/file_dialog.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/charts/charts_functions.h"
#include "qem/files/file_set_manager.h"
#include "qem/files/io_descriptor.h"
#include "qem/models/model_enumeration.h"
#include "qem/models/mv_model.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/drivers/pca/pca_options.h"
#include "shared/model_base.h"
#include "shared/model_pca.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/file_dialog_call.h"
#include "solvarine/frame/tests/run_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::DialogStep;
constexpr const char* kChooser = "FSAVE_SETUP_DLG";
constexpr int kChooserList = 200;

std::string lang(unsigned n) { return SlvGetStr(n) ? SlvGetStr(n) : ""; }

// A PCA model whose preparation for saving is refused.
class UnpreparedModel : public MvModel {
 public:
  explicit UnpreparedModel(const char* name) : MvModel(name, 2) {
    auto* record = new ModelPCA(name);
    record->m_uModelType = 2;
    AdoptRecord(record);
    SetXVarsTotal(4);
  }
  ULONG PrepareAlgLinkedMod() override { return 0; }
};

// A class factory that makes no file-dialog component.
class NoDialogsFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID, void** object) override { return *object = nullptr, E_FAIL; }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// A file kind that writes chart objects, the only one the object filters then offer.
class ObjectKindFile : public File {
 public:
  ObjectKindFile() : File(static_cast<FILE_TYPE_TAG>(40), nullptr) {}
  IoDescriptor* GenIoDescriptor() override {
    auto* io = new IoDescriptor(1);
    io->SetThirdFlag(true);
    (*io)[0].filter.Set("Objects (*.obj)|*.obj|");
    (*io)[0].extension.Set("obj");
    (*io)[0].code = 1;
    (*io)[0].saveable = 1;
    return io;
  }
};

MvModel* modelAt(ULONG k) {
  ModelEnumeration* all = qemMSMEnumerate();
  MvModel* m = all ? all->GetModel(k) : nullptr;
  if (all) all->Release();
  return m;
}

class ModelCommandsTest : public slvtest::RunFixture {
 protected:
  // A PCA model of a run on iris.
  void runModel() {
    loadIris();
    AlgResultID* result = qemAlgorithmRun("PCA", full_, nullptr, nullptr);
    ASSERT_TRUE(result) << testkit::NewestErrorText();
    result->Release();
    while (testkit::TakeError()) {
    }
  }
  void load(const std::string& path) {
    auto* list = new MvNames(1, 1);
    list->AddRef();
    list->Set(1, path.c_str());
    qemMSMLoadModels(list);
    list->Release();
  }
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
  const std::string a = saved("a.SLM"), b = saved("b.SLM");
  const ULONG before = qemMSMModelCount();

  platform::QueueFileDialogAnswer({false, "", 0});
  FileOpenModelsCommand(owner_.GetHandle());
  const platform::FileDialogRequest request = platform::LastFileDialogRequest();
  EXPECT_FALSE(request.save);
  EXPECT_EQ(request.title, lang(15260));
  EXPECT_EQ(request.filterIndex, 1u);
  EXPECT_EQ(request.initialDir, qemGetModelFileDlgPath());
  EXPECT_EQ(qemMSMModelCount(), before) << "cancelled";

  callback_->EnableMenuItem(25110u, 0);
  platform::QueueFileDialogAnswer({true, "", 1, {a, b}});
  FileOpenModelsCommand(owner_.GetHandle());
  EXPECT_EQ(qemMSMModelCount(), before + 2) << testkit::NewestErrorText();
  EXPECT_EQ(callback_->GetMenuItemEnableState(25110u), 1) << "save models enabled";
}

TEST_F(ModelCommandsTest, SavingTheChosenModelOffersBinaryAndWritesAFileThatLoadsBack) {
  runModel();
  // A second run with three components leaves a second model.
  auto* options = dynamic_cast<PCAOptions*>(qemAlgOptGenCopy("PCA", false));
  ASSERT_TRUE(options);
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
  platform::QueueDialogScript(kChooser, {DialogStep::SelectItems(kChooserList, {1}), DialogStep::Click(IDOK)});
  platform::QueueFileDialogAnswer({true, target, 0});
  FileSaveModelsCommand(&owner_, module_);
  const platform::FileDialogRequest request = platform::LastFileDialogRequest();
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.title, lang(15250));
  second->GetModelBase()->GenDlgFilters();
  EXPECT_EQ(request.filterIndex, second->GetModelBase()->DlgCBoxIdx_FromMST(MST_Binary));
  ASSERT_TRUE(fs::exists(target)) << lastBox().text;
  EXPECT_EQ(ReadFilterPref(kModelSaveFilter), static_cast<ULONG>(MST_Binary)) << "the type saved is kept";

  load(target);
  ASSERT_EQ(qemMSMModelCount(), 3u) << testkit::NewestErrorText();
  MvModel* back = modelAt(2);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::string(back->GetName()), name);
  EXPECT_EQ(back->GetModelType(), second->GetModelType());
  EXPECT_EQ(back->GetXVarsTotal(), second->GetXVarsTotal());
  EXPECT_EQ(back->GetXVarsTotal(), 4u);
}

TEST_F(ModelCommandsTest, ARefusedPreparationIsDeclaredAndNothingIsWritten) {
  loadIris();
  auto* model = new UnpreparedModel("Unprepared");
  model->AddRef();
  ASSERT_TRUE(qemMSMAdd(model));
  const std::string target = files_.File("never.SLM");
  platform::QueueDialogScript(kChooser, {DialogStep::SelectItems(kChooserList, {0}), DialogStep::Click(IDOK)});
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
  runModel();
  NoDialogsFactory factory;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_FileDialogs, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  const ULONG models = qemMSMModelCount();
  const ULONG boxes = boxesShown();
  FileOpenModelsCommand(owner_.GetHandle());
  platform::QueueDialogScript(kChooser, {DialogStep::SelectItems(kChooserList, {0}), DialogStep::Click(IDOK)});
  FileSaveModelsCommand(&owner_, module_);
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
  qemSetActiveChart(nullptr);
  const platform::FileDialogRequest request = platform::LastFileDialogRequest();
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.title, lang(15280));
  EXPECT_EQ(request.filterIndex, 1u) << "the stored index plus one";
  EXPECT_EQ(ReadFilterPref(kObjectSaveFilter), 0u) << "a failed save leaves the preference";
  EXPECT_TRUE(fs::is_empty(files_.Path()) || !fs::exists(target));
  EXPECT_TRUE(exits().empty());
  EXPECT_FALSE(SlvSaveObject(nullptr, target.c_str(), kFileTypeNative, 0)) << "the failure is answered";
}

TEST(ProposedFileNameTest, SeparatorsBecomeUnderscoresAndThePatternGivesTheExtension) {
  EXPECT_EQ(ProposedFileName("a/b:c\\d", "*.png"), "a_b_c_d.png");
  EXPECT_EQ(ProposedFileName("plain", "*"), "plain");
}

}  // namespace
