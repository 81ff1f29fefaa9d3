/*
 * Runs a driver's overridable steps inside a fixed frame that tells errors declared during the
 * step from older ones and turns a silent failure into a declared one. A run goes through Run and
 * then ExtractResults, while prediction and completion each wrap a single step. The transform item
 * slots are state shared between the frame and its steps, and are emptied around runs and
 * completions. The later part gives the slots neutral base answers, so a driver overrides those it
 * supports; the answers on edits rest on the transforms and the exclusion bitmaps.
 */
#include "qem/algorithms/algorithm_server.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/charts/charts_functions.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/transform_options_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/options.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr char kRunSource[] = "AlgorithmServer::RunAndSaveAlg";
constexpr char kPredictSource[] = "AlgorithmServer :: Predict";
// GetTransformItem answers null for this slot and SetTransformItem refuses it.
constexpr ULONG kNoItemSlot = 6;

// The newest record, when it is not the one that was newest before the step began: an older
// warning neither stops the step nor stands in for its failure.
void* declaredSince(void* before) {
  void* newest = err_IsError();
  return newest != before ? newest : nullptr;
}

// A null record or an unreadable severity counts as 0, below the level of 3 at which the frame
// reports an error.
ULONG severityOf(void* record) {
  ULONG severity = 0;
  return record && err_GetSeverity(record, severity) ? severity : 0;
}

void declareFailed(const char* source) { err_Declare(source, ERR_ERROR, kAlgFailedMessage, 0); }

// Null transforms, or a record with no method in use, count as not aligning.
bool aligns(TransformOptionsTR* transforms) {
  return transforms && transforms->AnyMethodUsed() && transforms->IsMethodUsed(XFM_Align);
}

// The list comes back with one reference for the caller, or as null when it could not be
// allocated.
MvNames* heldNames(MvNames* names, const char* source) {
  if (NoMemoryFor(names, source)) return nullptr;
  names->AddRef();
  return names;
}

// Whether a position is left out by the bitmap (base index 1); positions beyond it are not.
bool leftOut(DataBitmap* bits, ULONG i) { return bits->IsBit(i) && bits->TestBit(i); }

}  // namespace

// The verb list has base index 0 and is held by one reference until the destructor.
AlgorithmServer::AlgorithmServer(ULONG verbCount) : verbs_(new MvNames(verbCount, 0u)) {
  if (verbs_) verbs_->AddRef();
}

AlgorithmServer::~AlgorithmServer() {
  if (verbs_) verbs_->Release();
  EmptyTransformItems();
  SetCurrentOptions(nullptr);
}

void AlgorithmServer::SetCurrentOptions(Options* options) {
  // Referencing the new options before releasing the old keeps the object alive when the same one
  // is set again.
  if (options) options->AddRef();
  if (options_) options_->Release();
  options_ = options;
}

DataType* AlgorithmServer::GetTransformItem(ULONG item) const {
  return item < kTransformItemCount && item != kNoItemSlot ? items_[item] : nullptr;
}

// A filled slot holds one reference to its object, and null clears it. A refused slot number
// returns false and takes no reference.
bool AlgorithmServer::SetTransformItem(ULONG item, DataType* object) {
  if (item >= kTransformItemCount || item == kNoItemSlot) return false;
  if (object) object->AddRef();
  if (items_[item]) items_[item]->Release();
  items_[item] = object;
  return true;
}

void AlgorithmServer::EmptyTransformItems() {
  // The refusal of the reserved slot is ignored here; the other slots give up their references.
  for (ULONG i = 0; i < kTransformItemCount; ++i) SetTransformItem(i, nullptr);
}

// --- the frame ---

void AlgorithmServer::BindEnvironment() {
  // The language and missing value are set first, so a driver's LoadDefaultOptions can already use
  // them.
  lang_ = qemLangInterface();
  missing_ = qemMissingValue();
  LoadDefaultOptions();
}

