// The flat functions over the object tree and the object manager's nodes.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "grafon/windows/message_box.h"
#include "qem/algorithms/algorithms_functions.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/files/files_functions.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/data_set_manager.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/object_bitmaps.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/workspace/xcl_set_manager.h"
#include "shared/pointer_text.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr ULONG kDeleteCaption = 10107;
constexpr ULONG kDeleteQuestion = 10130;
constexpr UINT kYesNoQuestion = 36;
constexpr int kAnswerYes = 6;
constexpr ULONG kNameTextLimit = 32;

// Shared by the whole process and kept until qemSilentDeleteSet changes it; while true,
// qemDeleteDataObjects asks no question.
bool silentDelete = false;

// Makes a node that knows its parent, its ident and the module instance. It is not put into an
// enumeration here: the caller fills in names and flags, adds it, and must handle null when memory
// runs out.
DtObject* newChild(DtObject* parent, bool xcl, BYTE type, ULONG handle) {
  DtObject* node = new DtObject(parent);
  if (NoMemoryFor(node, "qemEnumerate")) return nullptr;
  node->SetObjectID(new ObjectIdent(xcl, type, handle));
  node->SetInstance(qemHInstance());
  return node;
}

void post(const std::string& line) { err_PostMessage(line.c_str()); }

std::string format(const char* form, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* form, ...) {
  // The buffer bounds a line at 1023 characters; vsnprintf cuts off the rest and still ends the
  // text with a null.
  char text[1024];
  va_list args;
  va_start(args, form);
  std::vsnprintf(text, sizeof text, form, args);
  va_end(args);
  return text;
}

}  // namespace

Datum* qemDSMGet(ULONG handle) {
  DataSetManager* registry = qemLibraryState().dataSets;
  return registry ? registry->Get(handle) : nullptr;
}

// Returns kNoHandle without a registry or datum. The data is told its source datum before the
// datum is registered, so the link is in place by the time the registry sees it.
ULONG qemDSMAdd(Datum* datum, DataType* data, MvName* name) {
  DataSetManager* registry = qemLibraryState().dataSets;
  if (!registry || !datum) return kNoHandle;
  if (data) data->SetDataSource(datum);
  return registry->Add(datum, name);
}

void qemDSMInvalidateData(ULONG handle) {
  Datum* datum = qemDSMGet(handle);
  if (!datum) return;
  // A plot is invalidated through its descriptor's contents, and the datum's own Invalidate is
  // then not called; other data takes the else branch.
  if (PlotDescriptor* plot = dynamic_cast<PlotDescriptor*>(datum->GetData())) plot->InvalidateContents();
  else datum->Invalidate();
}

bool qemDSMTerminalDtm(ULONG handle) {
  Datum* datum = qemDSMGet(handle);
  return datum && datum->IsTerminal();
}

// Climbs the parent links to the top, so a datum that is already a root gives back its own handle.
// An unknown handle gives kNoHandle.
ULONG qemDSMRootHandle(ULONG handle) {
  Datum* datum = qemDSMGet(handle);
  if (!datum) return kNoHandle;
  while (datum->GetParent()) datum = datum->GetParent();
  return datum->GetHandle();
}

Datum* qemDSMRemove(Datum* datum, bool recursive) {
  DataSetManager* registry = qemLibraryState().dataSets;
  return registry ? registry->Remove(datum, recursive) : nullptr;
}

// Any missing link on the way from node to handle to datum to data ends in DT_None, so callers
// need no checks of their own.
VarType qemObjectDataType(DtObject* node) {
  if (!node || node->GetObjectID()->GetDataHandle() == kNoHandle) return DT_None;
  Datum* datum = qemDSMGet(node->GetObjectID()->GetDataHandle());
  DataType* data = datum ? datum->GetData() : nullptr;
  return data ? data->GetType() : DT_None;
}

DtObjectEnum* qemEnumerateObject() { return qemEnumerateFile(); }

