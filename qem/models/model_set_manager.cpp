#include "qem/models/model_set_manager.h"

#include <string>
#include <vector>

#include "qem/algorithms/base_res.h"
#include "qem/models/model_enumeration.h"
#include "qem/models/mv_model.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/no_memory.h"

namespace {

MvModel* asModel(RefClass* member) { return dynamic_cast<MvModel*>(member); }

}  // namespace

ModelSetManager::~ModelSetManager() { Reset(); }

INT ModelSetManager::Add(MvModel* model) {
  if (!model || !OrderedSet::Add(model)) return -1;
  model->SetHandle(nextHandle_++);
  return model->GetHandle();
}

MvModel* ModelSetManager::Get(MvModel* model) const { return asModel(OrderedSet::Get(model)); }

MvModel* ModelSetManager::Get(INT handle) const {
  ModelSetManager* self = const_cast<ModelSetManager*>(this);
  MvModel* found = nullptr;
  for (RefClass* m = self->OrderedSet::Begin(true); m && !found; m = self->OrderedSet::Next())
    if (MvModel* model = asModel(m); model && model->GetHandle() == handle) found = model;
  self->OrderedSet::End();
  return found;
}

MvModel* ModelSetManager::Begin() { return asModel(OrderedSet::Begin()); }
MvModel* ModelSetManager::Current() const { return asModel(OrderedSet::Current()); }
MvModel* ModelSetManager::Next() { return asModel(OrderedSet::Next()); }
MvModel* ModelSetManager::SetCurrent(MvModel* model) { return asModel(OrderedSet::Set(model)); }
MvModel* ModelSetManager::SetCurrent(INT handle) { return SetCurrent(Get(handle)); }

INT ModelSetManager::GetHandle() const {
  MvModel* model = Current();
  return model ? model->GetHandle() : -1;
}

ModelEnumeration* ModelSetManager::EnumerateModels() {
  ModelEnumeration* list = new ModelEnumeration;
  if (NoMemoryFor(list, "ModelSetManager::EnumerateModels")) return nullptr;
  list->AddRef();
  for (MvModel* m = Begin(); m; m = Next()) list->Add(m);
  return list;
}

void ModelSetManager::ResetMarks() {
  for (MvModel* m = Begin(); m; m = Next()) {
    m->UnmarkDelete();
    m->UnmarkRename();
    m->UnmarkOutput();
  }
}

void ModelSetManager::EffectChanges() {
  std::vector<MvModel*> gone;
  for (MvModel* m = Begin(); m; m = Next()) {
    if (m->isMarkedForDelete()) gone.push_back(m);
    else if (m->isMarkedForRename()) m->RealizeRename();
  }
  for (MvModel* m : gone) Remove(m);
}

void ModelSetManager::UpdateNames() {
  for (MvModel* m = Begin(); m; m = Next()) {
    if (!m->isAlgLinked()) continue;
    const char* set = qemXSMXclName(m->BaseResHEXCLUDE());
    BaseRes* result = dynamic_cast<BaseRes*>(qemGetAlgResult(m->GetAlgResultSource(), nullptr, nullptr));
    if (!set || !result) continue;
    MvName* folder = result->OMFolderName_GenRef();
    std::string name = std::string(set) + ":" + (folder && folder->Text() ? folder->Text() : "");
    if (folder) folder->Release();
    m->MarkForRename(name.c_str());
    m->RealizeRename();
  }
}

void ModelSetManager::UpdateModelNames(ULONG xclHandle) {
  Exclude* set = qemXSMGet(xclHandle);
  if (!set) return;
  for (MvModel* m = Begin(); m; m = Next()) {
    if (!m->isAlgLinked() || m->BaseResHEXCLUDE() != xclHandle) continue;
    const char* root = set->AlgResRootName(m->GetAlgResultSource());
    if (!set->GetName() || !root) continue;
    std::string name = std::string(set->GetName()) + ":" + root;
    m->SetName(name.c_str());
    if (ModelBase* record = m->GetModelBase()) record->SetXclName(set->GetName());
  }
}

bool ModelSetManager::DeleteLinkedModel(ULONG resultHandle) {
  for (MvModel* m = Begin(); m; m = Next())
    if (m->isAlgLinked() && m->GetAlgResultSource() == resultHandle) {
      Remove(m);
      return true;
    }
  return false;
}
