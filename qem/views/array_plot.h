#pragma once
// The multiplot view server (view 3): an array of sub-plots.
// It serves its plot through the base until its own drawing and verbs are built.
#include "qem/qem_api.h"
#include "qem/views/view_server.h"

class QEM_API ArrayPlot : public ViewServer {
 public:
  explicit ArrayPlot(MvPlot* plot) : ViewServer(plot) {}
};