AlgResultID* AlgorithmServer::RunAndSaveAlg(AlgContext* context) {
  // This mark must be read before any step that can declare an error, or that error would be taken
  // for an old one.
  void* before = err_IsError();
  // Items are dropped at the start of a run and not at its end, so those it sets stay readable
  // afterwards.
  EmptyTransformItems();
  i_compressheap(i_get_active_heap());
  AlgResultID* made = Run(context);
  void* own = declaredSince(before);
  // A severe record is reported but does not end the run: if Run still returned a result,
  // extraction goes ahead. Only a null result stops it here.
  if (severityOf(own) >= 3) qemErrReport(own, false);
  // The general failure note is declared only when the driver left no record of its own, so a
  // specific message is not covered by it.
  if (!made && !own) declareFailed(kRunSource);
  if (!made) {
    ShowRunStatus(0);
    return nullptr;
  }
  AlgResultID* kept = ExtractResults(made, context);
  // ExtractResults may return the same object, another one or null. In the last two cases the raw
  // result is let go; in the first, a release would take the reference that the caller is to
  // receive.
  if (kept != made) made->Release();
  if (!kept) {
    // The failing step's own severity stands: one faulty result must not end the session.
    own = declaredSince(before);
    if (!own) declareFailed(kRunSource);
    if (severityOf(own) >= 3) qemErrReport(own, false);
    ShowRunStatus(0);
    return nullptr;
  }
  TransformOptionsTR* transforms = context ? context->TrnOpts() : nullptr;
  if (transforms) {
    // The tag holds the record while the preference call uses it. Only a run with extracted
    // results gets this far, so a failed one does not store its transforms here.
    ULONG tag = transforms->Tag();
    qemUserPrefXFormsSet("XFORM_Options", "XFORM_Data", transforms);
    transforms->UnTag(tag);
  }
  return kept;
}

AlgResultID* AlgorithmServer::DoPredict(AlgContext* context) {
  void* before = err_IsError();
  i_compressheap(i_get_active_heap());
  AlgResultID* made = Predict(context);
  void* own = declaredSince(before);
  // Stricter than a run: a record of severity 3 or more discards even a result that Predict did
  // return. With a lesser record the result stands.
  if (severityOf(own) >= 3) {
    if (made) made->Release();
    made = nullptr;
    qemErrReport(own, false);
  }
  // A result discarded above does not get the general note as well, because its own record is
  // still set.
  if (!made && !own) declareFailed(kPredictSource);
  ShowRunStatus(0);
  return made;
}

bool AlgorithmServer::DoCompleteLoading(AlgResultID* id, AlgContext* context) {
  // Emptied on both sides, so loading starts without items of an earlier run and leaves none of
  // its own behind.
  EmptyTransformItems();
  bool done = CompleteLoading(id, context);
  EmptyTransformItems();
  return done;
}

// Matches the verb without regard to case and passes on its position counted from 0, whatever the
// list's base index. The first match decides, and its answer is returned even when null.
DataType* AlgorithmServer::DoAlgVerbByName(const char* verb, AlgResultID* id, ULONG first, ULONG second) {
  ULONG n = verbs_ && verb ? verbs_->Size() : 0;
  for (ULONG i = 0; i < n; ++i) {
    const char* name = verbs_->Ref(verbs_->GetBaseIndex() + i);
    if (name && strcasecmp(name, verb) == 0) return DoAlgVerb(i, id, first, second);
  }
  // An unknown or null verb gives a Ulong of 0, so null here means a failed allocation.
  Ulong* none = new Ulong(0);
  return NoMemoryFor(none, "AlgorithmServer::DoAlgVerbByName") ? nullptr : none;
}

void AlgorithmServer::ShowRunStatus(ULONG textNumber) {
  // Text number 0 clears the bar with a single blank.
  if (!textNumber) {
    qemUpdateStatusBar(" ");
    return;
  }
  char text[512];
  const char* name = ShortName();
  const char* said = qemLangStr(textNumber);
  // Null strings are replaced by empty ones, and text beyond 511 characters is cut off.
  std::snprintf(text, sizeof text, "%s: %s", name ? name : "", said ? said : "");
  qemUpdateStatusBar(text);
}

ULONG AlgorithmServer::LimitComponents(ULONG samples, ULONG* requested) {
  ULONG most = MaxComponentsAllowed(samples);
  // A request of 0 or above the limit falls back to 1, not to the limit: with a limit of 8, a
  // request of 12 becomes 1 while 8 stays.
  if (requested && (*requested == 0 || *requested > most)) *requested = 1;
  return most;
}

