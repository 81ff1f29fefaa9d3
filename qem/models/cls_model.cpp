/*
 * Fills a CLS model either from a linked run or from a given record, and keeps working matrices
 * beside that ModelCLS record. From a run, LoadInfo copies settings and names, then
 * UpdateAlgLinked hands the results to setters that update record and working object. From a
 * record, the matrices are rebuilt at construction, while names and adjustment spectra are read
 * from the record on request. The record must be adopted before any of this; without it cls_ is
 * null and an update fails.
 */
#include "qem/models/cls_model.h"

#include "qem/algorithms/base_res.h"
#include "qem/drivers/cls/cls_results.h"
#include "qem/models/model_parts.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/char_buff.h"
#include "shared/n_string.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/distributions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

using modelparts::FloatsOf;
using modelparts::KeepOrDrop;
using modelparts::Replace;
using modelparts::ResultItem;

namespace {

// The version given to a model whose run has a "PureError" result.
constexpr ULONG kPureErrorVersion = 250;

// A new matrix over the stored array, or a copy of it.
Matrix* matrixOf(NVectorFloat* stored, bool share) { return stored ? new Matrix(stored, share) : nullptr; }

}  // namespace

ClsModel::ClsModel(const char* name, ModelCLS* record) : MvModel(name, kAlgoCLS) {
  ModelCLS* held = record ? record : new ModelCLS(name);
  if (!held || !AdoptRecord(held)) {
    // A refused record is given back only if it was created here. Since cls_ is then still null,
    // the setters do nothing.
    if (held && !record) held->ShakeTag();
    return;
  }
  cls_ = held;
  if (record) PopulateFromTagRefModel();
}

ClsModel::~ClsModel() {
  for (Matrix** m : {&concLimits_, &khat_, &residual_, &yCovar_, &adjustYs_}) Replace<Matrix>(*m, nullptr);
  Replace<Vector>(yMeans_, nullptr);
}

// The names and the adjustment spectra stay in the record until asked for.
void ClsModel::PopulateFromTagRefModel() {
  if (!cls_) return;
  // Matrices made with true share the record's arrays. Members the record lacks leave their
  // working matrix null.
  Replace(khat_, matrixOf(cls_->GetFloatMember(kClsKhat), true));
  Replace(concLimits_, matrixOf(cls_->GetFloatMember(kClsConcLimits), true));
  Replace(residual_, matrixOf(cls_->GetFloatMember(kClsModelResidual), true));
  Replace(adjustYs_, matrixOf(cls_->GetFloatMember(kClsAdjustSpectraYs), true));
  // The Y covariance is copied instead of shared, so changes to the working matrix do not reach
  // the record.
  Replace(yCovar_, matrixOf(cls_->GetFloatMember(kClsYCovariance), false));
  // Means already held stay when the record has none, unlike the matrices above, which are
  // replaced even by null.
  if (NVectorFloat* s = cls_->GetFloatMember(kClsYMeans)) Replace(yMeans_, new Vector(s, true));
}

// Overwrites the member whether or not it is held; callers that want to keep the first value test
// HasMember beforehand. They must also have checked cls_. A copy the record refuses is given back.
bool ClsModel::ReplaceMember(ULONG member, DataType* object) {
  NVectorFloat* copy = FloatsOf(object);
  return KeepOrDrop(copy, copy && cls_->SetMember(member, copy));
}

// The record takes only the first matrix for a member, while the slot follows each call. Null
// clears the slot and leaves the record alone.
void ClsModel::SetMatrix(ULONG member, Matrix*& slot, Matrix* m) {
  if (!cls_) return;
  if (m && !cls_->HasMember(member)) ReplaceMember(member, m);
  Replace(slot, m);
}

void ClsModel::SetYmeans(Vector* v) {
  if (!cls_) return;
  if (v && !cls_->HasMember(kClsYMeans)) ReplaceMember(kClsYMeans, v);
  Replace(yMeans_, v);
}

