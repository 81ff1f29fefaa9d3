/*
 * Prepares all that a regression model needs to be linked and keeps the reference figures the
 * tests compare with. Build fills the table, makes the X set, then calls Preprocess and MakeResult
 * in that order, since the fit works on the scaled data. MakeResult calls Fit once per Y and puts
 * the outcome both into the result set and into runs_. Linked comes last, because it reads the
 * handle that MakeResult sets. Tests that call Build again tear the workspace down and set it up
 * in between.
 */
#pragma once
// A workspace of spectra (X names are wavelengths) with Ys, and a calibration result set built
// in the test from a plain NIPALS PLS or a PCR by Eigen's SVD of the preprocessed included X, with
// the items the regression models read; models made over it are linked.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "interfaces/algservers/pcr.h"
#include "qem/tests/reference_svd.h"
#include "interfaces/algservers/pls.h"
#include "qem/algorithms/calib_res.h"
#include "qem/models/cal_model.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/data_type.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace exporttest {

// Eigen indexes by row, then column, from 0; Matrix takes the column first and counts from 1. So
// x(2, 0) lands at Set(1, 3). The new matrix is returned without a reference taken on it.
inline Matrix* ToMatrix(const Eigen::MatrixXd& x) {
  auto* m = new Matrix(ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index c = 0; c < x.cols(); ++c)
    for (Eigen::Index r = 0; r < x.rows(); ++r) m->Set(ULONG(c + 1), ULONG(r + 1), float(x(r, c)));
  return m;
}
// Shifts the index by one, as Vector counts from 1, and narrows each value to single precision.
inline Vector* ToVector(const Eigen::VectorXd& v) {
  auto* out = new Vector(ULONG(v.size()), 0);
  for (Eigen::Index i = 0; i < v.size(); ++i) out->Set(ULONG(i + 1), float(v(i)));
  return out;
}
// Values as the workspace keeps them, in single precision.
inline Eigen::MatrixXd Stored(const Eigen::MatrixXd& x) { return x.cast<float>().cast<double>(); }

// Stands for the run's engine: answers the preprocessed X it is given as PCR item 20 and PLS
// item 22, and nothing else.
class PreprocessedXEngine final : public IUPCRRun, public IUPLSRun {
 public:
  // The engine keeps its own copy of X. It starts with a count of 0, so whoever stores it has to
  // take the first reference.
  explicit PreprocessedXEngine(Eigen::MatrixXd x) : x_(std::move(x)) {}
  // IUnknown is answered with the same pointer as IUPCRRun, which keeps the object's identity
  // constant as COM requires. Each interface needs its own cast, because the two bases lie at
  // different addresses within the object.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUPCRRun || iid == IID_IUnknown)
      *out = static_cast<IUPCRRun*>(this);
    else if (iid == IID_IUPLSRun)
      *out = static_cast<IUPLSRun*>(this);
    else
      return *out = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is copied to a local because refs_ no longer exists once the object has deleted
    // itself.
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT GetResultMatrix(BYTE which, ULONG, BYTE, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    // Any other item is refused before the outputs are touched.
    if (which != PCR_MAT_PREPROCESSED_X && which != PLS_MAT_PREPROCESSED_X) return E_INVALIDARG;
    *cols = ULONG(x_.cols());
    *rows = ULONG(x_.rows());
    *values = SafeArrayCreateVector(VT_R4, 0, ULONG(x_.size()));
    // Values go out column by column, with samples running fastest. With 8 samples, the third
    // sample of the second variable sits at 1 * 8 + 2 = 10. The array is new for each call and
    // passes to the caller.
    auto* at = static_cast<float*>((*values)->pvData);
    for (Eigen::Index c = 0; c < x_.cols(); ++c)
      for (Eigen::Index r = 0; r < x_.rows(); ++r) *at++ = float(x_(r, c));
    return S_OK;
  }
  // The remaining methods fail outright, so a model that asks the run for more gets an error and
  // not an invented figure.
  HRESULT Unused3() override { return E_NOTIMPL; }
  HRESULT Unused4() override { return E_NOTIMPL; }
  HRESULT Unused5() override { return E_NOTIMPL; }
  HRESULT Unused6() override { return E_NOTIMPL; }
  HRESULT Unused8() override { return E_NOTIMPL; }
  HRESULT GetOptimalFactors(SAFEARRAY**) override { return E_NOTIMPL; }
  HRESULT GetScalingVector(BYTE, LONG, SAFEARRAY**) override { return E_NOTIMPL; }
  HRESULT GetScalingVector(BYTE, VARIANT_BOOL, SAFEARRAY**) override { return E_NOTIMPL; }
  HRESULT RunNode(STOR_VANE_ID, ULONG) override { return E_NOTIMPL; }