// Suggests a component count from the driver's two figures m and k. With m 30 and k 2, the smaller
// of 30 / 3 - 1 = 9 and 10 - 2 = 8 gives 8. With m 4 and k 2, the fixed 3 is cut to the
// difference, 2.
void AlgorithmServer::SuggestComponents(int samples, ULONG xVars, ULONG* out, void* further) {
  // Both start at 0 because the base MaxComponentsForValidation writes nothing; the suggestion
  // then ends as 0.
  int m = 0;
  int k = 0;
  MaxComponentsForValidation(samples, xVars, &m, &k, further);
  ULONG suggested;
  if (m == 3)
    suggested = static_cast<ULONG>(m - k);
  else if (m >= 4 && m <= 11)
    suggested = 3;
  else
    suggested = std::min(static_cast<ULONG>(m) / 3 - 1, static_cast<ULONG>(10 - k));
  // The difference is floored at 0 before it becomes unsigned; a negative one would turn into a
  // huge bound.
  ULONG d = m - k > 0 ? static_cast<ULONG>(m - k) : 0;
  if (suggested == 0 || suggested > d) suggested = d;
  if (out) *out = suggested;
}

// --- base behaviours of the slots ---

bool AlgorithmServer::BuildPdtItems(AlgResultID*) { return false; }
bool AlgorithmServer::CompareOptions(Options*, AlgContext*) { return false; }
DataType* AlgorithmServer::InstVar(VarType) { return nullptr; }
Options* AlgorithmServer::CopyOptions(bool) { return nullptr; }
MvModel* AlgorithmServer::CreateModel(MvName*, ModelBase*) { return nullptr; }
bool AlgorithmServer::MakeAlgPlots(AlgResultID*) { return false; }
bool AlgorithmServer::SetOptions(Options*) { return false; }
bool AlgorithmServer::CanSaveObject() { return false; }
// Inserting or deleting a C variable leaves a result valid unless the driver says otherwise.
bool AlgorithmServer::AlgResOKWithCVarDelete(ULONG, AlgContext*) { return true; }
// Changes to Y variables matter to the base only when the transforms use alignment; otherwise the
// result stays valid.
bool AlgorithmServer::AlgResOKWithYVarExclude(TransformOptionsTR* transforms) { return !aligns(transforms); }
bool AlgorithmServer::AlgResOKWithYVarInclude(TransformOptionsTR* transforms) { return !aligns(transforms); }
bool AlgorithmServer::AlgResOKWithXVarInsert(ULONG index, AlgContext* context) {
  // An insertion moves the variables from this index on, so a result whose transforms refer to one
  // of them no longer stands.
  return !TrnOptsUseVariableAtOrAfter(index, context);
}
bool AlgorithmServer::AlgResOKWithCVarInsert(ULONG, AlgContext*) { return true; }
bool AlgorithmServer::CanInsertDepVar() { return true; }
bool AlgorithmServer::AlgResOKWithYVarDelete(TransformOptionsTR* transforms) { return !aligns(transforms); }
bool AlgorithmServer::AlgResOKWithRowInsert(ULONG index, AlgContext* context) {
  // Rows follow the same rule as variables: a transform that uses a sample at or after the index
  // makes the result stale.
  return !TrnOptsUseSampleAtOrAfter(index, context);
}
bool AlgorithmServer::AlgResOKWithRowDelete(ULONG index, AlgContext* context) {
  return !TrnOptsUseSampleAtOrAfter(index, context);
}
bool AlgorithmServer::AlgResOKWithExcludedXVarDelete(ULONG index, AlgContext* context) {
  return !TrnOptsUseVariableAtOrAfter(index, context);
}

