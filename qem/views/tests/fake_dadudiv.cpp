// The test renderer: every entry of the 3-D renderer's table, recording its call and answering
// from the attached log. Builds of it without one entry are made by hiding that symbol.
#include <vector>

#include "qem/views/dadudiv_entry_points.h"
#include "qem/views/tests/fake_dadudiv_log.h"
#include "qem/views/view_info.h"
#include "shared/n_string.h"
#include "velmar/data/mv_name.h"

namespace {

// Stands in for the 3-D renderer by exporting C functions under its entry names, none of which
// draws anything. Each renderer entry passes its name, context and arguments to note(), which
// appends them to the attached log; entries with a result then take it from a field of that log or
// return a fixed 0. A test attaches its log before driving the view, since calls made earlier are
// lost. The log is shared by all contexts and belongs to the test; only this pointer to it is kept
// here. With no log attached, nothing is recorded and results are zero.
FakeDadudivLog* g_log = nullptr;

// Numbers are widened to double so that integers, floats and doubles fit one list; an int32_t or
// float survives this exactly. Pointers are kept as bare addresses for comparing and are not
// followed here, so the log says nothing of what they pointed to.
void note(const char* name, DadudivContext* context, std::vector<double> numbers = {},
          std::vector<const void*> pointers = {}) {
  if (g_log) g_log->calls.push_back({name, context, std::move(numbers), std::move(pointers)});
}

// Takes a pointer to a member rather than a value, so the field is read at the time of the call
// and only if a log exists. A test can change the field between two calls and get a different
// answer.
int32_t answer(int32_t FakeDadudivLog::*field) { return g_log ? g_log->*field : 0; }

// The counterpart of answer() for rectangles; without a log the result is an empty rectangle at
// the origin.
_IRC rect(_IRC FakeDadudivLog::*field) { return g_log ? g_log->*field : _IRC{0, 0, 0, 0}; }

}  // namespace