DtObjectEnum* qemEnumerateObject(DtObject* node) {
  if (!node || node->IsTerminal()) return nullptr;
  // The kind of tree is told by the bitmap name on its root, hence the climb. A tree whose root
  // carries the chart picture is not expanded.
  DtObject* root = node;
  while (root->GetParent()) root = root->GetParent();
  const char* bitmap = root->GetBitmapID();
  if (bitmap && std::strcmp(bitmap, kBitmapChart) == 0) return nullptr;
  // Depth decides what lies below: the file root (0) holds exclusion sets, a set (1) holds its
  // algorithm results, and deeper nodes hold the children of their datum.
  switch (node->NumAncestors()) {
    case 0: return qemEnumerateExclusions(node);
    case 1: return qemEnumerateAlgResults(node);
    default: return qemEnumerateAlgObject(node);
  }
}

DtObjectEnum* qemEnumerateFile() {
  DtObject* root = new DtObject(nullptr);
  if (NoMemoryFor(root, "qemEnumerateFile")) return nullptr;
  std::string name;
  if (MvName* file = qemFSMDataFileName()) {
    const char* path = file->Text() ? file->Text() : "";
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    // Picks whichever separator comes last, so "a/b\c.dat" gives "c.dat". A path with no separator
    // is used whole, and one that ends in a separator gives an empty name.
    if (back && (!slash || back > slash)) slash = back;
    name = slash ? slash + 1 : path;
    file->Release();
  }
  root->SetName(name.c_str());
  root->SetDisplayName(name.c_str());
  root->SetBitmapID(kBitmapFile);
  root->SetInstance(qemHInstance());
  DtObjectEnum* nodes = new DtObjectEnum(1);
  if (NoMemoryFor(nodes, "qemEnumerateFile")) {
    // The root has not been added to an enumeration yet, so it must be deleted here.
    delete root;
    return nullptr;
  }
  nodes->Add(root);
  return nodes;
}

DtObjectEnum* qemEnumerateExclusions(DtObject* parent) {
  Buffer<ULONG>* handles = qemXSMGenHXclEnum(true);
  UINT n = handles ? handles->Size() : 0;
  DtObjectEnum* nodes = new DtObjectEnum(n);
  // Setting n to 0 skips the loop instead of returning, so the handle buffer is still deleted at
  // the end and null is returned.
  if (NoMemoryFor(nodes, "qemEnumerateExclusions")) n = 0;
  for (UINT k = 0; k < n; ++k) {
    // The offset from Begin() keeps the loop independent of the index at which the buffer starts.
    ULONG h = (*handles)[handles->Begin() + static_cast<INT>(k)];
    const char* name = qemXSMXclName(h);
    if (!name) name = "Exclusion Enumeration Error";
    DtObject* node = newChild(parent, true, SMT_XCLSET, h);
    if (!node) {
      delete nodes;
      nodes = nullptr;
      // Leaves the loop rather than the function, again so that the handle buffer is freed.
      break;
    }
    node->SetName(name);
    node->SetDisplayName(name);
    node->SetBitmapID(kBitmapXclSet);
    node->SetCanRename(true);
    node->SetCanDelete(true);
    nodes->Add(node);
  }
  delete handles;
  return nodes;
}

DtObjectEnum* qemEnumerateAlgResults(DtObject* node) {
  Exclude* set = node ? qemXSMGet(node->GetObjectID()->GetDataHandle()) : nullptr;
  return set ? set->EnumAlgRes(node) : nullptr;
}

DtObjectEnum* qemEnumerateAlgObject(DtObject* node) {
  Datum* datum = node ? qemDSMGet(node->GetObjectID()->GetDataHandle()) : nullptr;
  // An unknown datum yields an empty enumeration, not null; null is left to mean that memory ran
  // out or a node could not be made.
  DtObjectEnum* nodes = new DtObjectEnum(datum ? datum->NumChildren() : 0);
  if (NoMemoryFor(nodes, "qemEnumerateAlgObject")) return nullptr;
  for (ULONG k = 0; datum && k < datum->NumChildren(); ++k) {
    Datum* child = datum->Child(k);
    DtObject* item = newChild(node, false, SMT_RESULT, child->GetHandle());
    if (!item) {
      delete nodes;
      return nullptr;
    }
    item->SetName(child->GetName());
    // A plot takes its display name and picture from its descriptor; a missing bitmap ID leaves
    // the node's own setting alone.
    if (PlotDescriptor* plot = dynamic_cast<PlotDescriptor*>(child->GetData())) {
      item->SetDisplayName(plot->GetDisplayName());
      if (plot->GetBitmapID()) item->SetBitmapID(plot->GetBitmapID());
    } else {
      item->SetCanDisplay(false);
      // Saving needs both a savable child and a parent node that can be saved, so a block on
      // saving passes down to non-plot children as they are enumerated.
      if (!child->IsSavable() || !node->CanSave()) item->DisableSave();
    }
    // The mark makes qemEnumerateObject return null for this node later, which ends the descent.
    if (child->IsTerminal()) item->SetTerminal(true);
    nodes->Add(item);
  }
  return nodes;
}

