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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/kernel/ini_file.h"
#include "platform/kernel/process.h"
#include "grafon/windows/message_box.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/cluster_data_set.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/als_opts.h"
#include "qem/drivers/cls_options.h"
#include "qem/drivers/cres_opts.h"
#include "qem/drivers/hca_opts.h"
#include "qem/drivers/knn_opts.h"
#include "qem/drivers/lwr_options.h"
#include "qem/drivers/pca_opts.h"
#include "qem/drivers/simca_opts.h"
#include "qem/frame/mv_application.h"
#include "qem/models/model_enumeration.h"
#include "qem/models/mv_model.h"
#include "qem/qem.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/result_functions.h"
#include "shared/model_base.h"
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

#pragma GCC diagnostic ignored "-Wunused-function"  // TEMP
namespace {

namespace fs = std::filesystem;
using Eigen::MatrixXd;
using Eigen::VectorXd;

// ---------------------------------------------------------------------------------------------
// The host and the files.

// The host's callback object: it keeps every topic the library sends.
class RecordingHost : public MvApplication {
 public:
  explicit RecordingHost(std::vector<std::string>* topics) : MvApplication(nullptr, nullptr, nullptr, 0), topics_(topics) {}
  void Update(char* topic, AppUpdateInfo*) override { topics_->push_back(topic ? topic : ""); }
  void UpdateMenuStates() override {}

 private:
  std::vector<std::string>* topics_;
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
  MatrixXd x;               // samples x X variables, as the workspace holds them (floats)
  MatrixXd y;               // samples x Y variables (empty for the wine table)
  std::vector<int> classes;  // one per sample (empty for the spectral table)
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
Table makeSpectral(MatrixXd* amounts) {
  std::mt19937 gen(20261217u);
  std::uniform_real_distribution<double> amount(0.2, 1.8);
  std::normal_distribution<double> noise(0.0, 0.002);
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
  if (amounts) *amounts = a;
  return t;
}

// The spectral table as a comma-separated file: a name column, 401 X columns, two Ys marked '$'.
void writeSpectralCsv(const Table& t, const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "";
  for (int j = 0; j < kChannels; ++j) out << ",ch" << j + 1;
  out << ",$y1,$y2\r\n";
  char cell[32];
  for (Eigen::Index i = 0; i < t.x.rows(); ++i) {
    out << "s" << i + 1;
    for (Eigen::Index j = 0; j < t.x.cols(); ++j) {
      std::snprintf(cell, sizeof cell, ",%.9g", float(t.x(i, j)));
      out << cell;
    }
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

// The savable items of a result tree with their values (matrices and vectors) or archive bytes.
void dumpTree(Datum* node, const std::string& path, std::vector<std::string>& out) {
  for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
    Datum* child = node->Child(k);
    if (!child->IsSavable()) continue;
    const std::string here = path + "/" + (child->GetName() ? child->GetName() : "");
    DataType* data = child->GetData();
    if (auto* m = dynamic_cast<Matrix*>(data))
      out.push_back(here + " " + valuesOf(m));
    else if (auto* v = dynamic_cast<Vector*>(data))
      out.push_back(here + " " + valuesOf(v));
    else
      out.push_back(here + " type " + std::to_string(child->GetDataType()));
    dumpTree(child, here, out);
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

std::vector<std::string> snapshot() {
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
      lines.push_back(std::string(" result ") + (root && root->GetName() ? root->GetName() : "?"));
      dumpTree(root, "  ", lines);
    }
  }
  for (MvModel* m : models()) {
    ULONG size = 0;
    ModelBase* record = m->GetModelBase();
    lines.push_back(std::string("model ") + (m->GetName() ? m->GetName() : "") + " algorithm " +
                    std::to_string(record ? record->GetModelType() : 0) + " components " +
                    std::to_string(m->GetComponentTotal()) + " x " + std::to_string(m->GetXVarsIncl()) + "/" +
                    std::to_string(m->GetXVarsTotal()) + " " + std::to_string(size));
  }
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
    // Until the PLS-DA driver lands its registry row has no maker, and the start-up would stop
    // there; the row is given the base driver, which runs nothing, for as long as that lasts.
    plsdaRow_ = &qemASMTable()[10];
    if (!plsdaRow_->maker) plsdaRow_->maker = [] { return new AlgorithmServer; };
    else plsdaRow_ = nullptr;
    qemSetAppFString(APP_SOLVARINE);
    qemSlvHomeDirPathSet(home_.Path().c_str());
    start();
  }
  void TearDown() override {
    stop();
    if (plsdaRow_) plsdaRow_->maker = nullptr;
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
    ASSERT_TRUE(qemInit()) << newestErrorText();
    started_ = true;
    qemSetApplication(new RecordingHost(&topics_));
    ASSERT_EQ(testkit::NewestError(), 0u) << newestErrorText();
  }
  void stop() {
    if (!started_) return;
    for (AlgResultID* id : held_) id->Release();
    held_.clear();
    EXPECT_TRUE(qemDestroy());
    started_ = false;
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
                   const std::vector<ULONG>& transforms = {}) {
    Counted<Options> options = Counted<Options>::Hold(qemAlgOptGenCopy(alg, false));
    auto* typed = dynamic_cast<O*>(options.get());
    EXPECT_NE(typed, nullptr) << alg;
    if (!typed) return nullptr;
    configure(typed);
    Counted<Options> xform = Counted<Options>::Hold(qemAlgOptGenCopy("XFORM", false));
    auto* t = dynamic_cast<TransformOptions*>(xform.get());
    EXPECT_NE(t, nullptr);
    if (!t) return nullptr;
    if (!transforms.empty()) t->GetTransformOptionsTR()->SetUsedMethods(ULONG(transforms.size()), transforms.data());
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
  std::vector<AlgResultID*> held_;
  ULONG calibration_ = kNoHandle, test_ = kNoHandle;

 private:
  platform::ExitHook previousExit_ = nullptr;
  AlgTableRow* plsdaRow_ = nullptr;
  bool started_ = false;
};

TEST_F(EndToEndTest, Smoke) {
  ASSERT_TRUE(load(wineCsv(), kFileTypeAscii)) << newestErrorText();
  EXPECT_EQ(qemGetNumIndepVars(), 13u);
  EXPECT_EQ(qemGetNumClassVars(), 1u);
  EXPECT_EQ(qemGetNumSamples(), 178u);
  makeSets(178);
  AlgResultID* pca = run<PCAOptions>("PCA", calibration_, [](PCAOptions* o) {
    o->SetScaling(SCALING_AUTOSCALE);
    o->SetComponents(5);
  });
  ASSERT_NE(pca, nullptr);
  for (const auto& l : snapshot()) std::printf("%s\n", l.substr(0, 160).c_str());
}

}  // namespace
