// The SIMCA driver's verbs on a run: each answers at the counts it should (a class's chosen
// count, or every class's), checked against a per-class PCA computed here with Eigen's own SVD;
// the verbs that adjust a plot name its axes and draw its thresholds; prediction verbs on a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "grafon/plot/ref_line.h"
#include "qem/tests/reference_svd.h"
#include "grafon/plot/ref_line_table.h"
#include "interfaces/algservers/simca.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/simca/tests/simca_plots_fixture.h"
#include "qem/views/view_info.h"
#include "velmar/data/ulong.h"
#include "velmar/numerics/distributions.h"

namespace {

using Names = std::vector<std::string>;
constexpr float kP = 0.95f;
const float kValues[] = {1, 2, 5};

// Class c's own model: its autoscaling, its SVD and its total sum of squares.
struct OwnModel {
  Eigen::MatrixXd x;  // the class's raw block
  Eigen::MatrixXd v;
  Eigen::VectorXd s;
  double ss = 0;
  Eigen::MatrixXd units(const Eigen::MatrixXd& rows) const { return qemtest::SimcaPlotsFixture::autoscaled(rows, x); }
  Eigen::MatrixXd residuals(const Eigen::MatrixXd& rows, int k) const {
    const Eigen::MatrixXd z = units(rows);
    return z - z * v.leftCols(k) * v.leftCols(k).transpose();
  }
  double s0(int k) const {
    return std::sqrt((ss - s.head(k).squaredNorm()) / (double(x.rows()) * double(x.cols() - k)));
  }
  double threshold(int k) const {
    // With 6 variables, fewer than any class's samples, autoscaling takes no degree of freedom.
    const long d = long(x.rows()) - k;
    return std::sqrt(FTabl(1, d < 2 ? 1u : unsigned(d), kP));
  }
};

class SimcaBuildersTest : public qemtest::SimcaPlotsFixture {
 protected:
  OwnModel model(float value) {
    OwnModel m;
    m.x = block(value);
    const Eigen::MatrixXd z = autoscaled(m.x, m.x);
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(z, Eigen::ComputeThinU | Eigen::ComputeThinV);
    m.v = svd.matrixV();
    m.s = svd.singularValues();
    m.ss = z.squaredNorm();
    return m;
  }
  Eigen::MatrixXd all() {
    Eigen::MatrixXd x(static_cast<Eigen::Index>(kSamples), static_cast<Eigen::Index>(kVars));
    for (ULONG r = 1; r <= kSamples; ++r)
      for (ULONG v = 1; v <= kVars; ++v) x(Eigen::Index(r - 1), Eigen::Index(v - 1)) = table()->GetMatrix()->Get(v, r);
    return x;
  }
  // The verb's answer as a matrix held for the test; null when it is not one.
  Matrix* verb(AlgResultID* id, ULONG index, ULONG a) {
    held_.push_back(Counted<DataType>::Hold(driver_->DoAlgVerb(index, id, a, 0)));
    DataType* answer = held_.back().get();
    // Every answer is handed over without a reference of its own; the frame's node takes one.
    if (answer) {
      EXPECT_EQ(answer->GetRefCount(), 1) << "verb " << index;
    }
    return dynamic_cast<Matrix*>(answer);
  }
  static PlotDescriptor* findPlot(Datum* node, const std::string& name, int skip = 0) {
    std::vector<PlotDescriptor*> all;
    descriptors(node, all);
    for (PlotDescriptor* p : all)
      if (name == p->GetDisplayName() && skip-- == 0) return p;
    return nullptr;
  }
  void TearDown() override {
    held_.clear();
    SimcaPlotsFixture::TearDown();
  }
  std::vector<Counted<DataType>> held_;
};

TEST_F(SimcaBuildersTest, VerbsAnswerAtEachClassChosenCount) {
  AlgResultID* id = run(4);
  ASSERT_NE(id, nullptr);
  const int counts[] = {3, 2, 4};
  for (ULONG i = 1; i <= 3; ++i) choose(id, i, ULONG(counts[i - 1]));
  const Eigen::MatrixXd x = all();
  std::vector<OwnModel> models;
  for (float v : kValues) models.push_back(model(v));

  // Distances of every sample to every class, each class at its own count.
  Matrix* d = verb(id, 18, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->GetRows(), kSamples);
  ASSERT_EQ(d->GetCols(), 3u);
  Eigen::MatrixXd own(static_cast<Eigen::Index>(kSamples), 3);
  for (int c = 0; c < 3; ++c) {
    const int k = counts[c];
    const Eigen::VectorXd s = (models[c].residuals(x, k).rowwise().squaredNorm() / double(kVars - k)).cwiseSqrt();
    own.col(c) = s / models[c].s0(k);
    for (ULONG r = 1; r <= kSamples; ++r)
      EXPECT_NEAR(d->Get(ULONG(c + 1), r), own(r - 1, c), 1e-4 * own(r - 1, c) + 1e-6)
          << "sample " << r << " class " << c;
  }
  // Best and next best: the smallest distances among the classes within their thresholds.
  Matrix* best = verb(id, 20, 0);
  ASSERT_NE(best, nullptr);
  ASSERT_EQ(best->GetCols(), 2u);
  for (ULONG r = 1; r <= kSamples; ++r) {
    std::vector<std::pair<double, float>> within;
    for (int c = 0; c < 3; ++c)
      if (own(r - 1, c) <= models[c].threshold(counts[c])) within.push_back({own(r - 1, c), kValues[c]});
    std::sort(within.begin(), within.end());
    EXPECT_EQ(best->Get(1, r), within.size() > 0 ? within[0].second : 0.0f) << "sample " << r;
    EXPECT_EQ(best->Get(2, r), within.size() > 1 ? within[1].second : 0.0f) << "sample " << r;
  }
  // Class 2 (value 2) at 2 factors: eigenvalue percentages, scores and residuals.
  const OwnModel& two = models[1];
  Matrix* eigen = verb(id, 0, 2);
  ASSERT_NE(eigen, nullptr);
  ASSERT_EQ(eigen->GetCols(), 3u);
  for (ULONG a = 1; a <= 4; ++a) {
    const double percent = two.s(a - 1) * two.s(a - 1) * 100 / two.ss;
    EXPECT_NEAR(eigen->Get(2, a), percent, 1e-4 * percent) << a;
  }
  Matrix* scores = verb(id, 1, 2);
  ASSERT_NE(scores, nullptr);
  ASSERT_EQ(scores->GetRows(), 8u);
  const Eigen::MatrixXd t = two.units(two.x) * two.v;
  for (ULONG a = 1; a <= 2; ++a)
    for (ULONG r = 1; r <= 8; ++r) EXPECT_NEAR(std::fabs(scores->Get(a, r)), std::fabs(t(r - 1, a - 1)), 1e-4);
  Matrix* residuals = verb(id, 2, 2);
  Matrix* rebuilt = verb(id, 17, 2);
  ASSERT_TRUE(residuals && rebuilt);
  ASSERT_EQ(residuals->GetRows(), 8u);
  ASSERT_EQ(residuals->GetCols(), kVars);
  const Eigen::MatrixXd e = two.residuals(two.x, 2), z = two.units(two.x);
  for (ULONG r = 1; r <= 8; ++r)
    for (ULONG c = 1; c <= kVars; ++c) {
      EXPECT_NEAR(residuals->Get(c, r), e(r - 1, c - 1), 1e-4);
      EXPECT_NEAR(rebuilt->Get(c, r), z(r - 1, c - 1) - e(r - 1, c - 1), 1e-4);
    }
}

TEST_F(SimcaBuildersTest, VerbsGiveTheShapesOfTheirItems) {
  AlgResultID* id = run(4);
  ASSERT_NE(id, nullptr);
  const struct {
    ULONG verb, a, cols, rows;
  } shapes[] = {{3, 1, 1, kVars}, {4, 3, 3, 8},     {5, 0, 3, 3},         {6, 0, 3, 3},
                {7, 0, 1, kVars}, {8, 0, 1, kVars}, {11, 0, 3, kSamples}, {15, 0, 4, 3}};
  for (const auto& s : shapes) {
    Matrix* m = verb(id, s.verb, s.a);
    ASSERT_NE(m, nullptr) << s.verb;
    EXPECT_EQ(m->GetCols(), s.cols) << s.verb;
    EXPECT_EQ(m->GetRows(), s.rows) << s.verb;
  }
  // Modelling power is the first column of the server's item at the chosen count.
  Counted<Matrix> full =
      Counted<Matrix>::Hold(SIMCAAlg::GetRunMatrixAt(driver_->GetRunEngine(id), SIMCA_ITEM_MODELING_POWER, 1,
                                                     driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), 1)));
  ASSERT_NE(full.get(), nullptr);
  for (ULONG v = 1; v <= kVars; ++v) EXPECT_FLOAT_EQ(verb(id, 3, 1)->Get(1, v), full->Get(1, v));
  // Every sample is counted once in its own class's row.
  Matrix* misses = verb(id, 15, 0);
  const float sizes[] = {9, 8, 8};
  for (ULONG row = 1; row <= 3; ++row) {
    float sum = 0;
    for (ULONG c = 1; c <= 4; ++c) sum += misses->Get(c, row);
    EXPECT_FLOAT_EQ(sum, sizes[row - 1]) << row;
  }
  // "V" is a copy of the class's item.
  Matrix* v = verb(id, 10, 2);
  auto* item = dynamic_cast<Matrix*>(qemGetAlgResult(id, "V", "2"));
  ASSERT_TRUE(v && item);
  EXPECT_NE(v, item);
  EXPECT_EQ(v->GetRows(), item->GetRows());
  EXPECT_FLOAT_EQ(v->Get(2, 3), item->Get(2, 3));
  // The prediction verbs find nothing on a run; 25 still answers an empty table. (A run's class
  // has "Scores" too: the plot data node of its scores, so 26 is left out.)
  for (ULONG k : {21u, 22u, 23u, 24u, 27u, 28u, 29u}) EXPECT_EQ(driver_->DoAlgVerb(k, id, 1, 0), nullptr) << k;
  Matrix* none = verb(id, 25, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetCols(), 1u);
  EXPECT_EQ(none->GetRows(), 1u);
}

