/*
 * Expands one macro list four ways: into exported C declarations, a struct of typed function
 * pointers, an array of symbol names, and the code that binds the struct. Since all four come from
 * the same list, names, types and order cannot drift apart within a build. The view fills a
 * DadudivEntryPoints through DadudivBindEntryPoints and may call its members only after that
 * returned true. It then passes one DadudivContext to every call, starting with SHWInit, which
 * sets up the state the other entries work on.
 */
#pragma once
// The 3-D renderer's entry points: one table, in binding order, that the 3-D view binds by and the
// renderer library exports. Every entry takes the view's 72-byte context first; the renderer owns
// its layout (its first 8 bytes hold the pointer to the renderer's state made by "_SHWInit").
//
// DADUDIV_ENTRY_POINTS(X) calls X(name, result, parameters) once per entry, in order; the exported
// symbol is "_" followed by the name ("_SHWInit"). Integers are 32-bit, flags non-zero for true.
#include <cstddef>
#include <cstdint>

#include "grafon/drawing/mv_rect.h"

// Forward declarations are enough because these types cross the boundary only as pointers. _IRC is
// returned by value, so its full definition has to be included.
class ColorBuffer;
class DataType;
class MappedMatrix;
class MvDC;
class MvName;
class NStringChar;
class PlotDescriptor;
class ViewInfo;
struct MvPointerEvent;
struct MvTextEvent;

// The view allocates it and never reads or writes it.
struct DadudivContext {
  // Plain storage whose size is part of the agreement between both sides. Since its first bytes
  // hold a pointer, copying the struct would duplicate that pointer and not the state behind it.
  unsigned char bytes[72];
};
// Stops the build if the size changes, because the renderer writes into this storage by its own
// layout of 72 bytes.
static_assert(sizeof(DadudivContext) == 72);

