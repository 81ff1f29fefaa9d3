/*
 * Keeps what a plot shows: its data handle, exclusion set, view settings and the expression that
 * can fill them. When the contents are stale or there is no view, ValidateContents invalidates the
 * old data and evaluate() runs the expression's algorithm verb, with this descriptor set
 * beforehand as the one to fill. Titles are put together from the set's name, the result's name
 * and the name parts, and isCongruent compares descriptors by them. Reference-counted members
 * change through replace(), which keeps their counts balanced.
 */
#include "qem/charts/plot_descriptor.h"

#include <cstring>

#include "grafon/plot/ref_line_table.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/algorithms_functions.h"
#include "qem/charts/charts_functions.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr ULONG kArrayClass = 1;

// The new object is held before the old one goes, so storing the same one again keeps it alive.
template <class T>
void replace(T*& slot, T* object) {
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

void replaceByText(MvName*& slot, const char* text) { replace(slot, text ? new MvName(text, 0) : nullptr); }

// Cut at the field, never past it.
void store(char (&field)[kPlotNameChars + 1], const char* text) {
  // strncpy writes no terminator when the text fills its limit, so the extra last byte is set by
  // hand.
  std::strncpy(field, text, kPlotNameChars);
  field[kPlotNameChars] = '\0';
}

// Types from 2 up share the last slot: type 5 is stored at index 2 and read back with type 2,
// since GetSelectionID answers null from 3 on.
ULONG selectionSlot(ULONG type) { return type < 2 ? type : 2; }
// Type 0 is kept at index 1 and other types at index 0; setter and getter both go through here and
// so agree.
ULONG invalidateSlot(ULONG type) { return type == 0 ? 1 : 0; }

// A new id carrying the other's names and handle; null for null.
InvID* copyOf(InvID* other) {
  if (!other) return nullptr;
  return new InvID(other->GetNames(), other->GetHandle());
}

}  // namespace

// contentsValid_ starts at 1, yet ValidateContents still evaluates the expression of a new
// descriptor because view_ is null.
PlotDescriptor::PlotDescriptor(ULONG xclHandle)
    : DataType(DT_PlotDescriptor),
      dataHandle_(kNoHandle),
      view_(nullptr),
      viewID_(0),
      xclHandle_(xclHandle),
      selection_{nullptr, nullptr, nullptr},
      invalidate_{nullptr, nullptr},
      infoBox_(nullptr),
      expression_(nullptr),
      contentsValid_(1),
      sampleMap_(nullptr),
      displayName_(nullptr),
      bitmapID_(nullptr),
      nameParts_{"", "", ""},
      resultName_("NotInitialized"),
      userTitle_("") {}

// The view settings and invalidation ids are duplicated, while the selection ids, info box, sample
// map and expression are shared by reference. The display name and bitmap id are not carried over
// and start null.
PlotDescriptor::PlotDescriptor(PlotDescriptor& other) : PlotDescriptor(other.xclHandle_) {
  dataHandle_ = other.dataHandle_;
  viewID_ = other.viewID_;
  contentsValid_ = other.contentsValid_;
  if (other.view_) SetViewInfo(new ViewInfo(*other.view_));
  for (ULONG k = 0; k < 3; ++k) replace(selection_[k], other.selection_[k]);
  // UpdateInvalidateID rewrites an id in place, so a shared one would change the source descriptor
  // too.
  for (ULONG k = 0; k < 2; ++k) replace(invalidate_[k], copyOf(other.invalidate_[k]));
  replace(infoBox_, other.infoBox_);
  replace(sampleMap_, other.sampleMap_);
  replace(expression_, other.expression_);
  refLines_ = other.refLines_;
  std::memcpy(nameParts_, other.nameParts_, sizeof nameParts_);
  std::memcpy(resultName_, other.resultName_, sizeof resultName_);
  std::memcpy(userTitle_, other.userTitle_, sizeof userTitle_);
}

PlotDescriptor::~PlotDescriptor() {
  replace<ViewInfo>(view_, nullptr);
  for (InvID*& id : invalidate_) replace<InvID>(id, nullptr);
  for (MvName*& id : selection_) replace<MvName>(id, nullptr);
  replace<MvName>(infoBox_, nullptr);
  SetPDExpression(nullptr);
  replace<Vector>(sampleMap_, nullptr);
  replace<MvName>(displayName_, nullptr);
  replace<MvName>(bitmapID_, nullptr);
  refLines_.reset();
}

void PlotDescriptor::SetPlotDisplayName(const char* text) { replaceByText(displayName_, text); }

const char* PlotDescriptor::GetDisplayName() const {
  const char* text = displayName_ ? displayName_->Text() : nullptr;
  return text ? text : "";
}

void PlotDescriptor::SetBitmapID(const char* text) { replaceByText(bitmapID_, text); }

const char* PlotDescriptor::GetBitmapID() const { return bitmapID_ ? bitmapID_->Text() : nullptr; }

void PlotDescriptor::SetViewInfo(ViewInfo* view) { replace(view_, view); }

ULONG PlotDescriptor::GetViewClass() const { return view_ ? view_->ClassGet() : 0; }

bool PlotDescriptor::isDataless() const {
  return xclHandle_ == kNoHandle && GetViewClass() == kArrayClass && dataHandle_ == kNoHandle;
}

// Null leaves a part as it was and an empty text clears it. The first part is stored last and so
// ends the title: "a", "b", "c" appear there as ":b:c:a", while GetNamePart(0) still returns "a".
void PlotDescriptor::SetNameParts(const char* first, const char* second, const char* third) {
  if (second) store(nameParts_[0], second);
  if (third) store(nameParts_[1], third);
  if (first) store(nameParts_[2], first);
}

