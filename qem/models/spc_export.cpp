/*
 * Writes a PLS or PCR model as binary files of little-endian floats, one file per Y. SaveSPCModel
 * first refuses models the format can't carry, then fetches the preprocessed X from the run's
 * engine and scales the Y data to match. BuildHeader prepares the header and wavelength regions
 * that the files share, so it must run before WriteY. For each Y, WriteY computes the loadings,
 * coefficients and inverse eigenvalues and writes them between the shared words and the residual
 * and scaling values. Files go to temporary names and are put in place together at the end. Y
 * numbers run from 1 here, while several model calls count from 0.
 */
#include "qem/models/spc_export.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interfaces/algservers/pcr.h"
#include "interfaces/algservers/pls.h"
#include "qem/models/cal_model.h"
#include "qem/models/staged_files.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/svd.h"
#include "velmar/numerics/vector.h"

namespace {

// Whether the bitmap marks the k-th variable (from 0) of its span as excluded.
bool isExcluded(DataBitmap* bitmap, ULONG k) {
  // Bits are numbered from the bitmap's own base: with base 1, variable 0 is bit 1. A variable
  // outside the bitmap counts as included.
  const ULONG at = bitmap->GetBaseIndex() + k;
  return bitmap->IsBit(at) && bitmap->TestBit(at);
}

constexpr const char* kSaveSource = "SPC::SaveSPCModel";
constexpr ULONG kMsgText = 20000;

bool centres(ULONG s) { return s == SCALING_AUTOSCALE || s == SCALING_MEAN_CENTER; }
bool divides(ULONG s) { return s == SCALING_AUTOSCALE || s == SCALING_VARIANCE; }

// The run's preprocessed X as its engine answers it: item 22 of a PLS run, 20 of a PCR run.
// Null without the engine or its answer.
Matrix* engineX(ULONG result, ULONG modelType) {
  auto* value = qemAlgResAvailable(result, "IDoAlgRun", nullptr)
                    ? dynamic_cast<DataValueType*>(qemGetAlgResult(result, "IDoAlgRun", nullptr))
                    : nullptr;
  if (!value || !value->IsValueType(VALUE_INTERFACE)) return nullptr;
  IUnknown* engine = nullptr;
  // The value stores a raw interface pointer, which is read without taking a reference. So the
  // engine itself is not released here, only the run interface obtained from it.
  std::memcpy(&engine, value->Value(), sizeof engine);
  if (!engine) return nullptr;
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  // Starting from a failure code sends an engine that lacks the wanted interface to the null
  // return below.
  HRESULT hr = E_NOINTERFACE;
  if (modelType == kAlgoPLS) {
    IUPLSRun* run = nullptr;
    if (SUCCEEDED(engine->QueryInterface(IID_IUPLSRun, reinterpret_cast<void**>(&run))) && run) {
      hr = run->GetResultMatrix(PLS_MAT_PREPROCESSED_X, 0, 0, &cols, &rows, &a);
      run->Release();
    }
  } else {
    IUPCRRun* run = nullptr;
    if (SUCCEEDED(engine->QueryInterface(IID_IUPCRRun, reinterpret_cast<void**>(&run))) && run) {
      hr = run->GetResultMatrix(PCR_MAT_PREPROCESSED_X, 0, 0, &cols, &rows, &a);
      run->Release();
    }
  }
  if (FAILED(hr) || !a) {
    if (a) SafeArrayDestroy(a);
    return nullptr;
  }
  auto* m = static_cast<Matrix*>(GenDatatypeFromSA(a, DT_Matrix, cols, rows));
  SafeArrayDestroy(a);
  return m;
}

// Reads the number at the start of the name: "1100.5" gives 1100.5, and a name without a leading
// number gives 0.
float wavelength(const char* name) { return name ? static_cast<float>(std::strtod(name, nullptr)) : 0.0f; }

// Every value little-endian; false at the first short write.
bool writeFloats(FILE* file, const std::vector<float>& values) {
  for (float f : values) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    // Shifting the bits out makes the byte order the same on any host: 1.0 is 0x3F800000 and is
    // written as 00 00 80 3F. An empty vector writes nothing and counts as success.
    const unsigned char b[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    if (std::fwrite(b, 1, 4, file) != 4) return false;
  }
  return true;
}

// The path's base (with its folder), the number padded to the width, then its extension.
std::string numberedPath(const char* path, ULONG i, ULONG count) {
  std::vector<char> base(std::strlen(path) + 1), ext(std::strlen(path) + 1);
  FnParse(path, base.data(), ext.data());
  const int width = static_cast<int>(std::floor(std::log10(double(count))));
  char number[32];
  std::snprintf(number, sizeof number, "%0*u", width, static_cast<unsigned>(i));
  return std::string(base.data()) + number + (ext[0] ? "." + std::string(ext.data()) : std::string());
}

template <class T>
void drop(T*& object) {
  // Clearing the pointer lets a caller tell that nothing is held and makes a second drop harmless.
  if (object) object->Release();
  object = nullptr;
}

// B = pinv(T) y for column i of y; false when T is too ill-conditioned to invert.
bool coefficientsOf(Matrix* t, const Matrix& y, ULONG i, std::vector<float>& b) {
  SVD svd(t, 0);
  Matrix* pinv = svd.Run(true) ? svd.GetPInv(kSvdDefaultRankTolerance) : nullptr;
  // The pseudo-inverse must have a row per column of T and a column per sample, or the loop would
  // read outside it. On failure b is left untouched.
  const bool ok = pinv && pinv->GetRows() == t->GetCols() && pinv->GetCols() == y.GetRows();
  for (ULONG c = 1; ok && c <= t->GetCols(); ++c) {
    double sum = 0;
    // Sums are kept in double and narrowed once at the end, so rounding does not build up over
    // many samples.
    for (ULONG s = 1; s <= y.GetRows(); ++s) sum += double(pinv->Get(s, c)) * y.Get(i, s);
    b.push_back(static_cast<float>(sum));
  }
  if (pinv) pinv->Shake();
  return ok;
}

}  // namespace

