// The analysis core driven as the main program drives it: only the flat functions and a recording
// host, over the build's registry and its real components. Two tables go the whole road (the wine
// table for the classification methods, a synthetic spectral table for the regressions): loaded,
// cut into a calibration two thirds and a test third, run with the options a script sets, saved as
// a project, torn down, started again, loaded back equal, predicted with every stored model, and
// every model through its own file into a fresh workspace, predicting the same numbers. The
// numbers are set against references computed here from the file's values; bad input on the same
// road is refused with its declared error and changes neither the workspace nor any file.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grafon/windows/message_box.h"
#include "platform/kernel/ini_file.h"
#include "platform/kernel/process.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/cluster_data_set.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/als/als_options.h"
#include "qem/drivers/cls/cls_options.h"
#include "qem/drivers/mcr/cres_options.h"
#include "qem/drivers/hca/hca_options.h"
#include "qem/drivers/knn/knn_options.h"
#include "qem/drivers/lwr/lwr_options.h"
#include "qem/drivers/pca/pca_options.h"
#include "qem/drivers/simca/simca_options.h"
#include "qem/frame/mv_application.h"
#include "qem/models/model_enumeration.h"
#include "qem/models/mv_model.h"
#include "qem/qem.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "shared/model_base.h"
#include "shared/model_fb_reg.h"
#include "shared/transform_options_tr.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/scratch_folder.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/enum_obj.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

namespace fs = std::filesystem;
using Eigen::MatrixXd;
using Eigen::VectorXd;

// ---------------------------------------------------------------------------------------------
// The host and the files.

// The host's callback object: it keeps every topic the library sends and counts its own end.
class RecordingHost : public MvApplication {
 public:
  RecordingHost(std::vector<std::string>* topics, int* gone)
      : MvApplication(nullptr, nullptr, nullptr, 0), topics_(topics), gone_(gone) {}
  ~RecordingHost() override { ++*gone_; }
  void Update(char* topic, AppUpdateInfo*) override { topics_->push_back(topic ? topic : ""); }
  void UpdateMenuStates() override {}

 private:
  std::vector<std::string>* topics_;
  int* gone_;
};

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Every file below the folder with its bytes and modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> folderState(const fs::path& folder) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> state;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) state[e.path().string()] = {readBytes(e.path()), e.last_write_time()};
  return state;
}

// ---------------------------------------------------------------------------------------------
// The tables, as the test knows them from its own reading.

struct Table {
  MatrixXd x;                // samples x X variables, as the workspace holds them (floats)
  MatrixXd y;                // samples x Y variables (empty for the wine table)
  std::vector<int> classes;  // one per sample
};

double asFloat(double v) { return double(float(v)); }

// The wine table read plainly: the class, then the thirteen measurements.
Table readWine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<double> row;
    std::stringstream s(line);
    std::string field;
    while (std::getline(s, field, ',')) row.push_back(std::stod(field));
    rows.push_back(row);
  }
  Table t;
  t.x.resize(Eigen::Index(rows.size()), Eigen::Index(rows[0].size() - 1));
  for (size_t r = 0; r < rows.size(); ++r) {
    t.classes.push_back(int(rows[r][0]));
    for (size_t c = 1; c < rows[r].size(); ++c) t.x(Eigen::Index(r), Eigen::Index(c - 1)) = asFloat(rows[r][c]);
  }
  return t;
}

constexpr int kSpectralSamples = 60;
constexpr int kChannels = 401;
// Y = amounts B: y1 = 2 a1 + 0.5 a2, y2 = a2 - 0.8 a3 + 1.
const double kYCoefficients[2][3] = {{2.0, 0.5, 0.0}, {0.0, 1.0, -0.8}};
const double kYOffsets[2] = {0.0, 1.0};

// Three overlapping Gaussian bands over 401 channels, amounts from a seeded generator, a little
// seeded noise; the Ys are known linear forms of the amounts.
Table makeSpectral() {
  std::mt19937 gen(20261217u);
  std::uniform_real_distribution<double> amount(0.2, 1.8);
  std::normal_distribution<double> noise(0.0, 0.005);
  const double centres[3] = {150, 200, 260}, widths[3] = {30, 35, 40};
  MatrixXd bands(3, kChannels);
  for (int b = 0; b < 3; ++b)
    for (int j = 0; j < kChannels; ++j) bands(b, j) = std::exp(-0.5 * std::pow((j - centres[b]) / widths[b], 2));
  MatrixXd a(kSpectralSamples, 3);
  for (int i = 0; i < kSpectralSamples; ++i)
    for (int b = 0; b < 3; ++b) a(i, b) = amount(gen);
  Table t;
  t.x = a * bands;
  for (int i = 0; i < kSpectralSamples; ++i)
    for (int j = 0; j < kChannels; ++j) t.x(i, j) = asFloat(t.x(i, j) + noise(gen));
  t.y.resize(kSpectralSamples, 2);
  for (int i = 0; i < kSpectralSamples; ++i)
    for (int k = 0; k < 2; ++k)
      t.y(i, k) = asFloat(kYOffsets[k] + kYCoefficients[k][0] * a(i, 0) + kYCoefficients[k][1] * a(i, 1) +
                          kYCoefficients[k][2] * a(i, 2));
  // Three groups by the first amount, for the discriminant methods.
  for (int i = 0; i < kSpectralSamples; ++i) t.classes.push_back(a(i, 0) < 0.75 ? 1 : a(i, 0) < 1.25 ? 2 : 3);
  return t;
}

// The spectral table as a comma-separated file: a name column, 401 X columns, the group marked '*'
// and two Ys marked '$'.
void writeSpectralCsv(const Table& t, const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  for (int j = 0; j < kChannels; ++j) out << ",ch" << j + 1;
  out << ",*group,$y1,$y2\r\n";
  char cell[32];
  for (Eigen::Index i = 0; i < t.x.rows(); ++i) {
    out << "s" << i + 1;
    for (Eigen::Index j = 0; j < t.x.cols(); ++j) {
      std::snprintf(cell, sizeof cell, ",%.9g", float(t.x(i, j)));
      out << cell;
    }
    out << "," << t.classes[size_t(i)];
    for (Eigen::Index k = 0; k < t.y.cols(); ++k) {
      std::snprintf(cell, sizeof cell, ",%.9g", float(t.y(i, k)));
      out << cell;
    }
    out << "\r\n";
  }
}

// Rows of the calibration two thirds (1-based samples not divisible by 3) and of the test third.
std::vector<int> calibrationRows(int n) {
  std::vector<int> rows;
  for (int i = 1; i <= n; ++i)
    if (i % 3) rows.push_back(i - 1);
  return rows;
}
std::vector<int> testRows(int n) {
  std::vector<int> rows;
  for (int i = 1; i <= n; ++i)
    if (i % 3 == 0) rows.push_back(i - 1);
  return rows;
}
MatrixXd rowsOf(const MatrixXd& m, const std::vector<int>& rows) {
  MatrixXd out(Eigen::Index(rows.size()), m.cols());
  for (size_t k = 0; k < rows.size(); ++k) out.row(Eigen::Index(k)) = m.row(rows[k]);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Plain references.

MatrixXd centred(const MatrixXd& x) { return x.rowwise() - x.colwise().mean(); }
MatrixXd autoscaled(const MatrixXd& x) {
  MatrixXd c = centred(x);
  const Eigen::RowVectorXd sd = (c.colwise().squaredNorm() / double(x.rows() - 1)).cwiseSqrt();
  return c.array().rowwise() / sd.array();
}
MatrixXd snv(const MatrixXd& x) {
  MatrixXd out = x;
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    const double mean = x.row(i).mean();
    const double sd = std::sqrt((x.row(i).array() - mean).square().sum() / double(x.cols() - 1));
    out.row(i) = (x.row(i).array() - mean) / sd;
  }
  return out;
}

