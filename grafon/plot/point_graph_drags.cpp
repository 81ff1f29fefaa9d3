/*
 * Runs zoom and select drags through one shared RectCursor, confined to the plot rectangle; the
 * rectangle from Terminate then goes to DoZoom or to the derived graph's SelectPoints.
 */
#include "grafon/plot/point_graph.h"

bool ImGraph::BeginZoomDrag(tagPOINT p) { return cursor_.Begin(p, plotRect_); }

int ImGraph::EndZoomDrag(MvDC& dc, tagPOINT p) { return DoZoom(dc, cursor_.Terminate(dc, p)); }

bool ImGraph::BeginSelectDrag(tagPOINT p) { return cursor_.Begin(p, plotRect_); }

bool ImGraph::BeginSelectDrag(MvDC&, tagPOINT p) { return cursor_.Begin(p, plotRect_); }

void ImGraph::UpdateSelectDrag(MvDC& dc, tagPOINT p) { cursor_.Update(dc, p); }

void ImGraph::EndSelectDrag(MvDC& dc, tagPOINT p, int add, int toggle) {
  SelectPoints(dc, cursor_.Terminate(dc, p), add, toggle);
}