 private:
  // Private, so the engine cannot live on the stack or be deleted directly; Release is the way it
  // ends.
  ~PreprocessedXEngine() = default;
  Eigen::MatrixXd x_;
  ULONG refs_ = 0;
};

// What the test asks of the workspace and the run.
struct Shape {
  std::vector<std::string> xNames, yNames;
  std::vector<ULONG> excluded;  // X variables left out of the set, from 1
  // Factors may not exceed the samples or the included X variables, as Fit takes that many columns
  // from a thin SVD. They are also stored as a BYTE, which caps them at 255.
  ULONG samples = 8, factors = 2;
  // With these defaults for algorithm, scaling and validation the Guided Wave export accepts the
  // model; its refusal cases change one of them at a time.
  ULONG algorithm = kAlgoPLS;
  SCALING scaling = SCALING_MEAN_CENTER;
  VALIDATING validation = VALIDATING_CROSS;
};

// One Y's run as the test computed it, on the stored values.
struct YRun {
  Eigen::VectorXd y;                      // the Y's values of the included samples
  Eigen::MatrixXd scores, loadings, v;    // N x K NIPALS scores and loadings, weights (PCR: U S, -, V)
  Eigen::MatrixXd fitted, ess;            // N x K fitted Y at 1..K factors, validated squared errors
  Eigen::VectorXd ress;                   // X residual sum of squares at 1..K
};

class ExportFixture : public qemtest::WorkspaceFixture {
 protected:
  // Clears the lists first, because kept_ and runs_ are only appended to later. A failing ASSERT
  // returns from the function it stands in and does not end the calling test.
  void Build(const Shape& shape) {
    shape_ = shape;
    kept_.clear();
    runs_.clear();
    const ULONG m = ULONG(shape.xNames.size()), ny = ULONG(shape.yNames.size()), n = shape.samples;
    // One class variable stands between the X variables and the Ys, so the table has m + 1 + ny
    // columns.
    DataInfo* info = new DataInfo(m, 1, ny, n);
    info->AddRef();
    ASSERT_EQ(qemCBFBroadcast(BCV_DATA_CREATED, info), 1u);
    info->Release();
    x_.resize(n, m);
    ys_.resize(n, ny);
    // Across the samples each X column is a sine of one common frequency with its own phase, plus
    // a constant. Centred X therefore has rank two up to rounding, and the default two factors use
    // it up. Each Y mixes the first and last X with a cosine of another frequency, which X cannot
    // fully explain, and an offset of 5, 10 and so on.
    for (ULONG r = 0; r < n; ++r) {
      for (ULONG c = 0; c < m; ++c) x_(r, c) = std::sin(0.9 * (r + 1) + 0.37 * (c + 1) * (c + 2)) + 0.1 * c;
      for (ULONG j = 0; j < ny; ++j)
        ys_(r, j) = x_(r, 0) - 2 * x_(r, m - 1) + 0.3 * std::cos(1.7 * r + j) + 5 * (j + 1);
    }
    // Rounding comes before any fitting, so that the reference figures start from the same numbers
    // the table holds.
    x_ = Stored(x_), ys_ = Stored(ys_);
    Matrix* table = this->table()->GetMatrix();
    // With 5 X variables and one Y, X takes columns 1 to 5, the class column 6 and the Y column 7.
    // The names below follow the same layout.
    for (ULONG r = 0; r < n; ++r) {
      for (ULONG c = 0; c < m; ++c) table->Set(c + 1, r + 1, float(x_(r, c)));
      table->Set(m + 1, r + 1, 1.0f);
      for (ULONG j = 0; j < ny; ++j) table->Set(m + 2 + j, r + 1, float(ys_(r, j)));
    }
    auto* names = new MvNames(m + 1 + ny, 1);
    for (ULONG c = 0; c < m; ++c) names->Set(c + 1, shape.xNames[c].c_str());
    names->Set(m + 1, "Class");
    for (ULONG j = 0; j < ny; ++j) names->Set(m + 2 + j, shape.yNames[j].c_str());
    ASSERT_TRUE(this->table()->SetVarNames(names));
    auto* cols = new DataBitmap(m + 1 + ny, false, 1);
    // A set bit leaves the variable out, and bits count from 1 like the numbers in excluded.
    for (ULONG c : shape.excluded) cols->SetBit(c, true);
    auto* rows = new DataBitmap(n, false, 1);
    cols->AddRef(), rows->AddRef();
    xcl_ = qemXSMNew("Spectra", cols, rows);
    cols->Release(), rows->Release();
    ASSERT_NE(xcl_, kNoHandle);
    // kept_ counts from 0 while excluded counts from 1: leaving out variable 2 of 5 gives 0, 2, 3,
    // 4.
    for (ULONG c = 0; c < m; ++c)
      if (std::find(shape.excluded.begin(), shape.excluded.end(), c + 1) == shape.excluded.end()) kept_.push_back(c);
    Preprocess();
    MakeResult();
  }

