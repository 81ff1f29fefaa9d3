/*
 * Subscribes to the hub's verbs and turns a broadcast into a call on each chart's root plot,
 * newest chart first, with the payload cast to the type that the verb needs.
 */
#include "qem/charts/csm_receptor.h"

#include "qem/charts/chart_set_manager.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/workspace/exclude_info.h"
#include "velmar/containers/mapping.h"

void CSMReceptor::Subscribe(CentralBroadcastFacility* hub) {
  if (!hub) return;
  BroadcastReceptor::Subscribe(hub);
  for (BROADCAST_VERB verb : {BCV_XCLSET_RENAMED, BCV_TITLES_CHANGED, BCV_COLUMNS_DELETED, BCV_COLUMNS_INSERTED,
                              BCV_ROWS_DELETED, BCV_ROWS_INSERTED, BCV_COLUMNS_REORDERED, BCV_ROWS_REORDERED})
    hub->Subscribe(verb, this);
}

ULONG CSMReceptor::Receive(BROADCAST_VERB verb, RefClass* payload) {
  // This relies on the order of the enum: the shape verbs must stay below BCV_XCLSET_RENAMED, or
  // they would be answered with 0 and reach no plot.
  if (verb > BCV_XCLSET_RENAMED && verb != BCV_TITLES_CHANGED) return 0;
  if (verb == BCV_GENERAL || !charts_) return 1;
  for (MvChart* chart : charts_->Charts()) {
    MvPlot* root = chart->GetRootPlot();
    if (!root) continue;
    if (verb == BCV_XCLSET_RENAMED) root->RenameExclusion(dynamic_cast<ExcludeInfo*>(payload));
    else if (verb == BCV_TITLES_CHANGED) root->UpdateWindowTextFromPD();
    else root->UpdateMap(verb, dynamic_cast<Mapping*>(payload));
  }
  return 1;
}
