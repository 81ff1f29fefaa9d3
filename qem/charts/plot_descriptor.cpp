#include "qem/charts/plot_descriptor.h"

#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/no_memory.h"

PlotDescriptor::PlotDescriptor(ULONG xclHandle)
    : DataType(DT_PlotDescriptor),
      xclHandle_(xclHandle),
      dataHandle_(kNoHandle),
      viewID_(0),
      dataless_(false),
      view_(nullptr),
      invalidation_{nullptr, nullptr} {}

PlotDescriptor::~PlotDescriptor() {
  if (view_) view_->Release();
  for (InvID* id : invalidation_)
    if (id) id->Release();
}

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
