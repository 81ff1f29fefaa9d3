/*
 * Keeps an ALS model twice over: as a record, als_, and as the vector and matrix objects handed to
 * callers of the model. Built from an existing record, it makes the objects from the record's
 * arrays; otherwise it starts an empty record for UpdateAlgLinked to fill, where LoadInfo copies
 * the run's settings and the setters then store its results in both places. als_ stays null if no
 * record was adopted, so the methods check it first.
 */
#include "qem/models/als_model.h"

#include "qem/algorithms/base_res.h"
#include "qem/models/model_parts.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/char_buff.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

using modelparts::FloatsOf;
using modelparts::KeepOrDrop;
using modelparts::Replace;
using modelparts::ResultItem;

ALSModel::ALSModel(const char* name, ModelALS* record) : MvModel(name, kAlgoALS) {
  ModelALS* held = record ? record : new ModelALS(name);
  if (!held || !AdoptRecord(held)) {
    // Only a record made here is dropped when adoption fails; one passed in stays the caller's.
    if (held && !record) held->ShakeTag();
    return;
  }
  als_ = held;
  if (record) PopulateFromTagRefModel();
}

ALSModel::~ALSModel() {
  Replace<Vector>(offset_, nullptr);
  Replace<Vector>(factor_, nullptr);
  Replace<Matrix>(profiles_, nullptr);
}

void ALSModel::PopulateFromTagRefModel() {
  if (!als_) return;
  // A member the record lacks leaves its slot as it was.
  if (NVectorFloat* s = als_->GetMember(kAlsOffset)) Replace(offset_, new Vector(s, false));
  if (NVectorFloat* s = als_->GetMember(kAlsFactor)) Replace(factor_, new Vector(s, false));
  if (NVectorFloat* s = als_->GetMember(kAlsProfiles)) Replace(profiles_, new Matrix(s, false));
}

void ALSModel::SetVector(ULONG member, Vector*& slot, Vector* v) {
  if (!als_) return;
  // An array already in the record is kept, while the slot below takes v each time. A null v
  // clears the slot and leaves the record alone.
  if (v && !als_->HasMember(member)) {
    NVectorFloat* copy = FloatsOf(v);
    KeepOrDrop(copy, copy && als_->SetMember(member, copy));
  }
  Replace(slot, v);
}

void ALSModel::SetOffset(Vector* v) { SetVector(kAlsOffset, offset_, v); }
void ALSModel::SetFactor(Vector* v) { SetVector(kAlsFactor, factor_, v); }

void ALSModel::SetUnpaddedModelProfiles(Matrix* m) {
  if (!als_) return;
  NVectorFloat* copy = FloatsOf(m);
  KeepOrDrop(copy, copy && als_->SetMember(kAlsProfiles, copy));
  Replace(profiles_, m);
}

char* ALSModel::GetNumSmpInfo() {
  return als_ ? modelparts::NewText(als_->GetNumSmpStr()) : MvModel::GetNumSmpInfo();
}

bool ALSModel::WriteAsciiModel(FILE*) { return modelparts::RefuseTextFile("ALSModel::WriteAsciiModel"); }
bool ALSModel::WriteAsciiEnhancedModel(FILE*) { return modelparts::RefuseTextFile("ALSModel::WriteAsciiEnhancedModel"); }

CharBuff* ALSModel::GenInfo() {
  CharBuff* text = new CharBuff;
  if (text && !ModelBase::AddRichInfo(als_, text)) {
    text->ShakeTag();
    return nullptr;
  }
  return text;
}

bool ALSModel::LoadInfo() {
  BaseRes* item = als_ ? modelparts::RunResultObject<BaseRes>(GetAlgResultSource(), "ALS") : nullptr;
  AlgResTR* base = item ? item->GetAlgResTR() : nullptr;
  // The static_cast below checks nothing, so the type must match first. Failing here leaves the
  // record unchanged.
  if (!base || base->GetType() != ALSResTR::kType) return false;
  ALSResTR* run = static_cast<ALSResTR*>(base);
  ULONG xcl = BaseResHEXCLUDE();
  als_->SetScaling(run->GetScaling());
  als_->SetXVarsTotal(qemGetNumIndepVars());
  als_->SetXVarsIncl(qemGetXclSetIVarTotal(xcl));
  als_->SetComponentTotal(run->GetComponents());
  als_->SetConstraints(run->GetUnimodalityOfAmounts(), run->GetNonNegativityOfAmounts(),
                       static_cast<LONG>(run->GetClosureChoice()), run->GetUnimodalityOfProfiles(),
                       run->GetNonNegativityOfProfiles());
  Exclude* set = qemXSMGet(xcl);
  als_->SetNumSamples(set ? qemGetNumSamplesIncluded(set) : 0);
  als_->SetNumSources(run->GetThingySetting());
  return true;
}

bool ALSModel::UpdateAlgLinked() {
  if (!LoadInfo()) return false;
  // The settings above are reloaded on every call, but a model already updated keeps its results.
  if (IsUpdated()) return true;
  ULONG h = GetAlgResultSource();
  modelparts::TakeTransforms(this, h);
  SetModelVersionToCurrent();
  SetOffset(ResultItem<Vector>(h, "ALSOffset"));
  SetFactor(ResultItem<Vector>(h, "ALSFactor"));
  Matrix* padded = ResultItem<Matrix>(h, "ALSProfilesPadded");
  // A run without padded profiles still counts as a success, with offset and factor set.
  if (!padded) return true;
  // Works on a copy, so that the resize does not alter the run's own result.
  Matrix* profiles = new Matrix(padded);
  if (!profiles) return false;
  profiles->AddRef();
  ULONG sources = GetNumSrcs();
  // Cuts the padding columns: with 3 sources, 5 components and 5 columns, 3 columns stay; with 5
  // sources nothing is cut.
  if (sources < GetComponentTotal() && sources < profiles->GetCols()) profiles->Resize(sources, profiles->GetRows());
  SetUnpaddedModelProfiles(profiles);
  profiles->Release();
  return true;
}
