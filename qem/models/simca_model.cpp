/*
 * Builds a SIMCA model from a finished run or from a stored record, keeping each vector and matrix
 * both in the record and as a working object. For a run, UpdateAlgLinked first has LoadInfo put
 * the run's settings into the record, because the class count, scope and adjustment flag found
 * there steer all later steps. It then makes the class array, fills the class fields and takes the
 * global and per-class objects. For a stored record, the constructor takes the working objects
 * from the record's members instead. Nearly all methods test the record pointer, which stays null
 * when the record could not be adopted.
 */
#include "qem/models/simca_model.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "qem/algorithms/base_res.h"
#include "qem/models/model_parts.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/block_io.h"
#include "shared/char_buff.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

using modelparts::AdoptAsMatrix;
using modelparts::FloatsOf;
using modelparts::KeepOrDrop;
using modelparts::Replace;
using modelparts::ResultItem;

namespace {

// Sets a record member from a data object: always, or only while the member is absent.
template <class Holder>
void recordMember(Holder* holder, ULONG member, DataType* object, bool always) {
  // With always false, a member already present wins and no copy is made. The copy is handed on
  // together with whether the record took it, so a refused copy is not left without an owner.
  if (!holder || !object || (!always && holder->HasMember(member))) return;
  NVectorFloat* copy = FloatsOf(object);
  KeepOrDrop(copy, copy && holder->SetMember(member, copy));
}

template <class T>
T* working(NVectorFloat* store) {
  // An absent store gives null, which callers take as a sign to leave their slot as it is.
  return store ? new T(store, false) : nullptr;
}

}  // namespace

// The new record is tagged before the old one is untagged. A failed tag therefore leaves the class
// attached as it was, and attaching the same record again never leaves it without a tag in
// between. A null record simply detaches.
bool SimcaClass::Attach(ModelSIMCAClass* record) {
  ULONG tag = record ? record->Tag() : 0;
  if (record && !tag) return false;
  if (record_) record_->UnTag(tag_);
  record_ = record;
  tag_ = tag;
  return true;
}

// This needs each pointer to be null or valid, which the zeroed array provides. Afterwards the
// class is back in that zeroed state.
void SimcaClass::Clear() {
  for (Vector** v : {&offset_, &factor_}) Replace<Vector>(*v, nullptr);
  for (Matrix** m : {&u_, &v_, &s_, &scores_}) Replace<Matrix>(*m, nullptr);
  Attach(nullptr);
}

void SimcaClass::PopulateFromRecord() {
  if (!record_) return;
  if (Vector* v = working<Vector>(record_->GetMember(kSimcaClassOffset))) Replace(offset_, v);
  if (Vector* v = working<Vector>(record_->GetMember(kSimcaClassFactor))) Replace(factor_, v);
  if (Matrix* m = working<Matrix>(record_->GetMember(kSimcaClassU))) Replace(u_, m);
  if (Matrix* m = working<Matrix>(record_->GetMember(kSimcaClassV))) Replace(v_, m);
  if (Matrix* m = working<Matrix>(record_->GetMember(kSimcaClassS))) Replace(s_, m);
  if (Matrix* m = working<Matrix>(record_->GetMember(kSimcaClassGlobalScores))) Replace(scores_, m);
}

// Null clears the working vector but leaves the record's member alone, as recordMember ignores a
// null object. The other setters of this class do the same.
void SimcaClass::SetOffset(Vector* v) {
  recordMember(record_, kSimcaClassOffset, v, false);
  Replace(offset_, v);
}

void SimcaClass::SetFactor(Vector* v) {
  recordMember(record_, kSimcaClassFactor, v, false);
  Replace(factor_, v);
}

void SimcaClass::SetGlobalPCAScores(Matrix* m) {
  recordMember(record_, kSimcaClassGlobalScores, m, false);
  Replace(scores_, m);
}

void SimcaClass::SetSVD(Matrix* u, Matrix* v, Matrix* s) {
  recordMember(record_, kSimcaClassU, u, false);
  recordMember(record_, kSimcaClassV, v, false);
  recordMember(record_, kSimcaClassS, s, false);
  Replace(u_, u);
  Replace(v_, v);
  Replace(s_, s);
}

SimcaModel::SimcaModel(const char* name, ModelSIMCA* record) : MvModel(name, kAlgoSIMCA) {
  ModelSIMCA* held = record ? record : new ModelSIMCA(name);
  if (!held || !AdoptRecord(held)) {
    // Only a record made here is let go on failure; one passed in stays with the caller. The model
    // then exists with a null record, and UpdateAlgLinked returns false for it.
    if (held && !record) held->ShakeTag();
    return;
  }
  simca_ = held;
  if (record) PopulateFromTagRefModel();
}