SPC::SPC(CalModel* model) : model_(model) {
  if (model_) model_->AddRef();
}

SPC::~SPC() {
  if (model_) model_->Release();
}

bool SPC::NamesNumeric() const {
  // Without variable names there is nothing to object to, so the answer is true.
  MvNames* names = qemGetMainVarNames();
  if (!names) return true;
  DataBitmap* excluded = qemXSMColBitmap(model_->BaseResHEXCLUDE());
  const ULONG base = names->GetBaseIndex(), count = qemGetNumIndepVars();
  for (ULONG k = 0; k < count && k < names->Size(); ++k) {
    if (excluded && isExcluded(excluded, k)) continue;
    // Only the first line of a name is looked at, and an empty name passes. "1100.5" is accepted,
    // while "1100 nm" and "1e3" are not, because letters fail the test.
    for (const char* c = names->Ref(base + k); c && *c && *c != '\n'; ++c)
      if (!(std::isdigit(static_cast<unsigned char>(*c)) || *c == '.' || *c == ' ' || *c == '+' || *c == '-'))
        return false;
  }
  return true;
}

bool SPC::Refused() {
  ULONG code = 0;
  // Only the first reason that applies is declared, so a model with both OSC components and
  // transforms reports OSC. Scaling must be autoscale, mean centring or variance, the modes that
  // the header flags and Tail can express.
  if (model_->GetNumOSCcomps() != 0) code = kErrOSC;
  else if (!NamesNumeric()) code = kErrNotNumeric;
  else if (model_->IsAnyTransformMethodUsed()) code = kErrTransforms;
  else if (!centres(model_->GetScalingMethod()) && model_->GetScalingMethod() != SCALING_VARIANCE) code = kErrScaling;
  if (code) err_Declare(kSaveSource, ERR_ERROR, code, 0);
  return code != 0;
}

bool SPC::GetData(ULONG modelType, Matrix*& x, Matrix*& y) {
  x = y = nullptr;
  const ULONG result = model_->GetAlgResultSource();
  x = result == MvModel::kNoResult ? nullptr : engineX(result, modelType);
  if (!x) {
    err_Declare("SPC::GetData", ERR_ERROR, kMsgText, 1, ERR_PARAM_STRING, "Model not saved. No X data.");
    return false;
  }
  x->AddRef();
  y = qemGenDependentDataAlgLinked(result);
  if (y) y->AddRef();
  Vector* yOffset = new Vector;
  Vector* yFactor = new Vector;
  // X and Y must cover the same samples, since ModelMatrices pairs them row by row.
  bool ok = y && yOffset && yFactor && x->GetRows() == y->GetRows();
  for (Vector* v : {yOffset, yFactor})
    if (v) v->AddRef();
  // Y is scaled by the model's method to go with the preprocessed X. The offsets and factors found
  // on the way are dropped, as Tail takes its values from the model.
  ok = ok && ColScaleData(SCALING(model_->GetScalingMethod()), y, yOffset, yFactor);
  for (Vector* v : {yOffset, yFactor})
    if (v) v->Release();
  if (!ok) {
    // Both matrices end up null on failure, so the caller has nothing to release.
    drop(x), drop(y);
    // Scaling may already have declared a more exact error, which this general one must not bury.
    if (!err_IsError())
      err_Declare("SPC::GetData", ERR_ERROR, kMsgText, 1, ERR_PARAM_STRING, "Model not saved. No X data.");
  }
  return ok;
}

