// The sample scripts of examples/scripts run by the program, headless, in a folder holding copies
// of the script and of the files it names, as a user runs them: each ends with status 0 and
// writes what it names, and what it wrote loads back holding the values the test works out
// from the data itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qem/algorithms/algorithms_functions.h"
#include "qem/algorithms/cluster_data_set.h"
#include "qem/algorithms/counted.h"
#include "qem/models/model_enumeration.h"
#include "qem/models/pca_model.h"
#include "qem/models/simca_model.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/model_base.h"
#include "solvarine/script/tests/script_fixture.h"
#include "testing/child_program.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

// Runs each sample script as a child process in a folder of its own, then loads the files it wrote
// back into qem in this process and compares them with figures computed here from the CSV tables.
// Loading happens between start() and stop(), so pointers taken from the workspace are used up
// before stop(). The expected values come from readTable, autoscaled and jacobiEigenvalues, which
// use no qem code and so give an independent answer. Three of the tests run their script twice,
// the second time in a second folder.
const std::string kScripts = std::string(SOLVARINE_EXAMPLES_DIR) + "/../scripts";
const std::string kData = SOLVARINE_EXAMPLES_DIR;

// The table of a data file: the class, then the measurements, one row per sample.
struct Table {
  // Entry i belongs to row i of x; readTable pushes to both once per line.
  std::vector<int> classes;
  std::vector<std::vector<double>> x;
};

// The first line is dropped as a header. std::stoi and std::stod throw on a cell that does not
// start with a number, so a blank line inside the file ends the test with an exception.
Table readTable(const std::string& path) {
  Table t;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::stringstream cells(line);
    std::string cell;
    std::getline(cells, cell, ',');
    t.classes.push_back(std::stoi(cell));
    std::vector<double> row;
    while (std::getline(cells, cell, ',')) row.push_back(std::stod(cell));
    t.x.push_back(row);
  }
  return t;
}

// Each column centred and divided by its standard deviation (n - 1).
std::vector<std::vector<double>> autoscaled(std::vector<std::vector<double>> x) {
  // Needs at least two rows, because x[0] is read and n - 1 is a divisor, and no constant column,
  // whose standard deviation of 0 would divide below.
  const size_t n = x.size(), p = x[0].size();
  for (size_t j = 0; j < p; ++j) {
    double mean = 0, ss = 0;
    for (size_t i = 0; i < n; ++i) mean += x[i][j] / n;
    for (size_t i = 0; i < n; ++i) ss += (x[i][j] - mean) * (x[i][j] - mean);
    const double sd = std::sqrt(ss / (n - 1));
    // Mean and deviation must be complete before this overwrites the column. A column 1, 2, 3 has
    // mean 2, ss 2 and sd 1, and becomes -1, 0, 1. The table came in by value, so the caller's
    // copy keeps its raw numbers.
    for (size_t i = 0; i < n; ++i) x[i][j] = (x[i][j] - mean) / sd;
  }
  return x;
}

// The eigenvalues of a symmetric matrix by cyclic Jacobi rotations, largest first.
std::vector<double> jacobiEigenvalues(std::vector<std::vector<double>> a) {
  const size_t p = a.size();
  for (int sweep = 0; sweep < 100; ++sweep) {
    // Sum of squares above the diagonal, which suffices because the matrix is symmetric. Once it
    // is below 1e-22 no entry there exceeds 1e-11 in size and the diagonal holds the eigenvalues;
    // the 100 sweeps only bound the loop.
    double off = 0;
    for (size_t i = 0; i < p; ++i)
      for (size_t j = i + 1; j < p; ++j) off += a[i][j] * a[i][j];
    if (off < 1e-22) break;
    for (size_t i = 0; i < p; ++i)
      for (size_t j = i + 1; j < p; ++j) {
        // An entry that is already zero needs no rotation and would be a zero divisor in theta.
        if (std::fabs(a[i][j]) < 1e-300) continue;
        const double theta = (a[j][j] - a[i][i]) / (2 * a[i][j]);
        // The smaller root of t * t + 2 * theta * t - 1 = 0, so the rotation never exceeds 45
        // degrees. For the matrix 2 1 / 1 2, theta is 0, t is 1 and c = s = 0.7071; the two loops
        // below leave 1 and 3 on the diagonal and 0 beside them.
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (size_t k = 0; k < p; ++k) {
          // Both old values are read before either is written, since each new one depends on both.
          // Columns i and j turn first, then rows i and j, which together keep the matrix
          // symmetric and its eigenvalues unchanged.
          const double aki = a[k][i], akj = a[k][j];
          a[k][i] = c * aki - s * akj;
          a[k][j] = s * aki + c * akj;
        }
        for (size_t k = 0; k < p; ++k) {
          const double aik = a[i][k], ajk = a[j][k];
          a[i][k] = c * aik - s * ajk;
          a[j][k] = s * aik + c * ajk;
        }
      }
  }
  std::vector<double> values;
  for (size_t i = 0; i < p; ++i) values.push_back(a[i][i]);
  // An ascending sort over reverse iterators leaves the vector in descending order.
  std::sort(values.rbegin(), values.rend());
  return values;
}

