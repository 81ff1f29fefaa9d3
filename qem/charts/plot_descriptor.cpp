#include "qem/charts/plot_descriptor.h"

#include "grafon/plot/ref_line_table.h"
#include "qem/views/view_info.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr size_t kNamePartChars = 127;

// The new object is held before the old one goes, so storing the same one again keeps it alive.
template <class T>
void replace(T*& slot, T* object) {
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

}  // namespace

PlotDescriptor::PlotDescriptor(ULONG xclHandle)
    : DataType(DT_PlotDescriptor),
      xclHandle_(xclHandle),
      dataHandle_(kNoHandle),
      viewID_(0),
      dataless_(false),
      view_(nullptr),
      invalidation_{nullptr, nullptr},
      selection_{nullptr, nullptr, nullptr},
      infoBox_(nullptr),
      expression_(nullptr),
      refLines_(nullptr),
      sampleMap_(nullptr) {}

PlotDescriptor::~PlotDescriptor() {
  if (view_) view_->Release();
  for (InvID* id : invalidation_)
    if (id) id->Release();
  for (MvName* id : selection_)
    if (id) id->Release();
  replace<MvName>(infoBox_, nullptr);
  replace<Expression>(expression_, nullptr);
  replace<Vector>(sampleMap_, nullptr);
  delete refLines_;
}

void PlotDescriptor::SetNameParts(const char* first, const char* second, const char* third) {
  const char* parts[3] = {first, second, third};
  for (ULONG k = 0; k < 3; ++k)
    if (parts[k]) nameParts_[k] = std::string(parts[k]).substr(0, kNamePartChars);
}

void PlotDescriptor::SetSelectionID(const char* name, ULONG type) {
  MvName* id = name ? new MvName(name, 0) : nullptr;
  replace(selection_[type < 2 ? type : 2], id);
}

void PlotDescriptor::SetInfoBoxID(MvName* id) { replace(infoBox_, id); }

void PlotDescriptor::SetPDExpression(Expression* expression) { replace(expression_, expression); }

void PlotDescriptor::SetRefLines(RefLineTable* lines) {
  if (lines == refLines_) return;
  delete refLines_;
  refLines_ = lines;
}

void PlotDescriptor::SetSampleMap(Vector* map) { replace(sampleMap_, map); }

void PlotDescriptor::SetViewInfo(ViewInfo* view) {
  if (view) view->AddRef();
  if (view_) view_->Release();
  view_ = view;
}

void PlotDescriptor::SetInvalidationID(ULONG type, InvID* id) {
  if (type >= 2) return;
  if (id) id->AddRef();
  if (invalidation_[type]) invalidation_[type]->Release();
  invalidation_[type] = id;
}

bool PlotDescriptor::ValidateContents() {
  Datum* data = qemDSMGet(dataHandle_);
  return data && data->Get(nullptr);
}

void PlotDescriptor::InvalidateContents() {
  if (Datum* data = qemDSMGet(dataHandle_)) data->Invalidate();
}

MvName* PlotDescriptor::GenPlotWindowTitle() {
  if (!dataless_ && !qemXSMGet(xclHandle_)) return nullptr;
  const char* text = displayName_.c_str();
  if (dataless_) text = userTitle_.empty() ? "User chart, not yet titled" : userTitle_.c_str();
  MvName* title = new MvName(text, 0);
  if (NoMemoryFor(title, "PlotDescriptor::GenPlotWindowTitle")) return nullptr;
  title->AddRef();
  return title;
}
