// The Guided Wave export of PLS models: the file laid out byte by byte from the model's values,
// its products against the test's own least squares and variances, one file per Y with safe
// names, and the refusals, none of which leaves a file behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "qem/models/pls_model.h"
#include "qem/models/tests/export_fixture.h"
#include "shared/n_mark.h"
#include "shared/transform_options_tr.h"
#include "testing/declared_errors.h"
#include "testing/scratch_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Opened as binary so that line ends in the header are not translated. A file that is missing
// reads as empty, which then fails the comparison.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A set makes the result independent of the order in which the folder is listed, and lists
// leftovers too.
std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// The expected file, assembled plainly: header, table from the section lengths, sections.
struct Golden {
  Bytes bytes;
  std::vector<uint32_t> ends;
  // Each value is narrowed to single precision and appended as its four bytes in memory order.
  void Floats(const std::vector<double>& v) {
    for (double d : v) {
      const float f = float(d);
      uint8_t b[4];
      std::memcpy(b, &f, 4);
      bytes.insert(bytes.end(), b, b + 4);
    }
  }
  // Records where a section stops, counted from the start of the file. These running ends, not the
  // section lengths, go into the table.
  void End() { ends.push_back(uint32_t(bytes.size())); }
};

std::vector<double> Col(const Eigen::MatrixXd& m, Eigen::Index c) {
  return {m.col(c).data(), m.col(c).data() + m.rows()};
}
// Counts rows from 1 and gives an empty list for a null matrix, so a product that was never
// computed fails the size check.
std::vector<double> Col(Matrix* m, ULONG c) {
  std::vector<double> out;
  for (ULONG r = 1; m && r <= m->GetRows(); ++r) out.push_back(m->Get(c, r));
  return out;
}

// Divides by n, unlike the fixture's norm with n - 1: 1, 2, 3 gives 2 / 3 here.
double PopulationVariance(const Eigen::VectorXd& v) { return (v.array() - v.mean()).square().sum() / double(v.size()); }

class GuidedWaveTest : public exporttest::ExportFixture {
 protected:
  // The X names must read as numbers, since the export writes them as the wavelengths of the first
  // section.
  exporttest::Shape OneY() {
    exporttest::Shape s;
    s.xNames = {"1100", "1102", "1104", "1106", "1108"};
    s.yNames = {"Fat"};
    return s;
  }
  // Takes the pending error, so the next case starts without one, and returns its text for the
  // caller to compare.
  std::string Declared() {
    std::string source, text;
    EXPECT_EQ(testkit::TakeError(&source, &text), 20000u);
    EXPECT_EQ(source, "PlsModel::WriteGuidedWaveModel");
    return text;
  }
  testkit::ScratchFolder folder_{"gw"};
};