// A result of a script run in process, kept by its handle.
class HandleHost : public slvscript::RecordingScriptHost {
 public:
  void Finished(const ScriptState& state) override {
    // The base call still fills the dump; the override only adds the handle.
    RecordingScriptHost::Finished(state);
    resultHandle = state.resultHandle;
  }
  ULONG resultHandle = 0xFFFFFFFFu;
};

class ExampleScriptsTest : public slvscript::ScriptFixture {
 protected:
  // The script run by the program in a fresh folder with copies of the files it names.
  testkit::ChildOutcome runExample(const std::string& script, const std::filesystem::path& folder) {
    // Also creates the folder itself. It must not already hold the files, because copy_file
    // without options throws when its target exists, so every run needs its own folder.
    std::filesystem::create_directories(folder / "config");
    for (const std::string& name : {script, std::string("every-fifth.rowbits")})
      std::filesystem::copy_file(kScripts + "/" + name, folder / name);
    for (const char* name : {"iris-classes.csv", "wine-classes.csv"})
      std::filesystem::copy_file(kData + "/" + name, folder / name);
    return testkit::RunChild({SOLVARINE_PROGRAM, script}, folder.string(),
                             {{"MORVENHALE_CONFIG", (folder / "config").string()}, {"DISPLAY", ""}});
  }
  // Every run of the test checks the same: status 0, no error and the files named written.
  void expectClean(const testkit::ChildOutcome& outcome, const std::filesystem::path& folder,
                   const std::vector<std::string>& written) {
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err.find("error"), std::string::npos) << outcome.err;
    // file_size throws for a missing file, so a missing one is counted as 0 bytes and fails under
    // its name like an empty one.
    for (const std::string& name : written)
      EXPECT_GT(std::filesystem::exists(folder / name) ? std::filesystem::file_size(folder / name) : 0u, 0u) << name;
  }
  // The one model of a model file, loaded into a workspace that held none.
  MvModel* loadModel(const std::filesystem::path& path) {
    Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 0u));
    names->Add(path.c_str());
    if (qemMSMLoadModels(names.get()) != 1) return nullptr;
    ModelEnumeration* all = qemMSMEnumerate();
    // More or fewer than one model gives nullptr, so callers load into a freshly started
    // workspace. The pointer is used after the enumeration is released, and callers don't release
    // it.
    MvModel* model = all && all->GetCount() == 1 ? all->GetModel(0) : nullptr;
    if (all) all->Release();
    return model;
  }
  bool loadProject(const std::filesystem::path& path) {
    ULONG type = 1, sub = 0;
    return qemLoadFile(path.c_str(), &type, &sub, false) == 1;
  }
  testkit::ScratchFolder runs_{"example-scripts"};
};

