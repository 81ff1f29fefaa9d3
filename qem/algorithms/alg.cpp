/*
 * Drives one algorithm through its AlgorithmServer and feeds it from the workspace table. A run, a
 * prediction or a reload copies the table's blocks and the included subset into a tree in the
 * shared store, describes the job in an AlgContext, calls the driver and deletes the tree again.
 * Other methods forward options and dialog requests, or ask whether a saved result survives an
 * edit of the table. GetAlgObjectPtr has to come before a driver call that relies on its
 * environment, because it binds that on first use; methods then use driver_ directly.
 */
#include "qem/algorithms/alg.h"

#include <cstdio>
#include <string>

#include "interfaces/storvane.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/library/library_functions.h"
#include "qem/models/mv_model.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_mark.h"
#include "shared/type_id_registry.h"
#include "shared/transform_options_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/options.h"
#include "velmar/data/scalar.h"
#include "velmar/data/transform_options.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/record_conversions.h"

namespace {

constexpr char kTransformsItem[] = "TransformOptions";
constexpr char kStoreRefused[] = "Could not populate the Storvane";
constexpr char kXformName[] = "XFORM";
constexpr ULONG kRootNodeType = 1;
constexpr ULONG kAlignedYRole = 9;

// Returns the newest error if it differs from the one the caller noted earlier, otherwise null.
void* declaredSince(void* before) {
  void* newest = err_IsError();
  return newest != before ? newest : nullptr;
}

// Declares the general error just when nothing has been declared since `before`, so a more precise
// message from deeper down stays the newest. Callers must note err_IsError() before they start.
void storeRefused(const char* source, void* before) {
  if (!declaredSince(before)) err_Declare(source, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, kStoreRefused);
}

// The pushed tree goes with the data-set node above the subset node.
void deleteTree(STOR_VANE_ID subset) {
  IShareData* store = qemSvInterface();
  STOR_VANE_ID parent = 0;
  // A subset of 0, as after a push with no samples, leaves the store untouched.
  if (store && subset && SUCCEEDED(store->GetParent(subset, &parent)) && parent) store->DeleteNode(parent);
}

// Null when there is no result, no such item or data of another type; callers treat these alike as
// a result without transforms.
TransformOptions* storedTransforms(Datum* result) {
  Datum* item = result ? result->GetDatum(kTransformsItem) : nullptr;
  return item ? dynamic_cast<TransformOptions*>(item->GetData()) : nullptr;
}

TransformOptionsTR* recordOf(Options* options) {
  TransformOptions* t = dynamic_cast<TransformOptions*>(options);
  return t ? t->GetTransformOptionsTR() : nullptr;
}

// The cast turns an item of an unexpected type into null, the same answer as for a missing one.
// Unlike storedTransforms, this needs a result that is not null.
template <class T>
T* itemOf(Datum* result, const char* name) {
  Datum* item = result->GetDatum(name);
  return item ? dynamic_cast<T*>(item->GetData()) : nullptr;
}

// The fallback also covers an item that holds something other than a Ulong.
ULONG ulongItem(Datum* result, const char* name, ULONG otherwise) {
  Ulong* value = itemOf<Ulong>(result, name);
  return value ? value->Get() : otherwise;
}

const char* textItem(Datum* result, const char* name) {
  MvName* text = itemOf<MvName>(result, name);
  return text ? text->Text() : nullptr;
}

// Marks of the bitmap positions from `from` on that are set, one per block position.
NMark* columnMarks(DataBitmap* cols, ULONG from, ULONG count) {
  if (!count) return nullptr;
  NMark* marks = new NMark(1u, 1, count);
  if (NoMemoryFor(marks, "Alg::SubsetNMarks")) return nullptr;
  // Positions are tested for existence before their value, so one outside the bitmap stays
  // unmarked; without a bitmap no mark is set.
  for (ULONG i = 0; i < count; ++i)
    if (cols && cols->IsBit(from + i) && cols->TestBit(from + i)) marks->Set(1, i);
  return marks;
}

// Gives up the caller's tag; a null is allowed because columnMarks returns null for an empty kind.
void shake(NMark* marks) {
  if (marks) marks->ShakeTag();
}

// A text from i_malloc, or empty; freed here.
std::string logTextOf(DataType* options) {
  char* text = options ? options->GetLogText() : nullptr;
  std::string out = text ? text : "";
  if (text) i_free(text);
  return out;
}

}  // namespace