void SPC::BuildHeader() {
  header_.assign(kHeaderWords, 0.0f);
  regions_.clear();
  const ULONG scaling = model_->GetScalingMethod();
  MvNames* names = qemGetMainVarNames();
  DataBitmap* excluded = model_->GenColumnBitmap();
  if (excluded) excluded->AddRef();
  const ULONG base = names ? names->GetBaseIndex() : 0, count = names ? qemGetNumIndepVars() : 0;
  ULONG inRegion = 0;
  // Each unbroken run of included variables becomes one region of four words: first wavelength,
  // last wavelength, 1 and the number of points. For 1100, 1102, an excluded 1104 and 1106, the
  // regions are 1100, 1102, 1, 2 and 1106, 1106, 1, 1.
  for (ULONG k = 0; k < count && k < names->Size(); ++k) {
    const bool out = excluded && isExcluded(excluded, k);
    if (out) {
      inRegion = 0;
      continue;
    }
    const float w = wavelength(names->Ref(base + k));
    if (inRegion == 0) regions_.insert(regions_.end(), {w, w, 1.0f, 0.0f});
    ++inRegion;
    // Counting back from the end reaches the open region: with eight words, index 5 is the last
    // wavelength of the second region. The final word is its point count.
    regions_[regions_.size() - 3] = w;
    regions_.back() = static_cast<float>(inRegion);
  }
  if (excluded) excluded->Release();
  header_[0] = 909.0f;
  header_[1] = 1.0f;
  header_[2] = static_cast<float>(model_->GetXVarsIncl());
  header_[3] = 3.0f;
  header_[4] = static_cast<float>(regions_.size() / 4);
  header_[5] = 1.0f;
  header_[6] = divides(scaling) ? 1.0f : 0.0f;
  header_[7] = centres(scaling) ? 1.0f : 0.0f;
  header_[12] = 2.1f;
  header_[13] = static_cast<float>(qemGetNumSamples());
}

bool SPC::ModelMatrices(ULONG i, const Matrix& x, const Matrix& y, Matrices& out) const {
  const ULONG k = model_->GetBestComponent(i - 1), n = x.GetRows();
  Matrix* v = model_->GetV(i - 1);
  Vector* e = model_->GenEigVals(i);
  if (e) e->AddRef();
  bool ok = k > 0 && v && e && e->Size() == k && v->GetCols() >= k && v->GetRows() == x.GetCols();
  // Each eigenvalue is divided by and has its root taken, so a zero or negative one rejects the
  // model.
  for (ULONG c = 1; ok && c <= k; ++c) ok = e->Get(c) > 0;
  // L = V diag(sqrt e), T = X L D with D = diag(1 / e) (so column c is X v_c / sqrt e_c), and a
  // column of ones.
  out.inverse.assign(k * k, 0.0f);
  Matrix* t = ok ? new Matrix(k + 1, n) : nullptr;
  ok = ok && t;
  if (t) t->AddRef();
  for (ULONG c = 1; ok && c <= k; ++c) {
    // For an eigenvalue of 4 the root is 2: the loading column is doubled, the inverse entry is
    // 0.25 and the score column is halved. The loadings are appended one whole factor after
    // another.
    const double root = std::sqrt(double(e->Get(c)));
    for (ULONG r = 1; r <= v->GetRows(); ++r) out.loadings.push_back(static_cast<float>(v->Get(c, r) * root));
    out.inverse[(c - 1) * k + (c - 1)] = static_cast<float>(1.0 / e->Get(c));
    for (ULONG s = 1; s <= n; ++s) {
      double sum = 0;
      for (ULONG j = 1; j <= x.GetCols(); ++j) sum += double(x.Get(j, s)) * v->Get(c, j);
      t->Set(c, s, static_cast<float>(sum / root));
    }
  }
  // The column of ones gives the fit a constant term, so the coefficients number k + 1, with the
  // constant last.
  for (ULONG s = 1; ok && s <= n; ++s) t->Set(k + 1, s, 1.0f);
  ok = ok && coefficientsOf(t, y, i, out.coefficients);
  if (t) t->Release();
  if (e) e->Release();
  return ok;
}

