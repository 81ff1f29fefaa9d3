#pragma once
// The 3-D plot view server (view 5).
// It serves its plot through the base until its own drawing and verbs are built.
#include "qem/qem_api.h"
#include "qem/views/view_server.h"

class QEM_API DadudivPlot : public ViewServer {
 public:
  explicit DadudivPlot(MvPlot* plot) : ViewServer(plot) {}
};