SimcaModel::~SimcaModel() {
  DeleteClassArray();
  Replace<Vector>(offset_, nullptr);
  Replace<Vector>(factor_, nullptr);
  Replace<Matrix>(gpcav_, nullptr);
}

void SimcaModel::DeleteClassArray() {
  // The array is raw memory, so freeing it runs no destructors. Each class must give up its
  // objects and its record tag first.
  for (ULONG i = 0; i < classCount_; ++i) classes_[i].Clear();
  i_free(classes_);
  classes_ = nullptr;
  classCount_ = 0;
}

void SimcaModel::CreateClassArray(ULONG count) {
  // An existing array is kept, so a second call changes nothing, even with another count.
  if (classes_ || !simca_ || count == 0) return;
  ULONG bytes = 0;
  // The byte count is checked for overflow, since a wrapped product would give an array shorter
  // than count.
  if (!MulFits(count, sizeof(SimcaClass), bytes)) return;
  classes_ = static_cast<SimcaClass*>(i_malloc(bytes, 0));
  if (!classes_) return;
  // Zeroing takes the place of constructors: Attach reads the old record and tag, and Replace
  // reads the old pointers, before anything has set them.
  std::memset(static_cast<void*>(classes_), 0, bytes);
  classCount_ = count;
  // A record read back already has its class slots; making the table is only for a record without
  // them.
  if (!simca_->GetClassSlots()) simca_->CreateClassTable(count);
  for (ULONG i = 0; i < count; ++i) classes_[i].Attach(simca_->GetClass(i));
}

void SimcaModel::PopulateFromTagRefModel() {
  if (!simca_) return;
  if (Vector* v = working<Vector>(simca_->GetMember(kSimcaOffset))) Replace(offset_, v);
  if (Vector* v = working<Vector>(simca_->GetMember(kSimcaFactor))) Replace(factor_, v);
  if (Matrix* m = working<Matrix>(simca_->GetMember(kSimcaGPCAV))) Replace(gpcav_, m);
  // The array has to exist before the classes can fill themselves, and with no slots the loop
  // below does nothing.
  CreateClassArray(simca_->GetClassSlots());
  for (ULONG i = 0; i < classCount_; ++i) classes_[i].PopulateFromRecord();
}

template <class T>
void SimcaModel::SetObject(ULONG member, T*& slot, T* object, bool always) {
  if (!simca_) return;
  recordMember(simca_, member, object, always);
  Replace(slot, object);
}

Matrix* SimcaModel::GenAdjustmentSpectra(ULONG i) { return simca_ ? AdoptAsMatrix(simca_->GenAdjustmentSpectra(i)) : nullptr; }
DataType* SimcaModel::GenModClassInfo() { return simca_ ? AdoptAsMatrix(simca_->GenModClassInfo()) : nullptr; }
DataType* SimcaModel::GenAdjustClassInfo() { return simca_ ? AdoptAsMatrix(simca_->GenAdjustClassInfo()) : nullptr; }

char* SimcaModel::GetNumSmpInfo() {
  return simca_ ? modelparts::NewText(simca_->GetSampleCountText()) : MvModel::GetNumSmpInfo();
}

bool SimcaModel::WriteAsciiModel(FILE*) { return modelparts::RefuseTextFile("SimcaModel::WriteAsciiModel"); }

CharBuff* SimcaModel::GenInfo() {
  CharBuff* text = new CharBuff;
  if (text && !ModelBase::AddRichInfo(simca_, text)) {
    text->ShakeTag();
    return nullptr;
  }
  return text;
}

float SimcaModel::GetCutoffClassDist(float p, ULONG j) {
  return simca_ ? simca_->GetCutoffClassDist(p, j) : kModelMissing;
}

void SimcaModel::SetAdjustmentSpectra(ULONG i, Matrix* m) {
  if (!simca_ || !m) return;
  // The record gets its own float copy, so the caller keeps its matrix and may release it straight
  // after the call.
  NVectorFloat* copy = FloatsOf(m);
  KeepOrDrop(copy, copy && simca_->SetClassMember(i, kSimcaClassAdjustSpectra, copy));
}

