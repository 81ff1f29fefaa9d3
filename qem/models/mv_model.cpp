#include "qem/models/mv_model.h"

#include <cstring>
#include <string>

#include "qem/algorithms/base_res.h"
#include "qem/files/files_functions.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_mark.h"
#include "shared/n_string.h"
#include "shared/transform_options_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/record_conversions.h"

namespace {

constexpr ULONG kScalingTextFirst = 1200;

char* newText(const char* text) {
  size_t bytes = std::strlen(text) + 1;
  char* copy = static_cast<char*>(i_malloc(static_cast<ULONG>(bytes), 0));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

// A name object's text, given back with the reference the caller was handed.
std::string takeText(MvName* name) {
  std::string text = name && name->Text() ? name->Text() : "";
  if (name) name->Release();
  return text;
}

struct HelperRole {
  ULONG role;
  const char* component;
  VarType kind;
};
const HelperRole kHelperRoles[] = {
    {XFM_RES_MSCIdeal, "MSC Ideal Vector", DT_Vector},
    {XFM_RES_MSCRowMask, "MSC RBM", DT_BitMap},
    {XFM_RES_DivideByRowMask, "DivideBy RBM", DT_BitMap},
    {XFM_RES_BaselineRowMask, "Baseline Correct RBM", DT_BitMap},
    {XFM_RES_BaselineSmpToSubtract, "Baseline Correct Smp To Subtract", DT_Vector},
    {XFM_RES_TOCIdeal, "TOC Ideal Vector", DT_Vector},
    {XFM_RES_DivideBySmp, "DivideBySmp Vector", DT_Vector},
    {XFM_RES_MultBySmp, "MultBySmp Vector", DT_Vector},
    {XFM_RES_AlignToAnchorOriginal, "AlignToAnchorOriginal Vector", DT_Vector},
    {XFM_RES_AlignToAnchor, "AlignToAnchor Vector", DT_Vector},
};

const HelperRole* helperRole(ULONG role) {
  for (const HelperRole& h : kHelperRoles)
    if (h.role == role) return &h;
  return nullptr;
}

// Whether the transform settings use what the role holds.
bool roleInUse(const TransformOptionsTR* o, ULONG role) {
  switch (role) {
    case XFM_RES_MSCIdeal:
      return o->IsMethodUsed(XFM_MSC);
    case XFM_RES_MSCRowMask:
      return o->IsMethodUsed(XFM_MSC) && o->GetMSCSmpMaskFlag();
    case XFM_RES_DivideByRowMask:
      return o->IsMethodUsed(XFM_DivideBy) && o->GetDivSmpMaskFlag();
    case XFM_RES_BaselineRowMask:
      return o->IsMethodUsed(XFM_BaselineCorrect) && o->GetBLSmpMaskFlag();
    case XFM_RES_BaselineSmpToSubtract:
      return o->IsMethodUsed(XFM_BaselineCorrect) && o->GetBLChoice() == BL_SubtractSample;
    case XFM_RES_TOCIdeal:
      return o->IsMethodUsed(XFM_CalTransfer);
    case XFM_RES_DivideBySmp:
      return o->IsMethodUsed(XFM_DivideBy) && o->GetDivChoice() == DIV_SampleVector;
    case XFM_RES_MultBySmp:
      return o->IsMethodUsed(XFM_Multiply) && o->GetMultChoice() == MULT_BySample;
    case XFM_RES_AlignToAnchorOriginal:
    case XFM_RES_AlignToAnchor:
      return o->IsMethodUsed(XFM_Align);
    default:
      return false;
  }
}

// The file name and extension of a path, without its folder.
std::string fileNameOf(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

MvModel::MvModel(const char* name, ULONG)
    : Element(name, 0),
      descriptor_(nullptr),
      record_(nullptr),
      recordTag_(0),
      descriptorValue_(0),
      resultHandle_(kNoResult),
      updated_(0) {}

MvModel::~MvModel() {
  if (descriptor_) descriptor_->Release();
  if (record_) record_->UnTag(recordTag_);
}

bool MvModel::AdoptRecord(ModelBase* record) {
  ULONG tag = record ? record->Tag() : 0;
  if (!tag) return false;
  if (record_) record_->UnTag(recordTag_);
  record_ = record;
  recordTag_ = tag;
  return true;
}

const char* MvModel::GetName() { return record_ ? record_->GetModelName() : Element::GetName(); }

void MvModel::SetName(const char* name) {
  if (record_) record_->SetModelName(name);
  else Element::SetName(name);
}

Matrix* MvModel::GenAdjustmentSpectra(ULONG) { return nullptr; }
Matrix* MvModel::GetAdjustmentSpectraYs(ULONG) { return nullptr; }
const char* MvModel::GetAlgName() { return record_ ? record_->GetAlgName() : nullptr; }
char* MvModel::GetNumSmpInfo() { return newText("Not available"); }
DataType* MvModel::GenModClassInfo() { return nullptr; }
DataType* MvModel::GenAdjustClassInfo() { return nullptr; }
ULONG MvModel::GetClassTotal() { return 0; }
float MvModel::GetClassNameA(ULONG) { return 0.0f; }
ULONG MvModel::GetDpVarTotal() { return 0; }
MvName* MvModel::GenYVarName(ULONG) { return nullptr; }
bool MvModel::CanSaveType(ULONG) { return false; }
bool MvModel::WriteAsciiModel(FILE*) { return false; }
bool MvModel::WriteAsciiEnhancedModel(FILE*) { return false; }
bool MvModel::WriteGalacticModel(const char*) { return false; }
bool MvModel::WriteGuidedWaveModel(const char*) { return false; }
bool MvModel::UpdateAlgLinked() { return false; }
bool MvModel::LoadInfo() { return false; }
CharBuff* MvModel::GenInfo() { return nullptr; }
float MvModel::GetYMinLimit(ULONG) { return 0.0f; }
float MvModel::GetYMaxLimit(ULONG) { return 0.0f; }
float MvModel::GetCutoffMDist(float, ULONG) { return 0.0f; }
float MvModel::GetCutoffFRatio(float, ULONG) { return 0.0f; }
float MvModel::GetCutoffSmpResid(float, ULONG) { return 0.0f; }
float MvModel::GetCutoffClassFit(float, ULONG) { return 0.0f; }
float MvModel::GetCutoffClassDist(float, ULONG) { return 0.0f; }
float MvModel::GetCutoffLeverage(ULONG) { return 0.0f; }

void MvModel::SetScalingMethod(ULONG s) {
  if (record_) record_->SetScaling(s);
}
void MvModel::SetValidationMethod(ULONG v) {
  if (record_) record_->SetValidation(v);
}
void MvModel::SetLeaveOutNumber(ULONG n) {
  if (record_) record_->SetLeaveOutNumber(n);
}
void MvModel::SetXVarsIncl(ULONG n) {
  if (record_) record_->SetXVarsIncl(n);
}
void MvModel::SetXVarsTotal(ULONG n) {
  if (record_) record_->SetXVarsTotal(n);
}
void MvModel::SetComponentTotal(ULONG n) {
  if (record_) record_->SetComponentTotal(n);
}
void MvModel::SetAdjustSig(ULONG n) {
  if (record_) record_->SetAdjustSig(n);
}
void MvModel::SetModelVersion(ULONG v) {
  if (record_) record_->SetModelVersion(v);
}
void MvModel::SetClassVarName(MvName* name) {
  if (record_) record_->SetClassVarName(name ? name->Text() : nullptr);
}
void MvModel::SetXclName(MvName* name) {
  if (record_) record_->SetXclName(name ? name->Text() : nullptr);
}

const char* MvModel::GetScalingMethodString() const {
  ULONG s = GetScalingMethod();
  return qemLangStr(s <= 5 ? kScalingTextFirst + s : 0);
}

DataBitmap* MvModel::GenColumnBitmap() const {
  NMark* bitmap = record_ ? record_->GetColumnBitmap() : nullptr;
  return bitmap ? static_cast<DataBitmap*>(GenDatatypeFromTagRef(bitmap, DT_BitMap)) : nullptr;
}

void MvModel::SetAlgResultSource(ULONG resultHandle) {
  resultHandle_ = resultHandle;
  if (record_) record_->SetFromAlgResult(true);
}

BaseRes* MvModel::LinkedResult() const {
  if (resultHandle_ == kNoResult) return nullptr;
  return dynamic_cast<BaseRes*>(qemGetAlgResult(resultHandle_, nullptr, nullptr));
}

ULONG MvModel::BaseResHEXCLUDE() const {
  BaseRes* result = LinkedResult();
  return result ? result->GetHXcl() : kNoResult;
}

ULONG MvModel::RetrieveInfo() { return isAlgLinked() ? (LoadInfo() ? 1 : 0) : 0; }

void MvModel::MarkForRename(const char* name) {
  if (!record_) return;
  record_->SetRenameMark(true);
  if (name) record_->SetPendingName(name);
}

void MvModel::RealizeRename() {
  if (!record_) return;
  record_->SetRenameMark(false);
  record_->SetModelName(record_->GetPendingName());
  record_->SetPendingName(nullptr);
}

void MvModel::SetModDescriptor(ModelDescriptor* descriptor) {
  if (!descriptor) return;
  if (descriptor->m_pObject) descriptor->m_pObject->AddRef();
  if (descriptor_) descriptor_->Release();
  descriptor_ = descriptor->m_pObject;
  descriptorValue_ = descriptor->m_uValue;
}

void MvModel::fillAudit(BaseRes* result) {
  if (!record_->GetCreationTime()) record_->SetCreationTime(takeText(result->TimeStamp_GenRef()).c_str());
  record_->SetIDSource(takeText(result->UserIDSource_GenRef()).c_str());
  record_->SetUserID(takeText(result->UserID_GenRef()).c_str());
  record_->SetWindowsLogin(takeText(result->UserLogin_GenRef()).c_str());
}

// The first and last X names and all X names of the main data, cut to the X total.
void MvModel::fillXNames() {
  ULONG total = record_->GetXVarsTotal();
  MvNames* names = qemGenMainIndependentNames();
  if (!names) return;
  names->AddRef();
  ULONG base = names->GetBaseIndex();
  ULONG count = names->Size() < total ? names->Size() : total;
  if (count) record_->SetFirstXVarName(names->Ref(base));
  if (total && names->Size() >= total) record_->SetLastXVarName(names->Ref(base + total - 1));
  if (NStringChar* all = new NStringChar(1, count)) {
    for (ULONG k = 0; k < count; ++k) all->Set(names->Ref(base + k), k);
    if (!record_->SetAllXVarNames(all)) all->ShakeTag();
  }
  names->Release();
}

ULONG MvModel::PrepareAlgLinkedMod() {
  if (!isAlgLinked()) return 1;
  record_->SetXVarsTotal(qemGetNumIndepVars());
  DataBitmap* columns = qemAlgResXclColBitmap(resultHandle_);
  if (!record_->GetColumnBitmap() && columns && columns->NumBits()) {
    TagRef* mark = GenTagRefFromDatatype(columns);
    if (mark && (mark->GetType() != kTypeNMark || !record_->SetColumnBitmap(static_cast<NMark*>(mark))))
      mark->ShakeTag();
  }
  if (qemLibraryState().fileSet) {
    std::string path = takeText(qemFSMDataFileName());
    if (!path.empty()) record_->SetSourceFile(fileNameOf(path).c_str());
  }
  if (BaseRes* result = LinkedResult()) fillAudit(result);
  record_->SetXclName(qemXSMXclName(BaseResHEXCLUDE()));
  fillXNames();
  updated_ = UpdateAlgLinked() ? 1 : 0;
  return updated_;
}

void MvModel::SetEnhancedXformResults(ULONG role) {
  const HelperRole* h = helperRole(role);
  TransformOptionsTR* options = GetXFOptions();
  if (!h || !options || !roleInUse(options, role) || record_->GetTransformHelperTR(role)) return;
  TagRef* record = GenTagRefFromDatatype(qemGetAlgResult(resultHandle_, h->component, nullptr));
  if (record && !record_->SetTransformHelperTR(record, role)) record->ShakeTag();
}

DataType* MvModel::GenEnhancedXformResults(ULONG role) const {
  const HelperRole* h = helperRole(role);
  TagRef* stored = h && record_ ? record_->GetTransformHelperTR(role) : nullptr;
  return stored ? GenDatatypeFromTagRef(stored, h->kind) : nullptr;
}