void ClsModel::SetDpVarNames(MvNames* names) {
  // Names already in the record win, so a second update does not replace them.
  if (!cls_ || !names || cls_->HasMember(kClsYNames)) return;
  NStringChar* store = new NStringChar(1, names->Size());
  if (!store) return;
  // Shifts from the list's base index to a store counted from 0: with base 1, name 1 goes to entry
  // 0.
  for (ULONG k = 0; k < names->Size(); ++k) store->Set(names->Ref(names->GetBaseIndex() + k), k);
  KeepOrDrop(store, cls_->SetMember(kClsYNames, store));
}

void ClsModel::SetAdjustmentSpectra(Matrix* m) {
  if (cls_ && m) ReplaceMember(kClsAdjustSpectra, m);
}

// Here the record is overwritten even when it holds Ys. Null clears just the working matrix.
void ClsModel::SetAdjustmentSpectraYs(Matrix* m) {
  if (!cls_) return;
  if (m) ReplaceMember(kClsAdjustSpectraYs, m);
  Replace(adjustYs_, m);
}

// The Y index is ignored, as one set of spectra serves the whole model. Each call converts the
// stored array again.
Matrix* ClsModel::GenAdjustmentSpectra(ULONG) {
  NVectorFloat* stored = cls_ ? cls_->GetFloatMember(kClsAdjustSpectra) : nullptr;
  return stored ? static_cast<Matrix*>(GenDatatypeFromTagRef(stored, DT_Matrix)) : nullptr;
}

char* ClsModel::GetNumSmpInfo() { return cls_ ? modelparts::NewText(cls_->GetNumSmpStr()) : MvModel::GetNumSmpInfo(); }

MvName* ClsModel::GenYVarName(ULONG i) {
  const char* name = GetSubResultName(i);
  return name ? new MvName(name, 0) : nullptr;
}

bool ClsModel::WriteAsciiModel(FILE*) { return modelparts::RefuseTextFile("ClsModel::WriteAsciiModel"); }
bool ClsModel::WriteAsciiEnhancedModel(FILE*) { return modelparts::RefuseTextFile("ClsModel::WriteAsciiEnhancedModel"); }

CharBuff* ClsModel::GenInfo() {
  CharBuff* text = new CharBuff;
  if (text && !ModelBase::AddRichInfo(cls_, text)) {
    text->ShakeTag();
    return nullptr;
  }
  return text;
}

// Limits are one column per Y.
float ClsModel::limit(ULONG i, ULONG row) const {
  // i counts from 1 and selects the column: with 3 Ys, i = 0 and i = 4 both give kModelMissing, as
  // does a row beyond the matrix.
  if (!concLimits_ || i < 1 || i > concLimits_->GetCols() || row > concLimits_->GetRows()) return kModelMissing;
  return concLimits_->Get(i, row);
}

// The cutoff depends on the probability and the number of pures, not on the Y: 3 pures pass 3.0 to
// Chi. A probability that fails the check gives kModelMissing.
float ClsModel::GetCutoffMDist(float p, ULONG) {
  if (!cls_ || !ModelBase::CheckProbability(p, "ModelCLS::GetCutoffMDist")) return kModelMissing;
  return Chi(p, static_cast<float>(cls_->GetNumPures()), 2.0f);
}

// Needs a linked CLS run and returns false without one. The number of pures set here is also what
// sizes the Ys of the adjustment spectra later.
bool ClsModel::LoadInfo() {
  CLSSETRes* set = cls_ ? modelparts::RunResultObject<CLSSETRes>(GetAlgResultSource(), "CLS") : nullptr;
  CLSResTR* run = set ? set->GetResTR() : nullptr;
  if (!run) return false;
  ULONG h = GetAlgResultSource();
  if (run->GetValidation() == VALIDATING_CLASS) SetClassVarName(ResultItem<MvName>(h, "ValClassVarName"));
  ULONG xcl = set->GetHXcl(), cols = 0, rows = 0;
  if (qemXSMIncludedCounts(xcl, &cols, &rows)) cls_->SetNumSamples(rows);
  cls_->SetNumPures(run->GetComponents());
  cls_->SetXVarsIncl(qemGetXclSetIVarTotal(xcl));
  cls_->SetBaseline(run->GetThingySetting());
  cls_->SetAdjustSig(run->GetCalibTransfer() ? 1 : 0);
  cls_->SetProbThreshold(run->GetProbThreshold());
  cls_->SetValidation(run->GetValidation());
  // Without validation the leave-out number is stored as 0, whatever the run holds.
  cls_->SetLeaveOutNumber(run->GetValidation() != VALIDATING_NONE ? run->GetLeaveOut() : 0);
  cls_->SetXVarsTotal(qemGetNumIndepVars());
  MvNames* names = new MvNames(0, 1);
  if (!names) return false;
  names->AddRef();
  for (ULONG i = 1; i <= run->GetComponents(); ++i) {
    const std::string key = std::to_string(i);
    CLSRes* y = ResultItem<CLSRes>(h, key.c_str());
    // An entry is added even when the sub-result is absent, so the names after it keep their
    // positions.
    names->Add(modelparts::TakeText(y ? y->GenYVarName() : nullptr).c_str());
  }
  SetDpVarNames(names);
  names->Release();
  return true;
}