std::vector<float> SPC::NameWords(ULONG i) const {
  std::vector<float> name(kNameWords, 0.0f);
  MvName* yName = model_->GenYVarName(i);
  const char* text = yName && yName->Text() ? yName->Text() : "";
  // One character goes into each word, and the last word stays 0 so that the longest name is still
  // terminated. Through the signed cast, byte 0xE9 is written as -23.
  for (ULONG c = 0; c < kNameWords - 1 && text[c]; ++c) name[c] = static_cast<float>(static_cast<signed char>(text[c]));
  if (yName) yName->Shake();
  return name;
}

bool SPC::Tail(ULONG i, ULONG xCount, std::vector<float>& tail) const {
  // The residual comes first, then the X means with this Y's mean, then the X norms with this Y's
  // norm, as far as the scaling uses them. Autoscaling with 3 X variables gives 1 + 4 + 4 = 9
  // words.
  tail = {model_->GetModRes(i - 1)};
  auto append = [&](Vector* values, Vector* ys) {
    if (!values || !ys || values->Size() != xCount || i > ys->Size()) return false;
    for (ULONG j = 1; j <= values->Size(); ++j) tail.push_back(values->Get(j));
    tail.push_back(ys->Get(i));
    return true;
  };
  const ULONG scaling = model_->GetScalingMethod();
  return (!centres(scaling) || append(model_->GetMeansX(), model_->GetMeansY())) &&
         (!divides(scaling) || append(model_->GetNormsX(), model_->GetNormsY()));
}

bool SPC::WriteY(const std::string& file, ULONG i, const Matrix& x, const Matrix& y) const {
  Matrices m;
  std::vector<float> tail;
  // All numbers are worked out before the file is opened, so a failed calculation creates no file.
  if (!ModelMatrices(i, x, y, m) || !Tail(i, x.GetCols(), tail)) return false;
  std::vector<float> head = header_;
  // The component count differs from Y to Y, so it is set in a copy and the shared header stays
  // unchanged.
  head[23] = static_cast<float>(model_->GetBestComponent(i - 1));
  FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  bool ok = writeFloats(out, head) && writeFloats(out, regions_) && writeFloats(out, NameWords(i)) &&
            writeFloats(out, m.loadings) && writeFloats(out, m.coefficients) && writeFloats(out, m.inverse) &&
            writeFloats(out, tail);
  // Buffered data may fail to reach the disk only at the close, so its result counts too. The
  // close stands first in the test so that it also happens after a failed write.
  ok = std::fclose(out) == 0 && ok;
  if (!ok) std::remove(file.c_str());
  return ok;
}

bool SPC::SaveSPCModel(const char* path) {
  if (!model_ || !path || Refused()) return false;
  const ULONG count = model_->GetDpVarTotal();
  Matrix* x = nullptr;
  Matrix* y = nullptr;
  if (count == 0 || !GetData(model_->GetModelType(), x, y)) return false;
  BuildHeader();
  StagedFiles staged;
  std::vector<std::string> names;
  bool ok = y->GetCols() >= count;
  for (ULONG i = 1; ok && i <= count; ++i) {
    MvName* yName = model_->GenYVarName(i);
    // The name is noted before its file is tried, so after a failure in this loop the last name is
    // that of the failing Y, or its number when it has no name.
    names.push_back(yName && yName->Text() ? yName->Text() : std::to_string(i));
    if (yName) yName->Shake();
    const std::string temporary = staged.Stage(count == 1 ? std::string(path) : numberedPath(path, i, count));
    if (temporary.empty() || !WriteY(temporary, i, *x, *y)) ok = false;
  }
  size_t failed = names.empty() ? 0 : names.size() - 1;
  // Nothing is put in place until the file of every Y has been written, so a failure in the loop
  // leaves earlier files at the final paths alone.
  if (ok && !staged.Commit(&failed)) ok = false;
  if (!ok && !names.empty()) {
    const std::string text = "Model not saved. The file for Y " + names[failed] + " could not be written.";
    err_Declare(kSaveSource, ERR_ERROR, kMsgText, 1, ERR_PARAM_STRING, text.c_str());
  }
  drop(x), drop(y);
  return ok;
}
