// The plot-descriptor stack: the drivers and the drop actions describe plots on it and commit
// them under a result, or under the main data.
#include <cstdio>
#include <cstring>

#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_state.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/data_set_manager.h"
#include "qem/workspace/datum.h"
#include "velmar/data/mv_name.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr char kMainData[] = "MainData";

LibraryState& state() { return qemLibraryState(); }

// The count is one past the top slot: with 3 plots stacked, the top is slot 2. An empty stack
// gives null, which also covers a stack not yet allocated.
Datum* top() {
  LibraryState& s = state();
  return s.plotStackCount ? s.plotStack[s.plotStackCount - 1] : nullptr;
}

PlotDescriptor* descriptorOf(Datum* node) {
  return node && node->GetDataType() == DT_PlotDescriptor ? dynamic_cast<PlotDescriptor*>(node->GetData()) : nullptr;
}

PlotDescriptor* topDescriptor() { return descriptorOf(top()); }

void setPlotForUpdate(PlotDescriptor* plot) {
  LibraryState& s = state();
  // The new plot is referenced before the old one is released, so setting the same plot again
  // cannot destroy it in between. Null just clears the choice.
  if (plot) plot->AddRef();
  if (s.plotForUpdate) s.plotForUpdate->Release();
  s.plotForUpdate = plot;
}

bool ensureStack() {
  LibraryState& s = state();
  if (s.plotStack) return true;
  // Allocated on first use, with the trailing () setting the slots to null. The nothrow form
  // returns null on failure, which NoMemoryFor then handles.
  s.plotStack = new (std::nothrow) Datum*[kPlotStackDepth]();
  return !NoMemoryFor(s.plotStack, "qemPDStackAdd");
}

// A new node over the data, registered; null when it cannot be registered.
Datum* registeredNode(DataType* data, const char* name, bool dataSource) {
  DataSetManager* registry = state().dataSets;
  Datum* node = new Datum(data, name);
  if (NoMemoryFor(node, "qemPDStack")) return nullptr;
  // A temporary reference guards the node during registration. After the Release the node lives by
  // the registry's reference, so callers get a borrowed pointer, and null if it was not added.
  node->AddRef();
  if (dataSource && data) data->SetDataSource(node);
  bool added = registry && registry->Add(node) != kNoHandle;
  node->Release();
  return added ? node : nullptr;
}

Datum* directChild(Datum* node, const char* name) {
  for (ULONG k = 0; node && k < node->NumChildren(); ++k)
    if (node->Child(k)->AreYou(name)) return node->Child(k);
  return nullptr;
}

// Under the handle's node, then its child named n in decimal (n not 0), then its child sub-name.
bool fileUnder(Datum* node, ULONG parentHandle, const char* name, ULONG n, const char* subName) {
  if (!node || !name || !*name || parentHandle == kNoHandle) return false;
  Datum* parent = qemDSMGet(parentHandle);
  // With n = 2 and subName "X", the target is the parent's child "2" and then that child's child
  // "X". A step that finds nothing makes parent null, and the filing fails.
  if (parent && n != 0) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(n));
    parent = directChild(parent, digits);
  }
  if (parent && subName && *subName) parent = directChild(parent, subName);
  return parent && parent->Add(node->GetHandle(), name);
}

void setInvalidation(PlotDescriptor* plot, InvID* id) {
  if (!plot || !id) return;
  // The pair of AddRef and Release hands a freshly made id to the plot: afterwards it lives by the
  // references the plot has taken.
  id->AddRef();
  plot->SetInvalidateID(id, 0);
  id->Release();
}

}  // namespace

