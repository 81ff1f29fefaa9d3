#include "lendrow/mcurve_server.h"

#include <cstring>

#include "platform/mfc/module_state.h"

namespace lendrow {

IMPLEMENT_DYNCREATE(MCurveServer, CCmdTarget)
IMPLEMENT_OLECREATE(MCurveServer, kMCurveServerProgId, CLSID_MCurveServer)

BEGIN_INTERFACE_MAP(MCurveServer, CCmdTarget)
INTERFACE_PART(MCurveServer, IID_IMvViewServer, ViewServer)
END_INTERFACE_MAP()

// Made in the library's module state (the class object's), so the lock is the library's.
MCurveServer::MCurveServer() { AfxOleLockApp(); }

// Runs in the library's module state too (the last release deletes there).
MCurveServer::~MCurveServer() {
  SetApplication(nullptr);
  AfxOleUnlockApp();
}

void MCurveServer::SetApplication(IMvApp* application) {
  if (application) application->AddRef();
  if (m_application) m_application->Release();
  m_application = application;
}

// The view operations below answer as a view with nothing to show.

void MCurveServer::XViewServer::Draw(const BYTE*) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::DrawWithTitle(const BYTE*, const char*) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::Create() { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::SetDisplaySize(ViewSize) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::SetApplication(IMvApp* application) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  pThis->SetApplication(application);
}

void MCurveServer::XViewServer::SetClientRect(INT, INT, INT, INT) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

UINT MCurveServer::XViewServer::Process(const BYTE*) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  return kPendingNone;
}

BOOL MCurveServer::XViewServer::IsEnabled(UINT) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  return FALSE;
}

void MCurveServer::XViewServer::Execute(UINT) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

BOOL MCurveServer::XViewServer::SetSelectionBitmap(const char*, const BYTE*) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  return FALSE;
}

void MCurveServer::XViewServer::SetViewSpecs(const BYTE*) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::UpdateViewSpecs(const BYTE*) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::SetInfoBoxText(const char*) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::SetYData(INT, const BYTE*, INT, INT) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::AssignColors(const BYTE*) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::SetColorSequence(const BYTE*) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::Reserved19(INT) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::ShowInfoInOptionPlot(const BYTE*, INT, INT) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
}

// No limits yet: the caller's block keeps what it held.
void MCurveServer::XViewServer::GetAxisLimits(BYTE*) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::PushZoom(const BYTE*) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

BYTE* MCurveServer::XViewServer::GetPending() {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  return nullptr;
}

const char* MCurveServer::XViewServer::GetOtherSelectionStr() {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  return nullptr;
}

// An empty plot rectangle, so the caller never reads what it left in the block.
void MCurveServer::XViewServer::GetPlotRect(BYTE* rect) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  if (rect) std::memset(rect, 0, kPlotRectBlockSize);
}

void MCurveServer::XViewServer::Reserved26(INT) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::Reserved27(INT) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

INT MCurveServer::XViewServer::Reserved28() {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  return 0;
}

INT MCurveServer::XViewServer::Reserved29(INT) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  return 0;
}

void MCurveServer::XViewServer::Reserved30(INT) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::RemapUserSelections(UINT*, UINT*) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::ViewInfoShare(ViewDataTR*) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

}  // namespace lendrow
