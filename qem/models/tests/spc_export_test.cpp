// The calibration-file export of PCR and PLS models: the file of an autoscaled PCR model float
// by float with its coefficients against the test's own least squares, the means and norms each
// scaling writes, the refusals, and the per-Y file names; a failed Y leaves no file of any Y.
#include "qem/models/spc_export.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "qem/models/pcr_model.h"
#include "qem/models/tests/export_fixture.h"
#include "shared/transform_options_tr.h"
#include "testing/declared_errors.h"
#include "testing/scratch_folder.h"

namespace {

std::vector<float> ReadFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out(bytes.size() / 4);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

class SpcExportTest : public exporttest::ExportFixture {
 protected:
  // Five wavelengths, the third left out (its name need not be a number), one Y, PCR at k = 2.
  exporttest::Shape Pcr(SCALING scaling = SCALING_AUTOSCALE) {
    exporttest::Shape s;
    s.xNames = {"1100", "1102", "x3 excluded", "1106", "1108"};
    s.yNames = {"Fat"};
    s.excluded = {3};
    s.algorithm = kAlgoPCR;
    s.scaling = scaling;
    return s;
  }
  PcrModel* Model() { return Linked<PcrModel>("Spectra:PCR1"); }
  ULONG Refusal(std::string* source = nullptr) { return testkit::TakeError(source); }
  testkit::ScratchFolder folder_{"cal"};
};

TEST_F(SpcExportTest, AnAutoscaledPcrModelFileFloatByFloat) {
  Build(Pcr());
  PcrModel* m = Model();
  const std::string path = folder_.File("M.CAL");
  ASSERT_TRUE(m->WriteGalacticModel(path.c_str()));
  const std::vector<float> f = ReadFloats(path);
  ASSERT_EQ(f.size(), 112u);
  EXPECT_EQ(std::filesystem::file_size(path), 448u);
  uint32_t word12 = 0;
  std::memcpy(&word12, &f[12], 4);
  EXPECT_EQ(word12, 0x40066666u);
  const std::vector<std::pair<size_t, float>> header = {{0, 909}, {1, 1}, {2, 4}, {3, 3}, {4, 2}, {5, 1},
                                                        {6, 1},   {7, 1}, {13, 8}, {23, 2}};
  for (size_t w = 0; w < 63; ++w) {
    float want = 0;
    for (const auto& [at, value] : header)
      if (at == w) want = value;
    if (w != 12) {
      EXPECT_EQ(f[w], want) << "header word " << w;
    }
  }
  const float regions[] = {1100, 1102, 1, 2, 1106, 1108, 1, 2};
  for (size_t j = 0; j < 8; ++j) EXPECT_EQ(f[63 + j], regions[j]) << "region value " << j;
  const float name[15] = {'F', 'a', 't'};
  for (size_t j = 0; j < 15; ++j) EXPECT_EQ(f[71 + j], name[j]) << "name " << j;

  // L = V diag(sqrt e), e the scores' column sums of squares; B the least squares of the scaled
  // y on the unit scores and a column of ones; D = diag(1 / e).
  const exporttest::YRun& run = runs_[0];
  const Eigen::VectorXd e = run.scores.colwise().squaredNorm().transpose();
  Eigen::MatrixXd t(8, 3);
  t << run.scores * e.cwiseSqrt().cwiseInverse().asDiagonal(), Eigen::VectorXd::Ones(8);
  const Eigen::VectorXd b = t.colPivHouseholderQr().solve(ysScaled_.col(0));
  size_t at = 86;
  for (Eigen::Index c = 0; c < 2; ++c)
    for (Eigen::Index r = 0; r < 4; ++r, ++at) EXPECT_NEAR(f[at], run.v(r, c) * std::sqrt(e(c)), 1e-4) << at;
  for (Eigen::Index c = 0; c < 3; ++c, ++at) EXPECT_NEAR(f[at], b(c), 1e-4) << "coefficient " << c;
  for (Eigen::Index c = 0; c < 2; ++c)
    for (Eigen::Index r = 0; r < 2; ++r, ++at) EXPECT_NEAR(f[at], r == c ? 1 / e(c) : 0.0, 1e-6) << at;
  EXPECT_NEAR(f[at++], run.ess.col(1).sum(), 1e-4) << "the model residual at two factors";
  for (Eigen::Index j = 0; j < 4; ++j, ++at) EXPECT_NEAR(f[at], xMeans_(j), 1e-5) << "x mean " << j;
  EXPECT_NEAR(f[at++], yMeans_(0), 1e-4);
  for (Eigen::Index j = 0; j < 4; ++j, ++at) EXPECT_NEAR(f[at], xNorms_(j), 1e-5) << "x norm " << j;
  EXPECT_NEAR(f[at++], yNorms_(0), 1e-4);
  EXPECT_EQ(at, 112u);
  EXPECT_EQ(FilesIn(folder_.Path()), std::set<std::string>{"M.CAL"}) << "no temporary stays";
  m->Release();
}

TEST_F(SpcExportTest, MeansFollowCentringAndNormsFollowScaling) {
  const struct {
    SCALING scaling;
    bool means, norms;
  } cases[] = {{SCALING_MEAN_CENTER, true, false}, {SCALING_VARIANCE, false, true}};
  for (const auto& c : cases) {
    Build(Pcr(c.scaling));
    PcrModel* m = Model();
    const std::string path = folder_.File(c.means ? "centred.cal" : "scaled.cal");
    ASSERT_TRUE(m->WriteGalacticModel(path.c_str()));
    const std::vector<float> f = ReadFloats(path);
    ASSERT_EQ(f.size(), 107u);
    EXPECT_EQ(f[6], c.norms ? 1.0f : 0.0f);
    EXPECT_EQ(f[7], c.means ? 1.0f : 0.0f);
    const Eigen::VectorXd& x = c.means ? xMeans_ : xNorms_;
    for (Eigen::Index j = 0; j < 4; ++j) EXPECT_NEAR(f[102 + size_t(j)], x(j), 1e-5) << j;
    EXPECT_NEAR(f[106], c.means ? yMeans_(0) : yNorms_(0), 1e-4);
    m->Release();
    TearDown();
    SetUp();
  }
}

TEST_F(SpcExportTest, RefusalsNameTheirCauseAndWriteNothing) {
  const std::string path = folder_.File("R.CAL");
  const struct {
    const char* what;
    ULONG code;
  } cases[] = {{"osc", 20951}, {"letter", 20952}, {"transforms", 20953}, {"range", 20954}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exporttest::Shape s = Pcr(std::strcmp(c.what, "range") == 0 ? SCALING_RANGE : SCALING_AUTOSCALE);
    if (std::strcmp(c.what, "letter") == 0) s.xNames[1] = "11O2";
    Build(s);
    PcrModel* m = Model();
    if (std::strcmp(c.what, "osc") == 0) m->GetRecord()->SetNumOSCComponents(1);
    if (std::strcmp(c.what, "transforms") == 0) {
      auto* o = new TransformOptionsTR;
      const ULONG methods[] = {XFM_FirstDerivative};
      o->SetUsedMethods(1, methods);
      ASSERT_TRUE(m->SetXFOptions(o));
    }
    EXPECT_FALSE(m->WriteGalacticModel(path.c_str()));
    std::string source;
    EXPECT_EQ(Refusal(&source), c.code);
    EXPECT_EQ(source, "SPC::SaveSPCModel");
    EXPECT_TRUE(FilesIn(folder_.Path()).empty());
    m->Release();
    TearDown();
    SetUp();
  }
  // A model over a record read from a file has no run to give its X (nor a set to exclude by).
  exporttest::Shape numeric = Pcr();
  numeric.xNames[2] = "1104";
  Build(numeric);
  PcrModel* linked = Model();
  auto* read = new PcrModel("From file", linked->GetRecord());
  read->AddRef();
  EXPECT_FALSE(read->WriteGalacticModel(path.c_str()));
  std::string source, text;
  EXPECT_EQ(testkit::TakeError(&source, &text), 20000u);
  EXPECT_EQ(source, "SPC::GetData");
  EXPECT_EQ(text, "Model not saved. No X data.");
  EXPECT_TRUE(FilesIn(folder_.Path()).empty());
  read->Release();
  linked->Release();
}

TEST_F(SpcExportTest, EveryYGetsItsNumberedFileOrNoneDoes) {
  for (ULONG count : {3u, 12u}) {
    exporttest::Shape s = Pcr();
    s.yNames.clear();
    for (ULONG i = 1; i <= count; ++i) s.yNames.push_back("Y" + std::to_string(i));
    Build(s);
    PcrModel* m = Model();
    testkit::ScratchFolder out("cal");
    ASSERT_TRUE(m->WriteGalacticModel(out.File("M.CAL").c_str()));
    std::set<std::string> want;
    for (ULONG i = 1; i <= count; ++i) want.insert("M" + std::to_string(i) + ".CAL");
    EXPECT_EQ(FilesIn(out.Path()), want);
    // A Y without a factor to write makes the whole export fail, and no file of any Y stays.
    testkit::ScratchFolder failed("cal");
    m->SetBestComponent(1, 0);
    EXPECT_FALSE(m->WriteGalacticModel(failed.File("M.CAL").c_str()));
    std::string text;
    EXPECT_EQ(testkit::TakeError(nullptr, &text), 20000u);
    EXPECT_EQ(text, "Model not saved. The file for Y Y2 could not be written.");
    EXPECT_TRUE(FilesIn(failed.Path()).empty());
    m->Release();
    TearDown();
    SetUp();
  }
}

}  // namespace