Matrix* SimcaModel::GenScores(ULONG i) {
  SimcaClass* c = GetClass(i);
  Matrix* u = c ? c->GetU() : nullptr;
  Matrix* s = c ? c->GetS() : nullptr;
  if (!u || !s) return nullptr;
  // The factor count is cut to what both matrices hold: with 5 optimal factors, a U of 4 columns
  // and a 3 by 3 S, k becomes 3. Without this the loops would read past the smaller matrix.
  ULONG k = GetOptimalFactors(i);
  if (k > u->GetCols()) k = u->GetCols();
  if (k > s->GetCols()) k = s->GetCols();
  if (k > s->GetRows()) k = s->GetRows();
  ULONG rows = u->GetRows();
  Matrix* scores = new Matrix(k, rows);
  for (ULONG r = 1; scores && r <= rows; ++r)
    for (ULONG a = 1; a <= k; ++a) {
      double sum = 0;
      // Get takes the column first, then the row. With k = 2, a U row of 0.5 and 0.2 and a
      // diagonal S of 10 and 4, the scores of that row are 5 and 0.8.
      for (ULONG f = 1; f <= k; ++f) sum += double(u->Get(f, r)) * s->Get(a, f);
      scores->Set(a, r, static_cast<float>(sum));
    }
  return scores;
}

// The class values are compared as integers; order entries outside the class's rows are skipped.
Matrix* SimcaModel::GenAdjustmentSubdata(ULONG j, Matrix* x, Vector* classVar, Vector* order) {
  if (!x || !classVar || !order || j == 0) return nullptr;
  Matrix* table = GetSlvClassInfo(classVar);
  if (!table) return nullptr;
  table->AddRef();
  bool known = j <= table->GetRows();
  // The value is copied out before the table is released. A j beyond the table's rows means there
  // is no such class and gives null.
  long value = known ? static_cast<long>(table->Get(1, j)) : 0;
  table->Release();
  if (!known) return nullptr;
  std::vector<ULONG> rows;
  // For class values 3, 7, 3, 7, 7 and the class of value 7, rows becomes 2, 4, 5. An order of 3,
  // 1, 4 then takes rows 5 and 2 and skips the 4, as the class has only three rows.
  for (ULONG r = 1; r <= x->GetRows() && r <= classVar->Size(); ++r)
    if (static_cast<long>(classVar->Get(r)) == value) rows.push_back(r);
  std::vector<ULONG> taken;
  for (ULONG t = 1; t <= order->Size(); ++t) {
    float at = order->Get(t);
    // The comparison is made on the float before the cast, which also drops a NaN. A fraction is
    // cut off, so 2.7 means position 2.
    if (at >= 1.0f && at <= static_cast<float>(rows.size())) taken.push_back(rows[static_cast<ULONG>(at) - 1]);
  }
  Matrix* out = new Matrix(x->GetCols(), static_cast<ULONG>(taken.size()));
  for (ULONG t = 0; out && t < taken.size(); ++t)
    for (ULONG c = 1; c <= x->GetCols(); ++c) out->Set(c, t + 1, x->Get(c, taken[t]));
  return out;
}

bool SimcaModel::LoadInfo() {
  BaseRes* item = simca_ ? modelparts::RunResultObject<BaseRes>(GetAlgResultSource(), "SIMCA") : nullptr;
  AlgResTR* base = item ? item->GetAlgResTR() : nullptr;
  // The type must match before the cast below, and nothing has been written to the record up to
  // this point.
  if (!base || base->GetType() != SIMResTR::kType) return false;
  SIMResTR* run = static_cast<SIMResTR*>(base);
  classVar_ = run->GetClassVarIndex();
  std::string name = modelparts::TakeText(qemGenClassName(classVar_));
  simca_->SetClassVarName(name.empty() ? nullptr : name.c_str());
  // The counts stay 0 when the run has no exclusion set, so the record then gets a sample count of
  // 0.
  ULONG xcl = item->GetHXcl(), cols = 0, rows = 0;
  if (xcl != kNoResult) qemXSMIncludedCounts(xcl, &cols, &rows);
  simca_->SetScaling(run->GetScaling());
  simca_->SetXVarsIncl(qemGetXclSetIVarTotal(xcl));
  simca_->SetComponentTotal(run->GetComponents());
  simca_->SetNumClasses(run->GetNumClasses());
  simca_->SetScope(run->GetScope());
  simca_->SetProbThreshold(run->GetProbThreshold());
  simca_->SetAdjustSig(run->GetCalibTransfer() ? 1 : 0);
  simca_->SetNumSamples(rows);
  simca_->SetXVarsTotal(qemGetNumIndepVars());
  return true;
}

