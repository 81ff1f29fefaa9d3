// The renderer library's entry points: each finds the renderer through the context block and
// hands the call to the cloud or its thread. A context without a renderer answers 0 and does
// nothing.
#include "qem/views/dadudiv_entry_points.h"

#include <cstring>

#include "grafon/drawing/mv_dc.h"
#include "qem/dadudiv/dadudiv_renderer.h"
#include "qem/views/view_info.h"
#include "shared/n_string.h"
#include "velmar/data/mv_name.h"

// The address is kept as raw bytes in the context, so a pointer must fit the 8 bytes set aside for
// it.
static_assert(sizeof(DadudivRenderer*) <= 8);

// Copies the address out with memcpy instead of casting the bytes, so alignment and aliasing rules
// don't matter. A null context and a stored null both give null. No other value is checked, so the
// bytes must hold either null or the address of a live renderer.
DadudivRenderer* DadudivRenderer::Of(DadudivContext* context) {
  if (!context) return nullptr;
  DadudivRenderer* r = nullptr;
  std::memcpy(&r, context->bytes, sizeof r);
  return r;
}

// The context is used without a test, so callers check it first: _SHWInit does so directly,
// _SHWDestroy through RENDERER_OR.
void DadudivRenderer::Attach(DadudivContext* context, DadudivRenderer* renderer) {
  std::memcpy(context->bytes, &renderer, sizeof renderer);
}

namespace {

// Declares r and cloud in the calling function, and returns from that function when there is no
// renderer. It relies on a parameter named context. An empty argument makes a plain return for
// void functions; a braced fallback needs its own parentheses, since the commas inside it would
// otherwise split the macro's arguments. The cast to void keeps callers that use only the thread
// free of an unused-variable warning.
#define RENDERER_OR(fallback)                          \
  DadudivRenderer* r = DadudivRenderer::Of(context);   \
  if (!r) return fallback;                             \
  SpinCloud& cloud = r->cloud;                         \
  (void)cloud

_IRC irc(const tagRECT& r) { return _IRC{r.left, r.top, r.right, r.bottom}; }

// Draws at once when the DC has a handle; otherwise Invalidate gets the DC, which may be null.
void redraw(SpinCloud& cloud, MvDC* dc) {
  if (dc && dc->GetHDC()) cloud.Draw(*dc);
  else cloud.Invalidate(dc);
}

// A view passed by the caller wins over the one the cloud took from its plot. The result is still
// null when neither exists, so callers test it before writing settings.
ViewInfo* settingsOf(SpinCloud& cloud, ViewInfo* view) { return view ? view : cloud.GetViewInfo(); }

}  // namespace