const char* PlotDescriptor::GetNamePart(ULONG n) const {
  switch (n) {
    case 0: return nameParts_[2];
    case 1: return nameParts_[0];
    case 2: return nameParts_[1];
    default: return nullptr;
  }
}

void PlotDescriptor::SetUserChartTitle(const char* text) {
  if (text) store(userTitle_, text);
}

void PlotDescriptor::SetSelectionID(MvName* name, ULONG type) { replace(selection_[selectionSlot(type)], name); }

void PlotDescriptor::SetSelectionID(const char* name, ULONG type) {
  replace(selection_[selectionSlot(type)], name ? new MvName(name, 0) : nullptr);
}

MvName* PlotDescriptor::GetSelectionID(ULONG type) const { return type < 3 ? selection_[type] : nullptr; }

void PlotDescriptor::SetInvalidateID(InvID* id, ULONG type) { replace(invalidate_[invalidateSlot(type)], id); }

InvID* PlotDescriptor::GetInvalidateID(ULONG type) const { return invalidate_[invalidateSlot(type)]; }

void PlotDescriptor::UpdateInvalidateID(ULONG oldHandle, ULONG newHandle) {
  for (InvID* id : invalidate_)
    if (id && id->GetHandle() == oldHandle) id->Init(id->GetNames(), newHandle);
}

void PlotDescriptor::SetInfoBoxID(MvName* id) { replace(infoBox_, id); }

void PlotDescriptor::SetPDExpression(Expression* expression) { replace(expression_, expression); }

void PlotDescriptor::SetRefLines(RefLineTable* lines) {
  // Resetting to the table already held would delete it and leave the pointer dangling.
  if (lines != refLines_.get()) refLines_.reset(lines);
}

void PlotDescriptor::SetSampleMap(Vector* map) { replace(sampleMap_, map); }

ULONG PlotDescriptor::GetPlotDataDatumRootHandle() const {
  if (isDataless() || dataHandle_ == kNoHandle) return kNoHandle;
  return qemDSMRootHandle(dataHandle_);
}

bool PlotDescriptor::ValidateContents() {
  if (contentsValid_ && view_) return true;
  if (qemDSMGet(dataHandle_)) qemDSMInvalidateData(dataHandle_);
  // Without an expression there is nothing to run and the contents count as valid, even with no
  // view. A failed evaluation returns before the flag is set.
  if (expression_ && !evaluate()) return false;
  contentsValid_ = 1;
  return true;
}

// Runs the algorithm's result verb that the expression names, with this descriptor as the one
// being filled.
bool PlotDescriptor::evaluate() {
  AlgResultID* id = expression_->GetAlgResID();
  if (!id) return false;
  LONG first = expression_->GetFirstArg();
  MvName* algName = id->GetAlgName();
  Alg* alg = qemASMGet(algName ? algName->Text() : nullptr);
  // The verb's arguments do not include the descriptor, so it has to be set before the call.
  qemPDSetPlotForUpdate(this);
  if (!view_ && displayName_) {
    std::string line = std::string("NULL pVI & PD exp eval for ") + GetDisplayName();
    err_PostMessage(line.c_str());
  }
  DataType* result = alg ? alg->DoAlgVerb(expression_->Text(), id, first, 0) : nullptr;
  // Released after the verb has used it and before the result is tested, so both outcomes give it
  // up.
  id->Release();
  if (!result) return false;
  result->Shake();
  return true;
}

bool PlotDescriptor::titleText(std::string& out) {
  if (isDataless()) {
    out = *userTitle_ ? userTitle_ : "User chart, not yet titled";
    return true;
  }
  const char* setName = qemXSMXclName(xclHandle_);
  if (!setName) return false;
  out = setName;
  // Original data, or a set without a data handle, is titled with the set's name alone.
  if ((view_ && view_->OriginalData()) || dataHandle_ == kNoHandle) return true;
  ULONG root = qemDSMRootHandle(dataHandle_);
  if (root == kNoHandle) return false;
  Exclude* set = qemXSMGet(xclHandle_);
  // When no name is found the last one stored stays in use, at first "NotInitialized". With set
  // "S", result "R" and stored parts "b", "" and "a", the title reads "S:R:b:a".
  if (const char* name = set ? set->AlgResRootName(root) : nullptr) store(resultName_, name);
  out += ':';
  out += resultName_;
  for (const char* part : nameParts_)
    if (*part) out.append(":").append(part);
  return true;
}

MvName* PlotDescriptor::GenPlotWindowTitle() {
  std::string text;
  if (!titleText(text)) return nullptr;
  MvName* title = new MvName(text.c_str(), 0);
  if (NoMemoryFor(title, "PlotDescriptor::GenPlotWindowTitle")) return nullptr;
  title->AddRef();
  return title;
}

// Equal titles count as a match whatever data lies behind them, so two untitled user charts are
// congruent. A descriptor that cannot form a title matches nothing, not even itself.
bool PlotDescriptor::isCongruent(PlotDescriptor* other) {
  MvName* theirs = other ? other->GenPlotWindowTitle() : nullptr;
  if (!theirs) return false;
  MvName* ours = GenPlotWindowTitle();
  bool equal = ours && std::strcmp(ours->Text(), theirs->Text()) == 0;
  if (ours) ours->Release();
  theirs->Release();
  return equal;
}
