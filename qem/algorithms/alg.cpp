#include "qem/algorithms/alg.h"

#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/library/not_built.h"
#include "qem/workspace/datum.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"

namespace {

// Gathering the run input and the algorithm context is the registry's own work, still to come.
template <class T>
T notBuilt(const char* source, T failure) {
  err_Declare(source, ERR_ERROR, kQemNotBuiltError, 1, ERR_PARAM_STRING, "not built yet");
  return failure;
}

constexpr char kTransformsItem[] = "TransformOptions";
constexpr ULONG kNoHandleValue = 0xFFFFFFFFu;

}  // namespace

Alg::Alg(ALGO_ID id, MvName* name, AlgorithmServer* driver, ULONG order)
    : Element(name ? name->Text() : nullptr, 0), id_(id), driver_(driver), order_(order) {
  if (driver_) driver_->AddRef();
}

Alg::~Alg() {
  if (driver_) driver_->Release();
}

bool Alg::SetOptions(Options* options) { return driver_ && driver_->SetOptions(options); }

Options* Alg::CopyOptions(bool prediction) { return driver_ ? driver_->CopyOptions(prediction) : nullptr; }

DataType* Alg::DoAlgVerb(const char* verb, AlgResultID* id, LONG first, LONG second) {
  return driver_ ? driver_->DoAlgVerb(verb, id, first, second) : nullptr;
}

DataType* Alg::InstVar() { return driver_ ? driver_->InstVar() : nullptr; }

bool Alg::MakeAlgPlots(AlgResultID* id) { return driver_ && driver_->MakeAlgPlots(id); }

MvNames* Alg::GetAlgInfo(AlgResultID* id) { return driver_ ? driver_->GetAlgInfo(id) : nullptr; }

ULONG Alg::CompareOptions(Options* options, Datum* result) {
  return holdsResult(result) && driver_->CompareOptions(options, nullptr) ? 1 : 0;
}

MvModel* Alg::CreateModel(MvName* name, ModelBase* stored) {
  return driver_ ? driver_->CreateModel(name, stored) : nullptr;
}

// Until the run input and its context are gathered here, the driver works without a context; a
// driver that serves no runs leaves them not built.
AlgResultID* Alg::AlgRun(ULONG, Options*, Options*) {
  AlgResultID* made = driver_ ? driver_->Run(nullptr) : nullptr;
  AlgResultID* kept = made ? driver_->ExtractResults(made, nullptr) : nullptr;
  if (made && kept != made) made->Release();
  return kept || err_IsError() ? kept : notBuilt<AlgResultID*>("Alg::AlgRun", nullptr);
}

AlgResultID* Alg::AlgPredict(ULONG, MvModel*) {
  AlgResultID* made = driver_ ? driver_->Predict(nullptr) : nullptr;
  return made || err_IsError() ? made : notBuilt<AlgResultID*>("Alg::AlgPredict", nullptr);
}

ULONG Alg::CompleteLoading(AlgResultID* id) {
  if (driver_ && driver_->CompleteLoading(id, nullptr)) return 1;
  return err_IsError() ? 0 : notBuilt<ULONG>("Alg::CompleteLoading", 0);
}

const char* Alg::GetOptionsDlgName() { return driver_ ? driver_->GetOptionsDlgName() : nullptr; }

ULONG Alg::GetOptionsDlgNumCtrls() { return driver_ ? driver_->GetOptionsDlgNumCtrls() : 0; }

const ULONG* Alg::GetOptionsDlgCtrlList() { return driver_ ? driver_->GetOptionsDlgCtrlList() : nullptr; }

DlgCtrlData* Alg::GetOptionsDlgCtrlData(ULONG control, int* enabled, MvName*) {
  return driver_ ? driver_->GetOptionsDlgCtrlData(control, enabled, nullptr) : nullptr;
}

bool Alg::SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) {
  return driver_ && driver_->SetOptionsDlgCtrlData(control, data);
}

void Alg::UpdateOptionsDlgCtrlData(ULONG control, DlgCtrlData* data, ULONG first, ULONG second, int* enabled,
                                   MvName*) {
  if (driver_) driver_->UpdateOptionsDlgCtrlData(control, data, first, second, enabled, 0, 0, nullptr);
}

ULONG Alg::GetOptActions(ULONG control, ULONG action) { return driver_ ? driver_->GetOptActions(control, action) : 0; }

ULONG Alg::CtrlSelectAction(ULONG control, ULONG selected, const char* text) {
  return driver_ ? driver_->CtrlSelectAction(control, selected, text) : 0;
}

bool Alg::holdsResult(Datum* result) const {
  return driver_ && result && result->GetDataType() == DT_AlgResults;
}

bool Alg::hasTransforms(Datum* result) const { return result->GetDatum(kTransformsItem) != nullptr; }

ULONG Alg::AlgResOKWithCVarDelete(Datum* result, ULONG index) {
  return holdsResult(result) && driver_->AlgResOKWithCVarDelete(index, nullptr) ? 1 : 0;
}

ULONG Alg::AlgResOKWithCVarInsert(Datum* result, ULONG index) {
  return holdsResult(result) && driver_->AlgResOKWithCVarInsert(index, nullptr) ? 1 : 0;
}

ULONG Alg::AlgResOKWithExcludedXVarDelete(Datum* result, ULONG index) {
  return holdsResult(result) && driver_->AlgResOKWithExcludedXVarDelete(index, nullptr) ? 1 : 0;
}

ULONG Alg::AlgResOKWithRowDelete(Datum* result, ULONG index) {
  return holdsResult(result) && driver_->AlgResOKWithRowDelete(index, nullptr) ? 1 : 0;
}

ULONG Alg::AlgResOKWithRowInsert(Datum* result, ULONG index) {
  return holdsResult(result) && driver_->AlgResOKWithRowInsert(index, nullptr) ? 1 : 0;
}

ULONG Alg::AlgResOKWithXVarInsert(Datum* result, ULONG index) {
  return holdsResult(result) && driver_->AlgResOKWithXVarInsert(index, nullptr) ? 1 : 0;
}

ULONG Alg::AlgResOKWithYVarDelete(Datum* result) {
  return holdsResult(result) && hasTransforms(result) && driver_->AlgResOKWithYVarDelete(nullptr) ? 1 : 0;
}

ULONG Alg::AlgResOKWithYVarExclude(Datum* result) {
  return holdsResult(result) && hasTransforms(result) && driver_->AlgResOKWithYVarExclude(nullptr) ? 1 : 0;
}

ULONG Alg::AlgResOKWithYVarInclude(Datum* result) {
  return holdsResult(result) && hasTransforms(result) && driver_->AlgResOKWithYVarInclude(nullptr) ? 1 : 0;
}

ULONG Alg::AlgResOKWithYVarRename(Datum* result) { return holdsResult(result) ? 1 : 0; }

ULONG Alg::AlgResultUsesValuesInRange(Datum* result, ULONG firstCol, ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  if (!holdsResult(result)) return 1;
  BaseRes* res = dynamic_cast<BaseRes*>(result->GetData());
  ULONG xcl = res ? res->GetXclHandle() : kNoHandleValue;
  if (xcl == kNoHandleValue) return 1;
  if (!hasTransforms(result)) return 0;
  MvName* name = new MvName(GetName(), 0);
  name->AddRef();
  AlgResultID* id = new AlgResultID(name, result->GetHandle(), xcl);
  id->AddRef();
  bool used = driver_->AlgResultUsesValuesInRange(id, nullptr, firstCol, firstRow, lastCol, lastRow);
  id->Release();
  name->Release();
  return used ? 1 : 0;
}