bool qemPDStackAdd(PlotInfo* info) {
  // Clears the explicit choice first, so the setters that go through qemPDPlotForUpdate reach the
  // newly stacked plot. This happens even if the push then fails.
  setPlotForUpdate(nullptr);
  if (!info) return false;
  LibraryState& s = state();
  if (s.plotStackCount >= kPlotStackDepth) {
    err_Declare("qemPDStackAdd", ERR_ERROR, kPlotStackFullError, 1, ERR_PARAM_STRING,
                "The plot-descriptor stack is full.");
    return false;
  }
  if (!ensureStack()) return false;
  PlotDescriptor* plot = new PlotDescriptor(info->GetXclHandle());
  if (NoMemoryFor(plot, "qemPDStackAdd")) return false;
  // Holds the plot during set-up; the Release after registeredNode gives this reference up,
  // whether or not a node was made.
  plot->AddRef();
  MvName* shown = info->GetOMDisplayName();
  plot->SetPlotDisplayName(shown && shown->Text() ? shown->Text() : "Garbage");
  plot->SetBitmapID(info->GetBitMapID() ? info->GetBitMapID()->Text() : nullptr);
  plot->SetViewID(info->GetViewID());
  plot->SetViewInfo(info->GetViewInfo());
  Datum* node = registeredNode(plot, nullptr, true);
  plot->Release();
  if (!node) return false;
  // The stack's own reference, given back by qemPDStackCommit.
  node->AddRef();
  s.plotStack[s.plotStackCount++] = node;
  return true;
}

// Pops the top plot and files it. The last plot on the stack goes under parent, or under the main
// data if parent is null; a nested plot goes under the one just below it, and parent is ignored.
Datum* qemPDStackCommit(Datum* parent) {
  LibraryState& s = state();
  if (!s.plotStackCount) return nullptr;
  Datum* node = s.plotStack[s.plotStackCount - 1];
  bool filed = false;
  if (s.plotStackCount == 1) {
    if (!parent && s.dataSets) parent = s.dataSets->Find(kMainData);
    filed = parent && parent->Add(node->GetHandle(), node->GetName());
  } else {
    // With 3 plots stacked, the node in slot 2 is filed under the one in slot 1.
    filed = s.plotStack[s.plotStackCount - 2]->Add(node->GetHandle(), nullptr);
  }
  // The pop takes place even if filing failed, so the stack does not keep a plot that could not be
  // placed.
  s.plotStack[--s.plotStackCount] = nullptr;
  // Must be read before the Release: a count of 1 means the stack held the last reference and the
  // node is about to go, so null is returned instead of a dangling pointer.
  bool alive = node->GetRefCount() > 1;
  node->Release();
  return filed && alive ? node : nullptr;
}

// An explicitly set plot wins over the top of the stack. Most setters below go through this
// choice, and they return false when neither exists.
PlotDescriptor* qemPDPlotForUpdate() {
  LibraryState& s = state();
  return s.plotForUpdate ? s.plotForUpdate : topDescriptor();
}

void qemPDSetPlotForUpdate(PlotDescriptor* plot) { setPlotForUpdate(plot); }

ViewInfo* qemPDViewInfo() {
  PlotDescriptor* plot = qemPDPlotForUpdate();
  return plot ? plot->GetViewInfo() : nullptr;
}

bool qemPDViewInfoUpdate(ViewInfo* view) {
  PlotDescriptor* plot = qemPDPlotForUpdate();
  if (!plot) return false;
  plot->SetViewInfo(view);
  return true;
}

bool qemPDStackSetExpression(Expression* expression, AlgResultID* result) {
  // Works on the top of the stack even if another plot is set for update, because the invalidation
  // id is built from the top node's handle. A non-null descriptor also guarantees that top() is
  // not null.
  PlotDescriptor* plot = topDescriptor();
  if (!plot || !expression) return false;
  expression->SetAlgResID(result);
  plot->SetPDExpression(expression);
  setInvalidation(plot, new InvID(top()->GetHandle()));
  return true;
}

bool qemPDStackSetInvalidateNames(MvNames* names) {
  PlotDescriptor* plot = qemPDPlotForUpdate();
  if (!plot) return false;
  // An existing id in slot 0 is kept and just gets new names; a new one is made if the slot is
  // empty. The slot is then read again, so a failed creation is caught.
  if (!plot->GetInvalidateID(0)) setInvalidation(plot, new InvID(kNoHandle));
  InvID* id = plot->GetInvalidateID(0);
  if (!id) return false;
  id->SetID(names);
  return true;
}

