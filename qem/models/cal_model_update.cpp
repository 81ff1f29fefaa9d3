// The part of every regression model's update that reads the linked calibration result: its
// settings, names, means, norms, transforms and calibration-transfer spectra.
#include <string>

#include "qem/algorithms/calib_res.h"
#include "qem/models/cal_model.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/transform_options_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/record_conversions.h"
#include "velmar/numerics/vector.h"

namespace {

// The last role is included: UpdateCal runs through roles 0 to 12, 13 in all.
constexpr ULONG kLastXformRole = 12;

// A missing result and one of another class both come out as null, so callers need only one test.
// No reference is taken.
template <class T>
T* item(ULONG h, const char* name) {
  return dynamic_cast<T*>(qemGetAlgResult(h, name, nullptr));
}

// A new object's text, given back with the reference it came with (none: empty).
std::string takeText(MvName* name) {
  if (!name) return "";
  // The text is copied before the release, since the release may destroy the name that owns it.
  name->AddRef();
  std::string text = name->Text() ? name->Text() : "";
  name->Release();
  return text;
}

// For class models the name is the Y index of the sub-result's record, written as a whole number.
// Otherwise it is the variable's name. Either way the position serves as fallback, so an unnamed
// second Y becomes "2".
std::string yName(ULONG h, ULONG i, bool classes) {
  std::string sub = std::to_string(i);
  CALIBRes* y = dynamic_cast<CALIBRes*>(qemGetAlgResult(h, nullptr, sub.c_str()));
  CalibSubResTR* record = y ? y->GetAlgResTR() : nullptr;
  if (classes) return record ? std::to_string(static_cast<int>(record->GetYIndex())) : sub;
  MvName* name = y ? y->YName_GenRef() : nullptr;
  std::string text = name && name->Text() ? name->Text() : "";
  // This name already comes with a reference, so it is released without the AddRef that takeText
  // needs.
  if (name) name->Release();
  return text.empty() ? sub : text;
}

}  // namespace

// Copies the run's settings into the record and returns false when no calibration set is linked.
// UpdateCal calls it before testing IsUpdated, so the settings are read again at each update, even
// when the results are not.
bool CalModel::LoadInfo() {
  ULONG h = GetAlgResultSource();
  CALIBSETRes* set = fbreg_ ? dynamic_cast<CALIBSETRes*>(qemGetAlgResult(h, nullptr, nullptr)) : nullptr;
  CalibResTR* run = set ? set->GetAlgResTR() : nullptr;
  if (!run) return false;
  ModelFBReg* r = fbreg_;
  bool classes = GetModelType() == kAlgoPLSDA;
  // Once per-Y records exist, their count is fixed and the run's number of Ys is no longer taken
  // over.
  if (!r->GetPerYCount()) r->SetNumYs(run->GetNumYs());
  r->SetScaling(run->GetScaling());
  r->SetComponentTotal(run->GetComponents());
  r->SetValidation(run->GetValidation());
  r->SetLeaveOutNumber(run->GetLeaveOut());
  r->SetAdjustSig(run->GetCalibTransfer() ? 1 : 0);
  r->SetProbability(run->GetProbThreshold());
  ULONG xcl = set->GetHXcl(), cols = 0, rows = 0;
  r->SetXVarsIncl(qemGetXclSetIVarTotal(xcl));
  // The sample count is written only when the counting call succeeds; otherwise the record keeps
  // its earlier value.
  if (qemXSMIncludedCounts(xcl, &cols, &rows)) r->SetNumSamples(rows);
  r->SetXVarsTotal(qemGetNumIndepVars());
  sumOfSquares_ = static_cast<float>(run->GetSumOfSquares());
  r->SetNumOSCComponents(run->GetOSCComponents());
  r->SetOSCTolerance(run->GetOSCTolerance());
  // The class variable has two sources: the validation classes for PCR and PLS, where a missing
  // name is tolerated, and the variable that defines the Ys for PLS-DA, where a missing name makes
  // the update fail.
  if (!classes && run->GetValidation() == VALIDATING_CLASS) {
    if (MvName* name = item<MvName>(h, "ValClassVarName")) r->SetClassVarName(name->Text());
  } else if (classes) {
    std::string name = takeText(qemGenClassName(run->GetClassVarIndexForYs()));
    if (name.empty()) return false;
    r->SetClassVarName(name.c_str());
  }
  MvNames* names = new MvNames(0, 1);
  if (!names) return false;
  names->AddRef();
  // Names are added in Y order because their position is the only link to the Y: name 1 ends up in
  // entry 0 of the record.
  for (ULONG i = 1; i <= r->GetNumYs(); ++i) names->Add(yName(h, i, classes).c_str());
  SetDpVarNames(names);
  names->Release();
  return true;
}

