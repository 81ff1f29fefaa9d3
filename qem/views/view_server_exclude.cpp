// A new exclusion set from the selections a view shows.
#include <cstring>

#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_functions.h"
#include "qem/views/view_info.h"
#include "qem/views/view_server.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"

namespace {

// The whole text must match, including case; a missing selection or text counts as no match.
bool selects(MvName* id, const char* name) { return id && id->Text() && std::strcmp(id->Text(), name) == 0; }

}  // namespace

void ViewServer::CreateExclude() {
  MvPlot* plot = GetVSPlot();
  PlotDescriptor* pd = plot ? plot->GetPlotDescriptor() : nullptr;
  if (!pd) return;
  // Kept from before the new set is made, so the test further down can tell whether the plot's
  // exclusion changed in the meantime.
  ULONG h = GetHEXCLUDE();
  MvName* rows = GetSelID(SEL_SAMPLES);
  MvName* cols = GetSelID(SEL_VARIABLES);
  // Either selection may hold either kind, so both are tried for each name; a kind that neither
  // holds is passed as null.
  const char* variable = selects(rows, "Variable") || selects(cols, "Variable") ? "Variable" : nullptr;
  const char* sample = selects(rows, "Sample") || selects(cols, "Sample") ? "Sample" : nullptr;
  ULONG made = qemSELCreateExclude(h, plot->GetPlotHandle(), sample, variable);
  ViewInfo* view = ViewInfoRef();
  if (view && view->OriginalData() && GetHEXCLUDE() == h) {
    pd->SetExclude(made);
    MvName* title = new MvName(qemXSMXclName(made), 0);
    // The reference held across ForceTitle keeps the title alive during the call, and the release
    // gives up only this function's share.
    if (title) title->AddRef();
    plot->ForceTitle(title);
    if (title) title->Release();
  }
  BroadcastPacket packet;
  packet.SetText("IndependentData");
  qemCSMBroadcast("SelChange", &packet);
  qemAppUpdateData();
  qemSerializeCharts();
  EnableMenuItem("CreateExclude", 0);
}