// To add an entry, add one X line here and raise the asserted count below. The parameter list
// stands in its own parentheses so that its commas do not split it into several macro arguments.
// The exported symbols carry no type information, so a changed parameter is not noticed when
// binding: view and renderer must be built from the same table.
#define DADUDIV_ENTRY_POINTS(X)                                                                          \
  X(SHWInit, void, (DadudivContext * context))                                                           \
  X(SHWDestroy, void, (DadudivContext * context))                                                        \
  X(SHWDraw, void, (DadudivContext * context, MvDC * dc))                                                \
  X(SHWInitPlot, void, (DadudivContext * context, MvDC * dc))                                            \
  X(SHWSetPointLabelState, void, (DadudivContext * context, int32_t pointLabelType))                     \
  X(SHWSetAxisNames, void, (DadudivContext * context, NStringChar * xyzNames))                           \
  X(SHWSetSize, void, (DadudivContext * context, int32_t left, int32_t top, int32_t right, int32_t bottom)) \
  X(SHWTerminateThread, void, (DadudivContext * context))                                                \
  X(SHWIsShown, int32_t, (DadudivContext * context))                                                     \
  X(SHWLButtonDown, int32_t, (DadudivContext * context, MvPointerEvent * event))                         \
  X(SHWLButtonUp, int32_t, (DadudivContext * context, MvPointerEvent * event))                           \
  X(SHWLButtonDblClk, int32_t, (DadudivContext * context, MvPointerEvent * event))                       \
  X(SHWRButtonDown, int32_t, (DadudivContext * context, MvPointerEvent * event))                         \
  X(SHWRButtonUp, int32_t, (DadudivContext * context, MvPointerEvent * event))                           \
  X(SHWRButtonDblClk, int32_t, (DadudivContext * context, MvPointerEvent * event))                       \
  X(SHWMouseMove, int32_t, (DadudivContext * context, MvPointerEvent * event))                           \
  X(SHWSetCursor, int32_t, (DadudivContext * context, MvPointerEvent * event))                           \
  X(SHWKbdKeyUp, int32_t, (DadudivContext * context, MvTextEvent * event))                               \
  X(SHWKbdKeyDown, int32_t, (DadudivContext * context, MvTextEvent * event))                             \
  X(SHWSetPlotData, void, (DadudivContext * context, PlotDescriptor * plot, MappedMatrix * data))        \
  X(SHWSetYNamesLinkageProperty, void, (DadudivContext * context, int32_t linked))                       \
  X(SHWLoadCursors, void, (DadudivContext * context))                                                    \
  X(SHWGetPtLabeling, int32_t, (DadudivContext * context))                                               \
  X(SHWGetPtLabelType, int32_t, (DadudivContext * context))                                              \
  X(SHWGetAxisLabelType, int32_t, (DadudivContext * context))                                            \
  X(SHWGetScalingType, int32_t, (DadudivContext * context))                                              \
  X(SHWGetScalingPoints, int32_t, (DadudivContext * context))                                            \
  X(SHWIsExcludeOK, int32_t, (DadudivContext * context, int32_t namesType))                              \
  X(SHWRestorePrintSize, void, (DadudivContext * context))                                               \
  X(SHWSetPrintSize, _IRC, (DadudivContext * context))                                                   \
  X(SHWDrawOptionDisplayDadudiv, void, (DadudivContext * context, MvDC * dc, int32_t unused))            \
  X(SHWNewSelectionBroadcast, int32_t,                                                                   \
    (DadudivContext * context, MvDC * dc, MvName * broadcast, int32_t * changed, DataType * selection))  \
  X(SHWSetPlotCursor, void, (DadudivContext * context, int32_t cursorMode))                              \
  X(SHWSpinPoints, void, (DadudivContext * context, MvDC * dc))                                          \
  X(SHWCommandMove, void, (DadudivContext * context, double x, double y, double z, float step, MvDC * dc)) \
  X(SHWPrint, void, (DadudivContext * context, MvDC * dc, MvName * title))                               \
  X(SHWDefaultTool, void, (DadudivContext * context))                                                    \
  X(SHWZoomPoints, void, (DadudivContext * context, MvDC * dc))                                          \
  X(SHWSlctPoints, void, (DadudivContext * context))                                                     \
  X(SHWInfoPoints, void, (DadudivContext * context))                                                     \
  X(SHWBlankPoints, void, (DadudivContext * context, MvDC * dc, ViewInfo * view))                        \
  X(SHWTogglePtLabelType, void, (DadudivContext * context, MvDC * dc, ViewInfo * view))                  \
  X(SHWChangePtLabelType, void, (DadudivContext * context, MvDC * dc, int32_t type, ViewInfo * view))    \
  X(SHWSetAxisLabelType, void, (DadudivContext * context, int32_t axisLabelType))                        \
  X(SHWUpdatePlot, void, (DadudivContext * context, MvDC * dc))                                          \
  X(SHWSetScalingType, void, (DadudivContext * context, int32_t scalingType))                            \
  X(SHWScaleData, void, (DadudivContext * context, ViewInfo * view))                                     \
  X(SHWSetScalingPoints, void, (DadudivContext * context, int32_t scalingPoints))                        \
  X(SHWSetRotScheme, void, (DadudivContext * context, int32_t sphere))                                   \
  X(SHWIsExpanded, int32_t, (DadudivContext * context))                                                  \
  X(SHWExpand, void, (DadudivContext * context))                                                         \
  X(SHWResumeThread, void, (DadudivContext * context, MvDC * dc))                                        \
  X(SHWSuspendThread, void, (DadudivContext * context))                                                  \
  X(SHWShrink, void, (DadudivContext * context))                                                         \
  X(SHWGetBestSize, uint32_t, (DadudivContext * context, int32_t left, int32_t top, int32_t right, int32_t bottom)) \
  X(SHWSetDspSize, void, (DadudivContext * context, int32_t viewSize))                                   \
  X(SHWSetColorPrefs, void, (DadudivContext * context))                                                  \
  X(SHWSetColorSequence, void, (DadudivContext * context, ColorBuffer * colors))                         \
  X(SHWAssignPoints, void, (DadudivContext * context, MappedMatrix * data))                              \
  X(SHWInvalidate, void, (DadudivContext * context, MvDC * dc))                                          \
  X(SHWGetCopyRect, _IRC, (DadudivContext * context))

