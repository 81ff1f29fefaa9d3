// Names of the main table through an exclusion set, the displayable column names and the captions
// of a line plot's curves.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qem/views/view_info.h"
#include "qem/workspace/block_cut.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_vector_int.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"

namespace {

// Name i (from 1) of the list, null past its end.
const char* nameAt(MvNames* names, ULONG i) {
  return names && i >= 1 && i <= names->Size() ? names->Ref(names->GetBaseIndex() + i - 1) : nullptr;
}

MvNames* newNames(const char* source) {
  MvNames* names = new MvNames(0u, 1u);
  NoMemoryFor(names, source);
  return names;
}

// The table's names at those 1-based positions, in order. The list is sized once: growing it by
// one name at a time copies it whole each time.
MvNames* pick(MvNames* from, const std::vector<ULONG>& positions, const char* source) {
  MvNames* out = from ? newNames(source) : nullptr;
  // When Resize fails, the null handed to NoMemoryFor takes the same path as a failed allocation,
  // and the half-made list is released so that callers see just null.
  if (out && !out->Resize(static_cast<ULONG>(positions.size()))) {
    NoMemoryFor(static_cast<MvNames*>(nullptr), source);
    out->Release();
    return nullptr;
  }
  // Set counts from 1 like the positions: positions 2 and 5 become names 1 and 2 of the new list.
  for (ULONG k = 0; out && k < positions.size(); ++k) out->Set(k + 1, nameAt(from, positions[k]));
  return out;
}

MvNames* varNames() { return qemGetMainVarNames(); }

std::vector<ULONG> span(ULONG first, ULONG n) {
  std::vector<ULONG> all;
  for (ULONG k = 0; k < n; ++k) all.push_back(first + k);
  return all;
}

MvName* defaultName(const char* form, ULONG n) {
  char text[32];
  std::snprintf(text, sizeof text, form, static_cast<unsigned>(n));
  MvName* name = new MvName(text, 0);
  NoMemoryFor(name, "qemGenDefaultName");
  return name;
}

// One of the four column-name forms: k the 1-based column, j the running showable count.
std::string decorated(const char* name, ULONG k, ULONG j, bool index, bool number) {
  // snprintf cuts the text at 1023 characters. For column 3 named Temp with j 1 the forms are, in
  // order, #3:Temp, tab, 1; #3:Temp; Temp, tab, 1; and Temp.
  char text[1024];
  if (number && index)
    std::snprintf(text, sizeof text, "#%i:%s\t%i", static_cast<int>(k), name, static_cast<int>(j));
  else if (number)
    std::snprintf(text, sizeof text, "#%i:%s", static_cast<int>(k), name);
  else if (index)
    std::snprintf(text, sizeof text, "%s\t%i", name, static_cast<int>(j));
  else
    std::snprintf(text, sizeof text, "%s", name);
  return text;
}

}  // namespace

MvName* qemGenDefaultColName(ULONG n) { return defaultName("var%u", n); }

MvName* qemGenDefaultRowName(ULONG n) { return defaultName("smp%u", n); }

MvName* qemGenClassName(ULONG n) {
  if (n == 0 || n > qemGetNumClassVars()) return nullptr;
  const char* text = nameAt(varNames(), qemGetNumIndepVars() + n);
  if (!text) return nullptr;
  MvName* name = new MvName(text, 0);
  NoMemoryFor(name, "qemGenClassName");
  return name;
}

MvNames* qemGenMainIndependentNames() {
  ULONG n = qemGetNumIndepVars();
  return n ? pick(varNames(), span(1, n), "qemGenMainIndependentNames") : nullptr;
}

MvNames* qemGenMainClassNames() {
  ULONG n = qemGetNumClassVars();
  return n ? pick(varNames(), span(qemGetClassVarsStart(), n), "qemGenMainClassNames") : nullptr;
}

MvNames* qemGenMainDependentNames() {
  ULONG n = qemGetNumDepVars();
  return n ? pick(varNames(), span(qemGetDepVarsStart(), n), "qemGenMainDependentNames") : nullptr;
}

MvNames* qemGenInclSampleNames(ULONG xclHandle) {
  return pick(qemGetMainSmpNames(), qemIncludedPositions(qemXSMRowBitmap(xclHandle), 1, qemGetNumSamples()),
              "qemGenInclSampleNames");
}

MvNames* qemGenInclVarNames(ULONG xclHandle) {
  return pick(varNames(), qemIncludedPositions(qemXSMColBitmap(xclHandle), 1, qemGetNumVariables()),
              "qemGenInclVarNames");
}

MvNames* qemGenInclXVarNames(ULONG xclHandle) {
  return pick(varNames(), qemIncludedPositions(qemXSMColBitmap(xclHandle), 1, qemGetNumIndepVars()),
              "qemGenInclXVarNames");
}

// Needs the set itself, not just its bitmap: an unknown handle gives null here, while
// qemGenInclVarNames and qemGenInclXVarNames go straight to the bitmap. Nothing left in also gives
// null instead of an empty list.
MvNames* qemGenInclDependentNames(ULONG xclHandle) {
  Exclude* set = qemXSMGet(xclHandle);
  ULONG first = qemGetDepVarsStart(), y = qemGetNumDepVars();
  if (!set || y == 0) return nullptr;
  std::vector<ULONG> kept = qemIncludedPositions(qemXSMColBitmap(xclHandle), first, first + y - 1);
  return kept.empty() ? nullptr : pick(varNames(), kept, "qemGenInclDependentNames");
}

