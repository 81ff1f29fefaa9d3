// The flat functions over the named selections of the workspace.
#include "qem/workspace/selection_functions.h"

#include <cstdio>

#include "qem/algorithms/alg_result_id.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_state.h"
#include "qem/views/mv_selection.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_cut.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/selection_marshal.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/workspace/xcl_set_manager.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"

namespace {

// Holds a new object (count 0) for the length of a call, and lets it go with the call.
struct Held {
  // A null object is accepted, so a failed or absent result can be held without a check first. An
  // object that arrives with count 0 is freed when the scope ends unless something else took a
  // reference in the meantime.
  explicit Held(DataType* d) : data(d) {
    if (data) data->AddRef();
  }
  ~Held() {
    if (data) data->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  DataType* data;
};

// Null for a null name, for a name with nothing stored and for stored data that is no bitmap, such
// as the Ulong that SetBestI keeps under a name.
DataBitmap* storedBitmap(const char* name) {
  return name ? dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel(name)) : nullptr;
}

// The stored variable selection widened to the table's columns, so a short one excludes none of
// the columns added since it was made.
DataBitmap* widenedVariables(const char* name) {
  // The widening is done on a copy, so the stored selection keeps its length. Without a table the
  // size asked for is 0, which gives a plain copy; a missing selection stays null.
  CentralData* t = qemCentralTable();
  return qemSELWidenedCopy(storedBitmap(name), t ? t->GetNumVars() : 0);
}

// Searches the node and everything below it, stopping at the first plot whose view info says its
// data is not the original. A plot without view info does not count by itself, but its children
// are still searched.
bool showsComputedData(Datum* node) {
  if (!node) return false;
  if (PlotDescriptor* plot = dynamic_cast<PlotDescriptor*>(node->GetData()))
    if (plot->GetViewInfo() && !plot->GetViewInfo()->OriginalData()) return true;
  for (ULONG k = 0; k < node->NumChildren(); ++k)
    if (showsComputedData(node->Child(k))) return true;
  return false;
}

}  // namespace

SelectionSetManager* qemSSMGet() { return qemLibraryState().selections; }

DataType* qemSSMUnmarshalledSel(const char* name) {
  SelectionSetManager* set = qemSSMGet();
  return set ? set->GetSelection(name) : nullptr;
}

MvSelection* qemSSMUnmarshalledSelSet(const char* name, DataType* data) {
  SelectionSetManager* set = qemSSMGet();
  return set && name ? set->SetSelection(name, data) : nullptr;
}

// A bitmap is copied first, so later changes to the caller's object do not reach the selection;
// other data is stored as the caller's own object. When the copy fails nothing is stored and the
// old selection stays.
MvSelection* qemSSMUnmarshalledSelUpdate(const char* name, DataType* data) {
  DataBitmap* bitmap = dynamic_cast<DataBitmap*>(data);
  if (!bitmap) return qemSSMUnmarshalledSelSet(name, data);
  Held copy(qemSELWidenedCopy(bitmap, 0));
  return copy.data ? qemSSMUnmarshalledSelSet(name, copy.data) : nullptr;
}

// These counts live in the same set of names as the selections, so a key that holds a bitmap also
// reads as 0.
ULONG qemSSMGetBestI(const char* name) {
  SelectionSetManager* set = qemSSMGet();
  return set ? set->GetBestI(name) : 0;
}

void qemSSMSetBestI(const char* name, ULONG n) {
  if (SelectionSetManager* set = qemSSMGet()) set->SetBestI(name, n);
}

DataType* qemSELGet(ULONG xclHandle, const char* name, Vector* sampleMap) {
  if (!name) return nullptr;
  return qemSELMarshal(xclHandle, name, qemSSMUnmarshalledSel(name), sampleMap);
}

// Data that needs no conversion, null included, comes back from qemSELUnmarshal as it was given,
// so here the caller's own object is held and stored.
MvSelection* qemSELSet(ULONG xclHandle, const char* name, DataType* viewData, Vector* sampleMap) {
  if (!name) return nullptr;
  Held full(qemSELUnmarshal(xclHandle, name, viewData, sampleMap));
  return qemSSMUnmarshalledSelSet(name, full.data);
}