// The percent variance of factor k of an autoscaled PCA: its scores' sum of squares over the
// whole autoscaled table's, (n - 1) p.
std::vector<double> percentVariance(PcaModel* model, size_t samples, size_t variables) {
  std::vector<double> out;
  Matrix* scores = model ? model->GetScores() : nullptr;
  // A null model, as after a failed cast, gives an empty list, which the caller's size check
  // reports.
  if (!scores) return out;
  // Accepts scores stored either way round: 150 rows by 3 columns gives 3 factors, as does 3 by
  // 150. Get takes the column first and counts from 1.
  const bool factorsAreColumns = scores->GetRows() == samples;
  const ULONG factors = factorsAreColumns ? scores->GetCols() : scores->GetRows();
  for (ULONG k = 1; k <= factors; ++k) {
    double ss = 0;
    for (ULONG i = 1; i <= samples; ++i) {
      const double t = factorsAreColumns ? scores->Get(k, i) : scores->Get(i, k);
      ss += t * t;
    }
    // For 150 samples and 4 variables the divisor is 149 * 4 = 596.
    out.push_back(100 * ss / ((samples - 1) * double(variables)));
  }
  return out;
}

TEST_F(ExampleScriptsTest, IrisPcaExplainsTheCorrelationMatrixsEigenvalues) {
  const Table iris = readTable(kData + "/iris.csv");
  const auto z = autoscaled(iris.x);
  const size_t n = z.size(), p = z[0].size();
  // Becomes the correlation matrix, with ones on its diagonal. Its eigenvalues therefore add up to
  // p, and 100 * eigen / p is a factor's percent.
  std::vector<std::vector<double>> r(p, std::vector<double>(p, 0));
  for (size_t i = 0; i < n; ++i)
    for (size_t a = 0; a < p; ++a)
      for (size_t b = 0; b < p; ++b) r[a][b] += z[i][a] * z[i][b] / (n - 1);
  const std::vector<double> eigen = jacobiEigenvalues(r);

  std::vector<std::vector<double>> runs;
  for (const char* name : {"first", "second"}) {
    const auto folder = runs_.Path() / name;
    expectClean(runExample("iris-pca.sscript", folder), folder, {"iris-pca.slm", "iris-pca.slv2"});
    start();
    EXPECT_TRUE(loadProject(folder / "iris-pca.slv2")) << testkit::NewestErrorText();
    EXPECT_EQ(qemGetNumSamples(), 150u);
    stop();
    // A second session, because loadModel accepts only a workspace whose single model is the one
    // it loaded.
    start();
    MvModel* model = loadModel(folder / "iris-pca.slm");
    // A failed ASSERT leaves the test before stop(); the fixture's TearDown then stops qem.
    ASSERT_NE(model, nullptr) << testkit::NewestErrorText();
    ASSERT_NE(model->GetModelBase(), nullptr);
    EXPECT_EQ(model->GetModelBase()->GetComponentTotal(), 3u);
    EXPECT_EQ(model->GetModelBase()->GetXVarsIncl(), 4u);
    runs.push_back(percentVariance(dynamic_cast<PcaModel*>(model), n, p));
    stop();
  }
  ASSERT_EQ(runs[0].size(), 3u);
  // Shares to 1e-5: percents to 1e-3.
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(runs[0][k], 100 * eigen[k] / p, 1e-3) << "factor " << k + 1;
  // Compared without tolerance: both runs must agree to the last bit.
  EXPECT_EQ(runs[0], runs[1]) << "a second run of the script makes the same model";
}