// The renderer's side: exported with these types; defined inside extern "C", a definition whose
// types differ is refused by the compiler.
#pragma GCC visibility push(default)
extern "C" {
// Pastes the underscore onto the name and puts the parenthesised parameters straight after it:
// SHWIsShown becomes int32_t _SHWIsShown(DadudivContext * context);
#define DADUDIV_DECLARE_ENTRY(name, result, parameters) result _##name parameters;
// C linkage keeps the symbol names unmangled, so that a lookup of "_SHWInit" can find them. The
// default visibility around this block keeps them exported even when the library is built with
// hidden symbols.
DADUDIV_ENTRY_POINTS(DADUDIV_DECLARE_ENTRY)
#undef DADUDIV_DECLARE_ENTRY
}
#pragma GCC visibility pop

// The view's side: the bound addresses, one typed member per entry, in the table's order.
struct DadudivEntryPoints {
// Produces, for example, int32_t(*SHWIsShown)(DadudivContext * context) = nullptr; the member has
// no underscore, unlike the symbol. The null default is what the binder relies on when it resets
// the struct.
#define DADUDIV_ENTRY_MEMBER(name, result, parameters) result(*name) parameters = nullptr;
  // Members follow the table's order, so the nth member belongs to the nth name in
  // kDadudivEntryNames.
  DADUDIV_ENTRY_POINTS(DADUDIV_ENTRY_MEMBER)
#undef DADUDIV_ENTRY_MEMBER
};

// The exported names, in binding order.
inline constexpr const char* kDadudivEntryNames[] = {
#define DADUDIV_ENTRY_NAME(name, result, parameters) "_" #name,
    DADUDIV_ENTRY_POINTS(DADUDIV_ENTRY_NAME)
#undef DADUDIV_ENTRY_NAME
};
// Size of the array divided by the size of one pointer; with 8-byte pointers that is 488 / 8 = 61.
inline constexpr std::size_t kDadudivEntryCount = sizeof(kDadudivEntryNames) / sizeof(kDadudivEntryNames[0]);
// An entry added or lost by accident stops the build until this number is changed on purpose.
// Reordering entries, or swapping one for another, leaves the count at 61 and passes.
static_assert(kDadudivEntryCount == 61);

// Binds every entry in order through lookup(name), which answers an address or null. True when
// all were found; otherwise every member is left null, so nothing can be called through a gap.
template <class Lookup>
bool DadudivBindEntryPoints(DadudivEntryPoints& entries, Lookup&& lookup) {
  // Once one lookup fails this stays false to the end, whatever the later lookups give.
  bool complete = true;
// The stringised name joins the "_" literal, so SHWInit is looked up as "_SHWInit". The lookup
// stands in its own statement before the &&, so it runs for every entry even after a failure, and
// a lookup that records misses sees them all. The cast gives the address its type from the table
// without checking it, so a wrong signature would show only when the entry is called.
#define DADUDIV_BIND_ENTRY(name, result, parameters)                                  \
  entries.name = reinterpret_cast<result(*) parameters>(lookup("_" #name)); \
  complete = complete && entries.name != nullptr;
  // Writes straight into entries as it goes, so the struct is partly filled until the check below
  // has run and should not be used by others meanwhile.
  DADUDIV_ENTRY_POINTS(DADUDIV_BIND_ENTRY)
#undef DADUDIV_BIND_ENTRY
  if (!complete) entries = DadudivEntryPoints{};
  // With 60 addresses found and one missing, this returns false and all 61 members are null. A
  // struct bound earlier also loses its old addresses when binding it again fails.
  return complete;
}