MatrixXd toEigen(Matrix* m) {
  MatrixXd e(m->GetRows(), m->GetCols());
  for (ULONG c = 1; c <= m->GetCols(); ++c)
    for (ULONG r = 1; r <= m->GetRows(); ++r) e(r - 1, c - 1) = m->Get(c, r);
  return e;
}

// Columns compared up to the sign each decomposition is free to choose.
void expectSameUpToSign(const MatrixXd& got, const MatrixXd& want, double tolerance, const std::string& what) {
  ASSERT_EQ(got.rows(), want.rows()) << what;
  ASSERT_GE(got.cols(), want.cols()) << what;
  for (Eigen::Index c = 0; c < want.cols(); ++c) {
    const double sign = got.col(c).dot(want.col(c)) < 0 ? -1.0 : 1.0;
    const double scale = want.col(c).cwiseAbs().maxCoeff();
    EXPECT_LE((sign * got.col(c) - want.col(c)).cwiseAbs().maxCoeff(), tolerance * scale) << what << " column " << c;
  }
}

// ---------------------------------------------------------------------------------------------
// The workspace as the flat functions show it, line by line, for equality.

std::string bitsOf(DataBitmap* b) {
  std::string s;
  for (ULONG i = 0; b && i < b->NumBits(); ++i) s += b->TestBit(b->GetBaseIndex() + i) ? '1' : '0';
  return s;
}

std::string namesOf(MvNames* n) {
  std::string s;
  for (ULONG k = 0; n && k < n->Size(); ++k) s += std::string(n->Ref(n->GetBaseIndex() + k)) + ";";
  return s;
}

std::string valuesOf(Matrix* m) {
  std::string s = std::to_string(m->GetCols()) + "x" + std::to_string(m->GetRows()) + ":";
  char cell[32];
  for (ULONG c = 1; c <= m->GetCols(); ++c)
    for (ULONG r = 1; r <= m->GetRows(); ++r) {
      std::snprintf(cell, sizeof cell, "%.9g,", m->Get(c, r));
      s += cell;
    }
  return s;
}

std::string valuesOf(Vector* v) {
  std::string s = std::to_string(v->Size()) + ":";
  char cell[32];
  for (ULONG k = 1; k <= v->Size(); ++k) {
    std::snprintf(cell, sizeof cell, "%.9g,", v->Get(k));
    s += cell;
  }
  return s;
}

// The items of a result tree (only those a project keeps, with savedOnly) with the values of its
// matrices and vectors and the kinds of the rest.
void dumpTree(Datum* node, const std::string& path, std::vector<std::string>& out, bool savedOnly) {
  for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
    Datum* child = node->Child(k);
    if (savedOnly && !child->IsSavable()) continue;
    const std::string here = path + "/" + (child->GetName() ? child->GetName() : "");
    DataType* data = child->GetData();
    if (auto* m = dynamic_cast<Matrix*>(data))
      out.push_back(here + " " + valuesOf(m));
    else if (auto* v = dynamic_cast<Vector*>(data))
      out.push_back(here + " " + valuesOf(v));
    else
      out.push_back(here + " type " + std::to_string(child->GetDataType()));
    dumpTree(child, here, out, savedOnly);
  }
}

std::vector<ULONG> setHandles() {
  std::vector<ULONG> handles;
  Buffer<ULONG>* all = qemXSMGenHXclEnum(false);
  for (UINT k = 0; all && k < all->Size(); ++k) handles.push_back((*all)[all->GetBaseIndex() + INT(k)]);
  delete all;
  return handles;
}

std::vector<ULONG> resultHandles(ULONG set) {
  std::vector<ULONG> handles;
  Exclude* e = qemXSMGet(set);
  MvEnum* all = e ? e->EnumAlgResHandles() : nullptr;
  for (UINT k = 0; all && k < all->Size(); ++k) handles.push_back((*all)[all->GetBaseIndex() + INT(k)]->GetValue());
  delete all;
  return handles;
}

std::vector<MvModel*> models() {
  std::vector<MvModel*> all;
  ModelEnumeration* e = qemMSMEnumerate();
  for (ULONG k = 0; e && k < e->GetCount(); ++k) all.push_back(e->GetModel(k));
  if (e) e->Release();
  return all;
}

// With savedOnly, only what a project keeps: results a project may hold, their savable items.
std::multiset<std::string> modelAlgorithms() {
  std::multiset<std::string> names;
  for (MvModel* m : models()) names.insert(m->GetAlgName() ? m->GetAlgName() : "");
  return names;
}

std::vector<std::string> snapshot(bool savedOnly = false) {
  std::vector<std::string> lines;
  lines.push_back("blocks " + std::to_string(qemGetNumIndepVars()) + "/" + std::to_string(qemGetNumClassVars()) + "/" +
                  std::to_string(qemGetNumDepVars()) + " samples " + std::to_string(qemGetNumSamples()));
  if (Matrix* m = qemGetMainDataMatrix()) lines.push_back("data " + valuesOf(m));
  lines.push_back("variables " + namesOf(qemGetMainVarNames()));
  lines.push_back("samples " + namesOf(qemGetMainSmpNames()));
  for (ULONG set : setHandles()) {
    lines.push_back(std::string("set ") + (qemXSMXclName(set) ? qemXSMXclName(set) : "") + " rows " +
                    bitsOf(qemXSMRowBitmap(set)) + " cols " + bitsOf(qemXSMColBitmap(set)));
    for (ULONG h : resultHandles(set)) {
      Datum* root = qemDSMGet(h);
      auto* res = root ? dynamic_cast<BaseRes*>(root->GetData()) : nullptr;
      if (savedOnly && !(res && res->GetSaveFlag())) continue;
      lines.push_back(std::string(" result ") + (root && root->GetName() ? root->GetName() : "?"));
      // A loaded result gets its items in file order and its plots after them: order is not kept.
      std::vector<std::string> items;
      dumpTree(root, "  ", items, savedOnly);
      std::sort(items.begin(), items.end());
      lines.insert(lines.end(), items.begin(), items.end());
    }
  }
  // A loaded project commits its models set by set, so the model set's order is not kept.
  std::vector<std::string> modelLines;
  for (MvModel* m : models()) {
    m->PrepareAlgLinkedMod();  // a model made from a result fills its record on first use
    ModelBase* record = m->GetModelBase();
    modelLines.push_back(std::string("model ") + (m->GetName() ? m->GetName() : "") + " algorithm " +
                    std::to_string(record ? record->GetModelType() : 0) + " components " +
                    std::to_string(m->GetComponentTotal()) + " x " + std::to_string(m->GetXVarsIncl()) + "/" +
                    std::to_string(m->GetXVarsTotal()) + " scaling " + std::to_string(m->GetScalingMethod()) +
                    " validation " + std::to_string(m->GetValidationMethod()) + "/" +
                    std::to_string(m->GetLeaveOutNumber()) + " version " + std::to_string(m->GetModelVersion()));
  }
  std::sort(modelLines.begin(), modelLines.end());
  lines.insert(lines.end(), modelLines.begin(), modelLines.end());
  return lines;
}

