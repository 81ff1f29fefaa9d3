/*
 * Keeps a factor-regression model in two forms side by side: the ModelFBReg record, which receives
 * float-array copies, and reference-counted working objects, with one block of result words per Y.
 * The setters for results, means and norms fill a record member only while it is empty, but change
 * the working object on each call. A model built around a given record goes the other way: its
 * matrices are laid over the record's arrays at once, while means and norms wait for their first
 * request. When no record could be adopted, fbreg_ stays null, and the methods that need it test
 * for that.
 */
#include "qem/models/cal_model.h"

#include <cstring>
#include <string>

#include "qem/models/spc_export.h"
#include "shared/block_io.h"
#include "shared/char_buff.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/record_conversions.h"
#include "velmar/numerics/vector.h"
#include "velmar/system/mvhl_file.h"

namespace {

template <class T>
void replace(T*& slot, T* object) {
  // The new object is referenced before the old one is released, so storing the object the slot
  // already holds cannot end its last reference.
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

// The count includes the terminating zero, so "12" takes 3 bytes. The text must not be null; a
// failed allocation returns null.
char* newText(const char* text) {
  size_t bytes = std::strlen(text) + 1;
  char* copy = static_cast<char*>(i_malloc(static_cast<ULONG>(bytes), 0));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

// A converted copy of a data object as a float array, or null.
NVectorFloat* floatsOf(DataType* object) {
  TagRef* record = object ? GenTagRefFromDatatype(object) : nullptr;
  // The conversion chooses the record type from the object, so another type is possible. Giving it
  // back here is what makes the cast below valid.
  if (record && record->GetType() != kTypeNVectorFloat) {
    record->ShakeTag();
    return nullptr;
  }
  return static_cast<NVectorFloat*>(record);
}

// Gives an untaken record back when its holder refused it.
bool keepOrDrop(TagRef* record, bool kept) {
  if (record && !kept) record->ShakeTag();
  return kept;
}

Matrix* sharedMatrix(NVectorFloat* store) {
  // Arrays that are not two-dimensional yield no matrix, so the word they would fill stays null.
  if (!store || store->NumDimensions() != 2) return nullptr;
  Matrix* m = new Matrix(store, true);
  // The matrix is returned with one reference that belongs to the caller, who has to release it
  // once it is stored.
  if (m) m->AddRef();
  return m;
}

}  // namespace

CalModel::CalModel(const char* name, ULONG algId, ModelFBReg* record) : MvModel(name, algId) {
  ModelFBReg* held = record ? record : new ModelFBReg(name, algId);
  if (!held || !AdoptRecord(held)) {
    // Only a record made here is given back after a refusal; one passed in remains the caller's
    // concern.
    if (held && !record) held->ShakeTag();
    return;
  }
  fbreg_ = held;
  // Only a given record can already hold results. For a new one the array is made later, in
  // UpdateCal, when the number of Ys is known.
  if (record) PopulateResArrayFromTagRefModel();
}

CalModel::~CalModel() {
  for (Vector** v : {&xMeans_, &xNorms_, &yMeans_, &yNorms_}) replace<Vector>(*v, nullptr);
  replace<Matrix>(adjustYs_, nullptr);
  DeleteResArray();
}

// Makes the array once: a later call with another n keeps the existing array and its count. The
// per-Y records are likewise created only while the record has none.
bool CalModel::CreateResArray(ULONG n) {
  if (!fbreg_) return false;
  if (!results_ && n) {
    ULONG bytes = 0;
    // Guards the byte count against overflow. With 8-byte pointers an entry takes 19 * 8 = 152
    // bytes, so 3 Ys need 456.
    if (!MulFits(n, sizeof(FBRegResults), bytes)) return false;
    results_ = static_cast<FBRegResults*>(i_malloc(bytes, 0));
    if (!results_) return false;
    // Zeroed words read as null pointers, which is how setWord and DeleteResArray tell an empty
    // word from a held one.
    std::memset(results_, 0, bytes);
    resultCount_ = n;
  }
  return fbreg_->GetPerYCount() || fbreg_->CreatePerYRecords(n);
}

void CalModel::PopulateResArrayFromTagRefModel() {
  if (!fbreg_ || !CreateResArray(fbreg_->GetNumYs())) return;
  struct Fill {
    ULONG word;
    ULONG member;  // kPerYMemberCount: the eigenvalues
  } fills[] = {{FBRegResults::kModelResidual, kPerYModelResidual},
               {FBRegResults::kStdError, kPerYStdError},
               {FBRegResults::kScores, kPerYScores},
               {FBRegResults::kUY, kPerYUY},
               {FBRegResults::kS, kPerYS},
               {FBRegResults::kV, kPerYV},
               {FBRegResults::kEigenValues, kPerYMemberCount}};
  for (ULONG i = 0; i < resultCount_; ++i) {
    ModelFBRegPerY* y = fbreg_->GetPerY(i);
    if (!y) continue;
    for (const Fill& f : fills) {
      NVectorFloat* s = f.member == kPerYMemberCount ? y->GetEigenValues() : y->GetMember(f.member);
      if (Matrix* m = sharedMatrix(s)) {
        setWord(i, f.word, m);
        // setWord has taken its own reference, so the one that came from sharedMatrix is dropped
        // and the array alone keeps the matrix.
        m->Release();
      }
    }
  }
}

// Goes through all 19 words of an entry, not just the seven that are rebuilt from a record, so
// Guided Wave objects are released too. Resetting pointer and count lets CreateResArray allocate
// again.
void CalModel::DeleteResArray() {
  for (ULONG i = 0; i < resultCount_; ++i)
    for (DataType*& w : results_[i].words)
      if (w) {
        w->Release();
        w = nullptr;
      }
  i_free(results_);
  results_ = nullptr;
  resultCount_ = 0;
}

// The cast is unchecked: a word read through here must hold a Matrix, although the array type
// allows any DataType.
Matrix* CalModel::word(ULONG i, ULONG w) const {
  return i < resultCount_ && w < FBRegResults::kWords ? static_cast<Matrix*>(results_[i].words[w]) : nullptr;
}

// A null matrix empties the word. An index out of range changes nothing.
void CalModel::setWord(ULONG i, ULONG w, Matrix* m) {
  if (i >= resultCount_ || w >= FBRegResults::kWords) return;
  DataType*& slot = results_[i].words[w];
  if (m) m->AddRef();
  if (slot) slot->Release();
  slot = m;
}

// The member of per-Y record i from a converted copy of m: only while none is held, unless always.
bool CalModel::setPerYMember(ULONG i, ULONG member, Matrix* m, bool always) {
  ModelFBRegPerY* y = fbreg_ ? fbreg_->GetPerY(i) : nullptr;
  if (!y || !m) return false;
  bool held = member == kPerYMemberCount ? y->GetEigenValues() != nullptr : y->HasMember(member);
  // A member that is already held counts as success, and no copy is made.
  if (held && !always) return true;
  NVectorFloat* copy = floatsOf(m);
  if (!copy) return false;
  return keepOrDrop(copy, member == kPerYMemberCount ? y->SetEigenValues(copy) : y->SetMember(member, copy));
}

// Unlike setPerYMember, this returns false when the member is already held and always is not set,
// so false does not have to mean that a conversion failed.
bool CalModel::setRecordMember(ULONG member, DataType* object, bool always) {
  if (!fbreg_ || !object || (fbreg_->HasMember(member) && !always)) return false;
  NVectorFloat* copy = floatsOf(object);
  return copy && keepOrDrop(copy, fbreg_->SetMember(member, copy));
}

void CalModel::SetDpVarData(ULONG i, Matrix* v, Matrix* s, Matrix* uy) {
  Matrix* given[] = {v, s, uy};
  ULONG words[] = {FBRegResults::kV, FBRegResults::kS, FBRegResults::kUY};
  ULONG members[] = {kPerYV, kPerYS, kPerYUY};
  // The two sides treat null differently: a null s empties the S word, while the record keeps
  // whatever S it had.
  for (int k = 0; k < 3; ++k) {
    setWord(i, words[k], given[k]);
    setPerYMember(i, members[k], given[k], false);
  }
}

void CalModel::SetTrainingSetScores(Matrix* scores, ULONG i) {
  setWord(i, FBRegResults::kScores, scores);
  setPerYMember(i, kPerYScores, scores, false);
}

void CalModel::SetStdErrorVec(ULONG i, Matrix* m) {
  setWord(i, FBRegResults::kStdError, m);
  setPerYMember(i, kPerYStdError, m, false);
}

void CalModel::SetModResVec(ULONG i, Matrix* m) {
  setWord(i, FBRegResults::kModelResidual, m);
  setPerYMember(i, kPerYModelResidual, m, false);
}

void CalModel::SetEigenValsMat(ULONG i, Matrix* m) {
  setWord(i, FBRegResults::kEigenValues, m);
  setPerYMember(i, kPerYMemberCount, m, false);
}

float CalModel::GetModRes(ULONG i, ULONG k) const {
  Matrix* m = GetModResVec(i);
  // Matrix positions are column first and counted from 1: k = 3 reads column 1, row 3, and k = 0
  // or a k beyond the rows gives 0.
  if (!m || k == 0 || k > m->GetRows() || m->GetCols() == 0) return 0.0f;
  return m->Get(1, k);
}

float CalModel::GetModRes(ULONG) { return 0.0f; }

// The record keeps the first means it was given, while the working vectors follow each call. After
// a null, the next GetMeansX or GetMeansY builds the vector again from the record.
void CalModel::SetMeans(Vector* x, Vector* y) {
  setRecordMember(kFBRegXMeans, x, false);
  setRecordMember(kFBRegYMeans, y, false);
  replace(xMeans_, x);
  replace(yMeans_, y);
}

void CalModel::SetNorms(Vector* x, Vector* y) {
  setRecordMember(kFBRegXNorms, x, false);
  setRecordMember(kFBRegYNorms, y, false);
  replace(xNorms_, x);
  replace(yNorms_, y);
}

void CalModel::SetDpVarNames(MvNames* names) {
  if (!fbreg_ || !names || fbreg_->GetYNames()) return;
  NStringChar* store = new NStringChar(1, names->Size());
  if (!store) return;
  // The list has its own base index but the store counts from 0: with base 1 and 3 names, names 1
  // to 3 go to entries 0 to 2.
  for (ULONG k = 0; k < names->Size(); ++k) store->Set(names->Ref(names->GetBaseIndex() + k), k);
  keepOrDrop(store, fbreg_->SetYNames(store));
}

void CalModel::SetAdjustmentSpectra(Matrix* m) {
  if (m) setRecordMember(kFBRegAdjustSpectra, m, true);
}

// New Ys overwrite those in the record. Null leaves the record as it is and clears only the
// working matrix.
void CalModel::SetAdjustmentSpectraYs(Matrix* m) {
  if (m) setRecordMember(kFBRegAdjustSpectraYs, m, true);
  replace(adjustYs_, m);
}

// Without stored spectra the answer is none.
Matrix* CalModel::GenAdjustmentSpectra(ULONG) {
  NVectorFloat* stored = fbreg_ ? fbreg_->GetMember(kFBRegAdjustSpectra) : nullptr;
  return stored ? static_cast<Matrix*>(GenDatatypeFromTagRef(stored, DT_Matrix)) : nullptr;
}

Matrix* CalModel::GetAdjustmentSpectraYs(ULONG) { return adjustYs_; }

// Passes on i - 1, so Y 1 goes to per-Y record 0. Products already held are overwritten, but a
// null matrix leaves its member unchanged.
void CalModel::SetOSCproducts(ULONG i, Matrix* weights, Matrix* loadings) {
  if (!fbreg_ || i == 0 || i > fbreg_->GetNumYs()) return;
  setPerYMember(i - 1, kPerYOSCWeights, weights, true);
  setPerYMember(i - 1, kPerYOSCLoadings, loadings, true);
}

// Counts from 0, unlike SetOSCproducts: weights set with i = 2 are read back with i = 1.
Matrix* CalModel::GenOSCWeights(ULONG i) const {
  ModelFBRegPerY* y = fbreg_ ? fbreg_->GetPerY(i) : nullptr;
  NVectorFloat* s = y ? y->GetMember(kPerYOSCWeights) : nullptr;
  return s ? static_cast<Matrix*>(GenDatatypeFromTagRef(s, DT_Matrix)) : nullptr;
}

Matrix* CalModel::GenOSCLoadings(ULONG i) const {
  ModelFBRegPerY* y = fbreg_ ? fbreg_->GetPerY(i) : nullptr;
  NVectorFloat* s = y ? y->GetMember(kPerYOSCLoadings) : nullptr;
  return s ? static_cast<Matrix*>(GenDatatypeFromTagRef(s, DT_Matrix)) : nullptr;
}

void CalModel::SetBestComponent(ULONG i, ULONG k) {
  if (ModelFBRegPerY* y = fbreg_ ? fbreg_->GetPerY(i) : nullptr) y->SetBestComponent(k);
}

ULONG CalModel::GetBestComponent(ULONG i) const {
  ModelFBRegPerY* y = fbreg_ ? fbreg_->GetPerY(i) : nullptr;
  return y ? y->GetBestComponent() : 0;
}

void CalModel::SetLimits(ULONG i, float lower, float upper) {
  if (ModelFBRegPerY* y = fbreg_ ? fbreg_->GetPerY(i) : nullptr) y->SetLimits(lower, upper);
}

float CalModel::GetYMinLimit(ULONG i) { return fbreg_ ? fbreg_->GetYMinLimit(i) : kModelMissing; }
float CalModel::GetYMaxLimit(ULONG i) { return fbreg_ ? fbreg_->GetYMaxLimit(i) : kModelMissing; }
float CalModel::GetCutoffMDist(float p, ULONG i) { return fbreg_ ? fbreg_->GetCutoffMDist(p, i) : kModelMissing; }
float CalModel::GetCutoffFRatio(float p, ULONG i) { return fbreg_ ? fbreg_->GetCutoffFRatio(p, i) : kModelMissing; }
float CalModel::GetCutoffLeverage(ULONG i) { return fbreg_ ? fbreg_->GetCutoffLeverage(i) : kModelMissing; }

ULONG CalModel::GetDpVarTotal() { return fbreg_ ? fbreg_->GetNumYs() : 0; }

MvName* CalModel::GenYVarName(ULONG i) {
  const char* name = GetSubResultName(i);
  return name ? new MvName(name, 0) : nullptr;
}

char* CalModel::GetNumSmpInfo() { return fbreg_ ? newText(fbreg_->GetSampleCountText()) : MvModel::GetNumSmpInfo(); }

// Builds the vector at the first request and keeps it, so later calls return the same object. The
// slot owns the reference; a caller who wants to hold the vector longer must take another.
Vector* CalModel::kept(Vector*& slot, ULONG member) {
  if (slot || !fbreg_) return slot;
  NVectorFloat* stored = fbreg_->GetMember(member);
  if (!stored) return nullptr;
  Vector* v = new Vector(stored, stored->NumDimensions() == 2);
  replace(slot, v);
  return slot;
}

// Scores and best component are both looked up at i - 1, so i = 1 uses the first Y. With i = 0 or
// without scores the result is null.
Vector* CalModel::GenEigVals(ULONG i) {
  Matrix* scores = i >= 1 ? GetTrainingSetScores(i - 1) : nullptr;
  return scores ? scores->GenEigVals(GetBestComponent(i - 1)) : nullptr;
}

CharBuff* CalModel::GenInfo() {
  CharBuff* text = fbreg_ ? new CharBuff : nullptr;
  if (text && !ModelBase::AddRichInfo(fbreg_, text)) {
    text->ShakeTag();
    return nullptr;
  }
  return text;
}

bool CalModel::WriteGalacticModel(const char* path) {
  SPC exporter(this);
  return exporter.SaveSPCModel(path);
}

bool CalModel::SaveOSCproducts(MvhlFile* file) {
  // With nothing to stream this is a success, not an error; LoadOSCproducts makes the same test,
  // so both agree on whether the file has this part.
  if (!OSCStreamed()) return true;
  if (!file) return false;
  for (ULONG i = 0; i < GetDpVarTotal(); ++i) {
    for (Matrix* m : {GenOSCWeights(i), GenOSCLoadings(i)}) {
      if (!m) continue;
      // The matrix was newly generated for saving. Taking a reference lets the Release after the
      // write dispose of it.
      m->AddRef();
      bool saved = file->Save(m);
      m->Release();
      if (!saved) return false;
    }
  }
  return true;
}

bool CalModel::LoadOSCproducts(MvhlFile* file) {
  if (!OSCStreamed()) return true;
  if (!file) return false;
  // Expects weights and then loadings for each Y, the order in which they are saved: two Ys with
  // both products make four matrices. The count starts at 1 to suit SetOSCproducts.
  for (ULONG i = 1; i <= GetDpVarTotal(); ++i) {
    DataType* weights = file->Load();
    DataType* loadings = weights ? file->Load() : nullptr;
    Matrix* w = dynamic_cast<Matrix*>(weights);
    Matrix* l = dynamic_cast<Matrix*>(loadings);
    if (w && l) SetOSCproducts(i, w, l);
    if (weights) weights->Release();
    if (loadings) loadings->Release();
    // Both objects may be gone by now, so w and l are only compared with null. A missing or
    // wrongly typed object ends the load.
    if (!w || !l) return false;
  }
  return true;
}
