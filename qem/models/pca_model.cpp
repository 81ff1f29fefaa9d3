/*
 * Keeps a PCA model in two forms: members of a ModelPCA record, and working vectors and matrices.
 * For a finished run, UpdateAlgLinked() has LoadInfo() fill the counts and settings first, then
 * fetches the run's items by name and passes them to setters that serve both forms. For a record
 * handed to the constructor the path is reversed, and the working objects are made from its
 * stores. The order matters because ComputeSZero() reads the counts LoadInfo() has set. Working
 * objects are held by AddRef and Release, record data by tags.
 */
#include "qem/models/pca_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "qem/algorithms/base_res.h"
#include "qem/models/model_parts.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/char_buff.h"
#include "shared/n_vector_float.h"
#include "shared/transform_options_tr.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/factor_tests.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/record_conversions.h"
#include "velmar/numerics/vector.h"

namespace {

// Inclusive: the roles fetched run from 0 to 12.
constexpr ULONG kLastXformRole = 12;

// The new object is referenced before the old one is released, so putting the same object back
// into its slot can't destroy it. Null empties the slot.
template <class T>
void replace(T*& slot, T* object) {
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

template <class T>
T* resultItem(ULONG handle, const char* name) {
  // An item of another type comes back as null, just like an absent one.
  return dynamic_cast<T*>(qemGetAlgResult(handle, name, nullptr));
}

bool refuseTextFile(const char* source) {
  err_Declare(source, ERR_ERROR, kMsgModelText, 1, ERR_PARAM_STRING, "Model not saved. This model has no text file form.");
  return false;
}

}  // namespace

PcaModel::PcaModel(const char* name, ModelPCA* record) : MvModel(name, kAlgoPCA) {
  ModelPCA* held = record ? record : new ModelPCA(name);
  if (!held || !AdoptRecord(held)) {
    // A record made here is discarded when it can't be adopted; one passed in stays the caller's.
    // pca_ then remains null, which the other methods test for.
    if (held && !record) held->ShakeTag();
    return;
  }
  pca_ = held;
  // A new record has no stores to read yet, so this is for a given one.
  if (record) PopulateMembersFromTagRefModel();
}

PcaModel::~PcaModel() {
  // The working objects go here; pca_ is a plain pointer, as the tag on the record is held by the
  // base class.
  for (Vector** v : {&offset_, &factor_, &sZero_}) replace<Vector>(*v, nullptr);
  for (Matrix** m : {&theta_, &scores_, &v_, &s_}) replace<Matrix>(*m, nullptr);
}

// Converts the object to its record form and offers it to the record. A form that isn't a float
// store, or that the record refuses, is discarded here; an accepted one is left to the record.
bool PcaModel::SetRecordMember(ULONG member, DataType* object) {
  TagRef* record = GenTagRefFromDatatype(object);
  if (!record) return false;
  bool kept = record->GetType() == kTypeNVectorFloat && pca_->SetMember(member, static_cast<NVectorFloat*>(record));
  if (!kept) record->ShakeTag();
  return kept;
}

void PcaModel::SetVector(ULONG member, Vector*& slot, Vector* v) {
  if (!pca_) return;
  // The record is written just the first time, while the slot follows each call. A null v empties
  // the slot and leaves the record as it was.
  if (v && !pca_->HasMember(member)) SetRecordMember(member, v);
  replace(slot, v);
}

void PcaModel::SetMatrix(ULONG member, Matrix*& slot, Matrix* m) {
  if (!pca_) return;
  if (m && !pca_->HasMember(member)) SetRecordMember(member, m);
  replace(slot, m);
}

void PcaModel::SetAdjustmentSpectra(Matrix* m) {
  if (pca_ && m) SetRecordMember(kPcaAdjustSpectra, m);
}

void PcaModel::SetBestComponent(ULONG k) {
  if (pca_) pca_->SetOptimalFactor(k);
}

Matrix* PcaModel::GenAdjustmentSpectra(ULONG) {
  NVectorFloat* stored = pca_ ? pca_->GetMember(kPcaAdjustSpectra) : nullptr;
  // No working copy of the spectra is kept, so a matrix is generated from the record on each call.
  return stored ? static_cast<Matrix*>(GenDatatypeFromTagRef(stored, DT_Matrix)) : nullptr;
}

char* PcaModel::GetNumSmpInfo() {
  if (!pca_) return MvModel::GetNumSmpInfo();
  const char* text = pca_->GetNumSmpStr();
  // One byte more than the length, so that the copy includes the terminating zero.
  size_t bytes = std::strlen(text) + 1;
  char* copy = static_cast<char*>(i_malloc(static_cast<ULONG>(bytes), 0));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

bool PcaModel::WriteAsciiModel(FILE*) { return refuseTextFile("PcaModel::WriteAsciiModel"); }
bool PcaModel::WriteAsciiEnhancedModel(FILE*) { return refuseTextFile("PcaModel::WriteAsciiEnhancedModel"); }

CharBuff* PcaModel::GenInfo() {
  CharBuff* text = new CharBuff;
  if (text && !ModelBase::AddRichInfo(pca_, text)) {
    text->ShakeTag();
    return nullptr;
  }
  return text;
}

float PcaModel::GetCutoffMDist(float p, ULONG) { return pca_ ? pca_->GetCutoffMDist(p) : kModelMissing; }
float PcaModel::GetCutoffFRatio(float p, ULONG) { return pca_ ? pca_->GetCutoffFRatio(p) : kModelMissing; }
float PcaModel::GetCutoffSmpResid(float p, ULONG) { return pca_ ? pca_->GetCutoffSmpResid(p) : kModelMissing; }

bool PcaModel::LoadInfo() {
  BaseRes* item = pca_ ? modelparts::RunResultObject<BaseRes>(GetAlgResultSource(), "PCA") : nullptr;
  AlgResTR* base = item ? item->GetAlgResTR() : nullptr;
  // The type is checked before the cast below, which itself checks nothing.
  if (!base || base->GetType() != PCAResTR::kType) return false;
  PCAResTR* run = static_cast<PCAResTR*>(base);
  ULONG xcl = BaseResHEXCLUDE(), cols = 0, rows = 0;
  // The last test before the record is changed: up to here a failure leaves it as it was.
  if (xcl == kNoResult || !qemXSMIncludedCounts(xcl, &cols, &rows) || !cols || !rows) return false;
  pca_->SetScaling(run->GetScaling());
  pca_->SetNumSamples(rows);
  pca_->SetXVarsTotal(qemGetNumIndepVars());
  pca_->SetXVarsIncl(qemGetXclSetIVarTotal(xcl));
  // The model has the factors the run computed, which are fewer than the maximum asked when the
  // data held fewer.
  ULONG factors = run->GetComponents();
  const ULONG source = GetAlgResultSource();
  // A run asked for 10 factors whose hLambda has 6 rows gives a model of 6. Without that item the
  // requested number stands.
  if (qemAlgResAvailable(source, "hLambda", nullptr))
    if (auto* eigen = resultItem<Matrix>(source, "hLambda")) factors = std::min(factors, eigen->GetRows());
  pca_->SetComponentTotal(factors);
  pca_->SetOptimalFactor(run->GetThingySetting());
  pca_->SetValidation(run->GetValidation());
  // A leave-out number means nothing without validation, so it is stored as 0 then.
  pca_->SetLeaveOutNumber(run->GetValidation() ? run->GetLeaveOut() : 0);
  pca_->SetAdjustSig(run->GetCalibTransfer() ? 1 : 0);
  pca_->SetProbability(run->GetProbThreshold());
  return true;
}

bool PcaModel::UpdateAlgLinked() {
  if (!LoadInfo()) return false;
  // The counts above are refreshed on every call, but a model already updated doesn't fetch its
  // items again.
  if (IsUpdated()) return true;
  ULONG h = GetAlgResultSource();
  if (TagRef* options = GenTagRefFromDatatype(qemGetAlgResult(h, kTransformOptionsName, nullptr))) {
    // Options of another type, or refused by the record, have no owner and are discarded.
    if (options->GetType() != kTypeTransformOptionsTR || !SetXFOptions(static_cast<TransformOptionsTR*>(options)))
      options->ShakeTag();
  }
  for (ULONG role = 0; role <= kLastXformRole; ++role) SetEnhancedXformResults(role);
  if (qemAlgResAvailable(h, "ThetaForQcrit", nullptr)) SetThetaForQcrit(resultItem<Matrix>(h, "ThetaForQcrit"));
  SetModelVersionToCurrent();
  SetOffset(resultItem<Vector>(h, "Offset"));
  SetFactor(resultItem<Vector>(h, "Factor"));
  SetScores(resultItem<Matrix>(h, "hLs"));
  SetV(resultItem<Matrix>(h, "hLc"));
  SetS(resultItem<Matrix>(h, "hLambda"));
  if (Matrix* errors = resultItem<Matrix>(h, "Error")) {
    // Column 1 of the errors, one row per factor count, becomes the vector ComputeSZero() takes.
    // The local reference frees it afterwards.
    Vector* column = new Vector(errors->GetRows(), 0);
    if (column) {
      column->AddRef();
      for (ULONG i = 1; i <= errors->GetRows(); ++i) column->Set(i, errors->Get(1, i));
      ComputeSZero(column);
      column->Release();
    }
  }
  if (GetAdjustSig()) TakeAdjustmentSpectra();
  return true;
}

// Row i of the spectra is row order(i) of the transformed X (1-based sample numbers).
void PcaModel::TakeAdjustmentSpectra() {
  ULONG h = GetAlgResultSource();
  Matrix* x = resultItem<Matrix>(h, "TransformedXData");
  Vector* order = resultItem<Vector>(h, "BestOrderOfSamples");
  // Both items are needed; without them the record's spectra stay as they are.
  if (!x || !order) return;
  Matrix* spectra = new Matrix(x->GetCols(), order->Size());
  if (!spectra) return;
  spectra->AddRef();
  for (ULONG i = 1; i <= order->Size(); ++i) {
    // With an order of 7, 2 the first spectrum is row 7 of the X data and the second is row 2.
    // Entries must lie between 1 and the number of rows in x.
    ULONG row = static_cast<ULONG>(order->Get(i));
    for (ULONG c = 1; c <= x->GetCols(); ++c) spectra->Set(c, i, x->Get(c, row));
  }
  SetAdjustmentSpectra(spectra);
  spectra->Release();
}

bool PcaModel::ComputeSZero(Vector* errors) {
  if (!pca_ || !errors) return false;
  ULONG n = pca_->GetNumSamples(), m = pca_->GetXVarsIncl(), c = pca_->GetComponentTotal();
  // Signed, because the reduction may exceed the number of samples and would wrap round as
  // unsigned.
  LONG usable = static_cast<LONG>(n) - static_cast<LONG>(CompsReduce(static_cast<SCALING>(pca_->GetScaling()), n, m));
  NVectorFloat* store = new NVectorFloat(1, c);
  if (!store) return false;
  for (ULONG i = 1; i <= c; ++i) {
    float s0 = 0.0f;
    // Both factors of the degrees of freedom are at least 1 past this test, so the division is
    // never by zero; other factor counts keep 0. With m = 10, usable = 19 and i = 2, dof is 8 * 17
    // = 136, and an error of 34 gives sqrt(34 / 136) = 0.5.
    if (i < m && static_cast<LONG>(i) < usable) {
      ULONG dof = (m - i) * static_cast<ULONG>(usable - static_cast<LONG>(i));
      s0 = static_cast<float>(std::sqrt(static_cast<double>(errors->Get(i)) / dof));
    }
    // The store counts from 0 and takes the value first, while the errors count from 1.
    store->Set(s0, i - 1);
  }
  // Written without asking whether the member exists, unlike in SetVector(). A refused store is
  // discarded and the working vector stays as it was.
  if (!pca_->SetMember(kPcaSZero, store)) {
    store->ShakeTag();
    return false;
  }
  Vector* working = new Vector(store, false);
  replace(sZero_, working);
  return true;
}

void PcaModel::PopulateMembersFromTagRefModel() {
  if (!pca_) return;
  struct VectorMember {
    ULONG member;
    Vector** slot;
  } vectors[] = {{kPcaOffset, &offset_}, {kPcaFactor, &factor_}, {kPcaSZero, &sZero_}};
  // A member the record lacks leaves its slot untouched. Vectors and matrices need separate tables
  // because their slots differ in type.
  for (const VectorMember& v : vectors)
    if (NVectorFloat* s = pca_->GetMember(v.member)) replace(*v.slot, new Vector(s, false));
  struct MatrixMember {
    ULONG member;
    Matrix** slot;
  } matrices[] = {{kPcaScores, &scores_}, {kPcaV, &v_}, {kPcaS, &s_}, {kPcaThetaForQcrit, &theta_}};
  for (const MatrixMember& m : matrices)
    if (NVectorFloat* s = pca_->GetMember(m.member)) replace(*m.slot, new Matrix(s, false));
}