// Takes a reference on the driver that the destructor gives back. The driver may be null, and the
// forwarding methods then answer null, false or 0.
Alg::Alg(ALGO_ID id, MvName* name, AlgorithmServer* driver, ULONG order)
    : Element(name ? name->Text() : nullptr, 0), id_(id), driver_(driver), order_(order) {
  if (driver_) driver_->AddRef();
}

Alg::~Alg() {
  if (driver_) driver_->Release();
}

// Returns the driver, bound to its environment on the first call, or null if there is none. The
// flag is set before BindEnvironment, so a call that comes back here during binding does not bind
// again.
AlgorithmServer* Alg::GetAlgObjectPtr() {
  if (driver_ && !bound_) {
    bound_ = true;
    driver_->BindEnvironment();
  }
  return driver_;
}

bool Alg::SetOptions(Options* options) { return GetAlgObjectPtr() && driver_->SetOptions(options); }

Options* Alg::CopyOptions(bool prediction) { return GetAlgObjectPtr() ? driver_->CopyOptions(prediction) : nullptr; }

DataType* Alg::DoAlgVerb(const char* verb, AlgResultID* id, LONG first, LONG second) {
  return GetAlgObjectPtr() ? driver_->DoAlgVerbByName(verb, id, ULONG(first), ULONG(second)) : nullptr;
}

DataType* Alg::InstVar(VarType type) { return GetAlgObjectPtr() ? driver_->InstVar(type) : nullptr; }

bool Alg::CanSaveObject() { return GetAlgObjectPtr() && driver_->CanSaveObject(); }

bool Alg::CanInsertDepVar() { return GetAlgObjectPtr() && driver_->CanInsertDepVar(); }

ULONG Alg::ForceScriptBestI(AlgResultID* id, ULONG factors) {
  return GetAlgObjectPtr() ? driver_->ForceScriptBestI(id, factors) : 0;
}

bool Alg::MakeAlgPlots(AlgResultID* id) { return GetAlgObjectPtr() && driver_->MakeAlgPlots(id); }

// Fills the context from the items saved under the result's root. Missing numbers become 0 and
// missing texts null, and without an id, root or context nothing is changed.
void Alg::ComposeContextForAlgInfo(AlgResultID* id, AlgContext* context) {
  Datum* root = id ? id->GetAlgResRootDatum() : nullptr;
  if (!context || !root) return;
  context->result = dynamic_cast<BaseRes*>(root->GetData());
  context->hResult = id->GetAlgResRootHDtm();
  context->modelName = textItem(root, "ModelName");
  context->modelXclName = textItem(root, "ModelXclName");
  context->sourceFileName = textItem(root, "SourceFileName");
  context->adjustType = ulongItem(root, "AdjustType", 0);
  context->adjustNumberPerClass = ulongItem(root, "AdjustNumberPerClass", 0);
  context->adjustPiecewiseWindowPts = ulongItem(root, "AdjustPiecewiseWindowPts", 0);
  context->valClassVarName = itemOf<MvName>(root, "ValClassVarName");
  // Without a stored limit the context keeps the value it was constructed with, unlike the numbers
  // around it, which fall to 0.
  if (Scalar* limit = itemOf<Scalar>(root, "PredProbLimit")) context->predProbLimit = *limit->ValuePtr();
  context->augmentSampleResiduals = ulongItem(root, "AugmentSampleResiuals", 0);
  if (TransformOptions* t = storedTransforms(root)) context->TrnOpts_Share(t->GetTransformOptionsTR());
}

// The driver is asked even when the id has no root; it then gets the context as constructed.
MvNames* Alg::GetAlgInfo(AlgResultID* id) {
  if (!GetAlgObjectPtr()) return nullptr;
  AlgContext context;
  ComposeContextForAlgInfo(id, &context);
  return driver_->DoGetAlgInfo(&context);
}

