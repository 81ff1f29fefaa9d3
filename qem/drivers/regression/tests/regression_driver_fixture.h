#pragma once
// The PCR and PLS drivers in one registry over a small spectral table written plainly: three
// Gaussian bands on 40 variables, the amounts of the first two as the Ys "Y1" and "Y2", a third
// Y column also named "Y1" and a class column "Mask" for transfer rows. Samples 1-16 calibrate
// (set "cal", without the second "Y1"); samples 17-32 are new samples for predictions. Runs,
// models of runs, predictions and the project file round trip, with the real servers and store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/pcr/pcr_alg.h"
#include "qem/drivers/pls/pls_alg.h"
#include "qem/files/file_set_manager.h"
#include "qem/files/solvarine_file.h"
#include "qem/library/library_functions.h"
#include "qem/models/pcr_model.h"
#include "qem/models/pls_model.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/workspace_functions.h"
#include "testing/declared_errors.h"
#include "testing/scratch_folder.h"
#include "velmar/data/enum_obj.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace qemtest {

// Every declared error, newest first, taken out of the store (posted messages are no errors of
// the store; the log shows them).
struct Declared {
  std::string source, text;
  ULONG code = 0, severity = 0;
};
inline std::vector<Declared> takeDeclared() {
  std::vector<Declared> out;
  while (void* e = err_IsError()) {
    Declared d;
    char* s = nullptr;
    d.source = err_GetSource(e, s) && s ? s : "";
    d.text = err_GetError(e, s) && s ? s : "";
    err_GetCode(e, d.code);
    err_GetSeverity(e, d.severity);
    out.push_back(d);
    err_Clear(e);
  }
  return out;
}
inline const Declared* findDeclared(const std::vector<Declared>& all, const std::string& text) {
  for (const Declared& d : all)
    if (d.text.find(text) != std::string::npos || d.source == text) return &d;
  return nullptr;
}

class RegressionDriverFixture : public ChartFixture {
 protected:
  static constexpr ULONG kVars = 40, kSamples = 32, kCalibration = 16;
  static constexpr ULONG kMaskColumn = kVars + 1, kY1 = kVars + 2, kY2 = kVars + 3, kY1Again = kVars + 4;