bool ClsModel::UpdateAlgLinked() {
  if (!LoadInfo()) return false;
  // Settings and names were gone through above on each call; the results below are taken only
  // once.
  if (IsUpdated()) return true;
  ULONG h = GetAlgResultSource();
  modelparts::TakeTransforms(this, h);
  SetKhat(ResultItem<Matrix>(h, "PureComponent"));
  SetModResVecAndStdErr(ResultItem<Matrix>(h, "ModelResidualEtc"));
  SetYmeans(ResultItem<Vector>(h, "YMeans"));
  SetYcovar(ResultItem<Matrix>(h, "YCovar"));
  SetConcLims(ResultItem<Matrix>(h, "CLSModConcLims"));
  if (qemAlgResAvailable(h, "PureError", nullptr)) {
    SetModelVersion(kPureErrorVersion);
    // Reads column 1, row 1 of residual_, or 0 when that matrix is absent or empty, so it has to
    // come after the setters above.
    cls_->SetTotalVariance(residual_ && residual_->GetCols() && residual_->GetRows() ? residual_->Get(1, 1) : 0.0f);
  } else {
    SetModelVersionToCurrent();
  }
  if (GetAdjustSig()) TakeAdjustmentSpectra(h);
  return true;
}

// Row r of the spectra and of their Ys is row order(r) (a 1-based sample number) of the
// transformed X and of the Y data; rows outside the data are left empty.
void ClsModel::TakeAdjustmentSpectra(ULONG h) {
  Matrix* x = ResultItem<Matrix>(h, "TransformedXData");
  Vector* order = ResultItem<Vector>(h, "BestOrderOfSamples");
  Matrix* y = qemGenDependentDataAlgLinked(h);
  if (y) y->AddRef();
  const ULONG n = order ? order->Size() : 0, pures = GetDpVarTotal();
  Matrix* spectra = x && n ? new Matrix(x->GetCols(), n) : nullptr;
  Matrix* ys = spectra && y ? new Matrix(pures, n) : nullptr;
  if (spectra) spectra->AddRef();
  if (ys) ys->AddRef();
  // Runs only when the Y matrix was made too, since spectra without Ys are not stored.
  for (ULONG r = 1; ys && r <= n; ++r) {
    const float at = order->Get(r);
    // Converting a negative, oversized or NaN float to an integer is undefined, so such values
    // become 0, and row 0 is skipped. For example 7.0 selects row 7, while 0.5 leaves the row
    // unfilled.
    const ULONG row = at >= 1 && at < 4294967296.0f ? static_cast<ULONG>(at) : 0;
    for (ULONG c = 1; row && c <= x->GetCols() && row <= x->GetRows(); ++c) spectra->Set(c, r, x->Get(c, row));
    // The Y data may have fewer columns than there are pures; the cells beyond them are not set.
    for (ULONG c = 1; row && c <= pures && c <= y->GetCols() && row <= y->GetRows(); ++c) ys->Set(c, r, y->Get(c, row));
  }
  if (spectra && ys) {
    SetAdjustmentSpectra(spectra);
    SetAdjustmentSpectraYs(ys);
  }
  // Drops the references taken above. The record has its own copies by now, and adjustYs_ holds
  // its own reference to the Ys.
  for (Matrix* m : {spectra, ys, y})
    if (m) m->Release();
}