// Passes the driver the result's handle alone, not its contents. A null result answers 0 before
// the driver is bound.
ULONG Alg::CompareOptions(Options* options, Datum* result) {
  if (!result || !GetAlgObjectPtr()) return 0;
  AlgContext context;
  context.hResult = result->GetHandle();
  return driver_->CompareOptions(options, &context) ? 1 : 0;
}

MvModel* Alg::CreateModel(MvName* name, ModelBase* stored) {
  return GetAlgObjectPtr() ? driver_->CreateModel(name, stored) : nullptr;
}

// --- the run input ---

bool Alg::SubsetNMarks(ULONG xclHandle, NMark*& rows, NMark*& xCols, NMark*& classCols, NMark*& yCols) {
  TagRef* rowRecord = GenTagRefFromDatatype(qemXSMRowBitmap(xclHandle));
  // A row record of another type is given up at once and rows stays null; otherwise the caller
  // takes over the tag.
  rows = rowRecord && rowRecord->GetType() == kTypeNMark ? static_cast<NMark*>(rowRecord) : nullptr;
  if (rowRecord && !rows) rowRecord->ShakeTag();
  DataBitmap* cols = qemXSMColBitmap(xclHandle);
  ULONG base = cols ? cols->GetBaseIndex() : 0;
  // Columns are counted from 0 here, so the base index is set to 0 for the reads and put back
  // below, as the bitmap may have other readers that rely on it.
  if (cols) cols->SetBaseIndex(0);
  ULONG nx = qemGetNumIndepVars();
  ULONG nc = qemGetNumClassVars();
  // The bitmap holds X, class and Y columns one after another. With 4 X, 1 class and 2 Y
  // variables, X takes positions 0 to 3, class 4 and Y 5 to 6, and position 5 becomes mark 0 of
  // yCols.
  xCols = columnMarks(cols, 0, nx);
  classCols = columnMarks(cols, nx, nc);
  yCols = columnMarks(cols, nx + nc, qemGetNumDepVars());
  if (cols) cols->SetBaseIndex(base);
  return true;
}

// Adds the full data blocks first and the subset blocks after them. With no samples it succeeds
// without adding anything and leaves `out` as it was. On failure the caller has to delete the
// root.
bool Alg::pushBlocks(STOR_VANE_ID root, ULONG xclHandle, STOR_VANE_ID& out, LONG nodeId) {
  // The order X, class, Y must match that of the counts and of the mark arrays filled by
  // SubsetNMarks, since one index runs through all three.
  const ULONG kinds[3] = {BLOCK_X, BLOCK_CLASS, BLOCK_Y};
  const ULONG counts[3] = {qemGetNumIndepVars(), qemGetNumClassVars(), qemGetNumDepVars()};
  bool samples = qemGetNumSamples() != 0;
  // Returning early here leaks nothing, because the marks are not made until all data blocks are
  // in.
  for (int k = 0; k < 3; ++k)
    if (samples && counts[k] && qemSvAddDataBlock(root, ULONG(nodeId), kinds[k]) != root) return false;
  NMark* rows = nullptr;
  NMark* cols[3] = {};
  SubsetNMarks(xclHandle, rows, cols[0], cols[1], cols[2]);
  bool done = true;
  STOR_VANE_ID subset = 0;
  for (int k = 0; k < 3 && done; ++k) {
    if (!samples || !counts[k]) continue;
    // The first call passes 0 as subset and later ones the id the previous call returned, so the
    // kinds build on one another. A kind with no variables is skipped without breaking that chain.
    subset = qemSvAddSubsetBlock(root, subset, ULONG(nodeId), kinds[k], rows, cols[k]);
    done = subset != 0;
    if (done) out = subset;
  }
  // Marks the subset record took are held there; the others go.
  shake(rows);
  for (NMark* m : cols) shake(m);
  return done;
}