void SimcaModel::TakeClassFields(ULONG h, ULONG m) {
  for (ULONG i = 1; i <= simca_->GetNumClasses(); ++i) {
    // Sub-results are named from "1" while class records count from 0, so item "1" fills class 0.
    // A class whose item is absent or of another type is skipped and keeps its fields.
    std::string sub = std::to_string(i);
    BaseRes* item = ResultItem<BaseRes>(h, sub.c_str());
    AlgResTR* base = item ? item->GetAlgResTR() : nullptr;
    ModelSIMCAClass* c = simca_->GetClass(i - 1);
    if (!c || !base || base->GetType() != SIMSubResTR::kType) continue;
    SIMSubResTR* r = static_cast<SIMSubResTR*>(base);
    c->SetFields(r->GetClassIndex(), m, r->GetClassSize(), r->GetThingySetting(), simca_->GetComponentTotal(),
                 static_cast<float>(r->GetClassValue()), static_cast<float>(r->GetClassStat()), simca_->GetScope(),
                 simca_->GetScaling());
  }
}

void SimcaModel::TakeClassObjects(ULONG h, bool global, Matrix* x, Vector* cv) {
  for (ULONG i = 1; i <= classCount_; ++i) {
    std::string name = std::to_string(i);
    const char* sub = name.c_str();
    SimcaClass& c = classes_[i - 1];
    c.SetSVD(ResultItem<Matrix>(h, "U", sub), ResultItem<Matrix>(h, "V", sub), ResultItem<Matrix>(h, "S", sub));
    if (global) c.SetGlobalPCAScores(ResultItem<Matrix>(h, "GlobalPCAScores", sub));
    // Only at scope 0 does each class take its own preprocessing vectors; at scope 1 the model's
    // own pair is set in UpdateAlgLinked.
    if (GetScope() == 0) {
      c.SetOffset(ResultItem<Vector>(h, "Offset", sub));
      c.SetFactor(ResultItem<Vector>(h, "Factor", sub));
    }
    // Both are null unless the run asked for calibration adjustment, and the subset can't be
    // picked without the two together.
    if (!x || !cv) continue;
    Matrix* spectra = GenAdjustmentSubdata(i, x, cv, ResultItem<Vector>(h, "BestOrderOfSamples", sub));
    if (!spectra) continue;
    spectra->AddRef();
    SetAdjustmentSpectra(i - 1, spectra);
    spectra->Release();
  }
}

bool SimcaModel::UpdateAlgLinked() {
  if (!LoadInfo()) return false;
  // LoadInfo has to come first, because the class count is read from the record it fills.
  if (!IsUpdated()) CreateClassArray(simca_->GetNumClasses());
  BaseRes* run = LinkedResult();
  ULONG xcl = run ? run->GetHXcl() : kNoResult;
  Exclude* set = xcl == kNoResult ? nullptr : qemXSMGet(xcl);
  if (!set) return false;
  ULONG h = GetAlgResultSource();
  // Class fields are refreshed on each update, whereas the matrices and vectors further down are
  // taken on the first one only.
  TakeClassFields(h, qemGetNumIndepVarsIncluded(set));
  if (IsUpdated()) return true;
  modelparts::TakeTransforms(this, h);
  bool global = qemAlgResAvailable(h, "GlobalPCALoadings", nullptr);
  SetModelVersion(global ? kModelVersionCurrent : kModelVersion270);
  if (global) {
    SetGPCAV(ResultItem<Matrix>(h, "GlobalPCALoadings"));
    SetOffset(ResultItem<Vector>(h, "GlobalPCAOffset"));
    SetFactor(ResultItem<Vector>(h, "GlobalPCAFactor"));
  }
  // A global-scope model predicts with "Offset" and "Factor": the record stores those, also over
  // the global PCA vectors taken above, so that a saved model predicts as this one does.
  if (GetScope() == 1) {
    SetObject(kSimcaOffset, offset_, ResultItem<Vector>(h, "Offset"), true);
    SetObject(kSimcaFactor, factor_, ResultItem<Vector>(h, "Factor"), true);
  }
  Matrix* x = nullptr;
  Vector* cv = nullptr;
  if (GetAdjustSig()) {
    x = ResultItem<Matrix>(h, "TransformedXData");
    cv = qemGenXclSetClassVar(h, classVar_);
    // The class variable is held by a reference across the class loop, which reads it once per
    // class, and is given up after it.
    if (cv) cv->AddRef();
  }
  TakeClassObjects(h, global, x, cv);
  if (cv) cv->Release();
  return true;
}

void SimcaModel::SetOffset(Vector* v) { SetObject(kSimcaOffset, offset_, v, false); }
void SimcaModel::SetFactor(Vector* v) { SetObject(kSimcaFactor, factor_, v, false); }
void SimcaModel::SetGPCAV(Matrix* m) { SetObject(kSimcaGPCAV, gpcav_, m, false); }