// Says whether an edit of the cell block touches data the result read, which takes at least one
// included row and one included column. If just row 3 is edited and row 3 is excluded, the answer
// is false whatever the columns.
bool AlgorithmServer::AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR*, ULONG firstCol,
                                                 ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  DataBitmap* cols = id ? qemXSMColBitmap(id->GetHXcl()) : nullptr;
  DataBitmap* rows = id ? qemXSMRowBitmap(id->GetHXcl()) : nullptr;
  if (!cols || !rows) return true;  // nothing known of what the result read
  // Cells are counted from 1, so a start of 0 is raised to 1.
  firstCol = firstCol ? firstCol : 1;
  firstRow = firstRow ? firstRow : 1;
  ULONG colBase = cols->GetBaseIndex();
  ULONG rowBase = rows->GetBaseIndex();
  // The bitmaps are set to the cells' numbering for the search and get their own base back below,
  // so a return placed in between would leave them altered.
  cols->SetBaseIndex(1);
  rows->SetBaseIndex(1);
  bool anyRow = false;
  // A row beyond the bitmap does not count as read, and the search ends at the first included row.
  for (ULONG r = firstRow; r <= lastRow && !anyRow; ++r) anyRow = rows->IsBit(r) && !rows->TestBit(r);
  bool used = false;
  // Columns go the other way: one beyond the bitmap counts as read. Without an included row this
  // loop does not start.
  for (ULONG c = firstCol; anyRow && c <= lastCol && !used; ++c) used = !leftOut(cols, c);
  cols->SetBaseIndex(colBase);
  rows->SetBaseIndex(rowBase);
  return used;
}

List* AlgorithmServer::GetOptActions(ULONG, ULONG) { return nullptr; }
List* AlgorithmServer::CtrlSelectAction(ULONG, ULONG, const char*) { return nullptr; }
void AlgorithmServer::UpdateOptionsDlgCtrlData(ULONG, DlgCtrlData*, ULONG, ULONG, int*, ULONG, ULONG, Matrix*) {}
const char* AlgorithmServer::GetOptionsDlgName() { return nullptr; }
ULONG AlgorithmServer::GetOptionsDlgNumCtrls() { return 0; }
const ULONG* AlgorithmServer::GetOptionsDlgCtrlList() { return nullptr; }

DlgCtrlData* AlgorithmServer::GetOptionsDlgCtrlData(ULONG, int* enabled, AlgContext*) {
  // The control is marked disabled, as the base has no data for it.
  if (enabled) *enabled = 0;
  return nullptr;
}

bool AlgorithmServer::SetOptionsDlgCtrlData(ULONG, DlgCtrlData*) { return false; }

MvNames* AlgorithmServer::GenVarianceColumnNames(ULONG, AlgResultID*) {
  // Base index 1 matches the positions 1 to 3 set below.
  MvNames* names = heldNames(new MvNames(3u, 1u), "AlgorithmServer::GenVarianceColumnNames");
  if (names) {
    names->Set(1, "Variance");
    names->Set(2, "Percent");
    names->Set(3, "Cumulative");
  }
  return names;
}

MvNames* AlgorithmServer::GenFactorNames(ULONG count, bool) {
  MvNames* names = heldNames(new MvNames(count, 1u), "AlgorithmServer::GenFactorNames");
  if (names) names->SetSerialNames("Factor", 0, 1);
  return names;
}