// Builds the tree for one set and hands back its subset node. True with `out` untouched means
// there was nothing to push: the job goes on with node 0.
bool Alg::AddToSv(ULONG xclHandle, STOR_VANE_ID& out, LONG nodeId) {
  IShareData* store = qemSvInterface();
  STOR_VANE_ID root = 0;
  if (!store || FAILED(store->CreateNode(0, ULONG(nodeId), &root)) || !root) return false;
  STOR_VANE_ID subset = 0;
  bool done = SUCCEEDED(store->SetNodeType(root, kRootNodeType)) && pushBlocks(root, xclHandle, subset, nodeId);
  // A root that holds nothing, or a half-made tree, is not left in the store.
  if (!done || !subset) store->DeleteNode(root);
  // Set last and on success alone, so a caller whose variable starts at 0 is not left with the id
  // of a deleted node.
  if (done && subset) out = subset;
  return done;
}

// Pushes the set's data, runs the driver on it and returns the id of the saved result, which is
// null if the push failed.
AlgResultID* Alg::AlgRun(ULONG xclHandle, Options*, Options* transforms) {
  // Noted before anything can fail, so storeRefused can tell new errors from old ones.
  void* before = err_IsError();
  STOR_VANE_ID node = 0;
  if (!GetAlgObjectPtr() || !AddToSv(xclHandle, node, kAlgRunNodeId)) {
    storeRefused("Alg::AlgRun", before);
    return nullptr;
  }
  AlgContext context;
  context.svNode = node;
  context.hXcl = xclHandle;
  context.TrnOpts_Share(recordOf(transforms));
  AlgResultID* id = driver_->RunAndSaveAlg(&context);
  // Deleted after the driver returns, since the context names a node of this tree during the run;
  // this happens whether or not the run gave a result.
  deleteTree(node);
  return id;
}

// Follows the steps of AlgRun, with the model in the context in place of separate transform
// options.
AlgResultID* Alg::AlgPredict(ULONG xclHandle, MvModel* model) {
  void* before = err_IsError();
  STOR_VANE_ID node = 0;
  if (!GetAlgObjectPtr() || !AddToSv(xclHandle, node, kAlgRunNodeId)) {
    storeRefused("Alg::AlgPredict", before);
    return nullptr;
  }
  AlgContext context;
  context.svNode = node;
  context.hXcl = xclHandle;
  context.model = model;
  TransformOptionsTR* transforms = model ? model->GetXFOptions() : nullptr;
  // Alignment needs the Y block of the set being predicted, so that block is shared into the
  // model's transform record before the driver reads it.
  if (transforms && transforms->IsMethodUsed(XFM_Align)) {
    Matrix* y = qemGenIncludedYBlock(xclHandle);
    TagRef* record = GenTagRefFromDatatype(y);
    if (record) {
      transforms->MemberShare(kAlignedYRole, record);
      // The tag and the matrix held here are given up once shared; the transform record has its
      // own hold by then.
      record->ShakeTag();
    }
    if (y) y->Shake();
  }
  AlgResultID* id = driver_->DoPredict(&context);
  deleteTree(node);
  return id;
}

// Pushes the data of a loaded result's set again and lets the driver finish the result. Both kinds
// of failure return 0: a failed push declares an error, while a refusal by the driver posts a note
// that the results were discarded.
ULONG Alg::CompleteLoading(AlgResultID* id) {
  void* before = err_IsError();
  ULONG xcl = id ? id->GetHXcl() : kNoHandle;
  STOR_VANE_ID node = 0;
  if (!GetAlgObjectPtr() || !AddToSv(xcl, node, kAlgRunNodeId)) {
    storeRefused("Alg::CompleteLoading", before);
    return 0;
  }
  AlgContext context;
  context.svNode = node;
  context.hXcl = xcl;
  context.hResult = id->GetAlgResRootHDtm();
  TransformOptions* stored = storedTransforms(id->GetAlgResRootDatum());
  // The transforms come from the saved result, so the driver finishes it with those it was stored
  // with.
  if (stored) context.TrnOpts_Share(stored->GetTransformOptionsTR());
  bool done = driver_->DoCompleteLoading(id, &context);
  deleteTree(node);
  if (!done) postDiscarded(xcl, stored);
  return done ? 1 : 0;
}