extern "C" {

// Default visibility keeps this symbol exported even where a build hides symbols by default, and C
// linkage keeps its plain name for lookup. The log is not owned: it must outlive the calls, or be
// detached by passing null.
__attribute__((visibility("default"))) void FakeDadudivAttach(FakeDadudivLog* log) { g_log = log; }

void _SHWInit(DadudivContext* c) { note("_SHWInit", c); }
void _SHWDestroy(DadudivContext* c) { note("_SHWDestroy", c); }
void _SHWDraw(DadudivContext* c, MvDC* dc) { note("_SHWDraw", c, {}, {dc}); }
void _SHWInitPlot(DadudivContext* c, MvDC* dc) { note("_SHWInitPlot", c, {}, {dc}); }
void _SHWSetPointLabelState(DadudivContext* c, int32_t type) { note("_SHWSetPointLabelState", c, {double(type)}); }
// The texts are copied, since the recorded pointer alone would not show them. The list is cleared
// on each call, so it holds the latest names only. A null text becomes an empty string to keep
// positions: "A", null, "C" is logged as "A", "", "C". Null names leave the list empty.
void _SHWSetAxisNames(DadudivContext* c, NStringChar* names) {
  note("_SHWSetAxisNames", c, {}, {names});
  if (!g_log) return;
  g_log->axisNames.clear();
  for (ULONG k = 0; names && k < 3; ++k) {
    const char* text = names->Ref(k);
    g_log->axisNames.push_back(text ? text : "");
  }
}
void _SHWSetSize(DadudivContext* c, int32_t l, int32_t t, int32_t r, int32_t b) {
  note("_SHWSetSize", c, {double(l), double(t), double(r), double(b)});
}
void _SHWTerminateThread(DadudivContext* c) { note("_SHWTerminateThread", c); }
int32_t _SHWIsShown(DadudivContext* c) {
  note("_SHWIsShown", c);
  return answer(&FakeDadudivLog::shown);
}

// Stamps out one event entry. The #name operator turns the symbol itself into the logged text, so
// the two cannot drift apart. Every entry made this way answers with the same handled field, so a
// test sets the reply for mouse and key events together.
#define FAKE_DADUDIV_EVENT(name, Event)              \
  int32_t name(DadudivContext* c, Event* event) {    \
    note(#name, c, {}, {event});                     \
    return answer(&FakeDadudivLog::handled);         \
  }
FAKE_DADUDIV_EVENT(_SHWLButtonDown, MvPointerEvent)
FAKE_DADUDIV_EVENT(_SHWLButtonUp, MvPointerEvent)
FAKE_DADUDIV_EVENT(_SHWLButtonDblClk, MvPointerEvent)
FAKE_DADUDIV_EVENT(_SHWRButtonDown, MvPointerEvent)
FAKE_DADUDIV_EVENT(_SHWRButtonUp, MvPointerEvent)
FAKE_DADUDIV_EVENT(_SHWRButtonDblClk, MvPointerEvent)
FAKE_DADUDIV_EVENT(_SHWMouseMove, MvPointerEvent)
FAKE_DADUDIV_EVENT(_SHWSetCursor, MvPointerEvent)
FAKE_DADUDIV_EVENT(_SHWKbdKeyUp, MvTextEvent)
FAKE_DADUDIV_EVENT(_SHWKbdKeyDown, MvTextEvent)
#undef FAKE_DADUDIV_EVENT

void _SHWSetPlotData(DadudivContext* c, PlotDescriptor* pd, MappedMatrix* m) { note("_SHWSetPlotData", c, {}, {pd, m}); }
void _SHWSetYNamesLinkageProperty(DadudivContext* c, int32_t on) { note("_SHWSetYNamesLinkageProperty", c, {double(on)}); }
void _SHWLoadCursors(DadudivContext* c) { note("_SHWLoadCursors", c); }
// This entry and the next return 0 whatever the log holds; the calls are recorded, but a test
// cannot steer the answers.
int32_t _SHWGetPtLabeling(DadudivContext* c) {
  note("_SHWGetPtLabeling", c);
  return 0;
}
int32_t _SHWGetPtLabelType(DadudivContext* c) {
  note("_SHWGetPtLabelType", c);
  return 0;
}
int32_t _SHWGetAxisLabelType(DadudivContext* c) {
  note("_SHWGetAxisLabelType", c);
  return answer(&FakeDadudivLog::axisLabelType);
}
int32_t _SHWGetScalingType(DadudivContext* c) {
  note("_SHWGetScalingType", c);
  return answer(&FakeDadudivLog::scalingType);
}
int32_t _SHWGetScalingPoints(DadudivContext* c) {
  note("_SHWGetScalingPoints", c);
  return answer(&FakeDadudivLog::scalingPoints);
}
int32_t _SHWIsExcludeOK(DadudivContext* c, int32_t namesType) {
  note("_SHWIsExcludeOK", c, {double(namesType)});
  return answer(&FakeDadudivLog::excludeOK);
}
void _SHWRestorePrintSize(DadudivContext* c) { note("_SHWRestorePrintSize", c); }
_IRC _SHWSetPrintSize(DadudivContext* c) {
  note("_SHWSetPrintSize", c);
  return rect(&FakeDadudivLog::printRect);
}
void _SHWDrawOptionDisplayDadudiv(DadudivContext* c, MvDC* dc, int32_t zero) {
  note("_SHWDrawOptionDisplayDadudiv", c, {double(zero)}, {dc});
}
// The caller's flag is logged as it came in, with -1 standing for a null pointer, and only then
// overwritten. A negative changedOut leaves the flag alone. With *changed at 1 and changedOut at
// 0, the log gets 1, the caller sees 0, and the return value is reload.
int32_t _SHWNewSelectionBroadcast(DadudivContext* c, MvDC* dc, MvName* name, int32_t* changed, DataType* selection) {
  note("_SHWNewSelectionBroadcast", c, {changed ? double(*changed) : -1.0}, {dc, name, selection});
  if (!g_log) return 0;
  // The name is copied as text so that a test can read it after the broadcast's own objects are
  // gone; a null name or null text is logged as empty.
  g_log->broadcastName = name && name->Text() ? name->Text() : "";
  if (changed && g_log->changedOut >= 0) *changed = g_log->changedOut;
  return answer(&FakeDadudivLog::reload);
}
void _SHWSetPlotCursor(DadudivContext* c, int32_t mode) { note("_SHWSetPlotCursor", c, {double(mode)}); }
void _SHWSpinPoints(DadudivContext* c, MvDC* dc) { note("_SHWSpinPoints", c, {}, {dc}); }
void _SHWCommandMove(DadudivContext* c, double x, double y, double z, float step, MvDC* dc) {
  note("_SHWCommandMove", c, {x, y, z, double(step)}, {dc});
}
void _SHWPrint(DadudivContext* c, MvDC* dc, MvName* title) { note("_SHWPrint", c, {}, {dc, title}); }
void _SHWDefaultTool(DadudivContext* c) { note("_SHWDefaultTool", c); }
void _SHWZoomPoints(DadudivContext* c, MvDC* dc) { note("_SHWZoomPoints", c, {}, {dc}); }
void _SHWSlctPoints(DadudivContext* c) { note("_SHWSlctPoints", c); }
void _SHWInfoPoints(DadudivContext* c) { note("_SHWInfoPoints", c); }
void _SHWBlankPoints(DadudivContext* c, MvDC* dc, ViewInfo* view) { note("_SHWBlankPoints", c, {}, {dc, view}); }
void _SHWTogglePtLabelType(DadudivContext* c, MvDC* dc, ViewInfo* view) {
  note("_SHWTogglePtLabelType", c, {}, {dc, view});
}
// As a renderer does, the type chosen is stored in the plot's settings.
void _SHWChangePtLabelType(DadudivContext* c, MvDC* dc, int32_t type, ViewInfo* view) {
  note("_SHWChangePtLabelType", c, {double(type)}, {dc, view});
  // This happens with or without a log. The setting is unsigned, so a negative type would wrap to
  // a large number.
  if (view) view->PtLabelTypeSpnr_Set(static_cast<ULONG>(type));
}
void _SHWSetAxisLabelType(DadudivContext* c, int32_t type) { note("_SHWSetAxisLabelType", c, {double(type)}); }
void _SHWUpdatePlot(DadudivContext* c, MvDC* dc) { note("_SHWUpdatePlot", c, {}, {dc}); }
void _SHWSetScalingType(DadudivContext* c, int32_t type) { note("_SHWSetScalingType", c, {double(type)}); }
void _SHWScaleData(DadudivContext* c, ViewInfo* view) { note("_SHWScaleData", c, {}, {view}); }
void _SHWSetScalingPoints(DadudivContext* c, int32_t which) { note("_SHWSetScalingPoints", c, {double(which)}); }
void _SHWSetRotScheme(DadudivContext* c, int32_t sphere) { note("_SHWSetRotScheme", c, {double(sphere)}); }
// Follows the entries below as well as the test's own setting: after _SHWExpand it answers 1,
// after _SHWShrink 0. Without a log neither change is remembered and the answer stays 0.
int32_t _SHWIsExpanded(DadudivContext* c) {
  note("_SHWIsExpanded", c);
  return answer(&FakeDadudivLog::expanded);
}
void _SHWExpand(DadudivContext* c) {
  note("_SHWExpand", c);
  if (g_log) g_log->expanded = 1;
}
void _SHWResumeThread(DadudivContext* c, MvDC* dc) { note("_SHWResumeThread", c, {}, {dc}); }
void _SHWSuspendThread(DadudivContext* c) { note("_SHWSuspendThread", c); }
void _SHWShrink(DadudivContext* c) {
  note("_SHWShrink", c);
  if (g_log) g_log->expanded = 0;
}
// Reads its field directly because the result is unsigned and answer() accepts only int32_t
// members.
uint32_t _SHWGetBestSize(DadudivContext* c, int32_t l, int32_t t, int32_t r, int32_t b) {
  note("_SHWGetBestSize", c, {double(l), double(t), double(r), double(b)});
  return g_log ? g_log->bestSize : 0;
}
void _SHWSetDspSize(DadudivContext* c, int32_t size) { note("_SHWSetDspSize", c, {double(size)}); }
void _SHWSetColorPrefs(DadudivContext* c) { note("_SHWSetColorPrefs", c); }
void _SHWSetColorSequence(DadudivContext* c, ColorBuffer* colors) { note("_SHWSetColorSequence", c, {}, {colors}); }
void _SHWAssignPoints(DadudivContext* c, MappedMatrix* m) { note("_SHWAssignPoints", c, {}, {m}); }
void _SHWInvalidate(DadudivContext* c, MvDC* dc) { note("_SHWInvalidate", c, {}, {dc}); }
// Uses a field apart from the print rectangle, so a test can give the two different values and see
// which one the view used.
_IRC _SHWGetCopyRect(DadudivContext* c) {
  note("_SHWGetCopyRect", c);
  return rect(&FakeDadudivLog::copyRect);
}

}  // extern "C"