// Where the two snapshots part, for a readable failure.
void expectSameSnapshot(const std::vector<std::string>& got, const std::vector<std::string>& want, const char* what) {
  EXPECT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < std::min(got.size(), want.size()); ++k)
    if (got[k] != want[k]) {
      ADD_FAILURE() << what << ": line " << k << "\n got:  " << got[k].substr(0, 300) << "\n want: " << want[k].substr(0, 300);
      return;
    }
}

// ---------------------------------------------------------------------------------------------
// The road.

Matrix* matrixItem(AlgResultID* id, const char* name, const char* sub = nullptr) {
  return qemAlgResAvailable(id, name, sub) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, sub)) : nullptr;
}

void dropErrors() {
  while (testkit::TakeError()) {
  }
}

std::string newestErrorText() {
  std::string text;
  testkit::NewestError(nullptr, &text);
  return text;
}

class EndToEndTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    exits().clear();
    previousExit_ = platform::SetExitHook([](UINT code) { exits().push_back(code); });
    platform::ClearMessageBoxAnswers();
    fs::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    qemSetAppFString(APP_SOLVARINE);
    qemSlvHomeDirPathSet(home_.Path().c_str());
    start();
  }
  void TearDown() override {
    stop();
    qemSlvHomeDirPathSet("");
    platform::SetExitHook(previousExit_);
    ErrorStoreTest::TearDown();
  }
  static std::vector<UINT>& exits() {
    static std::vector<UINT> codes;
    return codes;
  }

  void start() {
    ASSERT_FALSE(started_);
    dropErrors();
    ASSERT_TRUE(qemInit()) << newestErrorText();
    started_ = true;
    qemSetApplication(new RecordingHost(&topics_, &hostsGone_));
    ASSERT_EQ(testkit::NewestError(), 0u) << newestErrorText();
  }
  void stop() {
    if (!started_) return;
    for (AlgResultID* id : held_) id->Release();
    held_.clear();
    topics_.clear();
    const int gone = hostsGone_;
    EXPECT_TRUE(qemDestroy());
    started_ = false;
    EXPECT_EQ(hostsGone_, gone + 1) << "the library deletes the host's object at shutdown";
    EXPECT_NE(std::find(topics_.begin(), topics_.end(), "ActivateObjMan"), topics_.end())
        << "the host is asked for its object manager before the charts close";
  }
  void restart() {
    stop();
    start();
  }

  // The wine table with its class column marked, as a user's copy of the example file.
  std::string wineCsv() {
    std::string text = readBytes(std::string(SOLVARINE_EXAMPLES_DIR) + "/wine.csv");
    text.insert(0, "*");
    const std::string path = files_.File("wine.csv");
    writeBytes(path, text);
    return path;
  }
  bool load(const std::string& path, FILE_TYPE_TAG type) {
    ULONG sub = 0;
    return qemLoadFile(path.c_str(), &type, &sub, false) == 1;
  }
  // A set leaving out the rows of the list (0-based samples).
  ULONG makeSet(const char* name, const std::vector<int>& leftOut) {
    auto* cols = new DataBitmap(qemGetNumVariables(), false, 1);
    auto* rows = new DataBitmap(qemGetNumSamples(), false, 1);
    for (int r : leftOut) rows->SetBit(ULONG(r) + 1, true);
    cols->AddRef(), rows->AddRef();
    ULONG h = qemXSMNew(name, cols, rows);
    cols->Release(), rows->Release();
    return h;
  }
  void makeSets(int n) {
    calibration_ = makeSet("Calibration", testRows(n));
    test_ = makeSet("Test", calibrationRows(n));
    ASSERT_NE(calibration_, kNoHandle);
    ASSERT_NE(test_, kNoHandle);
  }

  // A run as a script sets it up: the entry's options copied, the fields set, the transforms.
  template <class O>
  AlgResultID* run(const char* alg, ULONG set, const std::function<void(O*)>& configure,
                   const std::vector<ULONG>& transforms = {}, ULONG derivativeWindow = 0) {
    Counted<Options> options = Counted<Options>::Hold(qemAlgOptGenCopy(alg, false));
    auto* typed = dynamic_cast<O*>(options.get());
    EXPECT_NE(typed, nullptr) << alg;
    if (!typed) return nullptr;
    configure(typed);
    Counted<Options> xform = Counted<Options>::Hold(qemAlgOptGenCopy("XFORM", false));
    auto* t = dynamic_cast<TransformOptions*>(xform.get());
    EXPECT_NE(t, nullptr);
    if (!t) return nullptr;
    // The transform entry keeps the last run's transforms; a script names every run's own.
    t->ClearArray();
    if (!transforms.empty()) t->GetTransformOptionsTR()->SetUsedMethods(ULONG(transforms.size()), transforms.data());
    if (derivativeWindow) t->GetTransformOptionsTR()->SetDerivative(derivativeWindow);
    AlgResultID* id = qemAlgorithmRun(alg, set, typed, t);
    EXPECT_NE(id, nullptr) << alg << ": " << newestErrorText();
    if (id) held_.push_back(id);
    return id;
  }
  AlgResultID* predict(MvModel* model, ULONG set) {
    const char* alg = model->GetAlgName();
    Counted<Options> options = Counted<Options>::Hold(qemAlgOptGenCopy(alg, true));
    AlgResultID* id = qemAlgorithmPredict(model, set, options.get());
    EXPECT_NE(id, nullptr) << model->GetName() << ": " << newestErrorText();
    if (id) held_.push_back(id);
    return id;
  }

  testkit::ScratchFolder home_{"e2e-home"};
  testkit::ScratchFolder files_{"e2e-files"};
  std::vector<std::string> topics_;
  int hostsGone_ = 0;
  std::vector<AlgResultID*> held_;
  ULONG calibration_ = kNoHandle, test_ = kNoHandle;

 private:
  platform::ExitHook previousExit_ = nullptr;
  bool started_ = false;
};

// ---------------------------------------------------------------------------------------------
// References written plainly.

// Hierarchical clustering by the plain Lance-Williams loop: every step merges the closest live
// pair (the first in object order on a tie); the group takes the smaller representative.
struct Merge {
  int high, low, size;
  double height;
};