// Builds one line such as NOTE: <name> results discarded from '<set>': <options> <transforms>. An
// unknown set name leaves the quotes empty.
void Alg::postDiscarded(ULONG xcl, TransformOptions* stored) {
  const char* set = qemXSMXclName(xcl);
  std::string line = std::string("NOTE: ") + GetName() + " results discarded from '" + (set ? set : "") + "': ";
  // For this name the transforms are the options themselves, so they are logged alone, with an
  // empty set of them when none were stored.
  if (std::string(GetName()) == kXformName) {
    TransformOptions empty;
    line += logTextOf(stored ? static_cast<DataType*>(stored) : &empty);
  } else {
    Options* current = driver_->CopyOptions(false);
    // The reference keeps the copy alive while its text is read, and Release gives it back.
    if (current) current->AddRef();
    line += logTextOf(current);
    if (current) current->Release();
    if (stored) line += " " + logTextOf(stored);
  }
  err_PostMessage(line.c_str());
}

// --- the options dialog ---

const char* Alg::GetOptionsDlgName() { return GetAlgObjectPtr() ? driver_->GetOptionsDlgName() : nullptr; }

ULONG Alg::GetOptionsDlgNumCtrls() { return GetAlgObjectPtr() ? driver_->GetOptionsDlgNumCtrls() : 0; }

const ULONG* Alg::GetOptionsDlgCtrlList() { return GetAlgObjectPtr() ? driver_->GetOptionsDlgCtrlList() : nullptr; }

DlgCtrlData* Alg::GetOptionsDlgCtrlData(ULONG control, int* enabled, MvName* xclName) {
  if (!GetAlgObjectPtr()) return nullptr;
  AlgContext context;
  Exclude* set = xclName ? qemXSMFind(xclName->Text()) : nullptr;
  // With no name, or a name that finds no set, the handle keeps the context's initial value and
  // the driver still answers.
  if (set) context.hXcl = set->GetHandle();
  return driver_->GetOptionsDlgCtrlData(control, enabled, &context);
}

bool Alg::SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) {
  return GetAlgObjectPtr() && driver_->SetOptionsDlgCtrlData(control, data);
}

void Alg::UpdateOptionsDlgCtrlData(ULONG control, DlgCtrlData* data, ULONG first, ULONG second, int* enabled,
                                   MvName* xclName) {
  if (!GetAlgObjectPtr()) return;
  const char* name = xclName ? xclName->Text() : nullptr;
  // Without a set name the driver is told of 0 samples, 0 X variables and no class information.
  ULONG samples = name ? qemGetNumSamplesIncluded(name) : 0;
  ULONG xVars = name ? qemGetNumIndepVarsIncluded(name) : 0;
  Matrix* classInfo = name ? qemACGenClassInfo(name) : nullptr;
  driver_->UpdateOptionsDlgCtrlData(control, data, first, second, enabled, samples, xVars, classInfo);
  // The class information was generated for this call, so it is let go after the driver has
  // returned.
  if (classInfo) classInfo->Shake();
}

List* Alg::GetOptActions(ULONG control, ULONG action) {
  return GetAlgObjectPtr() ? driver_->GetOptActions(control, action) : nullptr;
}

List* Alg::CtrlSelectAction(ULONG control, ULONG selected, const char* text) {
  return GetAlgObjectPtr() ? driver_->CtrlSelectAction(control, selected, text) : nullptr;
}

// --- questions after an edit of the table ---

bool Alg::holdsResult(Datum* result) {
  // The type is checked before the driver is asked for, so data that is no algorithm result does
  // not cause a binding.
  return result && result->GetDataType() == DT_AlgResults && GetAlgObjectPtr();
}

// Puts the result's stored transforms, if it has some, into a fresh context and turns the answer
// of `ask` into 1 or 0. Data that holds no result gives 0 without asking. The callbacks may use
// driver_ directly, because holdsResult has checked and bound it.
ULONG Alg::withTransforms(Datum* result, const std::function<bool(AlgContext&)>& ask) {
  if (!holdsResult(result)) return 0;
  AlgContext context;
  if (TransformOptions* t = storedTransforms(result)) context.TrnOpts_Share(t->GetTransformOptionsTR());
  return ask(context) ? 1 : 0;
}