bool qemPDStackSetDataDatum(Datum* datum, const char* name, const char* subName) {
  PlotDescriptor* plot = qemPDPlotForUpdate();
  if (!plot || !datum) return false;
  // The sub-name is looked up first and the name inside what it found. Passing null for both uses
  // the datum as given.
  if (subName) datum = datum->GetDatum(subName);
  if (datum && name) datum = datum->GetDatum(name);
  if (!datum) return false;
  Datum* current = qemDSMGet(plot->GetDataHandle());
  // A plot without data takes the datum as its data; otherwise the datum is added under the
  // existing data by name.
  if (!current) plot->SetDataHandle(datum->GetHandle());
  else if (!current->Add(datum->GetHandle(), name)) return false;
  return true;
}

bool qemPDStackSetInfoBoxID(MvName* id) {
  PlotDescriptor* plot = qemPDPlotForUpdate();
  if (plot) plot->SetInfoBoxID(id);
  return plot != nullptr;
}

bool qemPDStackSetNameParts(const char* first, const char* second, const char* third) {
  PlotDescriptor* plot = qemPDPlotForUpdate();
  if (plot) plot->SetNameParts(first, second, third);
  return plot != nullptr;
}

bool qemPDStackSetRefLines(RefLineTable* lines) {
  PlotDescriptor* plot = qemPDPlotForUpdate();
  if (plot) plot->SetRefLines(lines);
  return plot != nullptr;
}

bool qemPDStackSetSampleMap(Vector* map) {
  PlotDescriptor* plot = qemPDPlotForUpdate();
  if (plot) plot->SetSampleMap(map);
  return plot != nullptr;
}

bool qemPDStackSetSelectionID(const char* name, ULONG type) {
  PlotDescriptor* plot = qemPDPlotForUpdate();
  if (plot) plot->SetSelectionID(name, type);
  return plot != nullptr;
}

// True means a new node was made and filed under parentHandle. If the plot already has data, the
// new data joins it and the answer is false, as no such filing takes place.
bool qemPDStackAddData(DataType* data, ULONG parentHandle, const char* name, ULONG n, const char* subName) {
  PlotDescriptor* plot = qemPDPlotForUpdate();
  if (!plot || !data) return false;
  if (Datum* current = qemDSMGet(plot->GetDataHandle())) {
    current->Add(data, name);
    return false;
  }
  Datum* node = registeredNode(data, name, true);
  if (!node) return false;
  // Set before filing, so the plot keeps its data even when fileUnder finds no place for it.
  plot->SetDataHandle(node->GetHandle());
  return fileUnder(node, parentHandle, name, n, subName);
}

bool qemPDStackAddExpression(Expression* expression, ULONG parentHandle, const char* name, ULONG n,
                             const char* subName) {
  PlotDescriptor* plot = qemPDPlotForUpdate();
  if (!plot || !expression) return false;
  Datum* node = nullptr;
  bool filed = false;
  if (Datum* current = qemDSMGet(plot->GetDataHandle())) {
    // The cast selects the DataType* overload of Add, creating a child with no data that will
    // carry the expression.
    node = current->Add(static_cast<DataType*>(nullptr), name);
  } else {
    node = registeredNode(nullptr, name, false);
    if (node) plot->SetDataHandle(node->GetHandle());
    filed = fileUnder(node, parentHandle, name, n, subName);
  }
  if (!node) return false;
  node->SetExpression(expression);
  // The id names the expression's own node, so that node has to exist and have a handle first.
  setInvalidation(plot, new InvID(node->GetHandle()));
  return filed;
}

bool qemUpdateExclusionPlot(const char* name, MvNames* invalidators) {
  PlotDescriptor* plot = qemPDPlotForUpdate();
  Matrix* matrix = qemGetMainDataMatrix();
  if (!plot || !matrix) return false;
  Datum* data = qemDSMGet(plot->GetDataHandle());
  // The false leaves the main matrix's data source as it was, so this extra node does not claim
  // it.
  Datum* node = registeredNode(matrix, name, false);
  if (!node) return false;
  if (!data) {
    plot->SetDataHandle(node->GetHandle());
    data = node;
  } else {
    data->Add(node->GetHandle(), name);
  }
  // The id pairs the names with the handle of the plot's data, which is the new node only if the
  // plot had none before.
  setInvalidation(plot, new InvID(invalidators, data->GetHandle()));
  return true;
}