  // The included X columns, centred and scaled as the run's scaling asks; means and norms kept.
  void Preprocess() {
    // Reads kept_, so the exclusions must be settled before this call.
    const Eigen::Index n = x_.rows(), m = Eigen::Index(kept_.size());
    xin_.resize(n, m);
    for (Eigen::Index c = 0; c < m; ++c) xin_.col(c) = x_.col(Eigen::Index(kept_[size_t(c)]));
    const bool centre = shape_.scaling == SCALING_MEAN_CENTER || shape_.scaling == SCALING_AUTOSCALE;
    const bool divide = shape_.scaling == SCALING_AUTOSCALE || shape_.scaling == SCALING_VARIANCE;
    auto scale = [&](const Eigen::MatrixXd& a, Eigen::VectorXd& mean, Eigen::VectorXd& norm) {
      // A mean of 0 and a norm of 1 make the unused steps neutral, and those same values are
      // stored as items when the scaling skips a step.
      mean = centre ? Eigen::VectorXd(a.colwise().mean().transpose()) : Eigen::VectorXd::Zero(a.cols());
      norm = Eigen::VectorXd::Ones(a.cols());
      Eigen::MatrixXd out = a.rowwise() - mean.transpose();
      if (divide)
        for (Eigen::Index c = 0; c < a.cols(); ++c) {
          // The norm is the standard deviation about the column's mean, with n - 1 below, even
          // when the scaling does not centre: 1, 2, 3 gives sqrt(2 / 2) = 1. It needs at least two
          // samples and a column that is not constant.
          const Eigen::VectorXd d = a.col(c).array() - a.col(c).mean();
          norm(c) = std::sqrt(d.squaredNorm() / double(a.rows() - 1));
          out.col(c) /= norm(c);
        }
      return out;
    };
    xs_ = scale(xin_, xMeans_, xNorms_);
    ysScaled_ = scale(ys_, yMeans_, yNorms_);
  }

  // Fits one Y, counted from 0. PCR takes its factors from the SVD of X alone, so they are the
  // same for each Y; PLS draws them out one at a time under the guidance of that Y.
  YRun Fit(Eigen::Index j) const {
    const Eigen::Index n = xs_.rows(), m = xs_.cols(), k = shape_.factors;
    YRun run;
    run.y = ys_.col(j);
    run.scores.resize(n, k), run.loadings.resize(m, k), run.v.resize(m, k);
    run.fitted.resize(n, k), run.ess.resize(n, k);
    run.ress.resize(k);
    Eigen::MatrixXd e = xs_;
    if (shape_.algorithm == kAlgoPCR) {
      Eigen::JacobiSVD<Eigen::MatrixXd> svd(xs_, Eigen::ComputeThinU | Eigen::ComputeThinV);
      run.v = svd.matrixV().leftCols(k);
      run.scores = svd.matrixU().leftCols(k) * svd.singularValues().head(k).asDiagonal();
      run.loadings = run.v;
    } else {
      Eigen::VectorXd f = ysScaled_.col(j);
      for (Eigen::Index a = 0; a < k; ++a) {
        // The weight is the direction in what is left of X that varies most with what is left of
        // y; scores and loadings follow from it.
        Eigen::VectorXd w = e.transpose() * f;
        w.normalize();
        const Eigen::VectorXd t = e * w, p = e.transpose() * t / t.squaredNorm();
        const double q = f.dot(t) / t.squaredNorm();
        // Removing the factor from X makes the next scores orthogonal to these. Without it the
        // loop would find the same direction again.
        e -= t * p.transpose();
        f -= q * t;
        run.v.col(a) = w, run.scores.col(a) = t, run.loadings.col(a) = p;
        run.ress(a) = e.squaredNorm();
      }
    }
    for (Eigen::Index a = 0; a < k; ++a) {
      const Eigen::MatrixXd t = run.scores.leftCols(a + 1);
      // Regresses the unscaled, centred y on the first a + 1 scores and adds the mean back, so the
      // fitted values are in the units of y.
      const Eigen::VectorXd b = t.colPivHouseholderQr().solve(run.y - Eigen::VectorXd::Constant(n, run.y.mean()));
      run.fitted.col(a) = (t * b).array() + run.y.mean();
      // The PLS loop has already filled ress from its deflated X; PCR has no such loop and
      // subtracts the rebuilt X here.
      if (shape_.algorithm == kAlgoPCR) run.ress(a) = (xs_ - t * run.v.leftCols(a + 1).transpose()).squaredNorm();
      // These errors follow a formula and come from no validation. Sample 3 at two factors has
      // 0.01 * 3 * 3 = 0.09, and the eight samples at one factor sum to 0.72.
      for (Eigen::Index r = 0; r < n; ++r) run.ess(r, a) = 0.01 * double((r + 1) * (a + 2));
    }
    return run;
  }