// Row j of the spectra and of their Ys is row order(j) (a 1-based sample number) of the
// transformed X and of the Y data; rows outside the data are left empty.
void CalModel::takeAdjustmentSpectra(ULONG h) {
  Matrix* x = item<Matrix>(h, "TransformedXData");
  Vector* order = item<Vector>(h, "BestOrderOfSamples");
  Matrix* y = qemGenDependentDataAlgLinked(h);
  // This matrix is generated for the call, so it gets a reference that the loop at the end
  // releases. The X data and the order vector are only borrowed.
  if (y) y->AddRef();
  ULONG n = order ? order->Size() : 0;
  Matrix* spectra = x && n ? new Matrix(GetXVarsIncl(), n) : nullptr;
  Matrix* ys = spectra && y ? new Matrix(GetDpVarTotal(), n) : nullptr;
  if (spectra) spectra->AddRef();
  if (ys) ys->AddRef();
  for (ULONG j = 1; spectra && j <= n; ++j) {
    // With an order of 5, 2 the first spectrum is row 5 of X and the second is row 2, and the Ys
    // are picked by the same numbers.
    ULONG row = static_cast<ULONG>(order->Get(j));
    for (ULONG c = 1; c <= GetXVarsIncl() && row <= x->GetRows(); ++c) spectra->Set(c, j, x->Get(c, row));
    for (ULONG c = 1; ys && c <= GetDpVarTotal() && row <= y->GetRows(); ++c) ys->Set(c, j, y->Get(c, row));
  }
  // Spectra and Ys are stored together or not at all, so that each spectrum has its Y values.
  if (spectra && ys) {
    SetAdjustmentSpectra(spectra);
    SetAdjustmentSpectraYs(ys);
  }
  for (Matrix* m : {spectra, ys, y})
    if (m) m->Release();
}

// LoadInfo has to run first: it sets the number of Ys that sizes the result array, and the
// adjustment flag tested at the end. When the model is already updated, only the settings are
// refreshed.
bool CalModel::UpdateCal() {
  if (!LoadInfo()) return false;
  if (IsUpdated()) return true;
  ULONG h = GetAlgResultSource();
  CreateResArray(GetDpVarTotal());
  SetMeans(item<Vector>(h, "xMeans"), item<Vector>(h, "yMeans"));
  SetNorms(item<Vector>(h, "xNorms"), item<Vector>(h, "yNorms"));
  if (TagRef* options = GenTagRefFromDatatype(qemGetAlgResult(h, kTransformOptionsName, nullptr))) {
    // Options of another type, or refused by SetXFOptions, have no holder and are given back.
    if (options->GetType() != kTypeTransformOptionsTR || !SetXFOptions(static_cast<TransformOptionsTR*>(options)))
      options->ShakeTag();
  }
  for (ULONG role = 0; role <= kLastXformRole; ++role) SetEnhancedXformResults(role);
  // The current version requires either no validation or an "ESSValidated" result, looked for on Y
  // 1 only. A validated run without it is marked as version 270.
  bool current = GetValidationMethod() == VALIDATING_NONE || qemAlgResAvailable(h, "ESSValidated", "1");
  SetModelVersion(current ? kModelVersionCurrent : kModelVersion270);
  if (GetAdjustSig()) takeAdjustmentSpectra(h);
  return true;
}

// An unlinked PLS model offers the binary and both text kinds; once linked it adds the Galactic
// and Guided Wave files. A PLS-DA model offers the binary kind alone.
bool CalModel::RecordRuleCanSave(ULONG type) const {
  bool regression = GetModelType() == kAlgoPLS || GetModelType() == kAlgoPCR;
  switch (type) {
    case MST_Binary: return true;
    case MST_ASCII:
    case MST_EnhancedASCII: return regression;
    case MST_Galactic: return regression && isAlgLinked();
    case MST_GuidedWave: return GetModelType() == kAlgoPLS && isAlgLinked();
    default: return false;
  }
}

Matrix* CalModel::ResultMatrix(const char* component, ULONG i) const {
  // Sub-results are named from 1, so i = 0 asks for "1".
  std::string sub = std::to_string(i + 1);
  return dynamic_cast<Matrix*>(qemGetAlgResult(GetAlgResultSource(), component, sub.c_str()));
}

void CalModel::TakeBestAndLimits(Vector* sizes) {
  ULONG h = GetAlgResultSource();
  for (ULONG i = 0; i < GetDpVarTotal(); ++i) {
    std::string sub = std::to_string(i + 1);
    CALIBRes* y = dynamic_cast<CALIBRes*>(qemGetAlgResult(h, nullptr, sub.c_str()));
    CalibSubResTR* record = y ? y->GetAlgResTR() : nullptr;
    // A Y without a sub-result record is skipped and keeps the best component and limits it had.
    if (!record) continue;
    SetBestComponent(i, record->GetThingySetting());
    SetLimits(i, record->GetYMin(), record->GetYMax());
    if (sizes) sizes->Set(i + 1, static_cast<float>(record->GetClassSize()));
  }
}

bool CalModel::TakeModelResidual(ULONG i, bool validatedESS) {
  if (!validatedESS) {
    // An absent "ResSumSquares" still returns true: the null simply empties the word.
    SetModResVec(i, ResultMatrix("ResSumSquares", i));
    return true;
  }
  Matrix* ess = ResultMatrix("ESSValidated", i);
  Vector* sums = ess ? new Vector(ess->GetCols(), 0) : nullptr;
  if (!sums) return false;
  sums->AddRef();
  bool ok = ess->ColSums(sums);
  // The sums are laid out as one column. An ESS matrix with 5 columns gives 5 rows, and
  // GetModRes(i, 3) then reads the sum of column 3.
  Matrix* column = ok ? new Matrix(1, sums->Size()) : nullptr;
  if (column) {
    column->AddRef();
    column->SetColumn(1, sums);
    SetModResVec(i, column);
    column->Release();
  }
  sums->Release();
  return ok && column;
}

// The two setters count differently: SetOSCproducts takes the Y from 1, hence i + 1, and
// SetEigenValsMat takes it from 0.
void CalModel::TakeOSCAndEigenvalues(ULONG i, bool eigenvalues) {
  if (GetNumOSCcomps()) SetOSCproducts(i + 1, ResultMatrix("DOSCweights", i), ResultMatrix("DOSCloadings", i));
  if (eigenvalues) SetEigenValsMat(i, ResultMatrix("Eigenvalues Matrix", i));
}