// The check has two stages: the model's products against figures worked out here, within a
// tolerance, then the whole file byte for byte from the model's products and the fixture's values.
// The Q loadings can be fitted to y without centring it, because scores of mean-centred X sum to
// zero.
TEST_F(GuidedWaveTest, OneYFileIsLaidOutByteByByteAndItsProductsAreTheTestsOwn) {
  Build(OneY());
  PlsModel* m = Linked<PlsModel>("M1");
  ASSERT_TRUE(m->GetGuidedWaveFlag());
  const std::string path = folder_.File("m1.sgw");
  ASSERT_TRUE(m->WriteGuidedWaveModel(path.c_str()));
  const Bytes file = ReadAll(path);
  const exporttest::YRun& run = runs_[0];
  const Eigen::Index n = 8, v = 5, k = 2;
  FBRegResults* r = m->GetResults(0);
  ASSERT_NE(r, nullptr);
  auto word = [&](ULONG w) { return static_cast<Matrix*>(r->words[w]); };

  // Q loadings: least squares of y on the NIPALS scores; variances of y and its residuals; the X
  // residual variances per element of the calibration X.
  const Eigen::VectorXd q = run.scores.colPivHouseholderQr().solve(run.y);
  // The X variances are divided by all elements, 5 * 8 = 40. Entry 0 of the three variance lists
  // stands for no factors, so they have three entries where the other products have two. The
  // validated one at one factor is 0.72 / 40 = 0.018.
  const double s = double(v * n), total = xs_.squaredNorm();
  std::vector<double> yVar = {PopulationVariance(run.y)}, xCal = {total / s}, xVal = {total / s};
  for (Eigen::Index a = 0; a < k; ++a) {
    yVar.push_back(PopulationVariance(run.y - run.fitted.col(a)));
    xCal.push_back(run.ress(a) / s);
    xVal.push_back(run.ess.col(a).sum() / s);
  }
  const struct {
    ULONG word;
    std::vector<double> want;
  } products[] = {{9, {q(0), q(1)}},
                  {10, {run.loadings.col(0).squaredNorm(), run.loadings.col(1).squaredNorm()}},
                  {11, {run.scores.col(0).squaredNorm(), run.scores.col(1).squaredNorm()}},
                  {12, {run.scores.col(0).maxCoeff(), run.scores.col(1).maxCoeff()}},
                  {13, {run.scores.col(0).minCoeff(), run.scores.col(1).minCoeff()}},
                  {14, {1, 1}},
                  {15, yVar},
                  {16, xCal},
                  {17, xVal}};
  for (const auto& p : products) {
    const std::vector<double> got = Col(word(p.word), 1);
    // A wrong size has to stop the test here, as the loop below indexes both lists.
    ASSERT_EQ(got.size(), p.want.size()) << "word " << p.word;
    for (size_t j = 0; j < got.size(); ++j)
      EXPECT_NEAR(got[j], p.want[j], 1e-4 * (1 + std::fabs(p.want[j]))) << "word " << p.word << " entry " << j;
  }

  // The file from the model's own values.
  Golden g;
  // The two header lines take 8 + 4 = 12 bytes, and 17 table entries of two bytes follow, so the
  // first section starts at 46. The table stays zero until all ends are known.
  const std::string header = "1 DF2C\r\nM1\r\n";
  g.bytes.assign(header.begin(), header.end());
  g.bytes.resize(g.bytes.size() + 34);
  g.End();
  g.Floats({1100, 1102, 1104, 1106, 1108}), g.End();
  g.Floats({2}), g.End();
  g.Floats({5}), g.End();
  g.Floats({1}), g.End();
  g.Floats({8}), g.End();
  g.Floats(Col(Eigen::MatrixXd(xMeans_), 0)), g.End();
  g.Floats({yMeans_(0)}), g.End();
  // Weights, and then loadings, go factor by factor: all five variables of the first, then those
  // of the second.
  for (Eigen::Index a = 0; a < k; ++a) g.Floats(Col(run.v, a));
  g.End();
  for (Eigen::Index a = 0; a < k; ++a) g.Floats(Col(run.loadings, a));
  g.End();
  g.Floats(Col(word(9), 1)), g.End();
  // Calibration and validation variances share one section, 2 * 3 values in 24 bytes, so there is
  // a single End for both.
  g.Floats(Col(word(16), 1)), g.Floats(Col(word(17), 1)), g.End();
  g.Floats(Col(word(15), 1)), g.End();
  g.Floats(Col(Eigen::MatrixXd(xNorms_), 0)), g.End();
  g.Floats({yNorms_(0)}), g.End();
  // Squares of word 9, formed in single precision. They go fourth in the next section, where the
  // minima of word 13 come before the maxima of word 12.
  std::vector<double> q2 = Col(word(9), 1);
  for (double& x : q2) x = double(float(x) * float(x));
  for (const std::vector<double>& part : {Col(word(11), 1), Col(word(14), 1), Col(word(10), 1), q2, Col(word(13), 1),
                                          Col(word(12), 1)})
    g.Floats(part);
  g.End();
  g.Floats({0, 0}), g.End();
  ASSERT_EQ(g.ends.size(), 17u);
  // Low byte first: the last end, 310 = 0x0136, is stored as 36 01. The offset 12 holds for a
  // two-letter model name such as M1.
  for (size_t e = 0; e < 17; ++e) {
    g.bytes[12 + 2 * e] = uint8_t(g.ends[e]);
    g.bytes[13 + 2 * e] = uint8_t(g.ends[e] >> 8);
  }

  EXPECT_EQ(file.size(), 310u);
  EXPECT_EQ(g.ends[0], 46u);
  EXPECT_EQ(g.ends[16], 310u);
  EXPECT_EQ(file, g.bytes);
  EXPECT_EQ(FilesIn(folder_.Path()), std::set<std::string>{"m1.sgw"}) << "no temporary stays";
  m->Release();
}

// The table is 16-bit: a file past 64 KiB keeps each offset's low 16 bits, as its readers expect.
TEST_F(GuidedWaveTest, OffsetsBeyondSixteenBitsKeepTheirLowBits) {
  exporttest::Shape s = OneY();
  const uint32_t n = 3000, k = 2;
  s.xNames.clear();
  for (uint32_t v = 0; v < n; ++v) s.xNames.push_back(std::to_string(1000 + v));
  Build(s);
  PlsModel* m = Linked<PlsModel>("M1");
  const std::string path = folder_.File("wide.sgw");
  ASSERT_TRUE(m->WriteGuidedWaveModel(path.c_str()));
  const Bytes file = ReadAll(path);
  // Lengths of the 16 sections in file order, four bytes per value. The ends pass 65536 at entry
  // 9, after the loadings: 72066 is stored as 72066 - 65536 = 6530. The whole file has 84170
  // bytes.
  const uint32_t lengths[16] = {4 * n, 4, 4, 4, 4, 4 * n, 4, 4 * n * k, 4 * n * k, 4 * k, 8 * (k + 1), 4 * (k + 1),
                                4 * n, 4, 24 * k, 8};
  uint32_t end = 46;
  // The last table byte read below is number 45, so a shorter file must stop the test first.
  ASSERT_GE(file.size(), 46u);
  for (int e = 0; e < 17; ++e) {
    if (e > 0) end += lengths[e - 1];
    EXPECT_EQ(file[12 + 2 * e] | file[13 + 2 * e] << 8, int(end % 65536)) << "entry " << e;
  }
  EXPECT_EQ(file.size(), end);
  EXPECT_GT(end, 65536u);
  m->Release();
}