TEST_F(SimcaBuildersTest, PredictionVerbsAnswerCopiesOfTheirItems) {
  AlgResultID* id = run(3);
  ASSERT_NE(id, nullptr);
  Datum* root = id->GetAlgResRootDatum();
  Datum* second = root->GetDatum("2");
  ASSERT_NE(second, nullptr);
  const struct {
    ULONG verb;
    const char* item;
    bool perClass;
  } items[] = {{21, "DistanceClassPredict", false},
               {22, "ProbMatrix", false},
               {23, "DistanceMatrix", false},
               {24, "PdtGlobalPCAScores", false},
               {25, "PdtMisclassifications", false},
               {27, "PredXRes", true},
               {28, "PredXRecon", true}};
  float mark = 1;
  for (const auto& c : items) {
    auto* m = new Matrix(2, 3);
    m->Set(2, 3, mark);
    ASSERT_NE((c.perClass ? second : root)->Add(m, c.item), nullptr) << c.item;
    Matrix* got = verb(id, c.verb, c.perClass ? 2 : 0);
    ASSERT_NE(got, nullptr) << c.item;
    EXPECT_NE(got, m) << c.item;
    EXPECT_EQ(got->GetRows(), 3u) << c.item;
    EXPECT_FLOAT_EQ(got->Get(2, 3), mark) << c.item;
    mark += 1;
  }
  EXPECT_EQ(driver_->DoAlgVerb(27, id, 1, 0), nullptr) << "class 1 has no residuals of its own";
}