std::vector<Merge> hcaReference(const MatrixXd& objects, CLUSTERING linkage) {
  const int n = int(objects.rows());
  const bool squared =
      linkage == CLUSTERING_CENTROID || linkage == CLUSTERING_MEDIAN || linkage == CLUSTERING_INCREMENTAL;
  MatrixXd d(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double e = (objects.row(i) - objects.row(j)).norm();
      d(i, j) = squared ? e * e : e;
    }
  std::vector<int> size(static_cast<size_t>(n), 1), rep(static_cast<size_t>(n));
  std::vector<bool> alive(size_t(n), true);
  for (int i = 0; i < n; ++i) rep[size_t(i)] = i + 1;
  std::vector<Merge> merges;
  for (int step = 0; step + 1 < n; ++step) {
    int a = -1, b = -1;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n && alive[size_t(i)]; ++j)
        if (alive[size_t(j)] && (a < 0 || d(i, j) < d(a, b))) a = i, b = j;
    const double na = size[size_t(a)], nb = size[size_t(b)], dab = d(a, b);
    merges.push_back({std::max(rep[size_t(a)], rep[size_t(b)]), std::min(rep[size_t(a)], rep[size_t(b)]),
                      int(na + nb), squared ? std::sqrt(dab) : dab});
    for (int k = 0; k < n; ++k) {
      if (!alive[size_t(k)] || k == a || k == b) continue;
      const double nk = size[size_t(k)], dka = d(k, a), dkb = d(k, b);
      double v = 0;
      switch (linkage) {
        case CLUSTERING_SINGLE: v = std::min(dka, dkb); break;
        case CLUSTERING_COMPLETE: v = std::max(dka, dkb); break;
        case CLUSTERING_GROUP_AVERAGE: v = (na * dka + nb * dkb) / (na + nb); break;
        case CLUSTERING_FLEXIBLE: v = 0.625 * dka + 0.625 * dkb - 0.25 * dab; break;
        case CLUSTERING_CENTROID:
          v = na / (na + nb) * dka + nb / (na + nb) * dkb - na * nb / ((na + nb) * (na + nb)) * dab;
          break;
        case CLUSTERING_MEDIAN: v = 0.5 * dka + 0.5 * dkb - 0.25 * dab; break;
        case CLUSTERING_INCREMENTAL: v = ((nk + na) * dka + (nk + nb) * dkb - nk * dab) / (nk + na + nb); break;
      }
      d(k, a) = d(a, k) = v;
    }
    alive[size_t(b)] = false;
    size[size_t(a)] += size[size_t(b)];
    rep[size_t(a)] = std::min(rep[size_t(a)], rep[size_t(b)]);
  }
  return merges;
}

// Leave-one-out KNN misses for k = 1..kmax: neighbours by (distance, position); the most frequent
// class wins, a tie goes to the smaller summed distance, then to the smaller class value.
std::vector<int> knnLooMisses(const MatrixXd& x, const std::vector<int>& classes, int kmax) {
  std::vector<int> misses(size_t(kmax), 0);
  const Eigen::Index n = x.rows();
  for (Eigen::Index i = 0; i < n; ++i) {
    std::vector<std::pair<double, Eigen::Index>> near;
    for (Eigen::Index j = 0; j < n; ++j)
      if (j != i) near.push_back({(x.row(i) - x.row(j)).norm(), j});
    std::sort(near.begin(), near.end());
    for (int k = 1; k <= kmax; ++k) {
      std::map<int, std::pair<int, double>> votes;
      for (int m = 0; m < k; ++m) {
        auto& v = votes[classes[size_t(near[size_t(m)].second)]];
        v.first += 1;
        v.second += near[size_t(m)].first;
      }
      int best = 0, count = -1;
      double spread = 0;
      for (const auto& [c, v] : votes)
        if (v.first > count || (v.first == count && v.second < spread)) best = c, count = v.first, spread = v.second;
      if (best != classes[size_t(i)]) ++misses[size_t(k - 1)];
    }
  }
  return misses;
}

// Per class c a one-factor model of its autoscaled block; a sample's distance to c is its residual
// standard deviation after c's scaling and projection over the class's own, s0.
MatrixXd simcaOneFactorDistances(const MatrixXd& x, const std::vector<int>& classes, const std::vector<int>& values) {
  const Eigen::Index m = x.cols();
  MatrixXd out(x.rows(), Eigen::Index(values.size()));
  for (size_t c = 0; c < values.size(); ++c) {
    std::vector<int> rows;
    for (size_t i = 0; i < classes.size(); ++i)
      if (classes[i] == values[c]) rows.push_back(int(i));
    const MatrixXd block = rowsOf(x, rows);
    const Eigen::RowVectorXd mean = block.colwise().mean();
    const Eigen::RowVectorXd sd = ((block.rowwise() - mean).colwise().squaredNorm() / double(block.rows() - 1)).cwiseSqrt();
    auto scale = [&](const MatrixXd& z) -> MatrixXd { return (z.rowwise() - mean).array().rowwise() / sd.array(); };
    const MatrixXd own = scale(block);
    Eigen::JacobiSVD<MatrixXd> svd(own, Eigen::ComputeThinV);
    const VectorXd v = svd.matrixV().col(0);
    const double s1 = svd.singularValues()(0);
    const double s0 = std::sqrt((own.squaredNorm() - s1 * s1) / (double(block.rows()) * double(m - 1)));
    const MatrixXd all = scale(x);
    const MatrixXd residual = all - (all * v) * v.transpose();
    for (Eigen::Index i = 0; i < x.rows(); ++i)
      out(i, Eigen::Index(c)) = std::sqrt(residual.row(i).squaredNorm() / double(m - 1)) / s0;
  }
  return out;
}

// Regression vectors of centred data for 1..k factors (columns), by PCR or NIPALS PLS1.
MatrixXd pcrVectors(const MatrixXd& xc, const VectorXd& yc, int k) {
  Eigen::JacobiSVD<MatrixXd> svd(xc, Eigen::ComputeThinU | Eigen::ComputeThinV);
  MatrixXd b = MatrixXd::Zero(xc.cols(), k);
  VectorXd sum = VectorXd::Zero(xc.cols());
  for (int a = 0; a < k; ++a) {
    sum += svd.matrixV().col(a) * (svd.matrixU().col(a).dot(yc) / svd.singularValues()(a));
    b.col(a) = sum;
  }
  return b;
}

MatrixXd plsVectors(const MatrixXd& xc, const VectorXd& yc, int k) {
  MatrixXd e = xc, w(xc.cols(), k), p(xc.cols(), k);
  VectorXd f = yc, q(k);
  MatrixXd b(xc.cols(), k);
  for (int a = 0; a < k; ++a) {
    VectorXd wa = e.transpose() * f;
    wa.normalize();
    const VectorXd t = e * wa;
    const double tt = t.squaredNorm();
    w.col(a) = wa;
    p.col(a) = e.transpose() * t / tt;
    q(a) = f.dot(t) / tt;
    e -= t * p.col(a).transpose();
    f -= q(a) * t;
    const MatrixXd pw = p.leftCols(a + 1).transpose() * w.leftCols(a + 1);
    b.col(a) = w.leftCols(a + 1) * pw.inverse() * q.head(a + 1);
  }
  return b;
}

using Fit = std::function<MatrixXd(const MatrixXd&, const VectorXd&, int)>;