  // One driver with its registry entry.
  struct Driver {
    FactorBasedReg* server = nullptr;
    Alg* entry = nullptr;
    const char* name = nullptr;
    bool pls = false;
  };

  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    LibraryState& state = qemLibraryState();
    state.prefs = new UserPref;
    state.prefs->AddRef();
    state.selections = new SelectionSetManager;
    state.selections->AddRef();
    state.algorithms = new AlgSetManager;
    state.algorithms->AddRef();
    pcr_ = add(new PCRAlg, "PCR", PCRAlg::kAlgoID, false);
    pls_ = add(new PLSAlg, "PLS", PLSAlg::kAlgoID, true);
    ASSERT_TRUE(pcr_.entry && pls_.entry);
    makeTable(kVars, 1, 3, kSamples);
    MvNames* names = qemGetMainVarNames();
    const ULONG base = names->GetBaseIndex();
    names->Set(base + kMaskColumn - 1, "Mask");
    names->Set(base + kY1 - 1, "Y1");
    names->Set(base + kY2 - 1, "Y2");
    names->Set(base + kY1Again - 1, "Y1");
    for (ULONG s = 1; s <= kSamples; ++s) writeSample(s, s, 1.0, 0.0);
    std::vector<ULONG> later;
    for (ULONG s = kCalibration + 1; s <= kSamples; ++s) later.push_back(s);
    calibration_ = makeSet("cal", {kY1Again}, later);
  }
  void TearDown() override {
    releaseAll();
    LibraryState& state = qemLibraryState();
    state.algorithms->Release();
    state.algorithms = nullptr;
    for (MvName* n : names_) n->Release();
    state.selections->Release();
    state.selections = nullptr;
    if (state.fileSet) state.fileSet->Release();
    state.fileSet = nullptr;
    state.prefs->Release();
    state.prefs = nullptr;
    ChartFixture::TearDown();
  }
  Driver add(FactorBasedReg* server, const char* name, ALGO_ID id, bool pls) {
    auto* n = new MvName(name, 0);
    n->AddRef();
    names_.push_back(n);
    Driver d;
    d.server = server;
    d.name = name;
    d.pls = pls;
    if (qemLibraryState().algorithms->Add(id, n, server, pls ? 4 : 5) >= 0) d.entry = qemLibraryState().algorithms->Get(id);
    return d;
  }
  void releaseAll() {
    for (CalModel* m : models_) m->Release();
    models_.clear();
    for (AlgResultID* id : ids_) id->Release();
    ids_.clear();
  }

  // Band a (0-2) at variable j (1-40).
  static double band(int a, ULONG j) {
    const double centre[] = {11, 20, 30}, width[] = {4, 5, 3};
    const double d = (double(j) - centre[a]) / width[a];
    return std::exp(-0.5 * d * d);
  }
  // Amount of constituent a in generated sample g, between 0.1 and 1.
  static double amount(int a, ULONG g) {
    const double u = std::sin(12.9898 * double(g) + 78.233 * double(a + 1)) * 43758.5453;
    return 0.1 + 0.9 * (u - std::floor(u));
  }
  // A little noise of no low rank, so every factor count leaves a residual.
  static double noise(ULONG g, ULONG j) {
    const double u = std::sin(3.7 * double(g) * double(j) + 1.3 * double(j) + 0.7 * double(g)) * 24634.6345;
    return u - std::floor(u) - 0.5;
  }
  static double spectrum(ULONG g, ULONG j) {
    double x = 0.01 * noise(g, j);
    for (int a = 0; a < 3; ++a) x += amount(a, g) * band(a, j);
    return x;
  }
  // Table row s holds generated sample g's spectrum times scale plus offset, its Ys in both
  // "Y1" columns and "Y2", and mask 0.
  void writeSample(ULONG s, ULONG g, double scale, double offset) {
    Matrix* m = table()->GetMatrix();
    for (ULONG j = 1; j <= kVars; ++j) m->Set(j, s, float(spectrum(g, j) * scale + offset));
    m->Set(kMaskColumn, s, 0.0f);
    m->Set(kY1, s, float(amount(0, g)));
    m->Set(kY2, s, float(amount(1, g)));
    m->Set(kY1Again, s, float(amount(0, g)));
  }
  static float cell(ULONG col, ULONG row) { return qemLibraryState().centralData->GetMatrix()->Get(col, row); }

  // A set of the given later samples (17-32) and the given Y columns left out.
  ULONG laterSet(const char* name, std::vector<ULONG> samples, std::vector<ULONG> droppedColumns) {
    std::vector<ULONG> out;
    for (ULONG s = 1; s <= kSamples; ++s)
      if (std::find(samples.begin(), samples.end(), s) == samples.end()) out.push_back(s);
    return makeSet(name, droppedColumns, out);
  }

  AlgResultID* run(const Driver& d, ULONG factors, VALIDATING validation, ULONG osc = 0, bool transfer = false) {
    auto* o = new CALOptions;
    o->AddRef();
    o->Init();
    o->SetComponents(factors);
    o->SetValidation(validation);
    o->SetLeaveOut(1);
    o->SetScaling(SCALING_MEAN_CENTER);
    o->SetProbThreshold(0.95f);
    o->SetPredProbLimit(0.95f);
    o->SetOSCComponents(osc);
    o->SetOSCTolerance(0.001f);
    o->SetCalibTransfer(transfer ? 1 : 0);
    EXPECT_TRUE(d.entry->SetOptions(o));
    o->Release();
    auto* transforms = new TransformOptions;
    transforms->AddRef();
    AlgResultID* id = d.entry->AlgRun(calibration_, nullptr, transforms);
    transforms->Release();
    if (id) ids_.push_back(id);
    return id;
  }
  // Prediction settings of the driver's options: adjust type and window.
  void predictWith(const Driver& d, ULONG adjustType, ULONG window = 3) {
    auto* o = static_cast<CALOptions*>(d.server->CopyOptions(false));
    o->AddRef();
    o->SetAdjustType(adjustType);
    o->SetAdjustWindow(window);
    o->SetPredProbLimit(0.95f);
    EXPECT_TRUE(d.entry->SetOptions(o));
    o->Release();
  }
  CalModel* modelOf(const Driver& d, AlgResultID* id) {
    CalModel* m = d.pls ? static_cast<CalModel*>(new PlsModel("m", nullptr)) : new PcrModel("m", nullptr);
    m->AddRef();
    models_.push_back(m);
    m->SetAlgResultSource(id->GetAlgResRootHDtm());
    EXPECT_EQ(m->PrepareAlgLinkedMod(), 1u);
    return m;
  }
  AlgResultID* predict(const Driver& d, ULONG set, CalModel* model) {
    AlgResultID* id = d.entry->AlgPredict(set, model);
    if (id) ids_.push_back(id);
    return id;
  }
  Counted<DataType> verb(const Driver& d, ULONG v, AlgResultID* id, ULONG a, ULONG b = 0) {
    return Counted<DataType>::Hold(d.server->DoAlgVerb(v, id, a, b));
  }
  static Matrix* item(AlgResultID* id, const char* name, ULONG y) {
    const std::string sub = std::to_string(y);
    const char* folder = y ? sub.c_str() : nullptr;
    return qemAlgResAvailable(id, name, folder) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, folder)) : nullptr;
  }
  ULONG storeNodes() {
    ULONG n = 99;
    realStore()->CountChildren(0, &n);
    return n;
  }
  // The largest entry of a matrix, missing values aside.
  static double largest(Matrix* m) {
    double size = 0;
    for (ULONG c = 1; c <= m->GetCols(); ++c)
      for (ULONG r = 1; r <= m->GetRows(); ++r)
        if (std::fabs(m->Get(c, r)) < 1e37f) size = std::max(size, std::fabs(double(m->Get(c, r))));
    return size;
  }
  // The largest difference of two matrices of one shape over the largest entry of scale (of b
  // when none is given).
  static double relativeDifference(Matrix* a, Matrix* b, Matrix* scale = nullptr) {
    double diff = 0;
    for (ULONG c = 1; c <= b->GetCols(); ++c)
      for (ULONG r = 1; r <= b->GetRows(); ++r)
        if (std::fabs(b->Get(c, r)) < 1e37f) diff = std::max(diff, std::fabs(double(a->Get(c, r)) - b->Get(c, r)));
    return diff / std::max(largest(scale ? scale : b), 1e-30);
  }

  // The workspace saved to a project file with the workspace's own writer, emptied and read back;
  // false when the save or the load fails.
  bool saveAndReload() {
    LibraryState& state = qemLibraryState();
    if (!state.fileSet) {
      qemSlvHomeDirPathSet(home_.Path().string().c_str());
      state.fileSet = new FileSetManager(nullptr);
      state.fileSet->AddRef();
    }
    const std::string path = files_.File("regression.slv");
    if (!SolvarineFile().Save(path.c_str())) return false;
    releaseAll();
    qemWorkspaceReset();
    return SolvarineFile().Load(path.c_str());
  }
  // The loaded results of the set, PCR's or PLS's, each a new identity held by the fixture.
  std::vector<AlgResultID*> loaded(const char* set, const Driver& d) {
    std::vector<AlgResultID*> out;
    Exclude* s = qemXSMFind(set);
    MvEnum* handles = s ? s->EnumAlgResHandles() : nullptr;
    for (ULONG k = 1; handles && k <= handles->GetCount(); ++k) {
      const ULONG root = (*handles)[k]->GetValue();
      Datum* datum = qemDSMGet(root);
      DataType* data = datum ? datum->GetData() : nullptr;
      const bool mine = d.pls ? dynamic_cast<PLSRes*>(data) != nullptr : dynamic_cast<PCRRes*>(data) != nullptr;
      if (!mine) continue;
      auto* id = new AlgResultID(names_[d.pls ? 1 : 0], root, s->GetHandle());
      id->AddRef();
      ids_.push_back(id);
      out.push_back(id);
    }
    delete handles;
    return out;
  }

  Driver pcr_, pls_;
  ULONG calibration_ = 0;
  std::vector<MvName*> names_;
  std::vector<AlgResultID*> ids_;
  std::vector<CalModel*> models_;
  testkit::ScratchFolder home_{"reghome"}, files_{"regfile"};
};

}  // namespace qemtest