  void MakeResult() {
    const ULONG ny = ULONG(shape_.yNames.size());
    CalibResTR* run = shape_.algorithm == kAlgoPCR ? static_cast<CalibResTR*>(new PCRResTR)
                                                   : static_cast<CalibResTR*>(new PLSResTR);
    run->SetNumYs(ny);
    run->SetComponents(shape_.factors);
    run->SetScaling(shape_.scaling);
    run->SetValidation(shape_.validation);
    run->SetLeaveOut(1);
    run->SetProbThreshold(0.95f);
    run->SetSumOfSquares(xs_.squaredNorm());
    CALIBSETRes* root = new CALIBSETRes(run);
    root->SetHXcl(xcl_);
    handle_ = qemCreateDatum("PLS1", root);
    ASSERT_NE(handle_, kNoHandle);
    // The result is tied to the X set before its items are added, and each later add goes under
    // the same handle.
    ASSERT_TRUE(qemXSMAddAlgResultRoot(xcl_, handle_));
    add("xMeans", ToVector(xMeans_));
    add("yMeans", ToVector(yMeans_));
    add("xNorms", ToVector(xNorms_));
    add("yNorms", ToVector(yNorms_));
    // The cast names one of the engine's two interface bases, as a plain pointer to the engine
    // could mean either.
    add("IDoAlgRun", new DataValueType(static_cast<IUPCRRun*>(new PreprocessedXEngine(xs_))));
    for (ULONG i = 1; i <= ny; ++i) {
      const std::string sub = std::to_string(i);
      CALIBRes* y = new CALIBRes;
      y->GetAlgResTR()->SetThingySetting(BYTE(shape_.factors));
      MvName* name = new MvName(shape_.yNames[i - 1].c_str(), 0);
      name->AddRef();
      y->YName_Share(name);
      name->Release();
      // The Y's own node has to exist before the items below can be added under its number.
      ASSERT_TRUE(qemAddDatum(handle_, sub.c_str(), y, nullptr, true));
      const YRun r = Fit(Eigen::Index(i - 1));
      runs_.push_back(r);
      const Eigen::Index k = shape_.factors;
      add("V", ToMatrix(r.v), sub);
      add("S", ToMatrix(Eigen::MatrixXd::Identity(k, k)), sub);
      add("UY", ToMatrix(Eigen::MatrixXd::Ones(k, 1)), sub);
      add("Score", ToMatrix(r.scores), sub);
      add("Errors", ToMatrix(Eigen::MatrixXd::Ones(k, 6)), sub);
      // A vector of K values becomes a matrix of one column and K rows.
      add("ResSumSquares", ToMatrix(r.ress), sub);
      add("ESSValidated", ToMatrix(r.ess), sub);
      add("Scores Nipals", ToMatrix(r.scores), sub);
      add("Loading Nipals", ToMatrix(r.loadings), sub);
      add("PredVal", ToMatrix(r.fitted), sub);
    }
  }

  // An empty sub becomes a null path, which puts the item directly under the result instead of
  // under a Y.
  void add(const char* name, DataType* data, const std::string& sub = "") {
    EXPECT_TRUE(qemAddDatum(handle_, name, data, sub.empty() ? nullptr : sub.c_str(), true)) << name;
  }

  // The caller owns one reference and has to Release the model. The model is returned even when
  // linking fails, with the failure recorded.
  template <class M>
  M* Linked(const char* name) {
    M* m = new M(name, nullptr);
    m->AddRef();
    m->SetAlgResultSource(handle_);
    EXPECT_EQ(m->PrepareAlgLinkedMod(), 1u);
    return m;
  }

  Shape shape_;
  ULONG xcl_ = kNoHandle, handle_ = kNoHandle;
  // x_ and ys_ hold the stored values, xin_ the included X columns, xs_ and ysScaled_ what the fit
  // works on.
  Eigen::MatrixXd x_, ys_, xin_, xs_, ysScaled_;
  Eigen::VectorXd xMeans_, xNorms_, yMeans_, yNorms_;
  std::vector<ULONG> kept_;
  // Kept in the order of yNames, so runs_[0] belongs to the Y stored under "1".
  std::vector<YRun> runs_;
};

}  // namespace exporttest
