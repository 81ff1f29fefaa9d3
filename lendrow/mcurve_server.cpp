/*
 * Turns calls on the server's COM interface into work on one MCurveViewContext, which holds the
 * state of the view. Most arguments come as raw byte blocks. A method rebuilds an object from its
 * block, passes it to the context and lets go of its own copy or reference. Both draw calls go
 * through MCurveServer::Draw, which decides whether to paint at all. The context lives as long as
 * the server and shares its application pointer, so SetApplication updates both. A null block ends
 * a call early, except in SetSelectionBitmap, where it stands for no bitmap.
 */
#include "lendrow/mcurve_server.h"

#include <cstring>

#include "lendrow/mv_uint_array.h"
#include "ondrel/buffers/color_buffer_archive.h"
#include "ondrel/views/mv_event.h"
#include "platform/mfc/module_state.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/matrix.h"

namespace lendrow {

IMPLEMENT_DYNCREATE(MCurveServer, CCmdTarget)
IMPLEMENT_OLECREATE(MCurveServer, kMCurveServerProgId, CLSID_MCurveServer)

BEGIN_INTERFACE_MAP(MCurveServer, CCmdTarget)
INTERFACE_PART(MCurveServer, IID_IMvViewServer, ViewServer)
END_INTERFACE_MAP()

// Made in the library's module state (the class object's), so the lock is the library's.
MCurveServer::MCurveServer() {
  AfxOleLockApp();
  m_context = new MCurveViewContext;
  // This is the server's own reference on the context, given back by the Release in the
  // destructor.
  m_context->IncRef();
  m_context->SetServer(this);
}

// Runs in the library's module state too (the last release deletes there).
MCurveServer::~MCurveServer() {
  m_context->SetApplication(nullptr);
  m_context->Release();
  // With the pointer null, the SetApplication call below skips the context, which was cleared
  // above, and only drops the server's reference on the application.
  m_context = nullptr;
  SetApplication(nullptr);
  AfxOleUnlockApp();
}

// The new application gains its reference before the old one loses its own, so setting the same
// object again cannot take its count to zero in between. Null just drops the old one.
void MCurveServer::SetApplication(IMvApp* application) {
  if (application) application->AddRef();
  if (m_application) m_application->Release();
  m_application = application;
  if (m_context) m_context->SetApplication(application);
}

namespace {

// Reads four bytes with the lowest first, whatever the alignment: 01 02 00 00 gives 513.
ULONG word(const BYTE* at) { return ULONG(at[0]) | ULONG(at[1]) << 8 | ULONG(at[2]) << 16 | ULONG(at[3]) << 24; }

// The blocks carry no length: it follows from their headers.
ULONG bitmapArchiveBytes(const BYTE* block) {
  // The second word of the header is the number of bits, rounded up to whole bytes: 9 bits take (9
  // + 7) / 8 = 2 bytes after the header. The sum is made in 64 bits so that it cannot wrap, and a
  // size beyond 32 bits comes back as 0.
  uint64_t n = word(block + 4);
  uint64_t bytes = kDataBitmapArchiveHeaderBytes + (n + 7) / 8;
  return bytes > 0xFFFFFFFFu ? 0 : static_cast<ULONG>(bytes);
}

// Two words of dimensions come first, then four bytes for each cell: 3 by 5 gives 8 + 4 * 15 = 68.
ULONG matrixArchiveBytes(const BYTE* block) {
  uint64_t bytes = 8 + 4 * uint64_t(word(block)) * word(block + 4);
  return bytes > 0xFFFFFFFFu ? 0 : static_cast<ULONG>(bytes);
}

// Copying bytes avoids any demand that the caller's block be aligned for a double.
void putDouble(BYTE* at, double v) { std::memcpy(at, &v, 8); }
double getDouble(const BYTE* at) {
  double v;
  std::memcpy(&v, at, 8);
  return v;
}

}  // namespace

// Each operation runs in the library's module state and hands the restored copies to the context.

void MCurveServer::XViewServer::Draw(const BYTE* block) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  if (!block) return;
  ondrel::MvDC dc(ondrel::DC_DEFAULT);
  dc.Restore(block);
  // False marks a window draw, which may be dropped if it follows the last one too closely.
  pThis->Draw(dc, false);
}

void MCurveServer::XViewServer::DrawWithTitle(const BYTE* block, const char* title) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  if (!block) return;
  ondrel::MvDC dc(ondrel::DC_DEFAULT);
  dc.Restore(block);
  // The title is stored in the context because drawTitle reads it from there; null becomes an
  // empty title.
  pThis->m_context->SetPlotTitle(title ? title : "");
  dc.SetType(ondrel::DC_WITH_TITLE);
  pThis->Draw(dc, true);
}

void MCurveServer::XViewServer::Create() {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  pThis->m_context->Create();
}

void MCurveServer::XViewServer::SetDisplaySize(ViewSize size) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  pThis->m_context->SetDisplaySize(size);
}

void MCurveServer::XViewServer::SetApplication(IMvApp* application) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  pThis->SetApplication(application);
}

void MCurveServer::XViewServer::SetClientRect(INT left, INT top, INT right, INT bottom) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  pThis->m_context->SetClientRect(ondrel::MvRect(left, top, right, bottom));
}

UINT MCurveServer::XViewServer::Process(const BYTE* block) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  if (!block) return kPendingNone;
  ondrel::MvEvent event;
  event.Restore(block);
  return pThis->m_context->Process(event);
}

BOOL MCurveServer::XViewServer::IsEnabled(UINT command) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  return pThis->m_context->IsEnabled(command) ? TRUE : FALSE;
}

void MCurveServer::XViewServer::Execute(UINT command) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  pThis->m_context->Execute(command);
}