MvNames* qemGenInclXVarNamesFromModelBM(DataBitmap* model) {
  ULONG x = qemGetNumIndepVars();
  if (!model) {
    err_PostMessage("NULL Model CBM in qemGenInclXVarNamesFromModelBM!");
    return pick(varNames(), span(1, x), "qemGenInclXVarNamesFromModelBM");
  }
  std::vector<ULONG> kept;
  // Bits are read from 0 without the base index that qemIncludedPositions adds, so bit 0 stands
  // for X column 1. Columns past the bitmap's end count as left in.
  for (ULONG k = 0; k < x; ++k)
    if (!model->IsBit(k) || !model->TestBit(k)) kept.push_back(k + 1);
  return pick(varNames(), kept, "qemGenInclXVarNamesFromModelBM");
}

const char* qemGetMarshalledRowName(ULONG xclHandle, ULONG n) {
  // The whole list of included rows is rebuilt on each call, so walking all names this way costs
  // far more than one qemGenInclSampleNames. With rows 1 and 3 of 5 left out, n 2 gives row 4's
  // name.
  std::vector<ULONG> kept = qemIncludedPositions(qemXSMRowBitmap(xclHandle), 1, qemGetNumSamples());
  return n >= 1 && n <= kept.size() ? nameAt(qemGetMainSmpNames(), kept[n - 1]) : nullptr;
}

MvNames* qemGenDisplayableColNamesForOriginalData(ULONG xclHandle, bool index, bool number) {
  DataBitmap* hidden = qemGenHiddenColBitmap(xclHandle);
  MvNames* out = hidden ? newNames("qemGenDisplayableColNamesForOriginalData") : nullptr;
  if (!out) {
    // Reached with no bitmap, or with a bitmap but no list; deleting null does nothing, so one
    // exit serves both.
    delete hidden;
    return nullptr;
  }
  ULONG j = 0;
  for (ULONG k : qemIncludedPositions(hidden, 1, hidden->NumBits())) {
    const char* name = nameAt(varNames(), k);
    // k is the table column and j counts shown columns from 0. If column 2 is hidden, column 3
    // gets number 3 and index 1.
    out->Add(decorated(name ? name : "", k, j++, index, number).c_str());
  }
  delete hidden;
  return out;
}

MvNames* qemGenDisplayableColNamesForComputedObjects(MvNames* names, bool index, bool number) {
  MvNames* out = names ? newNames("qemGenDisplayableColNamesForComputedObjects") : nullptr;
  // Nothing is hidden in this list, so the index is always the column number less 1.
  for (ULONG k = 1; out && k <= names->Size(); ++k) out->Add(decorated(nameAt(names, k), k, k - 1, index, number).c_str());
  return out;
}

namespace {

// The names a trace map's entries are numbered against, with one reference for the caller.
MvNames* traceNames(ViewInfo* view, bool rows) {
  ULONG type = rows ? view->NamesTypeY() : view->NamesTypeX();
  MvNames* names = nullptr;
  // Returned at once because the GenRef call is taken to carry the caller's reference already; the
  // lists below get theirs from AddRef. Either way qemGetDecoratedTraceNames drops it with one
  // Release.
  if (type == LNT_Own) return rows ? view->AxisNamesYGenRef() : view->AxisNamesXGenRef();
  if (type == LNT_Samples) names = qemGetMainSmpNames();
  if (type == LNT_Variables && view->OriginalData()) names = varNames();
  // For computed data the entries are numbered against the X names alone, so class and Y names are
  // left out.
  if (type == LNT_Variables && !view->OriginalData())
    names = pick(varNames(), span(1, qemGetNumIndepVars()), "qemGetDecoratedTraceNames");
  if (names) names->AddRef();
  return names;
}

}  // namespace

// The sign of a map entry picks the list and its size is the number shown; 0 drops the curve. With
// map {2, 0, -1}, names A, B, C and a hidden list, shown gets "#2: A" and hidden gets "#1: C",
// each followed by a tab and the map position, 1 and 3. Without a hidden list the tab and position
// are omitted and C is dropped.
bool qemGetDecoratedTraceNames(ViewInfo* view, PlotOrientation orientation, MvNames** shown, MvNames** hidden) {
  if (!view || !shown) return false;
  bool rows = orientation == PO_Rows;
  NVectorInt* map = rows ? view->TracesMapRowLineP_Ref() : view->TracesMapColLineP_Ref();
  MvNames* names = traceNames(view, rows);
  *shown = newNames("qemGetDecoratedTraceNames");
  if (hidden) *hidden = newNames("qemGetDecoratedTraceNames");
  bool ok = *shown && (!hidden || *hidden);
  // A missing map is not a failure: the lists stay empty and the answer is true.
  for (ULONG i = 1; ok && map && i <= map->NumElements(); ++i) {
    int32_t r = map->Get(i - 1);
    if (r == 0 || (r < 0 && !hidden)) continue;
    const char* name = nameAt(names, i);
    char text[1024];
    unsigned magnitude = static_cast<unsigned>(std::abs(r));
    if (hidden)
      std::snprintf(text, sizeof text, "%c%u: %s\t%u", '#', magnitude, name ? name : "", static_cast<unsigned>(i));
    else
      std::snprintf(text, sizeof text, "%c%u: %s", '#', magnitude, name ? name : "");
    (r > 0 ? *shown : *hidden)->Add(text);
  }
  if (names) names->Release();
  return ok;
}