// With several Ys the Y's name goes between the file name and its extension, whereas a single Y
// keeps the path as given. A slash and each dot of ".." turn into underscores, so no name can lead
// out of the folder.
TEST_F(GuidedWaveTest, EveryYGetsItsFileNamedAfterItWithoutFolderSteps) {
  const struct {
    std::vector<std::string> ys;
    std::set<std::string> files;
  } cases[] = {{{"A", "B"}, {"modelA.sgw", "modelB.sgw"}}, {{"a/b", ".."}, {"modela_b.sgw", "model__.sgw"}}};
  for (const auto& c : cases) {
    exporttest::Shape s = OneY();
    s.yNames = c.ys;
    Build(s);
    PlsModel* m = Linked<PlsModel>("M2");
    // A folder for each case, so the listing holds just the files of this model.
    testkit::ScratchFolder out("gw");
    EXPECT_TRUE(m->WriteGuidedWaveModel(out.File("model.sgw").c_str()));
    EXPECT_EQ(FilesIn(out.Path()), c.files);
    // 310 bytes as in the single Y test, because the model name again has two letters and the
    // shape is the same.
    for (const std::string& f : c.files) EXPECT_EQ(ReadAll(out.File(f)).size(), 310u) << f;
    m->Release();
    // Gives the next case an empty workspace. The model is released first, and the closing SetUp
    // is matched by the TearDown that the test framework runs itself.
    TearDown();
    SetUp();
  }
}

TEST_F(GuidedWaveTest, RefusedModelsSayWhyAndLeaveNoFile) {
  const std::string path = folder_.File("refused.sgw");
  const struct {
    SCALING scaling;
    VALIDATING validation;
    bool transforms;
    const char* text;
  } cases[] = {{SCALING_AUTOSCALE, VALIDATING_CROSS, false, "Model not saved.\n\nIt is not mean-centered."},
               {SCALING_MEAN_CENTER, VALIDATING_NONE, false, "Model not saved.\n\nIt is not cross-validated."},
               {SCALING_MEAN_CENTER, VALIDATING_CROSS, true, "Model not saved.\n\nIt contains transforms."}};
  // Each case breaks one condition of an otherwise accepted model, so the message can only come
  // from that condition.
  for (const auto& c : cases) {
    exporttest::Shape s = OneY();
    s.scaling = c.scaling;
    s.validation = c.validation;
    Build(s);
    PlsModel* m = Linked<PlsModel>("M3");
    if (c.transforms) {
      auto* o = new TransformOptionsTR;
      const ULONG methods[] = {XFM_FirstDerivative};
      o->SetUsedMethods(1, methods);
      ASSERT_TRUE(m->SetXFOptions(o));
    }
    EXPECT_FALSE(m->WriteGuidedWaveModel(path.c_str()));
    EXPECT_EQ(Declared(), c.text);
    EXPECT_TRUE(FilesIn(folder_.Path()).empty());
    m->Release();
    TearDown();
    SetUp();
  }
  // More factors than the run's NIPALS items hold: no products, no file.
  Build(OneY());
  PlsModel* wide = Linked<PlsModel>("M6");
  // The record now asks for three factors, while the items of the run hold two columns.
  wide->SetComponentTotal(3);
  EXPECT_FALSE(wide->WriteGuidedWaveModel(path.c_str()));
  EXPECT_EQ(Declared(), "Model not saved. The Guided Wave products of Y Fat could not be computed.");
  EXPECT_TRUE(FilesIn(folder_.Path()).empty());
  wide->Release();
  TearDown();
  SetUp();
  // A model of no run says nothing; one whose X variables are all excluded writes nothing.
  PlsModel unlinked("M4", nullptr);
  EXPECT_FALSE(unlinked.WriteGuidedWaveModel(path.c_str()));
  // The refusal is told by the return value alone, with no error declared.
  EXPECT_EQ(testkit::TakeError(), 0u);
  exporttest::Shape none = OneY();
  none.yNames = {"A", "B"};
  Build(none);
  PlsModel* m = Linked<PlsModel>("M5");
  // Marks all five X variables as left out; the variable index of Set counts from 0 here. The
  // failure shows at the first Y, A, and no file for B may remain either.
  auto* mark = new NMark(1, 1, 5);
  for (ULONG v = 0; v < 5; ++v) mark->Set(1, v);
  ASSERT_TRUE(m->GetModelBase()->SetColumnBitmap(mark));
  EXPECT_FALSE(m->WriteGuidedWaveModel(folder_.File("model.sgw").c_str()));
  EXPECT_EQ(Declared(), "Model not saved. The file for Y A could not be written.");
  EXPECT_TRUE(FilesIn(folder_.Path()).empty()) << "no file of any Y, no temporary";
  m->Release();
}

}  // namespace