BOOL MCurveServer::XViewServer::SetSelectionBitmap(const char* name, const BYTE* block) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  DataBitmap* bitmap = nullptr;
  // A null block leaves the bitmap null, and the context is still called with it.
  if (block) {
    bitmap = new DataBitmap;
    bitmap->IncRef();
    bitmap->Restore(const_cast<BYTE*>(block), bitmapArchiveBytes(block));
    // Selection positions count from 1, as bitOn and the vertex loops do.
    bitmap->SetBaseIndex(1);
  }
  bool taken = pThis->m_context->SetSelectionBitmap(name, bitmap);
  // The local reference covers the call only. If the context took none of its own, the bitmap goes
  // away here.
  if (bitmap) bitmap->Release();
  return taken ? TRUE : FALSE;
}

void MCurveServer::XViewServer::SetViewSpecs(const BYTE* block) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  if (!block) return;
  ondrel::MatrixPlotSpecifications specs;
  // The specifications live on the stack, so the pointer is good only during the call. A block
  // that fails to restore changes nothing.
  if (specs.Restore(block)) pThis->m_context->SetViewSpecs(&specs);
}

void MCurveServer::XViewServer::UpdateViewSpecs(const BYTE* block) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  if (!block) return;
  ondrel::MatrixPlotSpecifications specs;
  if (specs.Restore(block)) pThis->m_context->UpdateViewSpecs(&specs);
}

void MCurveServer::XViewServer::SetInfoBoxText(const char* text) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  pThis->m_context->SetInfoBoxText(text);
}

void MCurveServer::XViewServer::SetYData(INT, const BYTE* block, INT, INT) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  if (!block) return;
  auto* y = new Matrix;
  y->IncRef();
  // Only a matrix that restores completely replaces the y data. The local reference is dropped
  // either way, and the axes are invalidated even when the old data stays.
  if (y->Restore(const_cast<BYTE*>(block), matrixArchiveBytes(block))) pThis->m_context->GetViewData()->SetYData(y);
  y->Release();
  pThis->m_context->InvalidateAxes();
}

void MCurveServer::XViewServer::AssignColors(const BYTE* block) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  if (!block) return;
  auto* assignments = new MvUIntArray;
  assignments->Restore(block);
  pThis->m_context->AssignColors(assignments);
}

void MCurveServer::XViewServer::SetColorSequence(const BYTE* block) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  if (!block) return;
  ColorBuffer* colours = nullptr;
  ondrel::Restore(colours, block);
  colours->IncRef();
  pThis->m_context->SetColorSequence(colours);
  // The reference taken above keeps the buffer alive through the hand-over; from here on it lives
  // only if someone else holds it.
  colours->Release();
}

// The reserved methods fill their places in the interface, so the methods declared after them keep
// their slots in its table.
void MCurveServer::XViewServer::Reserved19(INT) { METHOD_PROLOGUE(MCurveServer, ViewServer); }

void MCurveServer::XViewServer::ShowInfoInOptionPlot(const BYTE* block, INT curve, INT position) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  if (!block) return;
  ondrel::MvDC dc(ondrel::DC_DEFAULT);
  dc.Restore(block);
  // The casts turn a negative number into a very large one: -1 becomes the highest ULONG.
  pThis->m_context->ShowInfoInOptionPlot(dc, static_cast<ULONG>(curve), static_cast<ULONG>(position));
}

// Writes the x and y of both corners; the z values stay the caller's.
void MCurveServer::XViewServer::GetAxisLimits(BYTE* corners) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  if (!corners) return;
  double low = 0, high = 0;
  pThis->m_context->GetXAxis()->GetLimits(low, high, false);
  // The block holds two corners of three doubles each. The low corner has x, y and z at bytes 0, 8
  // and 16, the high corner at 24, 32 and 40, so bytes 16 and 40 are left alone.
  putDouble(corners, low);
  putDouble(corners + 24, high);
  pThis->m_context->GetYAxis()->GetLimits(low, high, false);
  putDouble(corners + 8, low);
  putDouble(corners + 32, high);
}

void MCurveServer::XViewServer::PushZoom(const BYTE* corners) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  if (!corners) return;
  double first[3], second[3];
  // Uses the layout of GetAxisLimits but reads z as well: k = 2 takes bytes 16 and 40.
  for (int k = 0; k < 3; ++k) first[k] = getDouble(corners + 8 * k), second[k] = getDouble(corners + 24 + 8 * k);
  pThis->m_context->PushZoom(first, second);
}

BYTE* MCurveServer::XViewServer::GetPending() {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  return pThis->m_context->GetPending();
}

const char* MCurveServer::XViewServer::GetOtherSelectionStr() {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  return pThis->m_context->GetOtherSelectionStr();
}

void MCurveServer::XViewServer::GetPlotRect(BYTE* block) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  if (!block) return;
  ondrel::MvRect r = pThis->m_context->GetPlotRect();
  // The caller's block must have room for 16 bytes: left, top, right and bottom as 32-bit
  // integers.
  const int32_t sides[4] = {r.left, r.top, r.right, r.bottom};
  std::memcpy(block, sides, sizeof sides);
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

void MCurveServer::XViewServer::RemapUserSelections(UINT*, UINT*) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  // Both arguments of the caller are ignored; the context gets nulls in their place.
  pThis->m_context->RemapUserSelections(nullptr, nullptr);
}

void MCurveServer::XViewServer::ViewInfoShare(ViewDataTR* settings) {
  METHOD_PROLOGUE(MCurveServer, ViewServer);
  pThis->m_context->GetViewData()->ViewInfoShare(settings);
}

}  // namespace lendrow