ULONG Alg::AlgResOKWithCVarDelete(Datum* result, ULONG index) {
  // The drivers judge a class-variable delete by the result's own class variable, so it goes too.
  return withTransforms(result, [&](AlgContext& c) {
    c.result = dynamic_cast<BaseRes*>(result->GetData());
    return driver_->AlgResOKWithCVarDelete(index, &c);
  });
}

// Unlike the delete above, the driver judges an insert by the result alone; no transform record is
// shared.
ULONG Alg::AlgResOKWithCVarInsert(Datum* result, ULONG index) {
  if (!holdsResult(result)) return 0;
  AlgContext context;
  context.result = dynamic_cast<BaseRes*>(result->GetData());
  return driver_->AlgResOKWithCVarInsert(index, &context) ? 1 : 0;
}

ULONG Alg::AlgResOKWithExcludedXVarDelete(Datum* result, ULONG index) {
  return withTransforms(result, [&](AlgContext& c) { return driver_->AlgResOKWithExcludedXVarDelete(index, &c); });
}

ULONG Alg::AlgResOKWithRowDelete(Datum* result, ULONG index) {
  return withTransforms(result, [&](AlgContext& c) { return driver_->AlgResOKWithRowDelete(index, &c); });
}

ULONG Alg::AlgResOKWithRowInsert(Datum* result, ULONG index) {
  return withTransforms(result, [&](AlgContext& c) { return driver_->AlgResOKWithRowInsert(index, &c); });
}

ULONG Alg::AlgResOKWithXVarInsert(Datum* result, ULONG index) {
  return withTransforms(result, [&](AlgContext& c) { return driver_->AlgResOKWithXVarInsert(index, &c); });
}

ULONG Alg::AlgResOKWithYVarDelete(Datum* result) {
  // The driver takes the transform record itself here, so a result without one answers 0 and the
  // driver is not asked. The exclude and include questions below work the same way.
  return withTransforms(result, [&](AlgContext& c) { return c.TrnOpts() && driver_->AlgResOKWithYVarDelete(c.TrnOpts()); });
}

ULONG Alg::AlgResOKWithYVarExclude(Datum* result) {
  return withTransforms(result, [&](AlgContext& c) { return c.TrnOpts() && driver_->AlgResOKWithYVarExclude(c.TrnOpts()); });
}

ULONG Alg::AlgResOKWithYVarInclude(Datum* result) {
  return withTransforms(result, [&](AlgContext& c) { return c.TrnOpts() && driver_->AlgResOKWithYVarInclude(c.TrnOpts()); });
}

// A new name changes no values, so the result stands whatever it holds, and the driver is not
// asked.
ULONG Alg::AlgResOKWithYVarRename(Datum*) { return 1; }

// Here 1 is the cautious answer, given when the data is no result or its set is unknown. A result
// without stored transforms answers 0, and the driver decides the rest.
ULONG Alg::AlgResultUsesValuesInRange(Datum* result, ULONG firstCol, ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  if (!holdsResult(result)) return 1;
  BaseRes* res = dynamic_cast<BaseRes*>(result->GetData());
  ULONG xcl = res ? res->GetXclHandle() : kNoHandle;
  if (xcl == kNoHandle) return 1;
  TransformOptions* stored = storedTransforms(result);
  if (!stored) return 0;
  MvName* name = new MvName(GetName(), 0);
  // If the name could not be allocated the id stays null too, so the one check below covers both.
  AlgResultID* id = name ? new AlgResultID(name, result->GetHandle(), xcl) : nullptr;
  // Without memory to ask, the values count as used, as when the result's set is unknown.
  if (NoMemoryFor(id, "Alg::AlgResultUsesValuesInRange")) {
    // No reference has been taken yet, so the name is deleted directly; after the AddRef calls
    // below, Release is the way to free it.
    delete name;
    return 1;
  }
  name->AddRef();
  id->AddRef();
  AlgContext held;  // holds the transform record with a tag of its own for the call
  held.TrnOpts_Share(stored->GetTransformOptionsTR());
  bool used = driver_->AlgResultUsesValuesInRange(id, held.TrnOpts(), firstCol, firstRow, lastCol, lastRow);
  // The id goes before the name it was built from.
  id->Release();
  name->Release();
  return used ? 1 : 0;
}