extern "C" {

void _SHWInit(DadudivContext* context) {
  if (!context) return;
  auto* r = new DadudivRenderer;
  // Preferences are read before Attach, so the context never points to a renderer that still lacks
  // them.
  r->cloud.LoadPreferences();
  DadudivRenderer::Attach(context, r);
}

void _SHWDestroy(DadudivContext* context) {
  RENDERER_OR();
  // The thread was built on a reference to this renderer's cloud, so it is ended before the cloud
  // is deleted.
  r->thread.Terminate();
  delete r;
  // With null stored, later calls on this context, a second destroy included, return early.
  DadudivRenderer::Attach(context, nullptr);
}

void _SHWDraw(DadudivContext* context, MvDC* dc) {
  RENDERER_OR();
  if (dc) cloud.Draw(*dc);
}

void _SHWInitPlot(DadudivContext* context, MvDC* dc) {
  RENDERER_OR();
  cloud.KeepWindow(dc);
}

void _SHWSetPointLabelState(DadudivContext* context, int32_t type) {
  RENDERER_OR();
  cloud.SetPointLabelType(static_cast<ULONG>(type));
}

void _SHWSetAxisNames(DadudivContext* context, NStringChar* names) {
  RENDERER_OR();
  // A null list leaves the current axis names as they are; otherwise entries 0, 1 and 2 become x,
  // y and z.
  if (!names) return;
  cloud.SetAxisNames(names->Ref(0UL), names->Ref(1UL), names->Ref(2UL));
}

void _SHWSetSize(DadudivContext* context, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  RENDERER_OR();
  cloud.SetSize(left, top, right, bottom);
}

void _SHWTerminateThread(DadudivContext* context) {
  RENDERER_OR();
  r->thread.Terminate();
}

int32_t _SHWIsShown(DadudivContext* context) {
  RENDERER_OR(0);
  return cloud.IsShown() ? 1 : 0;
}

int32_t _SHWLButtonDown(DadudivContext* context, MvPointerEvent* e) {
  RENDERER_OR(0);
  return e ? cloud.LButtonDown(*e) : 0;
}

int32_t _SHWLButtonUp(DadudivContext* context, MvPointerEvent* e) {
  RENDERER_OR(0);
  return e ? cloud.LButtonUp(*e) : 0;
}

int32_t _SHWLButtonDblClk(DadudivContext* context, MvPointerEvent* e) {
  RENDERER_OR(0);
  return e ? cloud.LButtonDblClk(*e) : 0;
}

int32_t _SHWRButtonDown(DadudivContext*, MvPointerEvent*) { return 0; }

int32_t _SHWRButtonUp(DadudivContext* context, MvPointerEvent* e) {
  RENDERER_OR(0);
  return e ? cloud.RButtonUp(*e) : 0;
}

int32_t _SHWRButtonDblClk(DadudivContext*, MvPointerEvent*) { return 0; }

int32_t _SHWMouseMove(DadudivContext* context, MvPointerEvent* e) {
  RENDERER_OR(0);
  return e ? cloud.MouseMove(*e) : 0;
}

int32_t _SHWSetCursor(DadudivContext* context, MvPointerEvent* e) {
  RENDERER_OR(0);
  return e ? cloud.SetCursor(*e) : 0;
}

int32_t _SHWKbdKeyUp(DadudivContext*, MvTextEvent*) { return 0; }

int32_t _SHWKbdKeyDown(DadudivContext* context, MvTextEvent* e) {
  RENDERER_OR(0);
  return e ? cloud.KeyDown(*e) : 0;
}

void _SHWSetPlotData(DadudivContext* context, PlotDescriptor* plot, MappedMatrix* data) {
  RENDERER_OR();
  cloud.SetPlotData(plot, data);
}

void _SHWSetYNamesLinkageProperty(DadudivContext* context, int32_t linked) {
  RENDERER_OR();
  cloud.SetNamesLinked(linked != 0);
}

void _SHWLoadCursors(DadudivContext* context) {
  RENDERER_OR();
  cloud.LoadCursors();
}

int32_t _SHWGetPtLabeling(DadudivContext* context) {
  RENDERER_OR(0);
  ULONG t = cloud.GetPointLabelType();
  // Only types 3 to 5 show labels: 4 answers 1, while 1, the hidden form of 4, answers 0.
  return t >= SpinCloud::kLabelNames && t <= SpinCloud::kLabelClasses ? 1 : 0;
}

int32_t _SHWGetPtLabelType(DadudivContext* context) {
  RENDERER_OR(0);
  return static_cast<int32_t>(cloud.GetPointLabelType());
}

int32_t _SHWGetAxisLabelType(DadudivContext* context) {
  RENDERER_OR(0);
  return static_cast<int32_t>(cloud.GetAxisLabelType());
}

int32_t _SHWGetScalingType(DadudivContext* context) {
  RENDERER_OR(0);
  return static_cast<int32_t>(cloud.GetScalingType());
}

int32_t _SHWGetScalingPoints(DadudivContext* context) {
  RENDERER_OR(0);
  return static_cast<int32_t>(cloud.GetScalingPoints());
}

int32_t _SHWIsExcludeOK(DadudivContext* context, int32_t namesType) {
  RENDERER_OR(0);
  return cloud.CanCreateExclude(static_cast<ULONG>(namesType)) ? 1 : 0;
}

void _SHWRestorePrintSize(DadudivContext* context) {
  RENDERER_OR();
  cloud.RestorePrintRect();
}

_IRC _SHWSetPrintSize(DadudivContext* context) {
  RENDERER_OR((_IRC{0, 0, 0, 0}));
  return irc(cloud.GetPrintRect());
}

void _SHWDrawOptionDisplayDadudiv(DadudivContext* context, MvDC* dc, int32_t) {
  RENDERER_OR();
  // Preferences are reloaded first so that this drawing already uses the new colours, fonts and
  // point size. They are reloaded even when there is no DC to draw on.
  cloud.LoadPreferences();
  if (dc) cloud.Draw(*dc);
}

int32_t _SHWNewSelectionBroadcast(DadudivContext* context, MvDC* dc, MvName* broadcast, int32_t* changed,
                                  DataType* selection) {
  RENDERER_OR(0);
  // changed works in both directions: its value goes in, ModifySelections may alter the copy, and
  // the result is stored back below. A null pointer counts as 0 and gets nothing back.
  ULONG c = changed ? static_cast<ULONG>(*changed) : 0;
  bool reload = cloud.ModifySelections(dc, broadcast ? broadcast->Text() : nullptr, c, selection);
  if (changed) *changed = static_cast<int32_t>(c);
  return reload ? 1 : 0;
}

void _SHWSetPlotCursor(DadudivContext* context, int32_t mode) {
  RENDERER_OR();
  cloud.SetCursorMode(static_cast<ULONG>(mode));
}

void _SHWSpinPoints(DadudivContext* context, MvDC* dc) {
  RENDERER_OR();
  cloud.KeepWindow(dc);
  cloud.SetCursorMode(2);
}

void _SHWCommandMove(DadudivContext* context, double x, double y, double z, float step, MvDC* dc) {
  RENDERER_OR();
  Vec3 axis = Normalised(Vec3{x, y, z});
  // Normalised gives zero for an axis of zero or non-finite length. Without a direction there is
  // no step and no redraw.
  if (axis.x == 0 && axis.y == 0 && axis.z == 0) return;
  // This replaces the stored axis and angle that every later Step uses, not just the one made
  // here.
  cloud.SetStep(axis, step);
  cloud.Step();
  redraw(cloud, dc);
}

void _SHWPrint(DadudivContext* context, MvDC* dc, MvName* title) {
  RENDERER_OR();
  if (dc) cloud.Print(*dc, title);
}

void _SHWDefaultTool(DadudivContext* context) {
  RENDERER_OR();
  cloud.SetCursorMode(2);
}

void _SHWZoomPoints(DadudivContext* context, MvDC* dc) {
  RENDERER_OR();
  cloud.KeepWindow(dc);
  cloud.SetCursorMode(3);
}

void _SHWSlctPoints(DadudivContext* context) {
  RENDERER_OR();
  cloud.SetCursorMode(1);
}

void _SHWInfoPoints(DadudivContext* context) {
  RENDERER_OR();
  cloud.SetCursorMode(0);
}

void _SHWBlankPoints(DadudivContext* context, MvDC* dc, ViewInfo* view) {
  RENDERER_OR();
  // None, then the unselected hidden, then the selected hidden, then none again.
  static const int kNext[3] = {2, 0, 1};
  int state = cloud.GetBlankState();
  // Repeated calls go from 0 to 2 to 1 and back to 0. The range test guards the table index,
  // because SetPlotData takes the state from the settings record unchecked; a value such as 7
  // becomes 0.
  cloud.SetBlankState(state >= 0 && state <= 2 ? kNext[state] : 0);
  // The record must get the new state too, since SetPlotData reads it back from there and would
  // otherwise restore the old one.
  if (ViewInfo* v = settingsOf(cloud, view)) v->PtBlankingStateSpnr_Set(static_cast<ULONG>(cloud.GetBlankState()));
  redraw(cloud, dc);
}

void _SHWTogglePtLabelType(DadudivContext* context, MvDC* dc, ViewInfo* view) {
  RENDERER_OR();
  // Hidden types 0..2 remember which of 3..5 was shown.
  ULONG t = cloud.GetPointLabelType();
  // Showing and hiding differ by 3, so 4 goes to 1 and the next call brings 4 back. A value above
  // 5 starts again at 3.
  ULONG next = t >= SpinCloud::kLabelNames && t <= SpinCloud::kLabelClasses ? t - 3 : (t <= 2 ? t + 3 : 3);
  cloud.SetPointLabelType(next);
  if (ViewInfo* v = settingsOf(cloud, view)) v->PtLabelTypeSpnr_Set(next);
  redraw(cloud, dc);
}

void _SHWChangePtLabelType(DadudivContext* context, MvDC* dc, int32_t type, ViewInfo* view) {
  RENDERER_OR();
  // Types outside 0 to 5 change neither the cloud nor the record.
  if (type < 0 || type > 5) return;
  cloud.SetPointLabelType(static_cast<ULONG>(type));
  if (ViewInfo* v = settingsOf(cloud, view)) v->PtLabelTypeSpnr_Set(static_cast<ULONG>(type));
  redraw(cloud, dc);
}

void _SHWSetAxisLabelType(DadudivContext* context, int32_t type) {
  RENDERER_OR();
  cloud.SetAxisLabelType(static_cast<ULONG>(type));
}

void _SHWUpdatePlot(DadudivContext* context, MvDC* dc) {
  RENDERER_OR();
  // The scaling setters only store their setting; the points move when Rescale runs, so it comes
  // before the redraw.
  cloud.Rescale();
  redraw(cloud, dc);
}

void _SHWSetScalingType(DadudivContext* context, int32_t type) {
  RENDERER_OR();
  cloud.SetScalingType(static_cast<ULONG>(type));
}

void _SHWScaleData(DadudivContext* context, ViewInfo* view) {
  RENDERER_OR();
  // Saves the scaling settings in the record, if there is one, then applies them. Nothing is drawn
  // here.
  if (ViewInfo* v = settingsOf(cloud, view)) {
    v->ScalingTypeSpnr_Set(cloud.GetScalingType());
    v->ScalingPointsSpnr_Set(cloud.GetScalingPoints());
  }
  cloud.Rescale();
}

void _SHWSetScalingPoints(DadudivContext* context, int32_t mode) {
  RENDERER_OR();
  cloud.SetScalingPoints(static_cast<ULONG>(mode));
}

void _SHWSetRotScheme(DadudivContext* context, int32_t sphere) {
  RENDERER_OR();
  cloud.SetSphereDrag(sphere != 0);
}

int32_t _SHWIsExpanded(DadudivContext* context) {
  RENDERER_OR(0);
  return cloud.IsExpanded() ? 1 : 0;
}

void _SHWExpand(DadudivContext* context) {
  RENDERER_OR();
  cloud.SetExpanded(true);
}

void _SHWResumeThread(DadudivContext* context, MvDC* dc) {
  RENDERER_OR();
  // The window is stored before the thread resumes, so it is already in place when stepping
  // starts. A DC without a window leaves the earlier one.
  cloud.KeepWindow(dc);
  r->thread.Resume();
}

void _SHWSuspendThread(DadudivContext* context) {
  RENDERER_OR();
  r->thread.Suspend();
}

void _SHWShrink(DadudivContext* context) {
  RENDERER_OR();
  cloud.SetExpanded(false);
}

uint32_t _SHWGetBestSize(DadudivContext* context, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  RENDERER_OR(0);
  return cloud.GetBestSize(_IRC{left, top, right, bottom});
}

void _SHWSetDspSize(DadudivContext* context, int32_t size) {
  RENDERER_OR();
  cloud.SetDspSize(size);
}

void _SHWSetColorPrefs(DadudivContext* context) {
  RENDERER_OR();
  cloud.LoadPreferences();
}

void _SHWSetColorSequence(DadudivContext* context, ColorBuffer* colours) {
  RENDERER_OR();
  // The sequence is only stored here. Points take their colours from it when AssignPoints next
  // builds them, so this call has to come first.
  cloud.SetColorSequence(colours);
}

void _SHWAssignPoints(DadudivContext* context, MappedMatrix* data) {
  RENDERER_OR();
  cloud.AssignPoints(data);
}

void _SHWInvalidate(DadudivContext* context, MvDC* dc) {
  RENDERER_OR();
  cloud.Invalidate(dc);
}

_IRC _SHWGetCopyRect(DadudivContext* context) {
  RENDERER_OR((_IRC{0, 0, 0, 0}));
  return irc(cloud.GetPlotRect());
}

}  // extern "C"
