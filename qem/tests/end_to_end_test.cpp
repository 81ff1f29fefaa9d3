// The analysis core driven as the main program drives it: only the flat functions and a recording
// host, over the build's registry and its real components. Two tables go the whole road (the wine
// table for the classification methods, a synthetic spectral table for the regressions): loaded,
// cut into a calibration two thirds and a test third, run with the options a script sets, saved as
// a project, torn down, started again, loaded back equal, predicted with every stored model, and
// every model through its own file into a fresh workspace, predicting the same numbers. The
// numbers are set against references computed here from the file's values, and every model's
// predictions against its own equations evaluated here; a mixture of two known pure spectra is
// resolved back by the curve resolutions; bad input on the same road is refused with its declared
// error and changes neither the workspace nor any file.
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
#include "qem/tests/reference_svd.h"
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
#include "shared/model_knn.h"
#include "shared/n_vector_float.h"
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
    ASSERT_TRUE(qemInit()) << testkit::NewestErrorText();
    started_ = true;
    qemSetApplication(new RecordingHost(&topics_, &hostsGone_));
    ASSERT_EQ(testkit::NewestError(), 0u) << testkit::NewestErrorText();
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
    EXPECT_NE(id, nullptr) << alg << ": " << testkit::NewestErrorText();
    if (id) held_.push_back(id);
    return id;
  }
  AlgResultID* predict(MvModel* model, ULONG set) {
    const char* alg = model->GetAlgName();
    Counted<Options> options = Counted<Options>::Hold(qemAlgOptGenCopy(alg, true));
    AlgResultID* id = qemAlgorithmPredict(model, set, options.get());
    EXPECT_NE(id, nullptr) << model->GetName() << ": " << testkit::NewestErrorText();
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

// The KNN vote of each target among all of x with k neighbours, by the rules above.
std::vector<int> knnVotes(const MatrixXd& x, const std::vector<int>& classes, const MatrixXd& targets, int k) {
  std::vector<int> out;
  for (Eigen::Index i = 0; i < targets.rows(); ++i) {
    std::vector<std::pair<double, Eigen::Index>> near;
    for (Eigen::Index j = 0; j < x.rows(); ++j) near.push_back({(targets.row(i) - x.row(j)).norm(), j});
    std::sort(near.begin(), near.end());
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
    out.push_back(best);
  }
  return out;
}

// Per class c a one-factor model of its autoscaled block; a sample's distance to c is its residual
// standard deviation after c's scaling and projection over the class's own, s0.
MatrixXd simcaOneFactorDistances(const MatrixXd& x, const std::vector<int>& classes, const std::vector<int>& values,
                                  const MatrixXd& targets) {
  const Eigen::Index m = x.cols();
  MatrixXd out(targets.rows(), Eigen::Index(values.size()));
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
    const MatrixXd all = scale(targets);
    const MatrixXd residual = all - (all * v) * v.transpose();
    for (Eigen::Index i = 0; i < targets.rows(); ++i)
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

// Direct orthogonal signal correction as published, on centred x against y: y's projection on x
// by the pseudo-inverse that drops singular values below tol of the largest, the leading c
// principal-component scores of x's part orthogonal to it, weights W reproducing them from x and
// loadings P by least squares; x is corrected as x - x W P'.
struct Osc {
  MatrixXd w, p;
};
Osc directOsc(const MatrixXd& x, const VectorXd& y, int c, double tol) {
  Eigen::JacobiSVD<MatrixXd> svd(x, Eigen::ComputeThinU | Eigen::ComputeThinV);
  VectorXd inverse = svd.singularValues();
  for (Eigen::Index i = 0; i < inverse.size(); ++i)
    inverse(i) = inverse(i) > tol * svd.singularValues()(0) ? 1.0 / inverse(i) : 0.0;
  const MatrixXd pinv = svd.matrixV() * inverse.asDiagonal() * svd.matrixU().transpose();
  const VectorXd yhat = x * (pinv * y);
  const MatrixXd a = x - yhat * (yhat.transpose() * x) / yhat.squaredNorm();
  Eigen::JacobiSVD<MatrixXd> part(a, Eigen::ComputeThinU);
  Osc o;
  o.w = pinv * (part.matrixU().leftCols(c) * part.singularValues().head(c).asDiagonal());
  const MatrixXd t = x * o.w;
  o.p = x.transpose() * t * (t.transpose() * t).inverse();
  return o;
}
constexpr int kOscComponents = 2;
// PCR's regression vectors of the corrected x, and the same taken back to act on x itself.
MatrixXd oscPcrVectors(const MatrixXd& xc, const VectorXd& yc, int k) {
  const Osc o = directOsc(xc, yc, kOscComponents, 1e-3);
  return pcrVectors(xc - xc * o.w * o.p.transpose(), yc, k);
}
MatrixXd oscPcrOnX(const MatrixXd& xc, const VectorXd& yc, int k) {
  const Osc o = directOsc(xc, yc, kOscComponents, 1e-3);
  const MatrixXd b = pcrVectors(xc - xc * o.w * o.p.transpose(), yc, k);
  return b - o.w * (o.p.transpose() * b);
}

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

// The Savitzky-Golay first derivative of each row over a window of w points, written out: inside,
// the slope of the least-squares line through the window, sum t x(j + t) / sum t^2; within half a
// window of either end, the derivative at that point of the quadratic fitted to the end window.
MatrixXd sgFirstDerivative(const MatrixXd& x, int w) {
  const int h = w / 2, m = int(x.cols());
  double tt = 0;
  for (int t = -h; t <= h; ++t) tt += double(t * t);
  MatrixXd vandermonde(w, 3);
  for (int i = 0; i < w; ++i) vandermonde.row(i) << 1.0, double(i - h), double((i - h) * (i - h));
  MatrixXd out(x.rows(), m);
  for (Eigen::Index r = 0; r < x.rows(); ++r) {
    for (int j = h; j < m - h; ++j) {
      double sum = 0;
      for (int t = -h; t <= h; ++t) sum += t * x(r, j + t);
      out(r, j) = sum / tt;
    }
    const Eigen::Vector3d head = vandermonde.colPivHouseholderQr().solve(VectorXd(x.row(r).head(w).transpose()));
    const Eigen::Vector3d tail = vandermonde.colPivHouseholderQr().solve(VectorXd(x.row(r).tail(w).transpose()));
    for (int j = 0; j < h; ++j) {
      out(r, j) = head(1) + 2 * head(2) * (j - h);
      out(r, m - 1 - j) = tail(1) + 2 * tail(2) * (h - j);
    }
  }
  return out;
}

// A model's record of the given type (filled on first use); null for another.
template <class Record>
Record* recordOf(MvModel* model, ULONG type) {
  model->PrepareAlgLinkedMod();
  ModelBase* base = model->GetModelBase();
  return base && base->GetType() == type ? static_cast<Record*>(base) : nullptr;
}

// A float store of a model record as rows by columns (a one-dimensional one is one column).
MatrixXd storeOf(NVectorFloat* v) {
  if (!v || v->NumDimensions() < 1) return MatrixXd();
  const bool flat = v->NumDimensions() == 1;
  const ULONG cols = flat ? 1 : v->DimensionSize(0), rows = flat ? v->DimensionSize(0) : v->DimensionSize(1);
  MatrixXd out(rows, cols);
  for (ULONG c = 0; c < cols; ++c)
    for (ULONG r = 0; r < rows; ++r) out(r, c) = flat ? v->Get(r) : v->Get(c, r);
  return out;
}

// A factor-regression model's equations on rows already transformed as the model transforms:
// scaled by its X offsets and divisors, ŷ = x~ V_k S_k^-1 UY_k times the Y divisor plus the Y
// offset, at each Y's chosen count k, on x~ less its OSC part x~ W P' where the Y has one.
// Samples by Ys.
MatrixXd modelEquations(const ModelFBReg& record, const MatrixXd& rows) {
  const Eigen::RowVectorXd xo = storeOf(record.GetMember(kFBRegXMeans)).col(0).transpose();
  const Eigen::RowVectorXd xf = storeOf(record.GetMember(kFBRegXNorms)).col(0).transpose();
  const VectorXd yo = storeOf(record.GetMember(kFBRegYMeans)).col(0), yf = storeOf(record.GetMember(kFBRegYNorms)).col(0);
  const MatrixXd x = (rows.rowwise() - xo).array().rowwise() / xf.array();
  MatrixXd out(rows.rows(), Eigen::Index(record.GetNumYs()));
  for (ULONG i = 0; i < record.GetNumYs(); ++i) {
    ModelFBRegPerY* y = record.GetPerY(i);
    const MatrixXd v = storeOf(y->GetMember(kPerYV)), s = storeOf(y->GetMember(kPerYS)), uy = storeOf(y->GetMember(kPerYUY));
    const Eigen::Index k = Eigen::Index(y->GetBestComponent());
    const VectorXd b = v.leftCols(k) * s.topLeftCorner(k, k).triangularView<Eigen::Upper>().solve(uy.topRows(k));
    MatrixXd corrected = x;
    if (y->HasMember(kPerYOSCWeights))
      corrected -= x * storeOf(y->GetMember(kPerYOSCWeights)) * storeOf(y->GetMember(kPerYOSCLoadings)).transpose();
    out.col(Eigen::Index(i)) = ((corrected * b) * yf(i)).array() + yo(i);
  }
  return out;
}

// LWR written plainly: the training rows and the target autoscaled by the training set; the q
// nearest rows by Euclidean distance there (ties by order); a PLS1 of f factors on them, autoscaled
// by their own statistics, predicting the target.
VectorXd localPls1(const MatrixXd& x, const VectorXd& y, const MatrixXd& targets, int q, int f) {
  const Eigen::RowVectorXd mean = x.colwise().mean();
  const Eigen::RowVectorXd sd = ((x.rowwise() - mean).colwise().squaredNorm() / double(x.rows() - 1)).cwiseSqrt();
  auto scale = [&](const MatrixXd& z) -> MatrixXd { return (z.rowwise() - mean).array().rowwise() / sd.array(); };
  const MatrixXd xs = scale(x), ts = scale(targets);
  VectorXd out(targets.rows());
  for (Eigen::Index i = 0; i < targets.rows(); ++i) {
    std::vector<std::pair<double, int>> near;
    for (Eigen::Index j = 0; j < x.rows(); ++j) near.push_back({(xs.row(j) - ts.row(i)).squaredNorm(), int(j)});
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> rows;
    for (int k = 0; k < q; ++k) rows.push_back(near[size_t(k)].second);
    const MatrixXd lx = rowsOf(xs, rows);
    VectorXd ly(q);
    for (int k = 0; k < q; ++k) ly(k) = y(rows[size_t(k)]);
    const Eigen::RowVectorXd lm = lx.colwise().mean();
    const Eigen::RowVectorXd ld = ((lx.rowwise() - lm).colwise().squaredNorm() / double(q - 1)).cwiseSqrt();
    const double ym = ly.mean(), ysd = std::sqrt((ly.array() - ym).square().sum() / double(q - 1));
    const MatrixXd lz = (lx.rowwise() - lm).array().rowwise() / ld.array();
    const MatrixXd b = plsVectors(lz, (ly.array() - ym) / ysd, f);
    const Eigen::RowVectorXd tz = (ts.row(i) - lm).array() / ld.array();
    out(i) = (tz * b.col(f - 1))(0) * ysd + ym;
  }
  return out;
}

// The F(1, d) distribution function at x, as P(|t_d| <= sqrt x), by Simpson's rule on the
// Student density.
double fOneCdf(double x, double d) {
  if (x <= 0) return 0;
  const double top = std::sqrt(x), c = std::exp(std::lgamma((d + 1) / 2) - std::lgamma(d / 2)) / std::sqrt(d * std::acos(-1.0));
  auto density = [&](double t) { return c * std::pow(1 + t * t / d, -(d + 1) / 2); };
  const int steps = 4000;
  const double h = top / steps;
  double sum = density(0) + density(top);
  for (int i = 1; i < steps; ++i) sum += (i % 2 ? 4 : 2) * density(i * h);
  return 2 * sum * h / 3;
}

// PLS-DA written plainly: per class c a PLS1 of the centred X on the
// centred class-coding column at that class's count k_c; a sample's candidates are the classes
// whose fitted coding value is at least 0.5 while the probability of its F ratio n Q_i / sum Q_j
// (Q the X residual sum of squares off the class's k_c scores) does not exceed p; best and next
// best by fitted value, 0 for none. Fitted values samples by classes; classes samples by 2.
struct DaReference {
  MatrixXd fitted, classes;
};
DaReference plsdaReference(const MatrixXd& x, const std::vector<int>& classes, const std::vector<int>& values,
                           const std::vector<int>& counts, double p) {
  const Eigen::Index n = x.rows();
  const MatrixXd xc = centred(x);
  DaReference r{MatrixXd(n, Eigen::Index(values.size())), MatrixXd::Zero(n, 2)};
  MatrixXd probability(n, Eigen::Index(values.size()));
  for (size_t c = 0; c < values.size(); ++c) {
    VectorXd coding(n);
    for (Eigen::Index i = 0; i < n; ++i) coding(i) = classes[size_t(i)] == values[c] ? 1.0 : 0.0;
    const int k = counts[c];
    const MatrixXd b = plsVectors(xc, coding.array() - coding.mean(), k);
    r.fitted.col(Eigen::Index(c)) = (xc * b.col(k - 1)).array() + coding.mean();
    // The scores span the same space as the NIPALS deflation's: X~ with its first k weights.
    MatrixXd e = xc;
    VectorXd f = coding.array() - coding.mean();
    for (int a = 0; a < k; ++a) {
      VectorXd w = e.transpose() * f;
      w.normalize();
      const VectorXd t = e * w;
      e -= t * (e.transpose() * t / t.squaredNorm()).transpose();
      f -= t * (f.dot(t) / t.squaredNorm());
    }
    const VectorXd q = e.rowwise().squaredNorm();
    const double d = double(n - k - 1);
    for (Eigen::Index i = 0; i < n; ++i) probability(i, Eigen::Index(c)) = fOneCdf(double(n) * q(i) / q.sum(), d);
  }
  for (Eigen::Index i = 0; i < n; ++i) {
    std::vector<std::pair<double, int>> candidates;
    for (size_t c = 0; c < values.size(); ++c)
      if (r.fitted(i, Eigen::Index(c)) >= 0.5 && probability(i, Eigen::Index(c)) <= p)
        candidates.push_back({r.fitted(i, Eigen::Index(c)), values[c]});
    std::sort(candidates.rbegin(), candidates.rend());
    for (size_t k = 0; k < 2 && k < candidates.size(); ++k) r.classes(i, Eigen::Index(k)) = candidates[k].second;
  }
  return r;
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
    ASSERT_TRUE(native->Save(project.c_str(), 0)) << testkit::NewestErrorText();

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
      EXPECT_TRUE(qemSaveModel(paths.back().c_str(), m, MST_Binary)) << m->GetName() << ": " << testkit::NewestErrorText();
    }
    restart();
    freshTable();
    Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 0u));
    for (const std::string& p : paths) names->Add(p.c_str());
    EXPECT_EQ(qemMSMLoadModels(names.get()), 1u) << testkit::NewestErrorText();
    EXPECT_EQ(models().size(), modelCount);
    const auto fresh = predictAll();
    expectSamePredictions(fresh, first, "the models of the files predict the same numbers in a fresh workspace",
                          kRunModelOnly);
  }

  void loadWine() {
    ASSERT_TRUE(load(wineCsv(), kFileTypeAscii)) << testkit::NewestErrorText();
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
    ASSERT_NE(distances, nullptr) << testkit::NewestErrorText();
    const MatrixXd want = simcaOneFactorDistances(x, classes, {1, 2, 3}, x);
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

  // The PCA, KNN and SIMCA models on the test third, against the calibration's own equations:
  // scores on its autoscaled loadings, the votes of its nearest samples, the distances to its
  // class models.
  {
    const MatrixXd targets = rowsOf(wine.x, testRows(178));
    const Eigen::RowVectorXd mean = x.colwise().mean();
    const Eigen::RowVectorXd sd = ((x.rowwise() - mean).colwise().squaredNorm() / double(x.rows() - 1)).cwiseSqrt();
    const MatrixXd zt = (targets.rowwise() - mean).array().rowwise() / sd.array();
    Eigen::JacobiSVD<MatrixXd> svd(z, Eigen::ComputeThinV);
    for (MvModel* m : models()) {
      const std::string alg = m->GetAlgName();
      if (alg != "PCA" && alg != "KNN" && alg != "SIMCA") continue;
      AlgResultID* predicted = predict(m, test_);
      ASSERT_NE(predicted, nullptr) << alg;
      if (alg == "PCA") {
        Matrix* scores = matrixItem(predicted, "hLs");
        ASSERT_NE(scores, nullptr);
        expectSameUpToSign(toEigen(scores), zt * svd.matrixV().leftCols(5), 1e-5, "PCA predicted scores");
      } else if (alg == "KNN") {
        Matrix* votes = matrixItem(predicted, "TestVote");
        ASSERT_NE(votes, nullptr);
        auto* record = recordOf<ModelKNN>(m, kTypeModelKNN);
        ASSERT_NE(record, nullptr);
        const std::vector<int> want = knnVotes(z, classes, zt, int(record->GetK()));
        std::vector<int> got;
        for (ULONG r = 1; r <= votes->GetRows(); ++r) got.push_back(int(votes->Get(1, r)));
        EXPECT_EQ(got, want) << "KNN votes with k = " << record->GetK();
      } else {
        Counted<DataType> answer =
            Counted<DataType>::Hold(qemASMGet("SIMCA")->DoAlgVerb("BuildPdtClassDist", predicted, 0, 0));
        auto* distances = dynamic_cast<Matrix*>(answer.get());
        ASSERT_NE(distances, nullptr) << testkit::NewestErrorText();
        const MatrixXd want = simcaOneFactorDistances(x, classes, {1, 2, 3}, targets);
        MatrixXd got = toEigen(distances);
        if (got.rows() != want.rows()) got.transposeInPlace();
        ASSERT_EQ(got.rows(), want.rows());
        ASSERT_EQ(got.cols(), want.cols());
        EXPECT_LE((got - want).cwiseAbs().maxCoeff(), 1e-4 * want.cwiseAbs().maxCoeff()) << "SIMCA predicted distances";
      }
    }
  }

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
    ASSERT_TRUE(load(csv, kFileTypeAscii)) << testkit::NewestErrorText();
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

  const MatrixXd testX = rowsOf(spectra.x, test);
  // Each run's new model predicts the test third as its stored V, S, UY and scaling say, on the
  // test rows transformed here.
  auto newModel = [](const std::set<MvModel*>& before) -> MvModel* {
    for (MvModel* m : models())
      if (!before.count(m)) return m;
    return nullptr;
  };
  auto modelsNow = [] {
    const std::vector<MvModel*> all = models();
    return std::set<MvModel*>(all.begin(), all.end());
  };
  auto expectModelEquations = [&](MvModel* model, const MatrixXd& rows, const std::string& what) {
    ASSERT_NE(model, nullptr) << what;
    auto* record = recordOf<ModelFBReg>(model, kTypeModelFBReg);
    ASSERT_NE(record, nullptr) << what;
    AlgResultID* predicted = predict(model, test_);
    ASSERT_NE(predicted, nullptr) << what;
    Counted<DataType> answer = Counted<DataType>::Hold(
        qemASMGet(model->GetAlgName())->DoAlgVerb("BuildPdtYPredAll", predicted, 0, 0));
    auto* values = dynamic_cast<Matrix*>(answer.get());
    ASSERT_NE(values, nullptr) << what << ": " << testkit::NewestErrorText();
    const MatrixXd want = modelEquations(*record, rows), got = toEigen(values);
    ASSERT_EQ(got.rows(), want.rows()) << what;
    ASSERT_EQ(got.cols(), want.cols()) << what;
    EXPECT_LE((got - want).cwiseAbs().maxCoeff(), 1e-4 * want.cwiseAbs().maxCoeff()) << what << " predictions";
  };

  // PCR after SNV and with two OSC components, PLS on the plain spectra, after SNV and on the first
  // derivative (a window of 7), all mean-centred and validated by leave-one-out, against the
  // references on X transformed (and corrected, each fold by its own OSC) here. vectors are the
  // stored factors' regression vectors, fit those that predict from the centred X.
  const struct {
    const char* alg;
    std::vector<ULONG> transforms;
    ULONG window;
    Fit vectors, fit;
    ULONG osc;
  } factorRuns[] = {{"PCR", {XFM_SNV}, 0, pcrVectors, pcrVectors, 0},
                    {"PCR", {}, 0, oscPcrVectors, oscPcrOnX, kOscComponents},
                    {"PLS", {}, 0, plsVectors, plsVectors, 0},
                    {"PLS", {XFM_SNV}, 0, plsVectors, plsVectors, 0},
                    {"PLS", {XFM_FirstDerivative}, 7, plsVectors, plsVectors, 0}};
  for (const auto& r : factorRuns) {
    const std::string what = std::string(r.alg) + (r.transforms.empty() ? "" : " transform " + std::to_string(r.transforms[0])) +
                             (r.osc ? " with OSC" : "");
    auto transformed = [&](const MatrixXd& z) -> MatrixXd {
      if (r.transforms.empty()) return z;
      return r.transforms[0] == XFM_SNV ? snv(z) : sgFirstDerivative(z, int(r.window));
    };
    const std::set<MvModel*> before = modelsNow();
    AlgResultID* id = run<CALOptions>(
        r.alg, calibration_,
        [&r](CALOptions* o) {
          o->SetScaling(SCALING_MEAN_CENTER);
          o->SetComponents(kFactors);
          o->SetValidation(VALIDATING_CROSS);
          o->SetLeaveOut(1);
          o->SetOSCComponents(r.osc);
          o->SetOSCTolerance(0.001f);
        },
        r.transforms, r.window);
    ASSERT_NE(id, nullptr) << what;
    const MatrixXd xt = transformed(x);
    for (ULONG k = 1; k <= 2; ++k) {
      const VectorXd yk = y.col(Eigen::Index(k - 1));
      const MatrixXd want = r.vectors(centred(xt), yk.array() - yk.mean(), kFactors);
      const MatrixXd got = storedVectors(id, k, kFactors);
      ASSERT_EQ(got.rows(), want.rows()) << what << " y" << k;
      for (int a = 0; a < kFactors; ++a)
        EXPECT_LE((got.col(a) - want.col(a)).cwiseAbs().maxCoeff(), 1e-3 * want.col(a).cwiseAbs().maxCoeff())
            << what << " y" << k << " regression vector at " << a + 1;
      const Press press = pressOf(xt, yk, kFactors, r.fit);
      Matrix* errors = matrixItem(id, "Errors", std::to_string(k).c_str());
      ASSERT_TRUE(errors && errors->GetRows() >= ULONG(kFactors)) << what;
      for (int a = 1; a <= kFactors; ++a) {
        EXPECT_NEAR(errors->Get(2, ULONG(a)), press.validated(a - 1), 1e-3 * press.validated(a - 1) + 1e-7)
            << what << " y" << k << " leave-one-out PRESS at " << a;
        EXPECT_NEAR(errors->Get(5, ULONG(a)), press.calibration(a - 1), 1e-3 * press.calibration(a - 1) + 1e-7)
            << what << " y" << k << " calibration PRESS at " << a;
      }
    }
    expectModelEquations(newModel(before), transformed(testX), what);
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

  // LWR of the first Y: its model's predictions of the test third are those of a local PLS1 on the
  // 15 nearest calibration samples.
  {
    auto* cols = new DataBitmap(qemGetNumVariables(), false, 1);
    auto* rows = new DataBitmap(qemGetNumSamples(), false, 1);
    cols->SetBit(y2Column, true);
    for (int r : test) rows->SetBit(ULONG(r) + 1, true);
    cols->AddRef(), rows->AddRef();
    const ULONG firstY = qemXSMNew("Calibration y1", cols, rows);
    cols->Release(), rows->Release();
    const std::set<MvModel*> before = modelsNow();
    ASSERT_NE(run<LWROptions>("LWR", firstY,
                              [](LWROptions* o) {
                                o->SetScaling(SCALING_AUTOSCALE);
                                o->SetComponents(kFactors);
                                o->SetNeighbors(15);
                                o->SetAlgoID(5);
                              }),
              nullptr);
    MvModel* lwr = newModel(before);
    ASSERT_NE(lwr, nullptr);
    AlgResultID* predicted = predict(lwr, test_);
    ASSERT_NE(predicted, nullptr);
    Matrix* got = matrixItem(predicted, "LWR_PdtY");
    ASSERT_NE(got, nullptr);
    const VectorXd want = localPls1(x, y.col(0), testX, 15, kFactors);
    ASSERT_EQ(Eigen::Index(got->GetRows()), want.size());
    const VectorXd values = toEigen(got).col(0);
    EXPECT_LE((values - want).cwiseAbs().maxCoeff(), 1e-4 * want.cwiseAbs().maxCoeff()) << "LWR predictions";
  }

  // PLS-DA on the three groups: the class-coding columns' regression vectors, the run's class
  // assignments and the model's coding values of the test third, each against PLS1 on its column.
  {
    const std::set<MvModel*> before = modelsNow();
    AlgResultID* da = run<CALOptions>("PLS-DA", calibration_, [](CALOptions* o) {
      o->SetScaling(SCALING_MEAN_CENTER);
      o->SetComponents(kFactors);
      o->SetClassVarIndexForYs(1);
    });
    ASSERT_NE(da, nullptr);
    MvModel* model = newModel(before);
    ASSERT_NE(model, nullptr);
    auto* record = recordOf<ModelFBReg>(model, kTypeModelFBReg);
    ASSERT_TRUE(record && record->GetNumYs() == 3u);
    std::vector<int> classes, counts;
    for (int r : cal) classes.push_back(spectra.classes[size_t(r)]);
    for (ULONG c = 0; c < 3; ++c) counts.push_back(int(record->GetPerY(c)->GetBestComponent()));
    const DaReference want = plsdaReference(x, classes, {1, 2, 3}, counts, 0.95);
    for (ULONG c = 1; c <= 3; ++c) {
      VectorXd coding(x.rows());
      for (Eigen::Index i = 0; i < x.rows(); ++i) coding(i) = classes[size_t(i)] == int(c) ? 1.0 : 0.0;
      const MatrixXd b = plsVectors(centred(x), coding.array() - coding.mean(), kFactors);
      const MatrixXd got = storedVectors(da, c, kFactors);
      ASSERT_EQ(got.rows(), b.rows());
      for (int a = 0; a < kFactors; ++a)
        EXPECT_LE((got.col(a) - b.col(a)).cwiseAbs().maxCoeff(), 1e-3 * b.col(a).cwiseAbs().maxCoeff())
            << "class " << c << " regression vector at " << a + 1;
    }
    Counted<DataType> answer = Counted<DataType>::Hold(qemASMGet("PLS-DA")->DoAlgVerb("BuildClassPredicted", da, 0, 0));
    auto* assigned = dynamic_cast<Matrix*>(answer.get());
    ASSERT_NE(assigned, nullptr) << testkit::NewestErrorText();
    const MatrixXd got = toEigen(assigned);
    ASSERT_EQ(got.rows(), want.classes.rows());
    ASSERT_EQ(got.cols(), 2);
    for (Eigen::Index i = 0; i < got.rows(); ++i)
      EXPECT_TRUE(got.row(i) == want.classes.row(i))
          << "calibration sample " << i << ": " << got.row(i) << " where " << want.classes.row(i) << ", fitted "
          << want.fitted.row(i);
    // The model's coding values of the test third: its equations, and PLS1 on each column.
    expectModelEquations(model, testX, "PLS-DA");
    MatrixXd direct(testX.rows(), 3);
    for (int c = 0; c < 3; ++c) {
      VectorXd coding(x.rows());
      for (Eigen::Index i = 0; i < x.rows(); ++i) coding(i) = classes[size_t(i)] == c + 1 ? 1.0 : 0.0;
      const MatrixXd b = plsVectors(centred(x), coding.array() - coding.mean(), counts[size_t(c)]);
      direct.col(c) = ((testX.rowwise() - x.colwise().mean()) * b.col(counts[size_t(c)] - 1)).array() + coding.mean();
    }
    EXPECT_LE((modelEquations(*record, testX) - direct).cwiseAbs().maxCoeff(), 1e-3) << "the model is PLS1 per class";
  }

  // The CLS model resolves the test third at its best baseline.
  for (MvModel* m : models())
    if (std::string(m->GetAlgName()) == "CLS") {
      AlgResultID* predicted = predict(m, test_);
      ASSERT_NE(predicted, nullptr);
      Counted<DataType> answer =
          Counted<DataType>::Hold(qemASMGet("CLS")->DoAlgVerb("BuildPdtYPredAll", predicted, 0, 0));
      auto* amounts = dynamic_cast<Matrix*>(answer.get());
      ASSERT_NE(amounts, nullptr) << testkit::NewestErrorText();
      const MatrixXd want = clsAmounts(clsWant, bestBaseline, rowsOf(spectra.x, test));
      const MatrixXd got = toEigen(amounts);
      ASSERT_EQ(got.rows(), want.rows());
      ASSERT_EQ(got.cols(), want.cols());
      EXPECT_LE((got - want).cwiseAbs().maxCoeff(), 1e-4 * want.cwiseAbs().maxCoeff());
    }

  EXPECT_EQ(modelAlgorithms(), (std::multiset<std::string>{"CLS", "LWR", "PCR", "PCR", "PLS", "PLS", "PLS", "PLS-DA"}));

  roundTrip(loadSpectra);
}

// Columns of got against those of want up to scale and order: each want column is matched by the
// got column most parallel to it, scaled onto it by least squares.
void expectSameUpToScaleAndOrder(const MatrixXd& got, const MatrixXd& want, double tolerance, const std::string& what) {
  ASSERT_EQ(got.rows(), want.rows()) << what;
  ASSERT_EQ(got.cols(), want.cols()) << what;
  std::set<Eigen::Index> used;
  for (Eigen::Index c = 0; c < want.cols(); ++c) {
    Eigen::Index best = -1;
    double cosine = -1;
    for (Eigen::Index g = 0; g < got.cols(); ++g) {
      const double a = std::fabs(got.col(g).dot(want.col(c))) / (got.col(g).norm() * want.col(c).norm());
      if (!used.count(g) && a > cosine) best = g, cosine = a;
    }
    ASSERT_GE(best, 0) << what;
    used.insert(best);
    const double scale = got.col(best).dot(want.col(c)) / got.col(best).squaredNorm();
    EXPECT_LE((scale * got.col(best) - want.col(c)).cwiseAbs().maxCoeff(), tolerance * want.col(c).cwiseAbs().maxCoeff())
        << what << " column " << c;
  }
}

// Two pure spectra, each zero where the other alone is present, mixed in known amounts with a pure
// sample of each: the non-negative resolution of such a mixture is unique up to scale and order,
// so ALS and the inner bounds of MCR's band must give the pure spectra and their amounts back, and
// each run's model must resolve the same rows as least squares on its own profiles.
TEST_F(RoadTest, TheCurveResolutionsRecoverAKnownMixture) {
  constexpr int kPoints = 80, kMixtures = 14;
  MatrixXd pure = MatrixXd::Zero(kPoints, 2);
  for (int j = 0; j < 50; ++j) pure(j, 0) = std::exp(-0.5 * std::pow((j - 22) / 9.0, 2));
  for (int j = 30; j < kPoints; ++j) pure(j, 1) = 0.8 * std::exp(-0.5 * std::pow((j - 56) / 11.0, 2));
  MatrixXd amounts(kMixtures, 2);
  amounts.row(0) << 1.0, 0.0;
  amounts.row(1) << 0.0, 1.0;
  std::mt19937 gen(1217u);
  std::uniform_real_distribution<double> share(0.1, 1.0);
  for (int i = 2; i < kMixtures; ++i) amounts.row(i) << share(gen), share(gen);
  Table mixture;
  mixture.x = amounts * pure.transpose();
  {
    std::ofstream out(files_.File("mixture.csv"), std::ios::binary);
    for (int j = 0; j < kPoints; ++j) out << ",p" << j + 1;
    out << "\r\n";
    char cell[32];
    for (int i = 0; i < kMixtures; ++i) {
      out << "m" << i + 1;
      for (int j = 0; j < kPoints; ++j) {
        std::snprintf(cell, sizeof cell, ",%.9g", float(mixture.x(i, j)));
        out << cell;
      }
      out << "\r\n";
    }
  }
  ASSERT_TRUE(load(files_.File("mixture.csv"), kFileTypeAscii)) << testkit::NewestErrorText();
  ASSERT_EQ(qemGetNumIndepVars(), ULONG(kPoints));
  const ULONG all = makeSet("All", {});
  ASSERT_NE(all, kNoHandle);
  test_ = all;
  auto verb = [](const char* alg, const char* name, AlgResultID* id, ULONG index) {
    Counted<DataType> answer = Counted<DataType>::Hold(qemASMGet(alg)->DoAlgVerb(name, id, LONG(index), 0));
    auto* m = dynamic_cast<Matrix*>(answer.get());
    EXPECT_NE(m, nullptr) << alg << " " << name << ": " << testkit::NewestErrorText();
    return m ? toEigen(m) : MatrixXd();
  };
  // A model's amounts of the rows: least squares on the profiles its run resolved.
  auto leastSquares = [&](const MatrixXd& profiles) -> MatrixXd {
    return (profiles.transpose() * profiles).ldlt().solve(profiles.transpose() * mixture.x.transpose()).transpose();
  };

  AlgResultID* als = run<ALSOptions>("ALS", all, [](ALSOptions* o) {
    o->SetScaling(SCALING_NONE);
    o->SetComponents(2);
    o->SetNonNegativityOfAmounts(1);
    o->SetNonNegativityOfProfiles(1);
    o->SetInitialEstimatesSource(INIT_ESTIMATES_FROM_COLUMNS);
  });
  ASSERT_NE(als, nullptr);
  const MatrixXd alsProfiles = verb("ALS", "BuildALSProfile", als, 0), alsAmounts = verb("ALS", "BuildALSAmount", als, 0);
  expectSameUpToScaleAndOrder(alsProfiles, pure, 1e-6, "ALS profiles");
  expectSameUpToScaleAndOrder(alsAmounts, amounts, 1e-6, "ALS amounts");

  AlgResultID* mcr = run<CRESOptions>("MCR", all, [](CRESOptions* o) { o->SetComponents(2); });
  ASSERT_NE(mcr, nullptr);
  // Column 1 of a source's bounds is its inner bound: with a pure sample of each source and
  // selective points, the band closes on the truth there.
  MatrixXd inner(kPoints, 2), innerAmounts(kMixtures, 2);
  for (ULONG source = 1; source <= 2; ++source) {
    const MatrixXd bounds = verb("MCR", "BuildCResBoundedProfile", mcr, source);
    const MatrixXd bounded = verb("MCR", "BuildCResBoundedConc", mcr, source);
    ASSERT_TRUE(bounds.rows() == kPoints && bounds.cols() == 2 && bounded.rows() == kMixtures && bounded.cols() == 2)
        << "source " << source;
    inner.col(Eigen::Index(source - 1)) = bounds.col(0);
    innerAmounts.col(Eigen::Index(source - 1)) = bounded.col(0);
    EXPECT_NEAR(bounds.col(0).sum(), 1.0, 1e-5) << "unit area";
  }
  expectSameUpToScaleAndOrder(inner, pure, 1e-6, "MCR inner-bound profiles");
  expectSameUpToScaleAndOrder(innerAmounts, amounts, 1e-6, "MCR inner-bound amounts");
  const MatrixXd mcrProfiles = verb("MCR", "BuildCResPuresShape", mcr, 0);

  // Each model resolves the rows again as least squares on its run's profiles.
  EXPECT_EQ(modelAlgorithms(), (std::multiset<std::string>{"ALS", "MCR"}));
  for (MvModel* m : models()) {
    const std::string alg = m->GetAlgName();
    AlgResultID* predicted = predict(m, all);
    ASSERT_NE(predicted, nullptr) << alg;
    Matrix* stored = alg == "ALS" ? matrixItem(predicted, "ALSPdtAmounts") : nullptr;
    const MatrixXd got = alg != "ALS" ? verb("MCR", "BuildCResPdtAmount", predicted, 0)
                         : stored     ? toEigen(stored)
                                      : MatrixXd();
    const MatrixXd want = leastSquares(alg == "ALS" ? alsProfiles : mcrProfiles);
    ASSERT_EQ(got.rows(), want.rows()) << alg;
    ASSERT_EQ(got.cols(), want.cols()) << alg;
    EXPECT_LE((got - want).cwiseAbs().maxCoeff(), 1e-5 * want.cwiseAbs().maxCoeff()) << alg << " model amounts";
  }
}

// Bad input on the same road: each is refused with its declared error, and neither the open
// workspace nor any file changes.
// Every algorithm's run comes back from a project in the store-tree form (what a batch script's
// 'F' writes): after a restart the loaded run holds the same items, its server answers a verb as
// the run's did, and no note says the results were discarded. The wine table with its class
// marked and its last column as the Y variable, all samples in one subset; PCA's reloaded
// eigenvalues and scores are also set against the decomposition of the autoscaled X computed here.
TEST_F(RoadTest, EveryRunComesBackFromAStoreTreeProject) {
  std::string text = readBytes(std::string(SOLVARINE_EXAMPLES_DIR) + "/wine.csv");
  text.insert(0, "*");
  text.insert(text.rfind(',', text.find('\n')) + 1, "$");
  const std::string csv = files_.File("wine-y.csv");
  writeBytes(csv, text);
  const MatrixXd z = autoscaled(readWine(std::string(SOLVARINE_EXAMPLES_DIR) + "/wine.csv").x.leftCols(12));
  const std::string project = files_.File("reload.slv2");
  constexpr ULONG kFactors = 3;
  auto calibration = [](CALOptions* o) {
    o->SetScaling(SCALING_MEAN_CENTER);
    o->SetComponents(kFactors);
    o->SetValidation(VALIDATING_CROSS);
    o->SetLeaveOut(1);
  };
  struct Case {
    const char* alg;
    std::function<AlgResultID*(ULONG)> run;
    const char* verb;  // one that asks the run's server; none where the result keeps no server
    bool decomposed = false;  // the autoscaled X's own decomposition is the reference
    LONG argument = 0;        // the verb's argument: the Y variable for the regressions
  };
  const Case cases[] = {
      {"PCA",
       [&](ULONG set) {
         return run<PCAOptions>("PCA", set, [](PCAOptions* o) {
           o->SetScaling(SCALING_AUTOSCALE);
           o->SetComponents(kFactors);
         });
       },
       "BuildRes", true},
      {"PCA",
       [&](ULONG set) {
         return run<PCAOptions>(
             "PCA", set,
             [](PCAOptions* o) {
               o->SetScaling(SCALING_MEAN_CENTER);
               o->SetComponents(kFactors);
             },
             {XFM_SNV});
       },
       "BuildXReconstructed"},
      {"HCA", [&](ULONG set) { return run<HCAOptions>("HCA", set, [](HCAOptions* o) { o->SetScaling(SCALING_AUTOSCALE); }); },
       nullptr},
      {"KNN",
       [&](ULONG set) {
         return run<KNNOptions>("KNN", set, [](KNNOptions* o) {
           o->SetScaling(SCALING_AUTOSCALE);
           o->SetComponents(5);
         });
       },
       "BuildMisClass"},
      {"SIMCA",
       [&](ULONG set) {
         return run<SIMCAOptions>("SIMCA", set, [](SIMCAOptions* o) {
           o->SetScaling(SCALING_AUTOSCALE);
           o->SetComponents(2);
         });
       },
       "BuildAllDist"},
      {"PCR", [&](ULONG set) { return run<CALOptions>("PCR", set, calibration); }, "BuildYFit", false, 1},
      {"PLS", [&](ULONG set) { return run<CALOptions>("PLS", set, calibration); }, "BuildYFit", false, 1},
      {"PLS-DA",
       [&](ULONG set) {
         return run<CALOptions>("PLS-DA", set, [](CALOptions* o) {
           o->SetScaling(SCALING_MEAN_CENTER);
           o->SetComponents(kFactors);
           o->SetClassVarIndexForYs(1);
         });
       },
       "BuildClassPredicted"},
      {"CLS", [&](ULONG set) { return run<CLSOptions>("CLS", set, [](CLSOptions* o) { o->SetValidation(VALIDATING_NONE); }); },
       "BuildYFit", false, 1},
      {"LWR",
       [&](ULONG set) {
         return run<LWROptions>("LWR", set, [](LWROptions* o) {
           o->SetScaling(SCALING_AUTOSCALE);
           o->SetComponents(kFactors);
           o->SetNeighbors(15);
           o->SetAlgoID(5);
         });
       },
       nullptr},
      {"ALS",
       [&](ULONG set) {
         return run<ALSOptions>("ALS", set, [](ALSOptions* o) {
           o->SetComponents(2);
           o->SetNonNegativityOfAmounts(1);
           o->SetNonNegativityOfProfiles(1);
         });
       },
       "BuildALSAmount"},
      {"MCR", [&](ULONG set) { return run<CRESOptions>("MCR", set, [](CRESOptions* o) { o->SetComponents(2); }); },
       "BuildCResEigenVal"},
      {"XFORM",
       [&](ULONG set) {
         const ULONG snvOnly[] = {XFM_SNV};
         return run<TransformOptions>(
             "XFORM", set, [&](TransformOptions* o) { o->GetTransformOptionsTR()->SetUsedMethods(1, snvOnly); },
             {XFM_SNV});
       },
       nullptr},
  };
  // The verb's answer; empty when there is none.
  auto answerOf = [](const Case& c, AlgResultID* id) -> MatrixXd {
    if (!c.verb) return MatrixXd();
    Counted<DataType> answer = Counted<DataType>::Hold(qemASMGet(c.alg)->DoAlgVerb(c.verb, id, c.argument, 0));
    auto* m = dynamic_cast<Matrix*>(answer.get());
    return m ? toEigen(m) : MatrixXd();
  };
  // One case; a failed assertion ends only its own case.
  auto check = [&](const Case& c) {
    restart();
    ASSERT_TRUE(load(csv, kFileTypeAscii)) << testkit::NewestErrorText();
    ASSERT_TRUE(qemACActivate(1));
    ASSERT_EQ(qemGetNumDepVars(), 1u);
    ASSERT_NE(makeSet("Set A", {}), kNoHandle);
    AlgResultID* ran = c.run(setNamed("Set A"));
    ASSERT_NE(ran, nullptr);
    const MatrixXd answered = answerOf(c, ran);
    if (c.verb) {
      EXPECT_NE(answered.size(), 0) << c.verb << " before saving: " << testkit::NewestErrorText();
    }
    const auto saved = snapshot(true);
    ASSERT_TRUE(qemSaveFile(project.c_str(), kFileTypeStoreTree, 0, false)) << testkit::NewestErrorText();

    restart();
    const size_t logged = logText().size();
    FILE_TYPE_TAG type = kFileTypeStoreTree;
    ULONG sub = 0;
    ASSERT_EQ(qemLoadFile(project.c_str(), &type, &sub, false), 1u) << testkit::NewestErrorText();
    EXPECT_EQ(logText().find("results discarded", logged), std::string::npos) << logText().substr(logged);
    expectSameSnapshot(snapshot(true), saved, c.alg);
    const ULONG set = setNamed("Set A");
    const std::vector<ULONG> results = resultHandles(set);
    ASSERT_EQ(results.size(), 1u);
    auto* id = new AlgResultID(new MvName(c.alg, 0), results[0], set);
    id->AddRef();
    held_.push_back(id);
    // The reloaded server starts from the stored single-precision items: the same to their rounding.
    const MatrixXd reanswered = answerOf(c, id);
    if (c.verb) {
      ASSERT_EQ(reanswered.rows(), answered.rows()) << c.verb << " after loading: " << testkit::NewestErrorText();
      ASSERT_EQ(reanswered.cols(), answered.cols()) << c.verb;
      EXPECT_LE((reanswered - answered).cwiseAbs().maxCoeff(), 1e-5 * answered.cwiseAbs().maxCoeff()) << c.verb;
    }
    if (c.decomposed) {
      Eigen::JacobiSVD<MatrixXd> svd(z, Eigen::ComputeThinU);
      const VectorXd s = svd.singularValues();
      Matrix* lambda = matrixItem(id, "hLambda");
      Matrix* scores = matrixItem(id, "hLs");
      ASSERT_TRUE(lambda && scores && lambda->GetRows() == kFactors);
      for (ULONG a = 1; a <= kFactors; ++a)
        EXPECT_NEAR(lambda->Get(1, a), s(a - 1) * s(a - 1), 1e-5 * s(0) * s(0)) << "eigenvalue " << a;
      expectSameUpToSign(toEigen(scores), svd.matrixU().leftCols(kFactors) * s.head(kFactors).asDiagonal(), 1e-5,
                         "reloaded PCA scores");
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alg);
    check(c);
  }
}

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
    const std::string said = platform::MessageBoxCount() > boxes ? platform::LastMessageBoxRequest().text : testkit::NewestErrorText();
    EXPECT_FALSE(said.empty()) << c.what << ": refused without a word";
    EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
    expectSameSnapshot(snapshot(), before, c.what);
    EXPECT_TRUE(folderState(files_.Path()) == disk) << c.what << ": a file changed";
    EXPECT_TRUE(folderState(home_.Path()) == home) << c.what << ": the home folder changed";
    EXPECT_TRUE(exits().empty()) << c.what;
  }
}

}  // namespace