MvNames* AlgorithmServer::GenOutlierDiagNames(bool) { return nullptr; }
void AlgorithmServer::SetScorePlotAxes(ViewInfo*, bool) {}
DataType* AlgorithmServer::DoAlgVerb(ULONG, AlgResultID*, ULONG, ULONG) { return nullptr; }
// A driver must override both Run and ExtractResults for a run to succeed. A null from either
// makes RunAndSaveAlg return null, with the general failure note if nothing else was declared.
AlgResultID* AlgorithmServer::Run(AlgContext*) { return nullptr; }
AlgResultID* AlgorithmServer::ExtractResults(AlgResultID*, AlgContext*) { return nullptr; }
AlgResultID* AlgorithmServer::Predict(AlgContext*) { return nullptr; }
const char* AlgorithmServer::ShortName() { return nullptr; }
// No row of the registry table has id 0, so it stands for no algorithm.
ALGO_ID AlgorithmServer::GetAlgoID() { return 0; }
bool AlgorithmServer::CompleteLoading(AlgResultID*, AlgContext*) { return false; }
MvNames* AlgorithmServer::GetAlgInfo(AlgContext*) { return nullptr; }
// With this limit of 0, LimitComponents turns any request into 1.
ULONG AlgorithmServer::MaxComponentsAllowed(ULONG) { return 0; }
void AlgorithmServer::MaxComponentsForValidation(int, ULONG, int*, int*, void*) {}
ULONG AlgorithmServer::GetMaxComponents(BaseRes*) { return 0; }
ULONG AlgorithmServer::GetOptimalComponents(ULONG, ULONG) { return 0; }
bool AlgorithmServer::GetCalibTransfer(BaseRes*) { return false; }
// A result counts as one model unless the driver splits it, hence 1 and not 0.
ULONG AlgorithmServer::GetNumSubModels(BaseRes*) { return 1; }
ULONG AlgorithmServer::GetLeaveOut(BaseRes*) { return 0; }
ULONG AlgorithmServer::GetNumIncludedSamples(BaseRes*) { return 0; }
ULONG AlgorithmServer::GetNumIncludedXVars(BaseRes*) { return 0; }
SCALING AlgorithmServer::GetScaling(BaseRes*) { return static_cast<SCALING>(0); }
VALIDATING AlgorithmServer::GetValidation(BaseRes*) { return static_cast<VALIDATING>(0); }
float AlgorithmServer::GetProbThreshold(BaseRes*) { return 0.0f; }
float AlgorithmServer::GetPredProbLimit(AlgResultID*) { return 0.0f; }
ROTATING AlgorithmServer::GetRotationType(BaseRes*) { return static_cast<ROTATING>(0); }
ULONG AlgorithmServer::GetRotateNum(BaseRes*) { return 0; }
ULONG AlgorithmServer::GetClassVarIndex(BaseRes*) { return 0; }
const char* AlgorithmServer::GetClassVarName(ULONG) { return nullptr; }
const char* AlgorithmServer::GetYVarName(ULONG) { return nullptr; }
SCOPE AlgorithmServer::GetScope(BaseRes*) { return static_cast<SCOPE>(0); }
DISTANCE AlgorithmServer::GetDistance(BaseRes*) { return static_cast<DISTANCE>(0); }
CLUSTERING AlgorithmServer::GetClusterMethod(BaseRes*) { return static_cast<CLUSTERING>(0); }
bool AlgorithmServer::GetSmpVectors(BaseRes*) { return false; }
float AlgorithmServer::GetBaselineValue(BaseRes*) { return 0.0f; }
MvName* AlgorithmServer::GetBaselineTypeName(ULONG) { return nullptr; }
ULONG AlgorithmServer::GetOptimalSolution(BaseRes*) { return 0; }
const char* AlgorithmServer::GetClosureText(BaseRes*) { return nullptr; }
const char* AlgorithmServer::GetInitialEstimatesText(BaseRes*) { return nullptr; }
const char* AlgorithmServer::GetUnimodalityText(BaseRes*) { return nullptr; }
const char* AlgorithmServer::GetNonNegativityText(BaseRes*) { return nullptr; }
const char* AlgorithmServer::GetConvergenceText(BaseRes*) { return nullptr; }
const char* AlgorithmServer::GetIterationsText(BaseRes*) { return nullptr; }
// Here -1 means no class, unlike the 0 that most numeric slots answer.
int AlgorithmServer::GetSubModelClass(AlgResultID*, ULONG) { return -1; }
ULONG AlgorithmServer::GetOSCComponents(BaseRes*) { return 0; }
const char* AlgorithmServer::GetOSCText(BaseRes*) { return nullptr; }
bool AlgorithmServer::GetQthreshFlag(BaseRes*) { return false; }
ULONG AlgorithmServer::GetBestNeighbors(BaseRes*) { return 0; }
ULONG AlgorithmServer::GetBestFactors(BaseRes*) { return 0; }
ALGO_ID AlgorithmServer::GetRegressionAlg(BaseRes*) { return 0; }
void AlgorithmServer::InitPredictionPrefs() {}
void AlgorithmServer::LoadDefaultOptions() {}
ULONG AlgorithmServer::ForceScriptBestI(AlgResultID*, ULONG) { return 0; }