TEST_F(ExampleScriptsTest, WineHcaFirstJoinsTheNearestPair) {
  const auto folder = runs_.Path() / "hca";
  expectClean(runExample("wine-hca.sscript", folder), folder, {"wine-hca.slv2"});
  start();
  EXPECT_TRUE(loadProject(folder / "wine-hca.slv2")) << testkit::NewestErrorText();
  EXPECT_EQ(qemGetNumSamples(), 178u);
  stop();

  // The project holds no result qem can read back: the same script, run in process, shows the
  // merges the program made.
  const auto z = autoscaled(readTable(kData + "/wine.csv").x);
  size_t nearA = 0, nearB = 1;
  double best = 1e300;
  for (size_t a = 0; a < z.size(); ++a)
    for (size_t b = a + 1; b < z.size(); ++b) {
      double d = 0;
      for (size_t j = 0; j < z[a].size(); ++j) d += (z[a][j] - z[b][j]) * (z[a][j] - z[b][j]);
      // Squared distances order pairs as distances do, so no root is taken. On a tie the strict
      // comparison keeps the pair found first.
      if (d < best) best = d, nearA = a, nearB = b;
    }
  start();
  const std::filesystem::path before = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it is put back before the first ASSERT
  // that could leave the test.
  std::filesystem::current_path(folder);
  HandleHost host;
  ScriptReport report = RunScriptFile((folder / "wine-hca.sscript").string(), host, false);
  std::filesystem::current_path(before);
  ASSERT_EQ(report.outcome, ScriptOutcome::kEnded) << testkit::NewestErrorText();
  AlgResultID* result = qemGetAlgResult(host.resultHandle);
  ASSERT_NE(result, nullptr);
  auto* clusters = dynamic_cast<ClusterDataSet*>(qemGetAlgResult(result, "Cluster Data", nullptr));
  ASSERT_NE(clusters, nullptr);
  // Each merge lowers the number of clusters by one, so 178 samples need 177 merges.
  ASSERT_EQ(clusters->ClusterCount(), 177u);
  std::vector<LONG> first = {clusters->IdxLo(0), clusters->IdxHigh(0)};
  // The order of the two members within a merge is not part of the check. nearA is always below
  // nearB, and the + 1 turns them into qem's sample numbers, which count from 1.
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<LONG>{LONG(nearA + 1), LONG(nearB + 1)}));
  EXPECT_EQ(clusters->NumSamps(0), 2);
}

TEST_F(ExampleScriptsTest, WineSimcaHasAClassModelPerCultivar) {
  const Table wine = readTable(kData + "/wine.csv");
  std::vector<ULONG> sizes(3, 0);
  // Classes are numbered 1 to 3 in the file, so class c is counted at c - 1; another number would
  // index outside the vector.
  for (int c : wine.classes) ++sizes[size_t(c - 1)];
  for (const char* name : {"first", "second"}) {
    const auto folder = runs_.Path() / name;
    expectClean(runExample("wine-simca.sscript", folder), folder, {"wine-simca.slm"});
    start();
    auto* model = dynamic_cast<SimcaModel*>(loadModel(folder / "wine-simca.slm"));
    ASSERT_NE(model, nullptr) << testkit::NewestErrorText();
    ASSERT_EQ(model->GetClassTotal(), 3u);
    std::vector<ULONG> modelled;
    for (ULONG i = 0; i < 3; ++i) modelled.push_back(model->GetNumModelSamples(i));
    // Also checks the order: class model i must hold the samples of class i + 1.
    EXPECT_EQ(modelled, sizes) << name;
    stop();
  }
  // Fixes the counts of the data file itself, 178 in all, so a wrongly read table can't agree with
  // an equally wrong model.
  EXPECT_EQ(sizes, (std::vector<ULONG>{59, 71, 48}));
}

TEST_F(ExampleScriptsTest, IrisSubsetKnnLeavesOutEveryFifthSample) {
  std::vector<std::string> bits;
  for (const char* name : {"first", "second"}) {
    const auto folder = runs_.Path() / name;
    expectClean(runExample("iris-subset-knn.sscript", folder), folder, {"iris-subset-knn.slv2"});
    start();
    ASSERT_TRUE(loadProject(folder / "iris-subset-knn.slv2")) << testkit::NewestErrorText();
    Exclude* subset = qemXSMFind("Every fifth left out");
    ASSERT_NE(subset, nullptr);
    DataBitmap* rows = qemXSMRowBitmap(subset->GetHandle());
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->NumBits(), 150u);
    std::string set;
    for (ULONG i = 1; i <= 150; ++i) set += rows->TestBit(i) ? '1' : '0';
    // A set bit marks a sample left out: 5, 10 and so on to 150, 30 in all. Bits count from 1, the
    // string from 0.
    for (ULONG i = 1; i <= 150; ++i) EXPECT_EQ(set[i - 1] == '1', i % 5 == 0) << "sample " << i;
    // The subset leaves out samples only, no variable.
    EXPECT_EQ(qemXSMColBitmap(subset->GetHandle())->TotalSet(), 0u);
    bits.push_back(set);
    stop();
  }
  EXPECT_EQ(bits[0], bits[1]);
}

}  // namespace