bool qemChangeObjectName(DtObject* node, const char* name) {
  if (!node || !name) return false;
  // An unchanged name counts as success and returns early, without a rename call or a menu
  // refresh.
  if (std::strcmp(node->DisplayNameText(), name) == 0) return true;
  // Copied so that the old name stays available to the rename call whatever happens to the node's
  // text meanwhile.
  std::string old = node->DisplayNameText();
  ULONG h = node->GetObjectID()->GetDataHandle();
  bool renamed = true;
  switch (node->GetObjectID()->GetSetManType()) {
    case SMT_RESULT: renamed = qemAlgResRename(h, old.c_str(), name); break;
    case SMT_XCLSET: renamed = qemXclSetRename(h, old.c_str(), name); break;
    default: break;
  }
  // The shown name follows the manager's answer, so a refused rename leaves the node as it was.
  // Types without a case above have no manager to ask and just change their display name.
  if (renamed) node->SetDisplayName(name);
  qemUpdateMenuStates();
  return renamed;
}

namespace {

bool deleteResult(DtObject* node) {
  Datum* result = qemDSMGet(node->GetObjectID()->GetDataHandle());
  DtObject* parent = node->GetParent();
  // The set comes from the parent node's handle, and a node without a parent passes a null set on
  // to the removal.
  Exclude* set = parent ? qemXSMGet(parent->GetObjectID()->GetDataHandle()) : nullptr;
  return result && qemRemoveAlgResultFromXclSet(result, set, false);
}

// Takes a set down in order: its results first, then the charts that use it, then its entry in the
// manager. False means the handle named no set.
bool deleteSet(DtObject* node) {
  ULONG h = node->GetObjectID()->GetDataHandle();
  Exclude* set = qemXSMGet(h);
  if (!set) return false;
  // The roots are gathered first and the iteration is closed with End() before a removal starts,
  // so the walk never runs over a collection that is being changed.
  std::vector<Datum*> roots;
  OrderedSet* all = set->Roots();
  for (RefClass* m = all->Begin(true); m; m = all->Next()) roots.push_back(static_cast<Datum*>(m));
  all->End();
  for (Datum* root : roots) qemRemoveAlgResultFromXclSet(root, set, true);
  qemCloseChartsWithXclSet(set);
  // The extra reference keeps the set alive while the manager drops it. The Release may destroy
  // it, so set must not be used afterwards.
  set->AddRef();
  qemXSMRemove(h);
  set->Release();
  return true;
}

}  // namespace

bool qemDeleteDataObjects(DtObjectEnum* nodes) {
  if (!nodes) return false;
  if (!silentDelete &&
      MvhlMessageBox(qemLangStr(kDeleteCaption), qemLangStr(kDeleteQuestion), kYesNoQuestion) != kAnswerYes) {
    qemUpdateMenuStates();
    return false;
  }
  bool any = false;
  // The enumeration counts from 1 to GetTotal() inclusive, unlike Datum::Child, which starts at 0.
  for (ULONG k = 1; k <= nodes->GetTotal(); ++k) {
    DtObject* node = (*nodes)[k];
    if (!node || !node->CanDelete()) continue;
    BYTE type = node->GetObjectID()->GetSetManType();
    // The delete call stands before || any; the other way round, the first success would
    // short-circuit the remaining deletions.
    if (type == SMT_RESULT) any = deleteResult(node) || any;
    else if (type == SMT_XCLSET) any = deleteSet(node) || any;
  }
  qemUpdateMenuStates();
  return any;
}

