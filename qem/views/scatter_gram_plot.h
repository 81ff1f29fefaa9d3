#pragma once
// The 2-D scatter view server (view 4).
// It serves its plot through the base until its own drawing and verbs are built.
#include "qem/qem_api.h"
#include "qem/views/view_server.h"

class QEM_API ScatterGramPlot : public ViewServer {
 public:
  explicit ScatterGramPlot(MvPlot* plot) : ViewServer(plot) {}
};