MvSelection* qemSELUpdate(ULONG xclHandle, SelectionType type, const char* name, DataType* viewData,
                          Vector* sampleMap) {
  if (type != SELECT_ADD && type != SELECT_TOGGLE) return qemSELSet(xclHandle, name, viewData, sampleMap);
  if (!name) return nullptr;
  // The view's bits must be brought to table positions before they are combined with the stored
  // ones: with the first row excluded and no map, the view's bit 0 stands for the second row,
  // which is bit 1 in the stored bitmap.
  Held full(qemSELUnmarshal(xclHandle, name, viewData, sampleMap));
  DataBitmap* change = dynamic_cast<DataBitmap*>(full.data);
  DataBitmap* stored = storedBitmap(name);
  // With no bitmap on either side there is nothing to combine, so adding or toggling ends as a
  // plain replacement.
  if (!change || !stored) return qemSSMUnmarshalledSelSet(name, full.data);
  // The stored object may be held by a view, which keeps what it was given.
  Held result(qemSELWidenedCopy(stored, 0));
  DataBitmap* merged = static_cast<DataBitmap*>(result.data);
  // Leaves the stored selection untouched when the copy could not be made.
  if (!merged) return nullptr;
  merged->SetBaseIndex(0);  // both count full-table positions from 0, as unmarshalled bitmaps do
  if (type == SELECT_ADD) merged->Merge(change);
  else merged->Toggle(change);
  return qemSSMUnmarshalledSelSet(name, merged);
}

// Add wins when both flags are set.
SelectionType qemSelectionType(bool add, bool toggle) {
  return add ? SELECT_ADD : toggle ? SELECT_TOGGLE : SELECT_REPLACE;
}

MvName* qemSELGenName(AlgResultID* result, const char* suffix) {
  if (!result || result->GetAlgResRootHDtm() == kNoHandle) return nullptr;
  char text[288];
  // Root handle 42 with suffix "abc" gives "42:abc", and without a suffix "42". A suffix too long
  // for the buffer is cut, since snprintf writes at most 287 characters and the terminator.
  if (suffix) std::snprintf(text, sizeof text, "%lu:%s", static_cast<unsigned long>(result->GetAlgResRootHDtm()), suffix);
  else std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(result->GetAlgResRootHDtm()));
  return new MvName(text, 0);
}

MvName* qemSELGetID(ULONG plotHandle, SEL_TYPE type) {
  PlotDescriptor* plot = qemGetPDescFromHDtm(plotHandle);
  return plot ? plot->GetSelectionID(type) : nullptr;
}

MvName* qemSELGetInfoID(ULONG plotHandle) {
  PlotDescriptor* plot = qemGetPDescFromHDtm(plotHandle);
  return plot ? plot->GetInfoBoxID() : nullptr;
}

InvID* qemSELGetInvalidateID(ULONG plotHandle, SEL_TYPE type) {
  PlotDescriptor* plot = qemGetPDescFromHDtm(plotHandle);
  return plot ? plot->GetInvalidateID(type) : nullptr;
}

// The column selection is a widened copy that must outlive the merge, hence the hold; the row
// selection is passed as stored. The data is marked changed even when there is no set manager.
void qemSELExclude(ULONG xclHandle, const char* sampleName, const char* variableName) {
  Held cols(widenedVariables(variableName));
  if (XclSetManager* sets = qemLibraryState().xclSets)
    sets->MergeExclude(xclHandle, storedBitmap(sampleName), static_cast<DataBitmap*>(cols.data));
  qemDataChangedSet(true);
}

void qemSELInclude(ULONG xclHandle, const char* sampleName, const char* variableName) {
  Held cols(widenedVariables(variableName));
  if (XclSetManager* sets = qemLibraryState().xclSets)
    sets->MergeInclude(xclHandle, storedBitmap(sampleName), static_cast<DataBitmap*>(cols.data));
  qemDataChangedSet(true);
}

ULONG qemSELCreateExclude(ULONG xclHandle, ULONG plotHandle, const char* sampleName, const char* variableName) {
  Held cols(widenedVariables(variableName));
  XclSetManager* sets = qemLibraryState().xclSets;
  // The set is made before the plot is looked at, so it is created even when the answer below is
  // the given handle.
  ULONG made = sets ? sets->MergeCreateExclude(xclHandle, storedBitmap(sampleName),
                                               static_cast<DataBitmap*>(cols.data))
                    : kNoHandle;
  qemDataChangedSet(true);
  // Without a plot handle no node is looked up, and showsComputedData answers false for the null
  // node, so the new set's handle is returned.
  Datum* plot = plotHandle == kNoHandle ? nullptr : qemDSMGet(plotHandle);
  return showsComputedData(plot) ? xclHandle : made;
}

ULONG qemSELCreateInclude(ULONG xclHandle, const char* sampleName, const char* variableName) {
  Held cols(widenedVariables(variableName));
  XclSetManager* sets = qemLibraryState().xclSets;
  // Answers kNoHandle when there is no set manager. Unlike qemSELCreateExclude, no plot is
  // consulted, so the caller gets whatever handle the merge gave.
  ULONG made = sets ? sets->MergeCreateInclude(xclHandle, storedBitmap(sampleName),
                                               static_cast<DataBitmap*>(cols.data))
                    : kNoHandle;
  qemDataChangedSet(true);
  return made;
}