namespace {

void disableSaveBelow(DtObject* node) {
  node->DisableSave();
  DtObjectEnum* below = qemEnumerateObject(node);
  // A terminal node gives a null enumeration, which the loop condition tests first; deleting null
  // below does nothing.
  for (ULONG k = 1; below && k <= below->GetTotal(); ++k)
    if (DtObject* child = (*below)[k]) disableSaveBelow(child);
  delete below;
}

}  // namespace

// The answer carries no meaning; 1 when the node was marked.
ULONG qemDeleteObject(DtObject* node) {
  if (!node) return 0;
  DtObject* root = node;
  while (root->GetParent()) root = root->GetParent();
  ULONG depth = node->NumAncestors();
  const char* bitmap = root->GetBitmapID();
  // Acts on file trees alone, and there on depth 1 (an exclusion set) or depth 2 (a result
  // directly under a set). Other nodes return 0 untouched.
  if (!bitmap || std::strcmp(bitmap, kBitmapFile) != 0 || depth < 1 || depth > 2) return 0;
  if (depth == 1) {
    // For a set, the callbacks are told and the data is flagged as changed before the nodes are
    // marked. The set is not taken out of its manager here; deleteSet does that.
    if (Exclude* set = qemXSMGet(node->GetObjectID()->GetDataHandle())) qemCBFBroadcast(BCV_XCLSET_DELETED, set);
    qemDataChangedSet(true);
  }
  disableSaveBelow(node);
  return 1;
}

bool qemSilentDelete() { return silentDelete; }

// The assignment is the return value, so the caller gets the new setting back, not the previous
// one.
bool qemSilentDeleteSet(bool silent) { return silentDelete = silent; }

namespace {

std::string describeKid(ULONG k, Datum* kid) {
  DataType* data = kid->GetData();
  // The type comes from the data when there is some, otherwise from what the datum itself records;
  // without data the reference count is shown as 0.
  ULONG type = data ? data->GetType() : kid->GetDataType();
  ULONG refs = data ? static_cast<ULONG>(data->GetRefCount()) : 0;
  const char* name = kid->GetName() ? kid->GetName() : "Nameless!";
  switch (type) {
    case DT_Matrix: {
      Matrix* m = static_cast<Matrix*>(data);
      return format("kid%u Matrix DT:%u RC:%u subdname:%s #C:%u #R:%u", k, type, refs, name, m->GetCols(), m->GetRows());
    }
    case DT_PlotDescriptor: {
      PlotDescriptor* plot = dynamic_cast<PlotDescriptor*>(data);
      MvName* title = plot ? plot->GenPlotWindowTitle() : nullptr;
      std::string id = PointerText(data);
      std::string line = title ? format("kid%u PD (%s) DT:%u RC:%u subdname:%s PDtitle:%s", k, id.c_str(), type, refs,
                                        name, title->Text())
                               : format("kid%u PD (%s) DT:%u RC:%u subdname:%s Title:NULL", k, id.c_str(), type, refs,
                                        name);
      // The title is released after its text has been formatted into line, not before.
      if (title) title->Release();
      return line;
    }
    case DT_XFormOpts: return format("kid%u XformOpts DT:%u RC:%u subdname:%s", k, type, refs, name);
    case DT_AlgOpts: return format("kid%u AlgOpts DT:%u RC:%u subdname:%s", k, type, refs, name);
    case DT_MvName: {
      const char* text = static_cast<MvName*>(data)->Text();
      std::string cut(text ? text : "");
      // A 40-character text is shown by its first 32 characters.
      if (cut.size() > kNameTextLimit) cut.resize(kNameTextLimit);
      return format("kid%u MvName DT:%u RC:%u subdname:%s Text:%s", k, type, refs, name, cut.c_str());
    }
    default: return format("kid%u DT:%u RC:%u subname:%s", k, type, refs, name);
  }
}

}  // namespace

void qemDescribeDatumFamily(Datum* datum) {
  if (!datum) return;
  std::string id = PointerText(datum);
  post(format("Submitted datum (%s) DT:%u RC:%u #kids:%u", id.c_str(), static_cast<unsigned>(datum->GetDataType()),
              static_cast<unsigned>(datum->GetRefCount()), datum->NumChildren()));
  // Children are stored from 0 but reported from 1, so Child(0) appears as "kid1".
  for (ULONG k = 0; k < datum->NumChildren(); ++k) post(describeKid(k + 1, datum->Child(k)));
}
