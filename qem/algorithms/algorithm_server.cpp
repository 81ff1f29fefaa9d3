#include "qem/algorithms/algorithm_server.h"

bool AlgorithmServer::SetOptions(Options*) { return false; }

Options* AlgorithmServer::CopyOptions(bool) { return nullptr; }

bool AlgorithmServer::CompareOptions(Options*, AlgContext*) { return false; }

DataType* AlgorithmServer::DoAlgVerb(const char*, AlgResultID*, LONG, LONG) { return nullptr; }

DataType* AlgorithmServer::InstVar() { return nullptr; }

MvModel* AlgorithmServer::CreateModel(MvName*, ModelBase*) { return nullptr; }

bool AlgorithmServer::MakeAlgPlots(AlgResultID*) { return false; }

MvNames* AlgorithmServer::GetAlgInfo(AlgResultID*) { return nullptr; }

AlgResultID* AlgorithmServer::Run(AlgContext*) { return nullptr; }

AlgResultID* AlgorithmServer::ExtractResults(AlgResultID*, AlgContext*) { return nullptr; }

AlgResultID* AlgorithmServer::Predict(AlgContext*) { return nullptr; }

bool AlgorithmServer::CompleteLoading(AlgResultID*, AlgContext*) { return false; }

const char* AlgorithmServer::GetOptionsDlgName() { return nullptr; }

ULONG AlgorithmServer::GetOptionsDlgNumCtrls() { return 0; }

const ULONG* AlgorithmServer::GetOptionsDlgCtrlList() { return nullptr; }

DlgCtrlData* AlgorithmServer::GetOptionsDlgCtrlData(ULONG, int* enabled, AlgContext*) {
  if (enabled) *enabled = 0;
  return nullptr;
}

bool AlgorithmServer::SetOptionsDlgCtrlData(ULONG, DlgCtrlData*) { return false; }

void AlgorithmServer::UpdateOptionsDlgCtrlData(ULONG, DlgCtrlData*, ULONG, ULONG, int*, ULONG, ULONG, Matrix*) {}

ULONG AlgorithmServer::GetOptActions(ULONG, ULONG) { return 0; }

ULONG AlgorithmServer::CtrlSelectAction(ULONG, ULONG, const char*) { return 0; }

bool AlgorithmServer::AlgResOKWithCVarDelete(ULONG, AlgContext*) { return true; }

bool AlgorithmServer::AlgResOKWithCVarInsert(ULONG, AlgContext*) { return true; }

bool AlgorithmServer::AlgResOKWithExcludedXVarDelete(ULONG, AlgContext*) { return true; }

bool AlgorithmServer::AlgResOKWithRowDelete(ULONG, AlgContext*) { return true; }

bool AlgorithmServer::AlgResOKWithRowInsert(ULONG, AlgContext*) { return true; }

bool AlgorithmServer::AlgResOKWithXVarInsert(ULONG, AlgContext*) { return true; }

bool AlgorithmServer::AlgResOKWithYVarDelete(TransformOptionsTR*) { return true; }

bool AlgorithmServer::AlgResOKWithYVarExclude(TransformOptionsTR*) { return true; }

bool AlgorithmServer::AlgResOKWithYVarInclude(TransformOptionsTR*) { return true; }

bool AlgorithmServer::AlgResultUsesValuesInRange(AlgResultID*, TransformOptionsTR*, ULONG, ULONG, ULONG, ULONG) {
  return true;
}
