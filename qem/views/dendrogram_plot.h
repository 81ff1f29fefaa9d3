#pragma once
// The dendrogram view server (view 7).
// It serves its plot through the base until its own drawing and verbs are built.
#include "qem/qem_api.h"
#include "qem/views/view_server.h"

class QEM_API DendrogramPlot : public ViewServer {
 public:
  explicit DendrogramPlot(MvPlot* plot) : ViewServer(plot) {}
};