// PRESS of the calibration fit and of leave-one-out, each fold centred on its own samples.
struct Press {
  VectorXd calibration, validated;
};
Press pressOf(const MatrixXd& x, const VectorXd& y, int k, const Fit& fit) {
  Press p{VectorXd::Zero(k), VectorXd::Zero(k)};
  auto predictFrom = [&](const MatrixXd& xt, const VectorXd& yt, const MatrixXd& targets) {
    const Eigen::RowVectorXd mx = xt.colwise().mean();
    const double my = yt.mean();
    const MatrixXd b = fit(xt.rowwise() - mx, yt.array() - my, k);
    return MatrixXd(((targets.rowwise() - mx) * b).array() + my);
  };
  const MatrixXd fitted = predictFrom(x, y, x);
  for (int a = 0; a < k; ++a) p.calibration(a) = (fitted.col(a) - y).squaredNorm();
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    std::vector<int> keep;
    for (Eigen::Index j = 0; j < x.rows(); ++j)
      if (j != i) keep.push_back(int(j));
    VectorXd yt(Eigen::Index(keep.size()));
    for (size_t j = 0; j < keep.size(); ++j) yt(Eigen::Index(j)) = y(keep[j]);
    const MatrixXd predicted = predictFrom(rowsOf(x, keep), yt, x.row(i));
    for (int a = 0; a < k; ++a) p.validated(a) += std::pow(predicted(0, a) - y(i), 2);
  }
  return p;
}

// CLS: pure spectra K = (C'C)^-1 C'X; baseline d the first d polynomials in the variable index,
// orthonormal; its residual sum of squares with both sides projected off the baseline, and the
// amounts of new spectra from the pseudo-inverse of [K; B_d].
struct ClsReference {
  MatrixXd pure;
  std::vector<MatrixXd> baselines;  // d x m, d = 0..4
  VectorXd ess;
};
ClsReference clsReference(const MatrixXd& x, const MatrixXd& c) {
  ClsReference r;
  r.pure = (c.transpose() * c).ldlt().solve(c.transpose() * x);
  const Eigen::Index m = x.cols();
  MatrixXd powers(m, 4);
  for (Eigen::Index j = 0; j < m; ++j)
    for (int d = 0; d < 4; ++d) powers(j, d) = std::pow(double(j) / double(m - 1), d);
  Eigen::HouseholderQR<MatrixXd> qr(powers);
  const MatrixXd q = qr.householderQ() * MatrixXd::Identity(m, 4);
  r.ess.resize(5);
  for (int d = 0; d <= 4; ++d) {
    const MatrixXd b = q.leftCols(d).transpose();
    r.baselines.push_back(b);
    const MatrixXd off = MatrixXd::Identity(m, m) - b.transpose() * b;
    r.ess(d) = ((x - c * r.pure) * off).squaredNorm();
  }
  return r;
}
MatrixXd clsAmounts(const ClsReference& r, int d, const MatrixXd& spectra) {
  MatrixXd stacked(r.pure.rows() + d, r.pure.cols());
  stacked << r.pure, r.baselines[size_t(d)];
  const MatrixXd pinv = stacked.completeOrthogonalDecomposition().pseudoInverse();
  return (spectra * pinv).leftCols(r.pure.rows());
}

// ---------------------------------------------------------------------------------------------
// The road after the runs.

using Predictions = std::map<std::string, std::vector<std::string>>;

// Model by model, item by item: where two rounds of predictions part. Items named in mayLack may
// be missing from got (and only from got).
void expectSamePredictions(const Predictions& got, const Predictions& want, const char* what,
                           const std::set<std::string>& mayLack = {}) {
  auto byPath = [](const std::vector<std::string>& lines) {
    std::map<std::string, std::string> m;
    for (const std::string& l : lines) {
      const size_t colon = l.find(':');
      const size_t space = l.rfind(' ', colon);
      m[l.substr(0, space)] = l.substr(space + 1);
    }
    return m;
  };
  EXPECT_EQ(got.size(), want.size()) << what;
  for (const auto& [model, lines] : want) {
    auto found = got.find(model);
    if (found == got.end()) {
      ADD_FAILURE() << what << ": no prediction with " << model;
      continue;
    }
    const auto a = byPath(found->second), b = byPath(lines);
    for (const auto& [path, values] : b) {
      auto other = a.find(path);
      const std::string leaf = path.substr(path.rfind('/') + 1);
      if (other == a.end()) {
        if (!mayLack.count(leaf)) ADD_FAILURE() << what << ": " << model << " lacks " << path;
        continue;
      }
      if (other->second == values) continue;
      size_t at = 0;
      while (at < values.size() && at < other->second.size() && values[at] == other->second[at]) ++at;
      const size_t from = values.rfind(',', at) == std::string::npos ? 0 : values.rfind(',', at);
      ADD_FAILURE() << what << ": " << model << " " << path << " parts at character " << at << ": got "
                    << other->second.substr(from, 60) << " want " << values.substr(from, 60);
    }
    for (const auto& [path, values] : a)
      if (!b.count(path)) ADD_FAILURE() << what << ": " << model << " has more: " << path;
  }
}

// The values of every matrix and vector item of a result, by path.
std::vector<std::string> valuesIn(AlgResultID* id) {
  std::vector<std::string> all, values;
  dumpTree(id ? id->GetAlgResRootDatum() : nullptr, "", all, false);
  for (std::string& line : all)
    if (line.find(" type ") == std::string::npos) values.push_back(line);
  return values;
}

ULONG setNamed(const std::string& name) {
  for (ULONG h : setHandles())
    if (qemXSMXclName(h) && name == qemXSMXclName(h)) return h;
  return kNoHandle;
}

std::string fileNameOf(const std::string& model) {
  std::string s = model;
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s + ".mdl";
}

// The eigenvalue table of a factor regression lives with the run's model in memory only; a model
// read from its file predicts without it.
const std::set<std::string> kRunModelOnly = {"Eigenvalues Matrix"};


class RoadTest : public EndToEndTest {
 protected:
  // Every stored model predicts the test third: the values of each prediction by model name.
  Predictions predictAll() {
    Predictions out;
    test_ = setNamed("Test");
    EXPECT_NE(test_, kNoHandle);
    const std::vector<MvModel*> stored = models();
    for (MvModel* m : stored) {
      AlgResultID* id = predict(m, test_);
      out[m->GetName()] = valuesIn(id);
      EXPECT_FALSE(out[m->GetName()].empty()) << m->GetName();
    }
    EXPECT_EQ(models().size(), stored.size()) << "a prediction makes no model";
    return out;
  }

