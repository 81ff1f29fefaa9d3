/*
 * Keeps an MCR model as a tagged record plus working vectors and matrices beside it. With a record
 * passed in, the constructor has PopulateFromTagRefModel wrap the record's float members. With a
 * finished run, UpdateAlgLinked calls LoadInfo for the scalar settings, then hands each result
 * item to a setter, and SetObject puts it in both places. Most methods depend on mcr_, which stays
 * null when the record could not be adopted.
 */
#include "qem/models/cres_model.h"

#include "qem/algorithms/base_res.h"
#include "qem/models/model_parts.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/char_buff.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

using modelparts::FloatsOf;
using modelparts::KeepOrDrop;
using modelparts::Replace;
using modelparts::ResultItem;

CResModel::CResModel(const char* name, ModelSMCR* record) : MvModel(name, kAlgoMCR) {
  ModelSMCR* held = record ? record : new ModelSMCR(name);
  // On failure only a record made here gets ShakeTag; one passed in is left to the caller.
  if (!held || !AdoptRecord(held)) {
    if (held && !record) held->ShakeTag();
    return;
  }
  mcr_ = held;
  if (record) PopulateFromTagRefModel();
}

CResModel::~CResModel() {
  Replace<Vector>(offset_, nullptr);
  Replace<Vector>(factor_, nullptr);
  Replace<Matrix>(scoreBounds_, nullptr);
  Replace<Matrix>(v_, nullptr);
}

void CResModel::PopulateFromTagRefModel() {
  if (!mcr_) return;
  if (NVectorFloat* s = mcr_->GetMember(kSmcrOffset)) Replace(offset_, new Vector(s, false));
  if (NVectorFloat* s = mcr_->GetMember(kSmcrFactor)) Replace(factor_, new Vector(s, false));
  if (NVectorFloat* s = mcr_->GetMember(kSmcrScoreBounds)) Replace(scoreBounds_, new Matrix(s, false));
  if (NVectorFloat* s = mcr_->GetMember(kSmcrV)) Replace(v_, new Matrix(s, false));
}

template <class T>
void CResModel::SetObject(ULONG member, T*& slot, T* object) {
  if (!mcr_) return;
  // A member already in the record, such as one read from a file, is not overwritten. A null
  // object clears the working slot but leaves the record alone.
  if (object && !mcr_->HasMember(member)) {
    NVectorFloat* copy = FloatsOf(object);
    KeepOrDrop(copy, copy && mcr_->SetMember(member, copy));
  }
  Replace(slot, object);
}

char* CResModel::GetNumSmpInfo() {
  return mcr_ ? modelparts::NewText(mcr_->GetNumSmpStr()) : MvModel::GetNumSmpInfo();
}

bool CResModel::WriteAsciiModel(FILE*) { return modelparts::RefuseTextFile("CResModel::WriteAsciiModel"); }
bool CResModel::WriteAsciiEnhancedModel(FILE*) { return modelparts::RefuseTextFile("CResModel::WriteAsciiEnhancedModel"); }

CharBuff* CResModel::GenInfo() {
  CharBuff* text = new CharBuff;
  if (text && !ModelBase::AddRichInfo(mcr_, text)) {
    text->ShakeTag();
    return nullptr;
  }
  return text;
}

bool CResModel::LoadInfo() {
  BaseRes* item = mcr_ ? modelparts::RunResultObject<BaseRes>(GetAlgResultSource(), "MCR") : nullptr;
  AlgResTR* base = item ? item->GetAlgResTR() : nullptr;
  // The type is checked first because static_cast verifies nothing; on a mismatch the record is
  // still untouched.
  if (!base || base->GetType() != MCRResTR::kType) return false;
  MCRResTR* run = static_cast<MCRResTR*>(base);
  ULONG xcl = BaseResHEXCLUDE(), cols = 0, rows = 0;
  // Without an exclude set the counts stay 0, so the record gets zero included variables and zero
  // samples.
  Exclude* set = xcl == kNoResult ? nullptr : qemXSMGet(xcl);
  if (set) qemXSMIncludedCounts(xcl, &cols, &rows);
  mcr_->SetXVarsTotal(qemGetNumIndepVars());
  mcr_->SetXVarsIncl(set ? qemGetNumIndepVarsIncluded(set) : 0);
  mcr_->SetNumSamples(rows);
  mcr_->SetComponentTotal(run->GetComponents());
  mcr_->SetBestSetting(run->GetThingySetting());
  mcr_->SetNumBestSettings(run->GetOptimalSolution());
  return true;
}

bool CResModel::UpdateAlgLinked() {
  // LoadInfo runs even when the model is already updated, so the scalars are refreshed while
  // transforms and result items are not taken again.
  if (!LoadInfo()) return false;
  if (IsUpdated()) return true;
  ULONG h = GetAlgResultSource();
  modelparts::TakeTransforms(this, h);
  SetModelVersionToCurrent();
  SetOffset(ResultItem<Vector>(h, "CurveResOffset"));
  SetFactor(ResultItem<Vector>(h, "CurveResFactor"));
  SetV(ResultItem<Matrix>(h, "CurveResNormalizedLoading"));
  SetScoreBounds(ResultItem<Matrix>(h, "CurveResNormalizedScoreBounds"));
  return true;
}

void CResModel::SetOffset(Vector* v) { SetObject(kSmcrOffset, offset_, v); }
void CResModel::SetFactor(Vector* v) { SetObject(kSmcrFactor, factor_, v); }
void CResModel::SetScoreBounds(Matrix* m) { SetObject(kSmcrScoreBounds, scoreBounds_, m); }
void CResModel::SetV(Matrix* m) { SetObject(kSmcrV, v_, m); }
