#include "qem/views/plot_info.h"

PlotInfo::PlotInfo(ULONG viewID, ULONG kind, ViewInfo* view, ULONG xclHandle)
    : viewID_(viewID), kind_(kind), view_(view), xclHandle_(xclHandle) {
  if (view_) view_->AddRef();
}

PlotInfo::~PlotInfo() {
  if (view_) view_->Release();
}