TEST_F(SimcaBuildersTest, PreprocessedXShowsEverySampleAsItsModelSeesIt) {
  for (SCOPE scope : {SCOPE_LOCAL, SCOPE_GLOBAL}) {
    AlgResultID* id = run(3, scope);
    ASSERT_NE(id, nullptr) << scope;
    Matrix* z = verb(id, 9, 0);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(z->GetRows(), kSamples);
    ASSERT_EQ(z->GetCols(), kVars);
    const Eigen::MatrixXd x = all();
    for (ULONG r = 1; r <= kSamples; ++r) {
      const Eigen::MatrixXd by = scope == SCOPE_LOCAL ? block(classOf(r)) : x;
      const Eigen::MatrixXd own = autoscaled(x.row(r - 1), by);
      for (ULONG c = 1; c <= kVars; ++c) EXPECT_NEAR(z->Get(c, r), own(0, c - 1), 1e-4) << scope << " " << r;
    }
  }
}

TEST_F(SimcaBuildersTest, PlotVerbsRenameAxesAndDrawThresholdsAtTheChosenCounts) {
  AlgResultID* id = run(4);
  ASSERT_NE(id, nullptr);
  const int counts[] = {3, 2, 4};
  for (ULONG i = 1; i <= 3; ++i) choose(id, i, ULONG(counts[i - 1]));
  Datum* root = id->GetAlgResRootDatum();
  auto update = [&](const char* name, ULONG index, int skip = 0) {
    PlotDescriptor* p = findPlot(root, name, skip);
    EXPECT_NE(p, nullptr) << name;
    qemPDSetPlotForUpdate(p);
    Counted<DataType> answer = Counted<DataType>::Hold(driver_->DoAlgVerb(index, id, 0, 0));
    qemPDSetPlotForUpdate(nullptr);
    auto* u = dynamic_cast<Ulong*>(answer.get());
    EXPECT_TRUE(u && u->Get() == 1) << index;
    return p;
  };
  PlotDescriptor* misclass = update("Misclassifications", 16);
  EXPECT_EQ(names(misclass->GetViewInfo()->AxisNamesXGenRef()), (Names{"Pred1@3", "Pred2@2", "Pred5@4", "No match"}));
  EXPECT_EQ(names(misclass->GetViewInfo()->AxisNamesYGenRef()), (Names{"Actual1", "Actual2", "Actual5"}));
  const Names withCounts{"CS1@3", "CS2@2", "CS5@4"};
  EXPECT_EQ(names(update("Interclass Residuals", 13)->GetViewInfo()->AxisNamesXGenRef()), withCounts);
  EXPECT_EQ(names(update("Interclass Distances", 14)->GetViewInfo()->AxisNamesXGenRef()), withCounts);
  PlotDescriptor* distances = update("Class Distances", 19);
  EXPECT_EQ(names(distances->GetViewInfo()->AxisNamesXGenRef()), withCounts);
  RefLineTable* lines = distances->GetRefLines();
  ASSERT_TRUE(lines && lines->Count() == 3u);
  for (ULONG i = 1; i <= 3; ++i) {
    float x = 0, y = 0;
    lines->At(i - 1)->GetRefPoint(x, y);
    const double expected = model(kValues[i - 1]).threshold(counts[i - 1]);
    EXPECT_NEAR(x, expected, 1e-4 * expected) << i;
  }

  // The outlier lines of class 2 (the second group's plot, whose expression names no class).
  PlotDescriptor* outliers = update("Outlier Diagnostics", 12, 1);
  lines = outliers->GetRefLines();
  ASSERT_TRUE(lines && lines->Count() == 6u);
  const OwnModel two = model(2);
  const double n = 8, k = 2;
  const double t2 = FTabl(2, 6, kP) * k * (n * n - 1) / (n * (n - k));
  const double expected[3] = {t2, two.s0(2) * two.threshold(2), kP};
  for (ULONG j = 1; j <= 3; ++j) {
    float x = 0, y = 0;
    RefLine* vertical = lines->At(2 * (j - 1));
    vertical->GetRefPoint(x, y);
    EXPECT_NEAR(x, expected[j - 1], 1e-4 * expected[j - 1]) << j;
    EXPECT_EQ(vertical->GetXColumn(), j);
    RefLine* horizontal = lines->At(2 * (j - 1) + 1);
    horizontal->GetRefPoint(x, y);
    EXPECT_NEAR(y, expected[j - 1], 1e-4 * expected[j - 1]) << j;
    EXPECT_EQ(horizontal->GetYColumn(), j);
    EXPECT_FLOAT_EQ(horizontal->GetRefAngle(), 0.0f);
  }
  // Without its stored table the class's thresholds come from the run server, the same.
  Datum* stored = root->GetDatum("2")->GetDatum("OutlierDiagThresholds");
  ASSERT_NE(stored, nullptr);
  ASSERT_TRUE(root->GetDatum("2")->Remove(stored));
  lines = update("Outlier Diagnostics", 12, 1)->GetRefLines();
  ASSERT_TRUE(lines && lines->Count() == 6u);
  for (ULONG j = 1; j <= 3; ++j) {
    float x = 0, y = 0;
    lines->At(2 * (j - 1))->GetRefPoint(x, y);
    EXPECT_NEAR(x, expected[j - 1], 1e-4 * expected[j - 1]) << j;
  }
}

}  // namespace