  // Predictions, the project saved and loaded after a restart, predictions again, every model
  // through its own file into a fresh workspace made by freshTable, predictions once more.
  void roundTrip(const std::function<void()>& freshTable) {
    const auto first = predictAll();
    const auto saved = snapshot(true);
    const size_t modelCount = models().size();
    const std::string project = files_.File("road.slv");
    File* native = qemFSMGetFile(kFileTypeNative);
    ASSERT_NE(native, nullptr);
    ASSERT_TRUE(native->Save(project.c_str(), 0)) << newestErrorText();

    restart();
    FILE_TYPE_TAG type = kFileTypeUnknown;
    ULONG sub = 0;
    ASSERT_EQ(qemLoadFile(project.c_str(), &type, &sub, false), 1u) << platform::LastMessageBoxRequest().text;
    EXPECT_EQ(type, kFileTypeNative);
    expectSameSnapshot(snapshot(true), saved, "the project loaded back");
    ASSERT_EQ(models().size(), modelCount);
    const auto reloaded = predictAll();
    expectSamePredictions(reloaded, first, "the stored models predict as the models of the runs did");

    std::vector<std::string> paths;
    for (MvModel* m : models()) {
      paths.push_back(files_.File(fileNameOf(m->GetName())));
      EXPECT_TRUE(qemSaveModel(paths.back().c_str(), m, MST_Binary)) << m->GetName() << ": " << newestErrorText();
    }
    restart();
    freshTable();
    Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 0u));
    for (const std::string& p : paths) names->Add(p.c_str());
    EXPECT_EQ(qemMSMLoadModels(names.get()), 1u) << newestErrorText();
    EXPECT_EQ(models().size(), modelCount);
    const auto fresh = predictAll();
    expectSamePredictions(fresh, first, "the models of the files predict the same numbers in a fresh workspace",
                          kRunModelOnly);
  }

  void loadWine() {
    ASSERT_TRUE(load(wineCsv(), kFileTypeAscii)) << newestErrorText();
    ASSERT_TRUE(qemACActivate(1));
    makeSets(178);
  }
};

// Tolerances: the result items are single precision over double arithmetic, so a value computed
// the same way agrees to about 1e-6 of its scale. Eigenvalues, scores, merge heights: 1e-5 of the
// largest; SIMCA distances: 1e-4 of the largest; counts of misses and merge pairs: exact.
TEST_F(RoadTest, TheClassificationTableGoesTheWholeRoad) {
  const Table wine = readWine(std::string(SOLVARINE_EXAMPLES_DIR) + "/wine.csv");
  loadWine();
  ASSERT_EQ(qemGetNumIndepVars(), 13u);
  ASSERT_EQ(qemGetNumClassVars(), 1u);
  ASSERT_EQ(qemGetNumSamples(), 178u);
  const std::vector<int> cal = calibrationRows(178);
  const MatrixXd x = rowsOf(wine.x, cal);
  std::vector<int> classes;
  for (int r : cal) classes.push_back(wine.classes[size_t(r)]);
  const MatrixXd z = autoscaled(x);

  // PCA of the autoscaled calibration samples: eigenvalues are the squared singular values.
  AlgResultID* pca = run<PCAOptions>("PCA", calibration_, [](PCAOptions* o) {
    o->SetScaling(SCALING_AUTOSCALE);
    o->SetComponents(5);
  });
  ASSERT_NE(pca, nullptr);
  {
    Eigen::JacobiSVD<MatrixXd> svd(z, Eigen::ComputeThinU);
    const VectorXd s = svd.singularValues();
    Matrix* lambda = matrixItem(pca, "hLambda");
    ASSERT_TRUE(lambda && lambda->GetRows() == 5u);
    for (ULONG a = 1; a <= 5; ++a) {
      const double want = s(a - 1) * s(a - 1);
      EXPECT_NEAR(lambda->Get(1, a), want, 1e-5 * s(0) * s(0)) << "eigenvalue " << a;
      EXPECT_NEAR(lambda->Get(2, a), 100 * want / z.squaredNorm(), 1e-4) << "percent " << a;
    }
    Matrix* scores = matrixItem(pca, "hLs");
    ASSERT_NE(scores, nullptr);
    expectSameUpToSign(toEigen(scores), svd.matrixU().leftCols(5) * s.head(5).asDiagonal(), 1e-5, "PCA scores");
  }

  // KNN: the leave-one-out misses of every neighbour count.
  AlgResultID* knn = run<KNNOptions>("KNN", calibration_, [](KNNOptions* o) {
    o->SetScaling(SCALING_AUTOSCALE);
    o->SetComponents(7);
  });
  ASSERT_NE(knn, nullptr);
  {
    Matrix* misses = matrixItem(knn, "MissV");
    ASSERT_NE(misses, nullptr);
    const std::vector<int> want = knnLooMisses(z, classes, 7);
    std::vector<int> got;
    for (ULONG k = 1; k <= misses->GetRows(); ++k) got.push_back(int(misses->Get(1, k)));
    EXPECT_EQ(got, want);
  }

  // SIMCA with one factor per class: every calibration sample's distance to every class.
  AlgResultID* simca = run<SIMCAOptions>("SIMCA", calibration_, [](SIMCAOptions* o) {
    o->SetScaling(SCALING_AUTOSCALE);
    o->SetComponents(1);
  });
  ASSERT_NE(simca, nullptr);
  {
    Counted<DataType> answer = Counted<DataType>::Hold(qemASMGet("SIMCA")->DoAlgVerb("BuildAllDist", simca, 0, 0));
    auto* distances = dynamic_cast<Matrix*>(answer.get());
    ASSERT_NE(distances, nullptr) << newestErrorText();
    const MatrixXd want = simcaOneFactorDistances(x, classes, {1, 2, 3});
    MatrixXd got = toEigen(distances);
    if (got.rows() != want.rows()) got.transposeInPlace();
    ASSERT_EQ(got.rows(), want.rows());
    ASSERT_EQ(got.cols(), want.cols());
    EXPECT_LE((got - want).cwiseAbs().maxCoeff(), 1e-4 * want.cwiseAbs().maxCoeff());
  }

  // HCA under every linkage: the merge list and its heights.
  for (CLUSTERING linkage : {CLUSTERING_SINGLE, CLUSTERING_CENTROID, CLUSTERING_COMPLETE, CLUSTERING_INCREMENTAL,
                             CLUSTERING_MEDIAN, CLUSTERING_GROUP_AVERAGE, CLUSTERING_FLEXIBLE}) {
    AlgResultID* hca = run<HCAOptions>("HCA", calibration_, [linkage](HCAOptions* o) {
      o->SetScaling(SCALING_AUTOSCALE);
      o->SetClusterMethod(linkage);
    });
    ASSERT_NE(hca, nullptr) << linkage;
    auto* tree = dynamic_cast<ClusterDataSet*>(qemGetAlgResult(hca, "Cluster Data", nullptr));
    ASSERT_NE(tree, nullptr) << linkage;
    const std::vector<Merge> want = hcaReference(z, linkage);
    ASSERT_EQ(tree->ClusterCount(), want.size()) << linkage;
    double top = 0;
    for (const Merge& m : want) top = std::max(top, m.height);
    EXPECT_NEAR(tree->DistMax(), top, 1e-5 * top) << linkage;
    int parted = 0;
    for (ULONG k = 0; k < tree->ClusterCount() && parted < 3; ++k) {
      const Merge& m = want[k];
      const double height = (1.0 - tree->MrDist(k)) * tree->DistMax();
      const bool same = tree->IdxHigh(k) == m.high && tree->IdxLo(k) == m.low && int(tree->NumSamps(k)) == m.size &&
                        std::fabs(height - m.height) <= 1e-5 * top;
      if (!same) {
        ++parted;
        ADD_FAILURE() << "linkage " << linkage << " merge " << k << ": (" << tree->IdxHigh(k) << ", " << tree->IdxLo(k)
                      << ", " << tree->NumSamps(k) << ", " << height << ") where (" << m.high << ", " << m.low << ", "
                      << m.size << ", " << m.height << ")";
      }
    }
  }

  // The curve resolutions go the road without references of their own.
  ASSERT_NE(run<ALSOptions>("ALS", calibration_,
                            [](ALSOptions* o) {
                              o->SetComponents(2);
                              o->SetNonNegativityOfAmounts(1);
                              o->SetNonNegativityOfProfiles(1);
                            }),
            nullptr);
  ASSERT_NE(run<CRESOptions>("MCR", calibration_, [](CRESOptions* o) { o->SetComponents(2); }), nullptr);
  EXPECT_EQ(modelAlgorithms(), (std::multiset<std::string>{"ALS", "KNN", "MCR", "PCA", "SIMCA"}))
      << "every run but the clusterings commits a model";

  roundTrip([this] { loadWine(); });
}

