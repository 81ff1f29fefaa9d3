/*
 * Keeps an ordered list of models with one reference on each, taken in Add and given back in
 * EffectChanges or Reset. Removal has two steps: models are marked, then EffectChanges releases
 * the marked ones and keeps the rest in order. Begin, Current and Next share one position, so
 * nested walks disturb each other, and a removal puts it back to the start.
 */
#include "qem/models/model_set_manager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "qem/algorithms/base_res.h"
#include "qem/models/mv_model.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"

ModelSetManager::~ModelSetManager() { Reset(); }

bool ModelSetManager::Add(MvModel* model) {
  if (!model || std::find(models_.begin(), models_.end(), model) != models_.end()) return false;
  model->AddRef();
  models_.push_back(model);
  return true;
}

MvModel* ModelSetManager::Begin() {
  current_ = 0;
  return Current();
}

MvModel* ModelSetManager::Current() const { return current_ < models_.size() ? models_[current_] : nullptr; }

MvModel* ModelSetManager::Next() {
  if (current_ < models_.size()) ++current_;
  return Current();
}

MvModel* ModelSetManager::Find(const char* name) const {
  for (MvModel* m : models_)
    if (name && std::strcmp(m->GetName(), name) == 0) return m;
  return nullptr;
}

MvModel* ModelSetManager::FindLinked(ULONG resultHandle) const {
  // kNoHandle matches nothing, so a model without a source result is not found through it.
  for (MvModel* m : models_)
    if (resultHandle != kNoHandle && m->GetAlgResultSource() == resultHandle) return m;
  return nullptr;
}

void ModelSetManager::ResetMarks() {
  for (MvModel* m : models_) m->SetMark(false);
}

void ModelSetManager::EffectChanges() {
  std::vector<MvModel*> kept;
  for (MvModel* m : models_) {
    if (m->GetMark()) m->Release();
    else kept.push_back(m);
  }
  models_.swap(kept);
  current_ = 0;
}

void ModelSetManager::UpdateModelNames(ULONG xclHandle) {
  Exclude* set = qemXSMGet(xclHandle);
  if (!set) return;
  for (MvModel* m : models_) {
    Datum* result = qemDSMGet(m->GetAlgResultSource());
    BaseRes* res = result ? dynamic_cast<BaseRes*>(result->GetData()) : nullptr;
    if (!res || res->GetXclHandle() != xclHandle) continue;
    MvName* folder = res->OMFolderName_GenRef();
    // Set "A" and folder "B" give "A:B"; a missing part is left empty but the colon stays.
    std::string name = std::string(set->GetName() ? set->GetName() : "") + ":" +
                       (folder && folder->Text() ? folder->Text() : "");
    if (folder) folder->Release();
    m->SetName(name.c_str());
  }
}

ULONG ModelSetManager::DeleteLinkedModel(ULONG resultHandle) {
  // Marks left from earlier would otherwise make EffectChanges drop unrelated models that the
  // returned count does not include.
  ResetMarks();
  ULONG gone = 0;
  for (MvModel* m : models_)
    if (resultHandle != kNoHandle && m->GetAlgResultSource() == resultHandle) {
      m->SetMark(true);
      ++gone;
    }
  EffectChanges();
  return gone;
}

void ModelSetManager::Reset() {
  for (MvModel* m : models_) m->Release();
  models_.clear();
  current_ = 0;
}
