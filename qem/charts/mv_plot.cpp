/*
 * Keeps the tree of plots in a chart, where each plot owns its sub-plots and holds a reference on
 * its descriptor node. Searches and collections walk the tree recursively, and axis limits are
 * passed to whichever view servers the plot has.
 */
#include "qem/charts/mv_plot.h"

#include <algorithm>

#include "grafon/plot/point_graph.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/views/view_server.h"
#include "qem/views/view_server_ms.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/handles.h"
#include "velmar/data/mv_name.h"

MvPlot::MvPlot(MvPlotKind kind, Datum* plot, MvPlot* parent)
    : DataType(DT_Plot), kind_(kind), datum_(plot), parent_(parent) {
  IncRef();
  if (datum_) datum_->AddRef();
}

MvPlot::~MvPlot() {
  // Cleared as well as freed: a multiplot's server frees the sub-plots again as it goes.
  FreeAllSubPlots();
  VObjDestroy();
  if (datum_) datum_->Release();
}

ULONG MvPlot::GetPlotHandle() const { return datum_ ? datum_->GetHandle() : kNoHandle; }

PlotDescriptor* MvPlot::GetPlotDescriptor() const {
  return datum_ && datum_->GetDataType() == DT_PlotDescriptor ? dynamic_cast<PlotDescriptor*>(datum_->GetData())
                                                               : nullptr;
}

// Takes ownership and hands down this plot's windows. A plot that already has a parent must be
// detached there first, or two lists would hold it and both would free it.
void MvPlot::AddSubPlot(MvPlot* plot) {
  if (!plot) return;
  plot->parent_ = this;
  plot->SetWindowHandle(pane_);
  plot->SetHostWindowHandle(host_);
  if (!plot->parentWindow_) plot->parentWindow_ = parentWindow_;
  subPlots_.push_back(plot);
}

// Ownership returns to the caller, who must delete the plot or add it elsewhere.
bool MvPlot::DetachSubPlot(MvPlot* plot) {
  auto it = std::find(subPlots_.begin(), subPlots_.end(), plot);
  if (it == subPlots_.end()) return false;
  subPlots_.erase(it);
  plot->parent_ = nullptr;
  return true;
}

// A plot counts as containing itself.
bool MvPlot::Contains(const MvPlot* plot) const {
  if (plot == this) return true;
  for (MvPlot* sub : subPlots_)
    if (sub->Contains(plot)) return true;
  return false;
}

bool MvPlot::HoldsSinglePlot() const {
  if (kind_ == kPlotSingle) return true;
  for (MvPlot* sub : subPlots_)
    if (sub->HoldsSinglePlot()) return true;
  return false;
}

// The caller receives a reference of its own and must release it.
Datum* MvPlot::GeneratePlotDescTree() {
  if (datum_) datum_->AddRef();
  return datum_;
}

MvName* MvPlot::GenPlotWindowTitle() {
  PlotDescriptor* pd = GetPlotDescriptor();
  return pd ? pd->GenPlotWindowTitle() : nullptr;
}

ULONG MvPlot::UpdateMap(ULONG, Mapping*) { return 1; }

ULONG MvPlot::RenameExclusion(ExcludeInfo*) { return 1; }

// Appends each sub-plot just before its own descendants: A and G under this plot, with B under G,
// give A, G, B. This plot is not included.
std::vector<MvPlot*>& MvPlot::GetAllSubPlots(std::vector<MvPlot*>& plots) const {
  for (MvPlot* sub : subPlots_) {
    plots.push_back(sub);
    sub->GetAllSubPlots(plots);
  }
  return plots;
}

// Direct sub-plots are checked before going deeper. The index is written only on success, and
// asking for this plot itself gives null.
MvPlot* MvPlot::FindParent(const MvPlot* plot, ULONG& index) {
  for (ULONG i = 0; i < subPlots_.size(); ++i)
    if (subPlots_[i] == plot) {
      index = i;
      return this;
    }
  for (MvPlot* sub : subPlots_)
    if (MvPlot* parent = sub->FindParent(plot, index)) return parent;
  return nullptr;
}

bool MvPlot::SetSubPlot(ULONG index, MvPlot* plot) {
  // Setting the plot already there is refused, because the next step would delete it and then
  // store it again.
  if (index >= subPlots_.size() || !plot || subPlots_[index] == plot) return false;
  delete subPlots_[index];
  plot->parent_ = this;
  subPlots_[index] = plot;
  return true;
}

void MvPlot::FreeAllSubPlots() {
  for (MvPlot* sub : subPlots_) delete sub;
  subPlots_.clear();
}

// With both servers present, the second call writes last and its limits stand. Zero means there
// was no server to ask.
ULONG MvPlot::GetLimits(RPOINT& lower, RPOINT& upper) {
  if (server_) server_->GetLimits(lower, upper);
  if (serverMS_) serverMS_->GetLimits(lower, upper);
  return server_ || serverMS_ ? 1 : 0;
}

ULONG MvPlot::SetLimits(RPOINT lower, RPOINT upper) {
  if (server_) server_->SetLimits(lower, upper);
  if (serverMS_) serverMS_->SetLimits(lower, upper);
  return server_ || serverMS_ ? 1 : 0;
}