// The regression vector of each factor count from the stored items: b_k = V_k S_k^-1 UY_k, S upper
// triangular (diagonal for PCR, bidiagonal for PLS).
MatrixXd storedVectors(AlgResultID* id, ULONG y, int k) {
  const std::string sub = std::to_string(y);
  Matrix* v = matrixItem(id, "V", sub.c_str());
  Matrix* s = matrixItem(id, "S", sub.c_str());
  Matrix* uy = matrixItem(id, "UY", sub.c_str());
  if (!v || !s || !uy) return MatrixXd();
  const MatrixXd V = toEigen(v), S = toEigen(s), UY = toEigen(uy);
  MatrixXd b(V.rows(), k);
  for (int a = 1; a <= k; ++a)
    b.col(a - 1) = V.leftCols(a) * S.topLeftCorner(a, a).triangularView<Eigen::Upper>().solve(UY.topRows(a));
  return b;
}

// Tolerances: regression vectors are rebuilt here from the stored float V, S and UY, whose third
// factor is small against the first, so 1e-3 of the vector's largest entry; PRESS within 1e-3 of
// itself; CLS residual sums 1e-3 of themselves and amounts 1e-4 of the largest.
TEST_F(RoadTest, TheSpectralTableGoesTheWholeRoad) {
  const Table spectra = makeSpectral();
  const std::string csv = files_.File("spectra.csv");
  writeSpectralCsv(spectra, csv);
  const ULONG y2Column = kChannels + 1 + 2;
  auto loadSpectra = [&] {
    ASSERT_TRUE(load(csv, kFileTypeAscii)) << newestErrorText();
    ASSERT_TRUE(qemACActivate(1));
    makeSets(kSpectralSamples);
  };
  loadSpectra();
  ASSERT_EQ(qemGetNumIndepVars(), ULONG(kChannels));
  ASSERT_EQ(qemGetNumClassVars(), 1u);
  ASSERT_EQ(qemGetNumDepVars(), 2u);
  ASSERT_EQ(qemGetNumSamples(), ULONG(kSpectralSamples));
  const std::vector<int> cal = calibrationRows(kSpectralSamples), test = testRows(kSpectralSamples);
  const MatrixXd x = rowsOf(spectra.x, cal), y = rowsOf(spectra.y, cal);
  constexpr int kFactors = 3;

  // PCR after SNV and PLS on the plain spectra, both mean-centred, validated by leave-one-out.
  const struct {
    const char* alg;
    std::vector<ULONG> transforms;
    Fit fit;
  } factorRuns[] = {{"PCR", {XFM_SNV}, pcrVectors}, {"PLS", {}, plsVectors}, {"PLS", {XFM_SNV}, plsVectors}};
  for (const auto& r : factorRuns) {
    AlgResultID* id = run<CALOptions>(
        r.alg, calibration_,
        [](CALOptions* o) {
          o->SetScaling(SCALING_MEAN_CENTER);
          o->SetComponents(kFactors);
          o->SetValidation(VALIDATING_CROSS);
          o->SetLeaveOut(1);
        },
        r.transforms);
    ASSERT_NE(id, nullptr) << r.alg;
    const MatrixXd xt = r.transforms.empty() ? x : snv(x);
    for (ULONG k = 1; k <= 2; ++k) {
      const VectorXd yk = y.col(Eigen::Index(k - 1));
      const MatrixXd want = r.fit(centred(xt), yk.array() - yk.mean(), kFactors);
      const MatrixXd got = storedVectors(id, k, kFactors);
      ASSERT_EQ(got.rows(), want.rows()) << r.alg << " y" << k;
      for (int a = 0; a < kFactors; ++a)
        EXPECT_LE((got.col(a) - want.col(a)).cwiseAbs().maxCoeff(), 1e-3 * want.col(a).cwiseAbs().maxCoeff())
            << r.alg << " y" << k << " regression vector at " << a + 1;
      const Press press = pressOf(xt, yk, kFactors, r.fit);
      Matrix* errors = matrixItem(id, "Errors", std::to_string(k).c_str());
      ASSERT_TRUE(errors && errors->GetRows() >= ULONG(kFactors)) << r.alg;
      for (int a = 1; a <= kFactors; ++a) {
        EXPECT_NEAR(errors->Get(2, ULONG(a)), press.validated(a - 1), 1e-3 * press.validated(a - 1) + 1e-7)
            << r.alg << " y" << k << " leave-one-out PRESS at " << a;
        EXPECT_NEAR(errors->Get(5, ULONG(a)), press.calibration(a - 1), 1e-3 * press.calibration(a - 1) + 1e-7)
            << r.alg << " y" << k << " calibration PRESS at " << a;
      }
    }
  }

  // CLS: the residual sums of squares under the five baselines.
  AlgResultID* cls = run<CLSOptions>("CLS", calibration_, [](CLSOptions* o) { o->SetValidation(VALIDATING_NONE); });
  ASSERT_NE(cls, nullptr);
  const ClsReference clsWant = clsReference(x, y);
  int bestBaseline = 0;
  {
    Matrix* ess = matrixItem(cls, "ModelResidualEtc");
    ASSERT_TRUE(ess && ess->GetRows() == 5u);
    const double n = double(x.rows()), m = double(x.cols()), p = 2;
    for (int d = 0; d <= 4; ++d) {
      EXPECT_NEAR(ess->Get(1, ULONG(d + 1)), clsWant.ess(d), 1e-3 * clsWant.ess(d)) << "baseline " << d;
      if (clsWant.ess(d) / ((n - p) * (m - d)) < clsWant.ess(bestBaseline) / ((n - p) * (m - bestBaseline)))
        bestBaseline = d;
    }
  }

  // The road-only runs: PLS on the first derivative, LWR of the first Y, and the discriminant PLS.
  ASSERT_NE(run<CALOptions>(
                "PLS", calibration_,
                [](CALOptions* o) {
                  o->SetScaling(SCALING_MEAN_CENTER);
                  o->SetComponents(kFactors);
                },
                {XFM_FirstDerivative}, 7),
            nullptr);
  {
    const std::vector<int> none;
    auto* cols = new DataBitmap(qemGetNumVariables(), false, 1);
    auto* rows = new DataBitmap(qemGetNumSamples(), false, 1);
    cols->SetBit(y2Column, true);
    for (int r : test) rows->SetBit(ULONG(r) + 1, true);
    cols->AddRef(), rows->AddRef();
    const ULONG firstY = qemXSMNew("Calibration y1", cols, rows);
    cols->Release(), rows->Release();
    ASSERT_NE(run<LWROptions>("LWR", firstY,
                              [](LWROptions* o) {
                                o->SetScaling(SCALING_AUTOSCALE);
                                o->SetComponents(kFactors);
                                o->SetNeighbors(15);
                              }),
              nullptr);
  }
  ASSERT_NE(run<CALOptions>("PLS-DA", calibration_,
                             [](CALOptions* o) {
                               o->SetScaling(SCALING_MEAN_CENTER);
                               o->SetComponents(kFactors);
                               o->SetClassVarIndexForYs(1);
                             }),
            nullptr);

  // The CLS model resolves the test third at its best baseline.
  for (MvModel* m : models())
    if (std::string(m->GetAlgName()) == "CLS") {
      AlgResultID* predicted = predict(m, test_);
      ASSERT_NE(predicted, nullptr);
      Counted<DataType> answer =
          Counted<DataType>::Hold(qemASMGet("CLS")->DoAlgVerb("BuildPdtYPredAll", predicted, 0, 0));
      auto* amounts = dynamic_cast<Matrix*>(answer.get());
      ASSERT_NE(amounts, nullptr) << newestErrorText();
      const MatrixXd want = clsAmounts(clsWant, bestBaseline, rowsOf(spectra.x, test));
      const MatrixXd got = toEigen(amounts);
      ASSERT_EQ(got.rows(), want.rows());
      ASSERT_EQ(got.cols(), want.cols());
      EXPECT_LE((got - want).cwiseAbs().maxCoeff(), 1e-4 * want.cwiseAbs().maxCoeff());
    }

  EXPECT_EQ(modelAlgorithms(), (std::multiset<std::string>{"CLS", "LWR", "PCR", "PLS", "PLS", "PLS", "PLS-DA"}));

  roundTrip(loadSpectra);
}

// Bad input on the same road: each is refused with its declared error, and neither the open
// workspace nor any file changes.
TEST_F(RoadTest, BadInputIsRefusedAndChangesNothing) {
  loadWine();
  ASSERT_NE(run<PCAOptions>("PCA", calibration_, [](PCAOptions* o) { o->SetComponents(3); }), nullptr);
  ASSERT_NE(run<KNNOptions>("KNN", calibration_, [](KNNOptions* o) { o->SetComponents(3); }), nullptr);
  std::vector<int> everyRow;
  for (int r = 0; r < 178; ++r) everyRow.push_back(r);
  const ULONG none = makeSet("None", everyRow);
  ASSERT_NE(none, kNoHandle);

  const std::string project = files_.File("sound.slv");
  ASSERT_TRUE(qemFSMGetFile(kFileTypeNative)->Save(project.c_str(), 0));
  const std::string sound = readBytes(project);
  writeBytes(files_.File("truncated.slv"), sound.substr(0, sound.size() / 2));
  std::string ragged = readBytes(wineCsv());
  const size_t tenth = [&] {
    size_t at = 0;
    for (int line = 0; line < 10; ++line) at = ragged.find('\n', at) + 1;
    return at;
  }();
  ragged.erase(ragged.rfind(',', ragged.find('\n', tenth)));  // the tenth sample loses its last field...
  ragged += "\n";                                             // ...and every sample after it
  writeBytes(files_.File("ragged.csv"), ragged);
  {
    // A model file whose model node names PCA but holds a factor regression's record.
    IShareData* sv = qemSvInterface();
    ASSERT_NE(sv, nullptr);
    auto* record = new ModelFBReg("Stray", kAlgoPCA);
    record->SetFromAlgResult(true);
    STOR_VANE_ID root = 0, node = 0, file = 0;
    ASSERT_TRUE(SUCCEEDED(sv->CreateNode(0, 0, &root)) && SUCCEEDED(sv->SetNodeType(root, 8)) &&
                SUCCEEDED(sv->CreateNode(root, 0, &node)) && SUCCEEDED(sv->SetNodeType(node, 9)) &&
                SUCCEEDED(sv->SetLabel(node, "Stray")) && SUCCEEDED(sv->PutRecord(node, record)));
    ASSERT_TRUE(SUCCEEDED(sv->CreateFile(root, files_.File("stray.mdl").c_str(), kSvFileBinaryModel, &file)));
    ASSERT_TRUE(SUCCEEDED(sv->WriteFile(file, 0)));
    sv->CloseFile(file);
    sv->DeleteNode(root);
  }
  auto loadModels = [](const std::string& path) {
    const size_t before = models().size();
    Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 0u));
    names->Add(path.c_str());
    qemMSMLoadModels(names.get());
    return models().size() != before;
  };
  auto runOn = [this](const char* alg, ULONG set) {
    Counted<Options> options = Counted<Options>::Hold(qemAlgOptGenCopy(alg, false));
    Counted<Options> xform = Counted<Options>::Hold(qemAlgOptGenCopy("XFORM", false));
    AlgResultID* id = qemAlgorithmRun(alg, set, options.get(), xform.get());
    if (id) held_.push_back(id);
    return id != nullptr;
  };

  const struct {
    const char* what;
    std::function<bool()> accepted;
    const char* says;
  } cases[] = {
      {"a truncated project file", [&] { return load(files_.File("truncated.slv"), kFileTypeNative); },
       "is damaged or holds objects this version cannot read"},
      {"a truncated project file, recognised", [&] { return load(files_.File("truncated.slv"), kFileTypeUnknown); },
       "damaged"},
      {"a comma-separated file with a ragged line", [&] { return load(files_.File("ragged.csv"), kFileTypeAscii); },
       "cannot be read as"},
      {"a model file of another algorithm", [&] { return loadModels(files_.File("stray.mdl")); },
       "is not a model of algorithm 2"},
      {"PCA on a subset without samples", [&] { return runOn("PCA", none); }, "No sample is included"},
      {"KNN on a subset without samples", [&] { return runOn("KNN", none); }, "No sample is included"},
      {"SIMCA on a subset without samples", [&] { return runOn("SIMCA", none); }, "No sample is included"},
      {"HCA on a subset without samples", [&] { return runOn("HCA", none); }, "No sample is included"},
      {"ALS on a subset without samples", [&] { return runOn("ALS", none); }, "No sample is included"},
      {"MCR on a subset without samples", [&] { return runOn("MCR", none); }, "No sample is included"},
  };
  for (const auto& c : cases) {
    dropErrors();
    const auto before = snapshot();
    const auto disk = folderState(files_.Path());
    const auto home = folderState(home_.Path());
    const ULONG boxes = platform::MessageBoxCount();
    EXPECT_FALSE(c.accepted()) << c.what;
    const std::string said = platform::MessageBoxCount() > boxes ? platform::LastMessageBoxRequest().text : newestErrorText();
    EXPECT_FALSE(said.empty()) << c.what << ": refused without a word";
    EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
    expectSameSnapshot(snapshot(), before, c.what);
    EXPECT_TRUE(folderState(files_.Path()) == disk) << c.what << ": a file changed";
    EXPECT_TRUE(folderState(home_.Path()) == home) << c.what << ": the home folder changed";
    EXPECT_TRUE(exits().empty()) << c.what;
  }
}

}  // namespace
